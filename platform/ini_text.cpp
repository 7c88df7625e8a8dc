#include "platform/ini_text.h"

#include <fmt/format.h>

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/utf8.h"

namespace platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";

[[noreturn]] void Malformed(std::string_view fileName, std::string_view what) {
  throw FileError(fmt::format("Cannot open file \"{}\". {}", fileName, what));
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character at `pos` (moved past it), or -1 for an invalid or truncated sequence.
long DecodeUtf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length;
  char32_t c;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    return -1;
  }
  if (pos + length > text.size()) return -1;
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return -1;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  pos += length;
  return static_cast<long>(c);
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian, std::string_view fileName) {
  if (bytes.size() % 2 != 0)
    Malformed(fileName, "The UTF-16 text has an odd number of bytes.");
  auto unit = [&](std::size_t i) -> char32_t {
    auto b0 = static_cast<unsigned char>(bytes[i]);
    auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  std::string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF) {
      char32_t low = i + 2 < bytes.size() ? unit(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF)
        Malformed(fileName, "The UTF-16 text holds an unpaired surrogate.");
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      Malformed(fileName, "The UTF-16 text holds an unpaired surrogate.");
    }
    AppendUtf8(out, c);
  }
  return out;
}

void AppendUnit(std::string& out, char32_t unit, bool bigEndian) {
  char high = static_cast<char>(unit >> 8);
  char low = static_cast<char>(unit & 0xFF);
  if (bigEndian) {
    out += high;
    out += low;
  } else {
    out += low;
    out += high;
  }
}

std::string EncodeUtf16(std::string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2 + 2);
  std::size_t pos = 0;
  while (pos < text.size()) {
    long decoded = DecodeUtf8(text, pos);
    char32_t c = 0xFFFD;
    if (decoded < 0) ++pos;
    else c = static_cast<char32_t>(decoded);
    if (c >= 0x10000) {
      c -= 0x10000;
      AppendUnit(out, 0xD800 + (c >> 10), bigEndian);
      AppendUnit(out, 0xDC00 + (c & 0x3FF), bigEndian);
    } else {
      AppendUnit(out, c, bigEndian);
    }
  }
  return out;
}

}  // namespace

DecodedText DecodeFileText(std::string_view bytes, std::string_view fileName) {
  DecodedText result;
  if (bytes.starts_with(kUtf8Bom)) {
    result.encoding = TextEncoding::Utf8;
    std::string_view body = bytes.substr(kUtf8Bom.size());
    for (std::size_t pos = 0; pos < body.size();)
      if (DecodeUtf8(body, pos) < 0) Malformed(fileName, "The UTF-8 text holds an invalid byte sequence.");
    result.text = std::string(body);
  } else if (bytes.starts_with(kUtf16LEBom)) {
    result.encoding = TextEncoding::Utf16LE;
    result.text = DecodeUtf16(bytes.substr(2), false, fileName);
  } else if (bytes.starts_with(kUtf16BEBom)) {
    result.encoding = TextEncoding::Utf16BE;
    result.text = DecodeUtf16(bytes.substr(2), true, fileName);
  } else {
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
  return Utf8ToAnsi(text);
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string_view TrimText(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  std::size_t last = text.size();
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

bool SameIniName(std::string_view a, std::string_view b) {
  bool ascii = true;
  if (a.size() == b.size()) {
    bool same = true;
    for (std::size_t i = 0; i < a.size() && same; ++i) {
      char x = a[i];
      char y = b[i];
      if ((x | y) & 0x80) ascii = false;
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
      same = x == y;
    }
    if (same) return true;
  } else {
    ascii = false;
  }
  if (ascii) return false;
  // Other letters differ in case only by their Unicode mapping.
  return utf8::UpperCase(a) == utf8::UpperCase(b);
}

}  // namespace platform
