// UTF-8 text helpers. Text is UTF-8 in std::string everywhere; routines that count characters
// or UTF-16 code units count them here. An invalid byte counts as one character (U+FFFD).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character at byte offset `offset` and moves `offset` past it. An invalid or
// truncated sequence yields kReplacement and advances one byte.
char32_t Decode(std::string_view text, std::size_t& offset);
void Append(std::string& out, char32_t codePoint);
std::string Encode(char32_t codePoint);

// True when every byte sequence of the text is a well-formed character.
bool IsValid(std::string_view text);
// True when no byte of the text is outside 7-bit ASCII.
inline bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::size_t CharCount(std::string_view text);
std::size_t Utf16Length(std::string_view text);
// UTF-16 code units of one character: 2 outside the Basic Multilingual Plane, else 1.
inline std::size_t Utf16Units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

// Positions are 0-based; an index past the end maps to text.size().
std::size_t ByteOffsetOfChar(std::string_view text, std::size_t charIndex);
// A unit index that falls inside a surrogate pair maps to the start of that character.
std::size_t ByteOffsetOfUtf16(std::string_view text, std::size_t unitIndex);
std::size_t CharIndexOfByte(std::string_view text, std::size_t byteOffset);
std::size_t Utf16IndexOfByte(std::string_view text, std::size_t byteOffset);

// Characters [start, start+count) by character index, clipped to the text.
std::string SubstrChars(std::string_view text, std::size_t start, std::size_t count = std::string::npos);
// UTF-16 code units [start, start+count), clipped; a cut through a surrogate pair keeps the
// whole character when its first unit is inside the range.
std::string SubstrUtf16(std::string_view text, std::size_t start, std::size_t count = std::string::npos);

std::u32string ToCodePoints(std::string_view text);
std::string FromCodePoints(std::u32string_view codePoints);
std::u16string ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string FromUtf16(std::u16string_view units);

// Texts that hold bytes, one character per byte: byte b becomes U+00bb and back. A character
// above U+00FF becomes "?" on the way back.
std::string BytesToText(std::string_view bytes);
std::string TextToBytes(std::string_view text);

// Upper- and lower-casing of every letter by its simple Unicode mapping, one character to one.
char32_t ToUpper(char32_t c);
char32_t ToLower(char32_t c);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Whether `c` is a letter or digit of any script. Without the host's Unicode tables every
// character beyond ASCII counts, but U+FFFD (which stands for bytes that are no character).
bool IsLetterOrDigit(char32_t c);

// ASCII-only casing and comparison: only the letters a to z and A to Z change.
std::string AsciiUpperCase(std::string_view text);
std::string AsciiLowerCase(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);
// <0, 0, >0 comparing the ASCII-upper-cased texts byte by byte.
int CompareTextAscii(std::string_view a, std::string_view b);

}  // namespace platform::utf8
