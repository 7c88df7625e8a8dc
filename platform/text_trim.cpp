/*
 * Strips every byte up to and including the blank from either end by narrowing a view. The copying
 * forms build a string only from the finished view.
 */
#include "platform/text_trim.h"

namespace platform {

namespace {

// Unsigned: bytes of UTF-8 sequences (0x80 and up) are text, not control characters.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimLeftView(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRightView(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Left first, then right: an all-blank text is emptied by the left pass, so the right pass sees
// nothing.
std::string_view TrimView(std::string_view text) { return TrimRightView(TrimLeftView(text)); }

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string TrimLeft(std::string_view text) { return std::string(TrimLeftView(text)); }

std::string TrimRight(std::string_view text) { return std::string(TrimRightView(text)); }

}  // namespace platform
