#include "foundation/str_supp.h"

#include "platform/utf8.h"

namespace zuv {

namespace {

// The first character of a non-empty text.
char32_t FirstChar(std::string_view text) {
  std::size_t offset = 0;
  return platform::utf8::Decode(text, offset);
}

// The last character of a non-empty text: the last decoded character, so that an invalid
// byte at the end counts as one character of its own.
char32_t LastChar(std::string_view text) {
  // A character takes at most four bytes; start decoding a little before it and keep the
  // character that ends the text.
  std::size_t offset = text.size() > 4 ? text.size() - 4 : 0;
  // Do not start inside a character: skip continuation bytes at the starting point.
  while (offset > 0 && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) --offset;
  char32_t last = platform::utf8::kReplacement;
  while (offset < text.size()) last = platform::utf8::Decode(text, offset);
  return last;
}

}  // namespace

bool HasTrailingChar(std::string_view text, char32_t ch) {
  return !text.empty() && LastChar(text) == ch;
}

bool HasLeadingChar(std::string_view text, char32_t ch) {
  return !text.empty() && FirstChar(text) == ch;
}

std::string AddTrailingChar(std::string_view text, char32_t ch) {
  std::string result(text);
  if (!HasTrailingChar(text, ch)) platform::utf8::Append(result, ch);
  return result;
}

std::string AddLeadingChar(std::string_view text, char32_t ch) {
  if (HasLeadingChar(text, ch)) return std::string(text);
  std::string result = platform::utf8::Encode(ch);
  result.append(text);
  return result;
}

}  // namespace zuv
