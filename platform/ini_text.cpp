/*
 * Turns a whole INI file's bytes into UTF-8 text and back again. DecodeFileText picks the encoding
 * by byte-order mark, falling back to the ANSI code page, and records it so that EncodeFileText
 * can write the same mark and encoding again. TextLineReader walks the decoded text line by line,
 * and SplitTextLines copies those lines out. SameIniName and IniNameHash both work through
 * upper-cased text, so names that compare equal also hash alike.
 */
#include "platform/ini_text.h"

#include <fmt/format.h>

#include <cstdint>

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/utf8.h"

namespace platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";

[[noreturn]] void Malformed(std::string_view fileName, std::string_view what) {
  // Each decoding failure ends here as a FileError that names the file.
  throw FileError(fmt::format("Cannot open file \"{}\". {}", fileName, what));
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian, std::string_view fileName) {
  if (bytes.size() % 2 != 0)
    Malformed(fileName, "The UTF-16 text has an odd number of bytes.");
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    // Two bytes make one unit: bytes 12 34 give 0x1234 when big-endian and 0x3412 when
    // little-endian.
    units[i] = static_cast<char16_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    const bool low = u >= 0xDC00 && u <= 0xDFFF;
    // A low unit reaching this test has no high unit before it, because the low half of a valid
    // pair is skipped below. A high unit must be followed at once by a low one, so a high unit as
    // the last unit fails.
    if (low || (high && (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)))
      Malformed(fileName, "The UTF-16 text holds an unpaired surrogate.");
    if (high) ++i;
  }
  return utf8::FromUtf16(units);
}

std::string EncodeUtf16(std::string_view text, bool bigEndian) {
  const std::u16string units = utf8::ToUtf16(text);
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

}  // namespace

DecodedText DecodeFileText(std::string_view bytes, std::string_view fileName) {
  DecodedText result;
  // The three marks start with different bytes (EF, FF, FE), so at most one of these tests can
  // match.
  if (bytes.starts_with(kUtf8Bom)) {
    result.encoding = TextEncoding::Utf8;
    std::string_view body = bytes.substr(kUtf8Bom.size());
    if (!utf8::IsValid(body)) Malformed(fileName, "The UTF-8 text holds an invalid byte sequence.");
    result.text = std::string(body);
  } else if (bytes.starts_with(kUtf16LEBom)) {
    result.encoding = TextEncoding::Utf16LE;
    result.text = DecodeUtf16(bytes.substr(2), false, fileName);
  } else if (bytes.starts_with(kUtf16BEBom)) {
    result.encoding = TextEncoding::Utf16BE;
    result.text = DecodeUtf16(bytes.substr(2), true, fileName);
  } else {
    // Without a mark the bytes are taken as ANSI, and encoding keeps its default of Ansi.
    result.text = AnsiToUtf8(bytes);
  }
  return result;
}

std::string EncodeFileText(std::string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return std::string(kUtf8Bom) + std::string(text);
    case TextEncoding::Utf16LE:
      return std::string(kUtf16LEBom) + EncodeUtf16(text, false);
    case TextEncoding::Utf16BE:
      return std::string(kUtf16BEBom) + EncodeUtf16(text, true);
    case TextEncoding::Ansi:
      break;
  }
  // Ansi, and any value that the switch does not list, is written without a mark.
  return Utf8ToAnsi(text);
}

bool TextLineReader::Next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  std::size_t end = pos_;
  while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') ++end;
  line = text_.substr(pos_, end - pos_);
  // The step past the break skips one character, and for CR LF it skips the LF as well, so
  // "a\r\nb" yields "a" then "b". For "a\n", pos_ reaches the size after "a", so no empty last
  // line follows, while "\n\n" yields two empty lines.
  pos_ = end + 1;
  if (end < text_.size() && text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
    ++pos_;
  return true;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  TextLineReader reader(text);
  for (std::string_view line; reader.Next(line);) lines.emplace_back(line);
  return lines;
}

namespace {

// FNV-1a over the bytes with ASCII letters upper-cased.
std::size_t HashAsciiUpper(std::string_view text) {
  // These are the 64-bit FNV offset basis and prime; unsigned overflow wraps.
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  // Where size_t is 32 bits, only the low bits of the hash are kept.
  return static_cast<std::size_t>(hash);
}

}  // namespace

bool SameIniName(std::string_view a, std::string_view b) {
  // Names of equal size that match ASCII-wise are equal without allocating.
  if (a.size() == b.size() && utf8::SameTextAscii(a, b)) return true;
  // ASCII names differ in case only by their ASCII letters, compared above in place.
  if (utf8::IsAscii(a) && utf8::IsAscii(b)) return false;
  // Other letters differ in case only by their Unicode mapping, which may change the length
  // of the text.
  return utf8::UpperCase(a) == utf8::UpperCase(b);
}

std::size_t IniNameHash(std::string_view name) {
  // Names that SameIniName finds equal have the same upper-cased text; an ASCII name is
  // hashed as that text without making it.
  if (utf8::IsAscii(name)) return HashAsciiUpper(name);
  return HashAsciiUpper(utf8::UpperCase(name));
}

std::string OneLine(std::string_view text) {
  // The view is copied so it can be changed; only CR and LF are replaced, so a CR LF pair becomes
  // two blanks.
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

}  // namespace platform
