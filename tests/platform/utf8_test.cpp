#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::utf8;

// "a", "ä" (2 bytes), "€" (3 bytes), "😀" U+1F600 (4 bytes, two UTF-16 units), "z".
const std::string kMixed = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z";

TEST(Utf8Decode, ValidAndInvalidSequences) {
  struct Case {
    std::string bytes;
    std::u32string expected;
  };
  const Case cases[] = {
      {kMixed, U"a\u00E4\u20AC\U0001F600z"},
      {"\x80", U"\uFFFD"},                       // lone continuation byte
      {"\xC3", U"\uFFFD"},                       // truncated at the end
      {"\xC3" "A", U"\uFFFDA"},                  // truncated before an ASCII letter
      {"\xC0\xAF", U"\uFFFD\uFFFD"},             // overlong "/"
      {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},   // overlong three-byte form
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},   // encoded surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF" "b", U"\uFFFDb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToCodePoints(c.bytes), c.expected) << c.bytes;
    EXPECT_EQ(CharCount(c.bytes), c.expected.size()) << c.bytes;
  }
}

TEST(Utf8Decode, EncodeRoundTripsEveryPlane) {
  for (char32_t c : {U'\0', U'A', U'\u00FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    const std::string bytes = Encode(c);
    std::size_t offset = 0;
    EXPECT_EQ(Decode(bytes, offset), c);
    EXPECT_EQ(offset, bytes.size());
  }
  EXPECT_EQ(Encode(0xD800), Encode(kReplacement));
  EXPECT_EQ(Encode(0x110000), Encode(kReplacement));
}

TEST(Utf8Count, CharactersAndUtf16UnitsOutsideTheBmp) {
  EXPECT_EQ(CharCount(kMixed), 5u);
  EXPECT_EQ(Utf16Length(kMixed), 6u);
  EXPECT_EQ(ToUtf16(kMixed), u"a\u00E4\u20AC\U0001F600z");
  EXPECT_EQ(CharCount(""), 0u);
  EXPECT_EQ(Utf16Length(""), 0u);
}

TEST(Utf8Offsets, CharAndUnitIndexesMapBothWays) {
  // Byte starts: a=0, ä=1, €=3, 😀=6, z=10, end=11.
  EXPECT_EQ(ByteOffsetOfChar(kMixed, 0), 0u);
  EXPECT_EQ(ByteOffsetOfChar(kMixed, 3), 6u);
  EXPECT_EQ(ByteOffsetOfChar(kMixed, 4), 10u);
  EXPECT_EQ(ByteOffsetOfChar(kMixed, 5), 11u);
  EXPECT_EQ(ByteOffsetOfChar(kMixed, 99), 11u);

  EXPECT_EQ(ByteOffsetOfUtf16(kMixed, 3), 6u);
  EXPECT_EQ(ByteOffsetOfUtf16(kMixed, 4), 6u);  // inside the surrogate pair
  EXPECT_EQ(ByteOffsetOfUtf16(kMixed, 5), 10u);
  EXPECT_EQ(ByteOffsetOfUtf16(kMixed, 6), 11u);
  EXPECT_EQ(ByteOffsetOfUtf16(kMixed, 99), 11u);

  EXPECT_EQ(CharIndexOfByte(kMixed, 6), 3u);
  EXPECT_EQ(CharIndexOfByte(kMixed, 8), 3u);  // inside the four-byte character
  EXPECT_EQ(CharIndexOfByte(kMixed, 10), 4u);
  EXPECT_EQ(CharIndexOfByte(kMixed, 99), 5u);
  EXPECT_EQ(Utf16IndexOfByte(kMixed, 6), 3u);
  EXPECT_EQ(Utf16IndexOfByte(kMixed, 10), 5u);
  EXPECT_EQ(Utf16IndexOfByte(kMixed, 99), 6u);
}

TEST(Utf8Substr, ByCharactersClipsToTheText) {
  EXPECT_EQ(SubstrChars(kMixed, 1, 2), "\xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(SubstrChars(kMixed, 3), "\xF0\x9F\x98\x80z");
  EXPECT_EQ(SubstrChars(kMixed, 4, 100), "z");
  EXPECT_EQ(SubstrChars(kMixed, 5, 1), "");
  EXPECT_EQ(SubstrChars(kMixed, 2, 0), "");
}

TEST(Utf8Substr, ByUtf16UnitsKeepsPairsWhole) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  EXPECT_EQ(SubstrUtf16(kMixed, 0, 3), "a\xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(SubstrUtf16(kMixed, 3, 1), emoji);      // first unit inside: whole character
  EXPECT_EQ(SubstrUtf16(kMixed, 3, 2), emoji);
  EXPECT_EQ(SubstrUtf16(kMixed, 4, 2), "z");        // starts on the second unit: dropped
  EXPECT_EQ(SubstrUtf16(kMixed, 2, std::string::npos), "\xE2\x82\xAC" + emoji + "z");
  EXPECT_EQ(SubstrUtf16(kMixed, 6, 1), "");
  EXPECT_EQ(SubstrUtf16(kMixed, 0, 0), "");
}

TEST(Utf8Utf16, UnpairedSurrogatesBecomeReplacement) {
  EXPECT_EQ(FromUtf16(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
  const char16_t lone[] = {0xD800, u'x', 0xDC00, 0};
  EXPECT_EQ(FromUtf16(lone), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(FromUtf16(ToUtf16(kMixed)), kMixed);
}

TEST(Utf8Bytes, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = BytesToText(all);
  EXPECT_EQ(CharCount(text), 256u);
  EXPECT_EQ(ToCodePoints(text)[0xE9], U'\u00E9');
  EXPECT_EQ(TextToBytes(text), all);
  EXPECT_EQ(TextToBytes("\xE2\x82\xAC" "a"), "?a");
}

TEST(Utf8Case, SimpleUnicodeMappings) {
  struct Case {
    char32_t c, upper, lower;
  };
  const Case cases[] = {
      {U'a', U'A', U'a'},
      {U'\u00E4', U'\u00C4', U'\u00E4'},  // ä
      {U'\u00DF', U'\u00DF', U'\u00DF'},  // ß has no one-character upper case
      {U'\u01C6', U'\u01C4', U'\u01C6'},  // ǆ
      {U'\u01C5', U'\u01C4', U'\u01C6'},  // ǅ, the title-case form
      {U'\u03C3', U'\u03A3', U'\u03C3'},
      {U'\U00010428', U'\U00010400', U'\U00010428'},  // Deseret, outside the BMP
      {U'1', U'1', U'1'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUpper(c.c), c.upper) << static_cast<unsigned>(c.c);
    EXPECT_EQ(ToLower(c.c), c.lower) << static_cast<unsigned>(c.c);
  }
  EXPECT_EQ(UpperCase("stra\xC3\x9F" "e \xC3\xA4"), "STRA\xC3\x9F" "E \xC3\x84");
  EXPECT_EQ(LowerCase("\xC3\x84" "BC"), "\xC3\xA4" "bc");
}

TEST(Utf8Case, AsciiOnlyLeavesOtherLettersAlone) {
  EXPECT_EQ(AsciiUpperCase("abc\xC3\xA4z"), "ABC\xC3\xA4Z");
  EXPECT_EQ(AsciiLowerCase("ABC\xC3\x84Z"), "abc\xC3\x84z");
  EXPECT_TRUE(SameTextAscii("Upvex.XML", "UPVEX.xml"));
  EXPECT_FALSE(SameTextAscii("\xC3\xA4", "\xC3\x84"));
  EXPECT_FALSE(SameTextAscii("ab", "abc"));
  EXPECT_EQ(CompareTextAscii("abc", "ABC"), 0);
  EXPECT_LT(CompareTextAscii("abc", "ABD"), 0);
  EXPECT_GT(CompareTextAscii("abd", "ABC"), 0);
  EXPECT_LT(CompareTextAscii("ab", "ABC"), 0);
  // Upper-cased first, so "_" (0x5F) sorts after the letters.
  EXPECT_GT(CompareTextAscii("_", "a"), 0);
}

}  // namespace
