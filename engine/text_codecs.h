// Text encodings that scripts use through the string routine set: hexadecimal codes,
// Base64, URL form encoding and HTML entities. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

// Each UTF-16 code unit as upper-case hexadecimal with at least two digits, all joined.
std::string HexStringEncode(std::string_view text);
// One character per piece of two characters (an odd last one forms its own piece), each
// trimmed and read as hexadecimal; platform::ConvertError for a piece that is not.
std::string HexStringDecode(std::string_view hexText);

// Base64 (RFC 4648, padded, no line breaks) of the text's 8-bit form: one byte per
// character, "?" for a character above code 255.
std::string Base64Encode(std::string_view text);
// Characters outside the Base64 alphabet are skipped; whole groups of four are decoded (a
// shorter tail is ignored); each "=" at the end of the last group drops one byte (at most
// two). Each byte becomes the character of that code.
std::string Base64Decode(std::string_view base64Text);

// URL form encoding of the text's ANSI bytes.
std::string HTTPEncode(std::string_view text);
// The reverse; platform::Exception "Error decoding URL style (%XX) encoded string at
// position %d" or "Invalid URL encoded character (%s) at position %d" (1-based position
// of the percent sign).
std::string HTTPDecode(std::string_view text);

// Double quote, "&", "<" and ">" as "&quot;", "&amp;", "&lt;" and "&gt;".
std::string HTMLEncode(std::string_view text);
// The reverse, plus numeric character references; platform::ConvertError "Invalid HTML
// encoded character (%s) at position %d" (the "&", the next character and the zero-based
// UTF-16 position of the "&") for anything else after "&".
std::string HTMLDecode(std::string_view text);

}  // namespace zuv
