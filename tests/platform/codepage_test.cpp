/*
 * Tests the mapping between single bytes of the Windows-1252 code page and Unicode code points,
 * one character at a time and for whole strings through UTF-8. AnsiByteToCodePoint and
 * CodePointToAnsiByte handle one character. AnsiToUtf8 and Utf8ToAnsi apply them across a string,
 * so each test checks that both directions agree.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include "platform/utf8.h"

namespace {

using namespace platform;

TEST(CodePage, AllBytesRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = AnsiToUtf8(all);
  // Counting characters instead of bytes shows that each of the 256 bytes became exactly one code
  // point, even those that take two or three UTF-8 bytes.
  EXPECT_EQ(utf8::CharCount(text), 256u);
  EXPECT_EQ(Utf8ToAnsi(text), all);
  for (int b = 0; b < 256; ++b) {
    // CodePointToAnsiByte returns an int, so comparing with b also shows it never gives -1 for a
    // code point that came from a byte.
    EXPECT_EQ(CodePointToAnsiByte(AnsiByteToCodePoint(static_cast<unsigned char>(b))), b);
  }
}

TEST(CodePage, Windows1252Specifics) {
  struct Case {
    unsigned char byte;
    char32_t codePoint;
  };
  const Case cases[] = {
      {0x41, U'A'},       {0x80, U'\u20AC'}, {0x8A, U'\u0160'}, {0x93, U'\u201C'},
      {0x99, U'\u2122'},  {0x9F, U'\u0178'}, {0xA0, U'\u00A0'}, {0xE9, U'\u00E9'},
      {0xFF, U'\u00FF'},
      // The five bytes the code page leaves undefined keep their C1 control.
      {0x81, U'\u0081'},  {0x8D, U'\u008D'}, {0x8F, U'\u008F'}, {0x90, U'\u0090'},
      {0x9D, U'\u009D'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiByteToCodePoint(c.byte), c.codePoint) << int(c.byte);
    EXPECT_EQ(CodePointToAnsiByte(c.codePoint), c.byte) << int(c.byte);
  }
  EXPECT_EQ(AnsiToUtf8("\x80 caf\xE9"), "\xE2\x82\xAC caf\xC3\xA9");
}

TEST(CodePage, UnrepresentableAndInvalidBecomeQuestionMarks) {
  // Latin-1 C1 characters that Windows-1252 replaced by printable ones have no byte.
  EXPECT_EQ(CodePointToAnsiByte(U'\u0080'), -1);
  EXPECT_EQ(CodePointToAnsiByte(U'\u0100'), -1);
  // The result -1 marks any code point the table has no byte for, including those beyond U+FFFF.
  EXPECT_EQ(CodePointToAnsiByte(U'\U0001F600'), -1);
  EXPECT_EQ(Utf8ToAnsi("a\xE2\x82\xAC\xC4\x80" "b"), "a\x80?b");  // €, Ā
  EXPECT_EQ(Utf8ToAnsi("x\xF0\x9F\x98\x80y"), "x?y");         // one character, one "?"
  EXPECT_EQ(Utf8ToAnsi("x\xFF\xC3y"), "x??y");                // invalid bytes
  EXPECT_EQ(Utf8ToAnsi(""), "");
}

}  // namespace
