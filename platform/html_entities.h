// The named character references of HTML 4 ("eacute" for U+00E9).
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace platform {

// The character that `name` (without "&" and ";", case as written) stands for, or 0.
char32_t HtmlEntityCharacter(std::string_view name);

// Every entity, in the order of their names.
std::size_t HtmlEntityCount();
std::pair<std::string_view, char32_t> HtmlEntityAt(std::size_t index);

}  // namespace platform
