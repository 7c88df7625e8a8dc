#include "platform/text_trim.h"

#include <gtest/gtest.h>

namespace {

TEST(TextTrim, DropsBlanksAndControlCharactersFromTheChosenEnds) {
  struct Case {
    std::string text;
    std::string both;
    std::string left;
    std::string right;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"", "", "", ""},
      {" \t\r\n", "", "", ""},
      {"\x01 a b \x1F", "a b", "a b \x1F", "\x01 a b"},
      {"\0a\0"s, "a", "a\0"s, "\0a"s},  // NUL is a control character too
      {"!x~", "!x~", "!x~", "!x~"},     // the first and last printable codes stay
      {"\x7F" "a" "\x7F", "\x7F" "a" "\x7F", "\x7F" "a" "\x7F", "\x7F" "a" "\x7F"},  // DEL stays
      // UTF-8 sequences are text: their bytes are above 0x7F and must not read as negative.
      {" \xC3\xA4 ", "\xC3\xA4", "\xC3\xA4 ", " \xC3\xA4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Trim(c.text), c.both);
    EXPECT_EQ(platform::TrimView(c.text), c.both);
    EXPECT_EQ(platform::TrimLeft(c.text), c.left);
    EXPECT_EQ(platform::TrimRight(c.text), c.right);
  }
}

TEST(TextTrim, TheViewPointsIntoTheGivenText) {
  const std::string text = "  abc  ";
  const std::string_view view = platform::TrimView(text);
  EXPECT_EQ(view.data(), text.data() + 2);
  EXPECT_EQ(view.size(), 3u);
}

}  // namespace
