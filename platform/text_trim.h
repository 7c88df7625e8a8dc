// Trimming as the class library does it: every character with a code up to and including the
// blank (blanks and control characters) goes from the ends; all other characters stay.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` without those characters at both ends, as a view into `text` (no copy).
std::string_view TrimView(std::string_view text);

std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

}  // namespace platform
