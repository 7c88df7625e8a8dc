/*
 * Converts text to and from four forms: hex of UTF-16 units, Base64 over bytes, URL %XX escapes
 * over the ANSI code page, and HTML entities. Each encoder is paired with a decoder. They share
 * only the two constant tables and HexValue, and keep no state between calls. The URL and HTML
 * decoders throw on a malformed escape, while the Base64 decoder skips any character outside its
 * alphabet.
 */
#include "engine/text_codecs.h"

#include <array>
#include <cstdint>
#include <fmt/format.h>

#include "platform/codepage.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

// HTTPEncode indexes this table with each half of a byte, so it yields uppercase escapes such as
// "%2F".
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Accepts either case of letter. The -1 for any other character is what HTTPDecode checks before
// combining two digits.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Each UTF-16 unit becomes four uppercase hex digits. "A" gives "0041", and a character outside
// the BMP becomes two surrogate units, which is eight digits.
std::string HexStringEncode(std::string_view text) {
  std::string out;
  for (const char16_t unit : platform::utf8::ToUtf16(text)) fmt::format_to(std::back_inserter(out), "{:02X}", static_cast<unsigned>(unit));
  return out;
}

// Each piece of up to two characters is read as a hex number through a "$" prefix and appended as
// one code point, so "4142" gives "AB".
std::string HexStringDecode(std::string_view hexText) {
  std::string out;
  std::size_t offset = 0;
  while (offset < hexText.size()) {
    // A piece is two characters (the last may be one).
    std::size_t end = offset;
    // Decode steps over whole UTF-8 sequences, so a piece is counted in characters, not bytes.
    platform::utf8::Decode(hexText, end);
    if (end < hexText.size()) platform::utf8::Decode(hexText, end);
    // Trimming lets a piece such as "4 " read as "4".
    const std::string piece = platform::Trim(hexText.substr(offset, end - offset));
    const std::int32_t code = platform::StrToInt("$" + piece);
    platform::utf8::Append(out, static_cast<char32_t>(code));
    offset = end;
  }
  return out;
}

// The bytes come from TextToBytes, and every three of them become four alphabet characters.
std::string Base64Encode(std::string_view text) {
  const std::string bytes = platform::utf8::TextToBytes(text);
  std::string out;
  // This is the exact output length. For five bytes, (5 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                            static_cast<unsigned char>(bytes[i + 1]) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Alphabet[v >> 18 & 63];
    out += kBase64Alphabet[v >> 12 & 63];
    out += kBase64Alphabet[v >> 6 & 63];
    out += kBase64Alphabet[v & 63];
  }
  // One leftover byte gives two characters and "==", and two leftover bytes give three characters
  // and "=". For "M" (0x4D), v is 0x4D0000, which gives "TQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64Alphabet[v >> 18 & 63];
    out += kBase64Alphabet[v >> 12 & 63];
    out += rest == 2 ? kBase64Alphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// The lookup table is rebuilt on each call. Characters outside the alphabet map to -1.
std::string Base64Decode(std::string_view base64Text) {
  std::array<int, 256> values;
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
  // Padding decodes as zero bits, and the surplus bytes it produces are cut off after the loop.
  values[static_cast<unsigned char>('=')] = 0;

  // Only alphabet characters and "=" take part; anything else (line breaks, blanks, other
  // characters) is skipped.
  std::string clean;
  for (const char c : base64Text)
    if (values[static_cast<unsigned char>(c)] >= 0) clean += c;
  clean.resize(clean.size() / 4 * 4);  // a shorter tail is ignored

  std::string bytes;
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
      v = v << 6 | static_cast<std::uint32_t>(values[static_cast<unsigned char>(clean[i + k])]);
    bytes += static_cast<char>(v >> 16 & 0xFF);
    bytes += static_cast<char>(v >> 8 & 0xFF);
    bytes += static_cast<char>(v & 0xFF);
  }
  // Only the last two characters of the cleaned text are counted as padding. "TQ==" first yields
  // 0x4D, 0, 0, then drops two bytes to leave "M".
  if (!clean.empty()) {
    int pad = 0;
    if (clean[clean.size() - 1] == '=') ++pad;
    if (clean[clean.size() - 2] == '=') ++pad;
    bytes.resize(bytes.size() - static_cast<std::size_t>(pad));
  }
  return platform::utf8::BytesToText(bytes);
}

