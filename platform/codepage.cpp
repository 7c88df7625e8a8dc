#include "platform/codepage.h"

#include <array>

#include "platform/utf8.h"

namespace platform {

namespace {

// Windows-1252: bytes 0x80..0x9F differ from Latin-1; the five that the code page leaves
// undefined keep their C1 control character, as Windows maps them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

constexpr std::array<char16_t, 256> MakeTable() {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<char16_t>(b);
  for (int i = 0; i < 32; ++i) table[0x80 + i] = kHighControls[i];
  return table;
}

constexpr std::array<char16_t, 256> kTable = MakeTable();

}  // namespace

char32_t AnsiByteToCodePoint(unsigned char byte) { return kTable[byte]; }

int CodePointToAnsiByte(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<int>(codePoint);
  }
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == codePoint) return 0x80 + i;
  }
  return -1;
}

std::string AnsiToUtf8(std::string_view ansiBytes) {
  std::string out;
  out.reserve(ansiBytes.size() + ansiBytes.size() / 4);
  for (char b : ansiBytes) utf8::Append(out, kTable[static_cast<unsigned char>(b)]);
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    // An invalid byte decodes as U+FFFD, which the code page cannot hold either.
    const int b = CodePointToAnsiByte(utf8::Decode(text, offset));
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

}  // namespace platform
