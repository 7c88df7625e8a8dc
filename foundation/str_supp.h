// Leading and trailing character helpers. `ch` is one character (a Unicode code point);
// texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

// True when text is not empty and its last (first) character is ch.
bool HasTrailingChar(std::string_view text, char32_t ch);
bool HasLeadingChar(std::string_view text, char32_t ch);
// Text with ch appended (put in front) unless it already ends (begins) with it; empty text
// gives ch alone.
std::string AddTrailingChar(std::string_view text, char32_t ch);
std::string AddLeadingChar(std::string_view text, char32_t ch);

}  // namespace zuv