// The text is converted to the ANSI code page first, so escapes stand for ANSI bytes. Letters,
// digits and !$'()*-._@ pass through unchanged, and a blank becomes "+". Every other byte becomes
// %XX, so "a b&" gives "a+b%26".
std::string HTTPEncode(std::string_view text) {
  const std::string bytes = platform::Utf8ToAnsi(text);
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        std::string_view("!$'()*-._@").find(ch) != std::string_view::npos) {
      out += ch;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 15];
    }
  }
  return out;
}

// Decoding works on ANSI bytes and converts the result back to UTF-8. Positions in error messages
// are 1-based byte positions in that ANSI text.
std::string HTTPDecode(std::string_view text) {
  const std::string bytes = platform::Utf8ToAnsi(text);
  std::string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == '+') {
      out += ' ';
    } else if (c != '%') {
      out += c;
    } else if (i + 1 < n && bytes[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (i + 2 >= n) {
      throw platform::Exception(
          fmt::format("Error decoding URL style (%XX) encoded string at position {}", i + 1));
    } else {
      const int hi = HexValue(bytes[i + 1]);
      const int lo = HexValue(bytes[i + 2]);
      if (hi < 0 || lo < 0)
        throw platform::Exception(fmt::format("Invalid URL encoded character ({}) at position {}",
                                              platform::AnsiToUtf8(bytes.substr(i, 3)), i + 1));
      // The two hex digits form one byte. For "%2F", hi is 2 and lo is 15, giving 0x2F.
      out += static_cast<char>(hi << 4 | lo);
      i += 2;
    }
  }
  return platform::AnsiToUtf8(out);
}

// Only these four characters are replaced, so an apostrophe passes through unchanged.
std::string HTMLEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The four named entities are matched case-sensitively, and "&AMP;" raises the error. Any other
// text after "&" also raises the error, so a bare "&" is rejected.
std::string HTMLDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text, i, n - i);
      break;
    }
    out.append(text, i, amp - i);
    const std::string_view rest = text.substr(amp);
    // The message shows the "&" and the one character after it, so "&copy;" is reported as "(&c)".
    // The position is counted in UTF-16 units.
    const auto invalid = [&] {
      std::string shown = "&";
      if (amp + 1 < n) {
        std::size_t next = amp + 1;
        platform::utf8::Decode(text, next);
        shown.append(text, amp + 1, next - amp - 1);
      }
      return platform::ConvertError(fmt::format("Invalid HTML encoded character ({}) at position {}",
                                                shown, platform::utf8::Utf16IndexOfByte(text, amp)));
    };
    if (rest.starts_with("&amp;")) {
      out += '&';
      i = amp + 5;
    } else if (rest.starts_with("&lt;")) {
      out += '<';
      i = amp + 4;
    } else if (rest.starts_with("&gt;")) {
      out += '>';
      i = amp + 4;
    } else if (rest.starts_with("&quot;")) {
      out += '"';
      i = amp + 6;
    } else if (rest.starts_with("&#")) {
      // Without a ";", the rest of the text is taken as the number.
      std::size_t end = text.find(';', amp + 2);
      if (end == std::string_view::npos) end = n;
      const std::int32_t code = platform::StrToInt(text.substr(amp + 2, end - amp - 2));
      // Surrogate values and values beyond U+10FFFF cannot be written as UTF-8, so they are
      // rejected.
      if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) throw invalid();
      platform::utf8::Append(out, static_cast<char32_t>(code));
      i = end < n ? end + 1 : n;
    } else {
      throw invalid();
    }
  }
  return out;
}

}  // namespace zuv
