/*
 * Unit tests that pin down the expected behaviour of the foundation string helpers: character
 * tests and sets, replacement and reversal, date checks and formatting, number parsing, phone
 * formatting, marker and separator extraction, list freeing, path separators, relative-path
 * markers and command-line switches. Several tests change process-wide state (default format
 * settings, the process command line) and restore it before finishing so later tests see the
 * defaults. Byte strings that are not valid UTF-8 appear throughout to show that every helper
 * accepts arbitrary bytes without throwing.
 */
#include "foundation/str_utils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/str_supp.h"
#include "platform/command_line.h"
#include "platform/date_time.h"
#include "platform/exception.h"
#include "platform/format_settings.h"

namespace zuv {
namespace {

// Mixes the ASCII letters a and z with bytes that do not form valid UTF-8; later tests expect only
// a and z to count as members of a set.
const std::string kInvalidUtf8 = "a\xC3(\xFF\x80z";

TEST(StrSupp, LeadingAndTrailingChars) {
  EXPECT_FALSE(HasTrailingChar("", U'#'));
  EXPECT_TRUE(HasTrailingChar("A normal test#", U'#'));
  EXPECT_TRUE(HasTrailingChar("#This#test#is#good#", U'#'));
  EXPECT_FALSE(HasTrailingChar("A normal test", U'#'));
  EXPECT_FALSE(HasTrailingChar("#This#test#is#good", U'#'));
  EXPECT_FALSE(HasLeadingChar("", U'#'));
  EXPECT_TRUE(HasLeadingChar("#A normal test", U'#'));
  EXPECT_TRUE(HasLeadingChar("#This#test#is#good#", U'#'));
  EXPECT_FALSE(HasLeadingChar("A normal test", U'#'));
  EXPECT_FALSE(HasLeadingChar("This#test#is#good#", U'#'));

  // Each Add helper adds the character only when it is absent, so applying it twice gives the same
  // text; an empty input becomes the single character.
  EXPECT_EQ(AddTrailingChar("A normal test", U'#'), "A normal test#");
  EXPECT_EQ(AddTrailingChar("A normal test#", U'#'), "A normal test#");
  EXPECT_EQ(AddTrailingChar("#", U'#'), "#");
  EXPECT_EQ(AddTrailingChar("", U'#'), "#");
  EXPECT_EQ(AddLeadingChar("A normal test", U'#'), "#A normal test");
  EXPECT_EQ(AddLeadingChar("#A normal test", U'#'), "#A normal test");
  EXPECT_EQ(AddLeadingChar("", U'#'), "#");
  // RemoveLeadingChar strips one occurrence, not a run: "##x" keeps its second '#'.
  EXPECT_EQ(RemoveLeadingChar("##x", U'#'), "#x");
  EXPECT_EQ(RemoveLeadingChar("x#", U'#'), "x#");
  EXPECT_EQ(RemoveLeadingChar("", U'#'), "");
}

TEST(StrSupp, CharactersBeyondAsciiCountAsOne) {
  EXPECT_TRUE(HasTrailingChar("caf\u00e9", U'\u00e9'));
  EXPECT_TRUE(HasLeadingChar("\u20acx", U'\u20ac'));
  EXPECT_TRUE(HasTrailingChar("x\U0001F600", U'\U0001F600'));
  EXPECT_EQ(AddTrailingChar("caf\u00e9", U'\u00e9'), "caf\u00e9");
  EXPECT_EQ(AddTrailingChar("a", U'\u00e9'), "a\u00e9");
  // An invalid byte at the end is a character of its own, never the one asked for.
  EXPECT_FALSE(HasTrailingChar("ab\xC3", U'\u00c3'));
  // The invalid tail does not end in '#', so '#' is appended and the invalid bytes are kept
  // unchanged.
  EXPECT_EQ(AddTrailingChar(kInvalidUtf8, U'#'), kInvalidUtf8 + "#");
  EXPECT_FALSE(HasLeadingChar("\x80", U'#'));
}

TEST(StrUtils, CharacterSets) {
  const CharSet letters = MakeCharSet("ab");
  EXPECT_EQ(KeepCharsInSet("abcab", letters), "abab");
  EXPECT_EQ(RemoveCharsInSet("abcab", letters), "c");
  // An empty set leaves the text unchanged for both Keep and Remove.
  EXPECT_EQ(KeepCharsInSet("abc", CharSet()), "abc");
  EXPECT_EQ(RemoveCharsInSet("abc", CharSet()), "abc");
  EXPECT_EQ(KeepDigits("a1 b2"), "12");
  EXPECT_TRUE(AllCharsInSet("", letters));
  EXPECT_TRUE(AllCharsInSet("abba", letters));
  EXPECT_FALSE(AllCharsInSet("abc", letters));
  // Two '-' characters in "a-b-c" give a count of 2.
  EXPECT_EQ(CountCharsInSet("a-b-c", MakeCharSet("-")), 2);

  // é (233) is a member when put in; € (U+20AC) never can be.
  const CharSet withE = MakeCharSet("\u00e9\u20ac");
  EXPECT_EQ(KeepCharsInSet("caf\u00e9 \u20ac", withE), "\u00e9");
  // Only ASCII digits are kept: the euro sign and the Arabic-Indic digit are dropped, giving "12".
  EXPECT_EQ(KeepDigits("1\u20ac2\u0661"), "12");
  EXPECT_EQ(RemoveCharsInSet("1\u20ac2", CharRangeSet('0', '9')), "\u20ac");
  EXPECT_FALSE(AllCharsInSet("\u20ac", CharRangeSet(0, 255)));
  // Of the two characters only the é falls in the 0..255 range, so the count is 1.
  EXPECT_EQ(CountCharsInSet("\u20ac\u00e9", CharRangeSet(0, 255)), 1);
  // Invalid bytes are never members and survive removal unchanged.
  EXPECT_EQ(RemoveCharsInSet(kInvalidUtf8, MakeCharSet("az")), "\xC3(\xFF\x80");
  EXPECT_EQ(KeepCharsInSet(kInvalidUtf8, MakeCharSet("az")), "az");
}

TEST(StrUtils, ReplaceReverseContain) {
  // The argument order is replacement, then search text, then source: each "-" in "a-b-c" becomes
  // a backslash.
  EXPECT_EQ(ReplaceAllText("\\", "-", "a-b-c"), "a\\b\\c");
  // Replacements are not rescanned: each of the three "a" becomes "aa", giving six, not an endless
  // expansion.
  EXPECT_EQ(ReplaceAllText("aa", "a", "aaa"), "aaaaaa");
  // An empty search text replaces nothing and returns the source as given.
  EXPECT_EQ(ReplaceAllText("x", "", "abc"), "abc");
  EXPECT_EQ(ReplaceAllText("", "b", "abcb"), "ac");
  EXPECT_EQ(ReverseText("abc"), "cba");
  // Reversal moves whole characters, so multi-byte sequences keep their internal byte order.
  EXPECT_EQ(ReverseText("a\u00e9\u20ac\U0001F600"), "\U0001F600\u20ac\u00e9a");
  EXPECT_EQ(ReverseText(""), "");
  EXPECT_TRUE(ContainsSubstring("abc", "bc"));
  EXPECT_FALSE(ContainsSubstring("abc", "BC"));
  // An empty needle counts as not found, and matching is case-sensitive.
  EXPECT_FALSE(ContainsSubstring("abc", ""));
}

TEST(StrUtils, BlankAndValidDates) {
  // Empty text, an all-zero date and a separators-only date count as blank and are rejected by
  // both validity checks.
  for (const char* blank : {"", "00/00/0000", "  / /  "}) {
    EXPECT_TRUE(IsBlankDate(blank)) << blank;
    EXPECT_FALSE(IsValidDate(blank)) << blank;
    EXPECT_FALSE(IsValidDateTime(blank)) << blank;
  }
  EXPECT_FALSE(IsBlankDate("1/2/2020"));
  EXPECT_TRUE(IsValidDate("12/31/2020"));
  EXPECT_FALSE(IsValidDate("13/31/2020"));
  EXPECT_FALSE(IsValidDate("hello"));
  EXPECT_FALSE(IsValidDate(kInvalidUtf8));
  EXPECT_TRUE(IsValidDateTime("12/31/2020 10:15:00"));
  EXPECT_FALSE(IsValidDateTime("12/31/2020 25:15"));
}

TEST(StrUtils, BlankDateFollowsTheDateSeparator) {
  // The default settings are global, so they are copied first and restored at the end; otherwise
  // later tests would run with the dotted separator.
  const platform::FormatSettings saved = platform::DefaultFormatSettings();
  platform::FormatSettings dotted = saved;
  dotted.dateSeparator = '.';
  dotted.shortDateFormat = "dd.mm.yyyy";
  platform::SetDefaultFormatSettings(dotted);
  // With '.' as separator, only spaces and dots count as blank, and the slash form no longer does.
  EXPECT_TRUE(IsBlankDate(" . . "));
  EXPECT_FALSE(IsBlankDate(" / / "));
  EXPECT_TRUE(DateSeparatorSet().test('.'));
  EXPECT_TRUE(IsValidDate("31.12.2020"));
  platform::SetDefaultFormatSettings(saved);
}

TEST(StrUtils, FormatDateUSAndYMD) {
  const platform::DateTime value =
      platform::EncodeDate(2021, 3, 4) + platform::EncodeTime(5, 6, 7, 0);
  // Fields are zero-padded: month 3 becomes "03" and minute 6 becomes "06".
  EXPECT_EQ(FormatDateUS("yyyy-mm-dd hh:nn", value), "2021-03-04 05:06");
  // A format asking for the short date gets the format itself as the short date (nested
  // once, like the class library).
  EXPECT_EQ(FormatDateUS("yyyy ddddd", value), "2021 2021 ");
  // US settings, whatever the process-wide date separator.
  const platform::FormatSettings saved = platform::DefaultFormatSettings();
  platform::FormatSettings dotted = saved;
  dotted.dateSeparator = '.';
  platform::SetDefaultFormatSettings(dotted);
  // FormatDateUS keeps '/' in the output even though the default separator was switched to '.'.
  EXPECT_EQ(FormatDateUS("mm/dd/yyyy", value), "03/04/2021");
  platform::SetDefaultFormatSettings(saved);

  // Seven characters are too few for a YYYYMMDD date, so the result is empty.
  EXPECT_EQ(YMDToMDY("2021030"), "");
  EXPECT_EQ(YMDToMDY("20210304"), "03/04/2021");
  // Characters after the eighth are ignored.
  EXPECT_EQ(YMDToMDY("20210304xyz"), "03/04/2021");
  // No digit check is made: characters 5-6 become the month, 7-8 the day and 1-4 the year.
  EXPECT_EQ(YMDToMDY("abcdefgh"), "ef/gh/abcd");
  // Each é counts as one character, so the eight of them split 2/2/4 like digits would.
  EXPECT_EQ(YMDToMDY("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
            "\u00e9\u00e9/\u00e9\u00e9/\u00e9\u00e9\u00e9\u00e9");
}

TEST(StrUtils, NumberTexts) {
  struct Case {
    const char* text;
    bool integer;
    bool number;
    bool numeric;
  };
  // The three flags come from IsIntegerText, IsNumberText and IsNumericText in that order. A lone
  // "-" or "." passes the first two checks but not the third, while "+1", " 42", "$1F" and "0x10"
  // pass only the numeric check. The eleven-digit value passes the first two but not the numeric
  // check.
  const Case cases[] = {
      {"-12", true, true, true},  {"-", true, true, false},    {"1-2", false, false, false},
      {"+1", false, false, true}, {"", false, false, false},   {"-1.5", false, true, false},
      {".", false, true, false},  {"1.2.3", false, false, false}, {" 42", false, false, true},
      {"$1F", false, false, true}, {"0x10", false, false, true}, {"42 ", false, false, false},
      {"99999999999", true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
    EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
    EXPECT_EQ(IsNumericText(c.text), c.numeric) << c.text;
  }
  EXPECT_TRUE(IsPositiveInteger("5"));
  EXPECT_FALSE(IsPositiveInteger("0"));
  EXPECT_FALSE(IsPositiveInteger("-3"));
  EXPECT_FALSE(IsPositiveInteger("abc"));
}

TEST(StrUtils, StrToIntOrZero) {
  EXPECT_EQ(StrToIntOrZero(""), 0);
  EXPECT_EQ(StrToIntOrZero("   "), 0);
  EXPECT_EQ(StrToIntOrZero(" 17 "), 17);
  // The '$' marks a hexadecimal value: "$10" is 16, and the leading minus makes it -16.
  EXPECT_EQ(StrToIntOrZero("-$10"), -16);
  // Besides the type, the message text is checked, including the quoted input.
  try {
    StrToIntOrZero("12a");
    FAIL() << "no error";
  } catch (const platform::ConvertError& error) {
    EXPECT_STREQ(error.what(), "'12a' is not a valid integer value");
  }
  EXPECT_THROW(StrToIntOrZero(kInvalidUtf8), platform::ConvertError);
}

TEST(StrUtils, Flags) {
  EXPECT_EQ(BoolToInt(true), 1);
  EXPECT_EQ(BoolToInt(false), 0);
  EXPECT_EQ(IfThenText(true, "y", "n"), "y");
  EXPECT_EQ(IfThenText(false, "y", "n"), "n");
  // Only the word "true", in any case, counts; "1" and a leading space do not.
  EXPECT_TRUE(IsTrueText("tRuE"));
  EXPECT_FALSE(IsTrueText("1"));
  EXPECT_FALSE(IsTrueText(" true"));
}

TEST(StrUtils, FormatUSPhone) {
  EXPECT_EQ(FormatUSPhone("(555) 123-4567"), "(555) 123-4567");
  EXPECT_EQ(FormatUSPhone("555-123-4567"), "(555) 123-4567");
  EXPECT_EQ(FormatUSPhone("5551234567"), "(555) 123-4567");
  // Digits past the tenth are dropped; the first ten fill the (555) 123-4567 layout.
  EXPECT_EQ(FormatUSPhone("555123456789"), "(555) 123-4567");
  // Mask placeholders left unfilled give an empty result rather than a partial number.
  EXPECT_EQ(FormatUSPhone("(555) 12_-____"), "");
  // Letters are placed into the layout in order, and a short input leaves the tail of the layout
  // empty.
  EXPECT_EQ(FormatUSPhone("abcde"), "(abc) de-");
  EXPECT_EQ(FormatUSPhone(""), "");
  EXPECT_EQ(FormatUSPhone("( ) -"), "");
  // Whitespace-only input is expected back unchanged, while "( ) -" with no content gives "".
  EXPECT_EQ(FormatUSPhone("\t\r"), "\t\r");
}

TEST(StrUtils, TextBeforeAndAfter) {
  EXPECT_EQ(TextAfterOrAll("abc", "x"), "abc");
  EXPECT_EQ(TextAfterOrEmpty("abc", "x"), "");
  // Splitting happens at the first separator, so later separators stay in the result.
  EXPECT_EQ(TextAfterOrAll("key=value=2", "="), "value=2");
  EXPECT_EQ(TextBefore("key=value", "=", true), "key");
  EXPECT_EQ(TextBeforeOrAll("abc", "x"), "abc");
  EXPECT_EQ(TextBeforeOrEmpty("abc", "x"), "");
  EXPECT_EQ(TextAfterOrEmpty("aXb", "x"), "");  // exact comparison
  // An empty separator counts as not found, so the OrAll form returns the whole text.
  EXPECT_EQ(TextAfterOrAll("abc", ""), "abc");
}

TEST(StrUtils, Markers) {
  // Markers match regardless of case: upper-case marker arguments find lower-case markers in the
  // text.
  EXPECT_EQ(TextBetweenMarkers("#COUNT#", "#/COUNT#", "x#count#5#/count#y"), "5");
  EXPECT_EQ(RemoveBetweenMarkers("#COUNT#", "#/COUNT#", "x#count#5#/count#y"), "xy");
  EXPECT_EQ(RemoveBetweenMarkers("#COUNT#", "#/COUNT#", "x5#/count#y"), "x5#/count#y");
  EXPECT_EQ(TextBetweenMarkers("#COUNT#", "#/COUNT#", "x#count#5"), "");
  // An end marker that appears only before the start marker yields nothing.
  EXPECT_EQ(TextBetweenMarkers("#COUNT#", "#/COUNT#", "#/COUNT#x#COUNT#"), "");
  // The stretch keeps its own case; the markers are the first of each.
  EXPECT_EQ(TextBetweenMarkers("#V#", "#/V#", "a#v#MyVar#/v##v#b#/v#"), "MyVar");
  // Removal takes out both markers together with the stretch between them.
  EXPECT_EQ(RemoveBetweenMarkers("#V#", "#/V#", "Repeat#v#i#/v# body"), "Repeat body");
  EXPECT_EQ(RemoveBetweenMarkers("#V#", "#/V#", "#v#i#/v#"), "");
  // Without its start marker there is no stretch.
  EXPECT_EQ(TextBetweenMarkers("#COUNT#", "#/COUNT#", "0123456789#/COUNT#"), "");
  // Without its end marker nothing is taken out.
  EXPECT_EQ(RemoveBetweenMarkers("#C#", "#/COUNT#", "#C#abcdefgh"), "#C#abcdefgh");
  // A marker passed in small letters is not found in the upper-cased text.
  EXPECT_EQ(TextBetweenMarkers("#count#", "#/count#", "#count#5#/count#"), "");
  // Multi-byte characters both before and inside the stretch come out whole.
  EXPECT_EQ(TextBetweenMarkers("#A#", "#/A#", "\u00e9#a#\u20ac\u00e9#/a#"), "\u20ac\u00e9");
}

TEST(StrUtils, SplitText) {
  // SplitText appends to the list without clearing it, so "kept" stays first. Empty pieces,
  // including one after a trailing separator, are kept.
  std::vector<std::string> list{"kept"};
  SplitText("a,,b,", ",", list);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "a", "", "b", ""}));
  list.clear();
  // Empty text still yields one empty piece.
  SplitText("", ",", list);
  EXPECT_EQ(list, (std::vector<std::string>{""}));
  list.clear();
  // An empty separator yields the whole text as a single piece.
  SplitText("a,b", "", list);
  EXPECT_EQ(list, (std::vector<std::string>{"a,b"}));
  list.clear();
  SplitText("a::b", "::", list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

// Records its id in the shared log when destroyed, so a test can see which objects were freed and
// in what order.
struct Counted {
  explicit Counted(std::vector<int>& log, int id) : log_(log), id_(id) {}
  ~Counted() { log_.push_back(id_); }
  std::vector<int>& log_;
  int id_;
};

TEST(StrUtils, ObjectLists) {
  std::vector<int> freed;
  auto list = std::make_unique<std::vector<std::unique_ptr<Counted>>>();
  list->push_back(std::make_unique<Counted>(freed, 1));
  list->push_back(nullptr);
  list->push_back(std::make_unique<Counted>(freed, 3));
  // FreeListObjects destroys items in list order, skips the null entry and empties the list while
  // keeping the list object itself.
  FreeListObjects(*list);
  EXPECT_TRUE(list->empty());
  EXPECT_EQ(freed, (std::vector<int>{1, 3}));
  list->push_back(std::make_unique<Counted>(freed, 4));
  // FreeObjectList destroys the list and its items and resets the owning pointer to null.
  FreeObjectList(list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(freed, (std::vector<int>{1, 3, 4}));
  FreeObjectList(list);  // an absent list is fine
}

TEST(StrUtils, TrailingSeparator) {
  EXPECT_FALSE(HasTrailingBackslash(""));
  EXPECT_TRUE(HasTrailingBackslash("C:\\App\\"));
  // A forward slash also counts as a trailing separator.
  EXPECT_TRUE(HasTrailingBackslash("/opt/app/"));
  EXPECT_FALSE(HasTrailingBackslash("C:\\App"));
  struct Case {
    const char* path;
    const char* expected;
  };
  // With no separator present, "C:" gets a backslash while "folder" gets '/'. Paths already
  // containing '\\' or '/' get the same kind, an existing separator is not doubled, and empty
  // stays empty.
  for (const Case& c : {Case{"", ""}, Case{"C:\\App", "C:\\App\\"}, Case{"C:\\App\\", "C:\\App\\"},
                        Case{"C:", "C:\\"}, Case{"data\\x", "data\\x\\"},
                        Case{"/opt/app", "/opt/app/"}, Case{"/opt/app/", "/opt/app/"},
                        Case{"folder", "folder/"}}) {
    // A copy is needed because AddTrailingBackslash changes its argument in place.
    std::string path = c.path;
    AddTrailingBackslash(path);
    EXPECT_EQ(path, c.expected) << c.path;
  }
}

TEST(StrUtils, RelativeMarkers) {
  // With no custom marker, "%RELATIVE%" and "?relative?" are recognised in any case.
  EXPECT_TRUE(HasRelativeMarker("%RELATIVE%\\x", ""));
  EXPECT_TRUE(HasRelativeMarker("?relative?x", ""));
  EXPECT_FALSE(HasRelativeMarker("C:\\x", ""));
  EXPECT_TRUE(HasRelativeMarker("<app>\\x", "<APP>"));
  // A custom marker replaces the defaults, so "%Relative%" is no longer recognised.
  EXPECT_FALSE(HasRelativeMarker("%Relative%\\x", "<app>"));
  // The rest after the marker is returned upper-cased.
  EXPECT_EQ(StripRelativeMarker("%Relative%\\Bin\\Prog.exe", ""), "\\BIN\\PROG.EXE");
  // Text before the marker is dropped too, and text without a marker gives "".
  EXPECT_EQ(StripRelativeMarker("x?Relative?y", ""), "Y");
  EXPECT_EQ(StripRelativeMarker("abc", ""), "");
  EXPECT_EQ(StripRelativeMarker("a<App>b", "<app>"), "B");

  // The base's trailing backslash and the rest's leading backslash join without doubling.
  EXPECT_EQ(ResolveRelativePath("%Relative%\\Bin\\Prog.exe", "C:\\App\\"),
            "C:\\App\\BIN\\PROG.EXE");
  // The stripped rest is joined to the base, so base "C:\\App\\" and rest "DATA\\X.XML" give
  // "C:\\App\\DATA\\X.XML".
  EXPECT_EQ(ResolveRelativePath("?relative?data\\x.xml", "C:\\App\\"), "C:\\App\\DATA\\X.XML");
  // A path without a marker is returned unchanged, keeping its case.
  EXPECT_EQ(ResolveRelativePath("C:\\Other\\File.txt", "C:\\App\\"), "C:\\Other\\File.txt");
  EXPECT_EQ(ResolveRelativePath("%Relative%/data/x.xml", "/opt/app/"), "/opt/app/DATA/X.XML");
  // The custom marker matches regardless of case, and the forward-slash base is used as given.
  EXPECT_EQ(ResolveRelativePathEx("<APP>\\x", "/opt/app/", "<app>"), "/opt/app/X");
}

// Every helper takes any bytes: invalid or truncated sequences, lone continuation bytes, NUL.
TEST(StrUtils, AnyBytesAreSafe) {
  // The inputs cover invalid UTF-8, a truncated sequence, lone continuation bytes, an embedded
  // NUL, a sequence beyond the Unicode range and '#' followed by a truncated byte.
  const std::string nasty[] = {kInvalidUtf8, "\xE2\x82", "\x80\x80\x80", std::string("a\0b", 3),
                               "\xF4\x90\x80\x80", "#\xC3"};
  for (const std::string& text : nasty) {
    std::vector<std::string> list;
    // A separate copy is made because AddTrailingBackslash modifies its argument.
    std::string path = text;
    EXPECT_NO_THROW({
      KeepCharsInSet(text, MakeCharSet(text));
      RemoveCharsInSet(text, MakeCharSet(text));
      AllCharsInSet(text, CharRangeSet(0, 255));
      CountCharsInSet(text, CharRangeSet(0, 255));
      KeepDigits(text);
      ReplaceAllText("x", text, text + text);
      ReverseText(text);
      ContainsSubstring(text, text);
      IsBlankDate(text);
      IsValidDate(text);
      IsValidDateTime(text);
      FormatDateUS(text, 0);
      YMDToMDY(text + text + text);
      IsIntegerText(text);
      IsNumberText(text);
      IsNumericText(text);
      IsPositiveInteger(text);
      IsTrueText(text);
      FormatUSPhone(text + text + text);
      RemoveLeadingChar(text, U'#');
      AddTrailingChar(text, U'#');
      AddLeadingChar(text, U'#');
      TextAfterOrAll(text, text);
      TextBeforeOrEmpty(text, "\x82");
      TextBetweenMarkers(text, text, text + text);
      RemoveBetweenMarkers(text, text, text + text);
      SplitText(text, "\x80", list);
      HasTrailingBackslash(text);
      AddTrailingBackslash(path);
      ResolveRelativePathEx(text, "/base/", text);
      StripRelativeMarker(text, "");
    }) << text;
  }
  // The valid three-byte sequence moves as one unit, while the lone leading continuation byte
  // becomes a character of its own.
  EXPECT_EQ(ReverseText("\x80\xE2\x82\xAC"), "\xE2\x82\xAC\x80");
}

// Saves the process command line in SetUp and puts it back in TearDown, so the command lines set
// by each test do not reach other tests.
class CommandLineSwitch : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = platform::ProcessCommandLine(); }
  void TearDown() override { platform::SetProcessCommandLine(saved_); }
  std::string saved_;
};

TEST_F(CommandLineSwitch, ValueRunsToTheNextSwitch) {
  platform::SetProcessCommandLine("prog.exe /CVOUT c:\\out file.txt /X");
  std::string value = "old";
  // Switches match regardless of case, and the value runs over spaces until the next switch.
  EXPECT_TRUE(GetCommandLineSwitchValue("/cvout", value));
  EXPECT_EQ(value, "c:\\out file.txt");
  EXPECT_TRUE(GetCommandLineSwitchValue("/X", value));
  // A switch with no following value is still found and yields an empty value.
  EXPECT_EQ(value, "");
  value = "old";
  // A missing switch returns false and also clears the output, replacing "old" with "".
  EXPECT_FALSE(GetCommandLineSwitchValue("/Y", value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(HasCommandLineSwitch("/x"));
  // Only a whole switch matches: "/CV" is not found inside "/CVOUT".
  EXPECT_FALSE(HasCommandLineSwitch("/CV"));
}

TEST_F(CommandLineSwitch, QuotedParametersAndTheProgramName) {
  platform::SetProcessCommandLine("\"C:\\My Apps\\prog.exe\" /SR \"a  b\" c");
  std::string value;
  EXPECT_TRUE(GetCommandLineSwitchValue("/sr", value));
  // Quotes are removed and their inner spaces kept, and the parameters are joined with single
  // spaces.
  EXPECT_EQ(value, "a  b c");
  // The program's own name is not a parameter.
  platform::SetProcessCommandLine("/SR other");
  // The first token is taken as the program name even when it looks like a switch.
  EXPECT_FALSE(GetCommandLineSwitchValue("/SR", value));
}

// On this platform absolute paths begin with "/": one that holds a further "/" is a value,
// not the next switch.
TEST_F(CommandLineSwitch, LinuxPathsAreValuesNotSwitches) {
  struct Case {
    const char* commandLine;
    const char* switchText;
    const char* value;
  };
  // "/X" has no further slash, so it ends the value; "/tmp/out" and "//server/share" do have one,
  // so they are values. A switch right after the one asked for leaves the value empty.
  const Case cases[] = {
      {"prog /CVOUT /tmp/out", "/CVOUT", "/tmp/out"},
      {"prog /CVOUT /tmp/out /X", "/CVOUT", "/tmp/out"},
      {"prog /SYSTEM VENDORA /home/agency/data.txt /AUTOP", "/SYSTEM", "VENDORA /home/agency/data.txt"},
      {"prog /CVOUT \"/tmp/my out/\" next", "/CVOUT", "/tmp/my out/ next"},
      {"prog /CVOUT //server/share", "/CVOUT", "//server/share"},
      {"prog /CVOUT / x", "/CVOUT", ""},  // a lone "/" still ends the value
      {"prog /CVOUT /X /tmp/out", "/CVOUT", ""},
  };
  for (const Case& c : cases) {
    platform::SetProcessCommandLine(c.commandLine);
    std::string value = "old";
    EXPECT_TRUE(GetCommandLineSwitchValue(c.switchText, value)) << c.commandLine;
    EXPECT_EQ(value, c.value) << c.commandLine;
  }
}

}  // namespace
}  // namespace zuv
