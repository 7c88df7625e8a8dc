// The system's ANSI code page, Windows-1252, both ways. The five bytes that Windows-1252
// leaves undefined map to the C1 characters of the same code; a character the code page
// cannot hold becomes "?".
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string AnsiToUtf8(std::string_view ansiBytes);
std::string Utf8ToAnsi(std::string_view text);

char32_t AnsiByteToCodePoint(unsigned char byte);
// The code-page byte of a character, or -1 when the code page has none.
int CodePointToAnsiByte(char32_t codePoint);

}  // namespace platform
