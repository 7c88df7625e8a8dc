// The stretches of a text that hold a secret, and the text with them masked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Bytes [begin, end) of a text.
struct Span {
  std::size_t begin;
  std::size_t end;
};

// `text` with each stretch that overlapping spans cover replaced by `mask` once. `spans` come
// in the order of their ends; spans that only touch stay apart.
std::string ReplaceSpans(std::string_view text, const std::vector<Span>& spans, std::string_view mask);

}  // namespace platform
