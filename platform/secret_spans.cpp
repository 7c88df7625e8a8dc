#include "platform/secret_spans.h"

#include <algorithm>

namespace platform {

std::string ReplaceSpans(std::string_view text, const std::vector<Span>& spans, std::string_view mask) {
  if (spans.empty()) return std::string(text);
  // From the last end back: a span that ends inside the stretch gathered so far joins it, and
  // no span before it can reach past that stretch's beginning without ending inside it.
  std::vector<Span> stretches;
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    if (!stretches.empty() && span->end > stretches.back().begin)
      stretches.back().begin = std::min(stretches.back().begin, span->begin);
    else
      stretches.push_back(*span);
  }
  std::string masked;
  std::size_t copied = 0;
  for (auto stretch = stretches.rbegin(); stretch != stretches.rend(); ++stretch) {
    masked.append(text, copied, stretch->begin - copied);
    masked += mask;
    copied = stretch->end;
  }
  masked.append(text, copied);
  return masked;
}

}  // namespace platform
