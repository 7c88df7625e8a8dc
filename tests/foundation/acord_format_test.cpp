/*
 * Checks the ACORD XML conversions of dates, phone numbers and booleans in both directions, the
 * errors raised for text that cannot be converted, and the small path and XML-shell string
 * helpers. Most tests are tables of input, kind and expected text run through one EXPECT_EQ loop,
 * so a new case is one more row.
 */
#include "foundation/acord_format.h"

#include <gtest/gtest.h>

#include <string>

namespace zuv {
namespace {

// One table row: the input text, the kind name passed as the second argument, and the text the
// conversion must return.
struct Case {
  const char* value;
  const char* kind;
  const char* expected;
};

TEST(AcordFormatTest, ToAcordConvertsEachKind) {
  // Kind names match in any letter case. Two-digit years split at 40: 05 and 39 get the prefix 20,
  // while 40 and 76 get 19. The undelimited date form takes eight or six digits; seven give empty
  // text. A phone with only seven digits gets area code 000, and text after an x, blank included,
  // is kept behind a plus.
  const Case cases[] = {
      {"7/4/76", "date", "1976-07-04"},
      {"7/4/05", "DATE", "2005-07-04"},
      {"07-04-2024", "Date", "2024-07-04"},
      {"7.4.39", "DATE", "2039-07-04"},
      {"7/4/40", "DATE", "1940-07-04"},
      {"7/4", "DATE", ""},                  // day missing: refused, error swallowed
      {"2024-07-04", "DATE", "2004-2024-07"},  // month first is expected
      {"07041976", "STDDATE_NODELIM", "1976-07-04"},
      {"070476", "stddate_nodelim", "1976-07-04"},
      {"0704197", "STDDATE_NODELIM", ""},
      {"(555) 123-4567", "PHONE", "+1-555-1234567"},
      {"1 (555) 123-4567", "PHONE", "+1-555-1234567"},
      {"123-4567", "phone", "+1-000-1234567"},
      {"123-4567 x12", "PHONE", "+1-000-1234567+12"},
      {"123-4567x 12", "PHONE", "+1-000-1234567+ 12"},
      {"12-345", "PHONE", "12-345"},
      {"yes", "BOOL", "1"},
      {"maybe", "BOOL", ""},
      {"", "NOSUCHKIND", ""},
      {"", "DATE", ""},
  };
  // The streamed text names the failing row, since every row is reported under the one test.
  for (const Case& c : cases)
    EXPECT_EQ(FormatToACORDXML(c.value, c.kind), c.expected) << c.value << " as " << c.kind;
}

// Going back, a date is cut at a T and otherwise must be exactly ten characters in year-month-day
// form with dashes. A phone's extension is dropped, and an unknown bool word passes through
// unchanged.
TEST(AcordFormatTest, FromAcordConvertsEachKind) {
  const Case cases[] = {
      {"1976-07-04", "DATE", "07/04/1976"},
      {"1976-07-04T10:00:00", "date", "07/04/1976"},
      {"1976/07/04", "DATE", ""},
      {"1976-07-04X", "DATE", ""},  // longer than ten without a T
      {"1976-07-04", "STDDATE_NODELIM", "07041976"},
      {"+1-555-1234567", "PHONE", "(555) 123-4567"},
      {"+1-555-1234567+12", "PHONE", "(555) 123-4567"},
      {"555-12", "PHONE", "(555) 12-"},
      {"maybe", "BOOL", "maybe"},
      {"", "OTHER", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFromACORDXML(c.value, c.kind), c.expected) << c.value << " as " << c.kind;
}

// An empty value with an unknown kind returns empty text, as the first table shows; here a
// non-empty value with an unknown kind throws in both directions.
TEST(AcordFormatTest, UnknownKindWithValueRaises) {
  try {
    FormatToACORDXML("x", "Money");
    FAIL();
  } catch (const EzuvXMLUtilsError& e) {
    EXPECT_STREQ(e.what(), "Data type Money not recognized in AcordXMLFormatter.FormatToACORDXML.");
  }
  EXPECT_THROW(FormatFromACORDXML("x", "Money"), EzuvXMLUtilsError);
}

// Blank text, a lone space, 0 and the false words or letters give 0; 1, -1, x and the true words
// or letters give 1. Longer unknown text such as 10 or maybe throws, and the message shows it
// upper-cased.
TEST(AcordFormatTest, BoolWordsAndLetters) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "0"},  {"0", "0"},  {"f", "0"},     {"N", "0"},   {"no", "0"},   {"False", "0"},
      {"1", "1"}, {"-1", "1"}, {"x", "1"},     {"T", "1"},   {"y", "1"},    {"YES", "1"},
      {"true", "1"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(zuvBoolStrToXMLBool(text), expected) << text;
  try {
    zuvBoolStrToXMLBool("maybe");
    FAIL();
  } catch (const EzuvXMLUtilsError& e) {
    EXPECT_STREQ(e.what(),
                 "Boolean format of 'MAYBE' not recognized in AcordXMLFormatter.zuvBoolStrToXMLBool.");
  }
  EXPECT_EQ(zuvBoolStrToXMLBool(" "), "0");
  EXPECT_THROW(zuvBoolStrToXMLBool("10"), EzuvXMLUtilsError);
}

// Each converter is called directly here, so its own exception text is checked rather than the
// empty result the dispatcher returns.
TEST(AcordFormatTest, SingleConversionsRaiseWithTheirMessages) {
  using namespace AcordXMLFormatter;
  try {
    zuvDateStrToXMLDate("7/4");
    FAIL();
  } catch (const EzuvXMLUtilsError& e) {
    EXPECT_STREQ(e.what(), "Date format of '7/4' not recognized in AcordXMLFormatter.zuvDateStrToXMLDate.");
  }
  try {
    zuvDateNoDelimToXMLDate("0704197");
    FAIL();
  } catch (const EzuvXMLUtilsError& e) {
    EXPECT_STREQ(e.what(),
                 "Date format of '0704197' not recognized in AcordXMLFormatter.zuvDateNoDelimToXMLDate");
  }
  try {
    zuvSplitXMLDate("1976/07/04");
    FAIL();
  } catch (const EzuvXMLUtilsError& e) {
    EXPECT_STREQ(e.what(), "Invalid XML Date format for 1976/07/04");
  }
  try {
    // A dash-separated date of the wrong length fails with the length message, not the format
    // message.
    zuvSplitXMLDate("76-07-04");
    FAIL();
  } catch (const EzuvXMLUtilsError& e) {
    EXPECT_STREQ(e.what(), "Invalid XML Date length for 76-07-04");
  }
  // A year that is not a number counts as 0 and gets the prefix 20.
  EXPECT_EQ(zuvDateStrToXMLDate("1/2/ab"), "20ab-01-02");
  // Text after the x becomes the extension even when no digits come before it.
  EXPECT_EQ(zuvPhoneStrToXMLPhone("x12"), "+12");
}

// PathFirst and PathRest split at the first slash after dropping a leading one; PathAddSlash
// appends a slash only when the text does not already end in one. MakeXMLShell puts the header,
// the open tag and the close tag each before a CRLF, so an empty header still leaves a leading
// CRLF.
TEST(AcordFormatTest, PathHelpersAndShell) {
  EXPECT_EQ(PathFirst("/a/b"), "a");
  EXPECT_EQ(PathRest("/a/b"), "b");
  EXPECT_EQ(PathRest("a"), "");
  EXPECT_EQ(PathFirst("a"), "a");
  EXPECT_EQ(PathFirst(""), "");
  EXPECT_EQ(PathRest("a/b/c"), "b/c");
  EXPECT_EQ(PathAddSlash("a/"), "a/");
  EXPECT_EQ(PathAddSlash("a"), "a/");
  EXPECT_EQ(PathAddSlash(""), "/");
  EXPECT_EQ(MakeXMLShell("", "Doc"), "\r\n<Doc>\r\n</Doc>\r\n");
  EXPECT_EQ(MakeXMLShell("<?xml version=\"1.0\"?>", "R"),
            "<?xml version=\"1.0\"?>\r\n<R>\r\n</R>\r\n");
}

}  // namespace
}  // namespace zuv
