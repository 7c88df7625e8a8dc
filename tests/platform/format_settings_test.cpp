/*
 * Checks date and time formatting and parsing against a FormatSettings record. It covers the
 * pattern language of FormatDateTime, the Str helpers built on it, the TryStrTo parsers with the
 * texts they accept and reject, and a process-wide default record used by calls that take no
 * settings. Most tests start from UsEnglishFormatSettings and change single fields, so each
 * expected text shows which output comes from the settings. The DefaultSettings fixture copies the
 * default record in SetUp and puts it back in TearDown, so a test that calls
 * SetDefaultFormatSettings cannot change the results of later tests.
 */
#include "platform/format_settings.h"

#include <gtest/gtest.h>

#include <optional>

#include <fmt/format.h>

#include "platform/exception.h"
#include "support/date_at.h"

namespace platform {
namespace {

using testsupport::At;

// Tuesday, 5 March 2024, 14:07:09.045.
const DateTime kSample = At(2024, 3, 5, 14, 7, 9, 45);

// One row of the pattern table: a pattern, the value to format, and the exact text expected under
// US English settings.
struct FormatCase {
  const char* format;
  DateTime value;
  const char* expected;
};

TEST(FormatDateTime, PatternLanguageUnderUsEnglish) {
  const FormatSettings us = UsEnglishFormatSettings();
  const DateTime midnight = At(2024, 3, 5);
  const DateTime noon = At(2024, 3, 5, 12);
  // The rows show several rules. Repeating a letter picks the width or the name length, so mmm is
  // the short month name and mmmm the long one. Upper and lower case letters mean the same. Both c
  // and an empty pattern give the short date and the long time, and the time is dropped when the
  // value falls on midnight.
  const FormatCase cases[] = {
      {"yyyy-mm-dd hh:nn:ss.zzz", kSample, "2024-03-05 14:07:09.045"},
      {"mm/dd/yyyy", kSample, "03/05/2024"},
      {"m/d/yy", kSample, "3/5/24"},
      {"yyyymmdd", kSample, "20240305"},
      {"hhnnsszzz", kSample, "140709045"},
      {"YYYY-MM-DD", kSample, "2024-03-05"},
      {"y yyy yyyyy", kSample, "24 2024 2024"},
      {"mmm mmmm MMMMM", kSample, "Mar March March"},
      {"ddd dddd", kSample, "Tue Tuesday"},
      {"aaa aaaa", kSample, "Tue Tuesday"},
      {"ddddd", kSample, "3/5/2024"},
      {"dddddd", kSample, "Tuesday, March 5, 2024"},
      {"c", kSample, "3/5/2024 2:07:09 PM"},
      {"", kSample, "3/5/2024 2:07:09 PM"},
      {"c", midnight, "3/5/2024"},
      {"t", kSample, "2:07 PM"},
      {"tt", kSample, "2:07:09 PM"},
      // m right after an hour (letters only count) is the minute.
      {"hh:mm", kSample, "14:07"},
      {"h:m:s", kSample, "14:7:9"},
      {"hhmm", kSample, "1407"},
      {"mm hh mm", kSample, "03 14 07"},
      {"h 'at' m", kSample, "14 at 7"},
      {"h x m", kSample, "14 x 3"},
      {"n nn nnn s ss sss", kSample, "7 07 07 9 09 09"},
      {"z zz zzz zzzz", kSample, "45 45 045 045"},
      {"hhh", kSample, "14"},
      // 12-hour forms.
      {"h:nn am/pm", kSample, "2:07 pm"},
      {"h:nn AM/PM", kSample, "2:07 PM"},
      {"h:nn Am/pM", kSample, "2:07 pM"},
      {"hh:nn a/p", kSample, "02:07 p"},
      {"h:nn ampm", kSample, "2:07 PM"},
      {"am/pm hh", kSample, "pm 02"},
      {"h:nn am/pm", midnight, "12:00 am"},
      {"h:nn am/pm", noon, "12:00 pm"},
      {"hh:nn", midnight, "00:00"},
      {"h 'a/p' h", kSample, "14 a/p 14"},
      {"h a h am/pm", kSample, "14 a 2 pm"},
      // Literals and other characters.
      {"'yyyy' yyyy", kSample, "yyyy 2024"},
      {"\"mm\"-mm", kSample, "mm-03"},
      {"'it''s'", kSample, "its"},
      {"'open", kSample, "open"},
      {"yyyy\"T\"hh:nn:ss", kSample, "2024T14:07:09"},
      {"#[yyyy]! 1", kSample, "#[2024]! 1"},
      {"Q b", kSample, "Q b"},
      {"d/m/yyyy", kSample, "5/3/2024"},
  };
  // The pattern is printed on failure, so a failing row can be found in a long table.
  for (const FormatCase& c : cases)
    EXPECT_EQ(FormatDateTime(c.format, c.value, us), c.expected) << "pattern " << c.format;
}

TEST(FormatDateTime, SeparatorsAndNamesComeFromTheSettings) {
  FormatSettings fs = UsEnglishFormatSettings();
  // A '/' or ':' in a pattern stands for these separators and is not copied literally. Quoted ones
  // stay as written, as the fourth check shows.
  fs.dateSeparator = '-';
  fs.timeSeparator = '.';
  fs.longMonthNames[2] = "Maerz";
  fs.timePMString = "nachm.";
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", kSample, fs), "2024-03-05 14.07");
  EXPECT_EQ(FormatDateTime("d mmmm", kSample, fs), "5 Maerz");
  EXPECT_EQ(FormatDateTime("h ampm", kSample, fs), "2 nachm.");
  EXPECT_EQ(FormatDateTime("'/' \":\"", kSample, fs), "/ :");
  // A zero separator makes '/' produce nothing, so d/m for 5 March comes out as 5 followed
  // directly by 3.
  fs.dateSeparator = '\0';
  EXPECT_EQ(FormatDateTime("d/m", kSample, fs), "53");
}

TEST(FormatDateTime, NestedFormatsStopAtTheSecondLevel) {
  FormatSettings fs = UsEnglishFormatSettings();
  // Here c expands to shortDateFormat, which is c again. The expected text holds only spaces, so
  // the expansion ends without digits instead of recursing.
  fs.shortDateFormat = "c";  // refers to itself
  fs.longTimeFormat = "tt";
  EXPECT_EQ(FormatDateTime("c", kSample, fs), "  ");
  fs.shortDateFormat = "mm/dd/yyyy";  // what the US formatting helper does
  EXPECT_EQ(FormatDateTime("ddddd", kSample, fs), "03/05/2024");
}

TEST(FormatDateTime, StrFunctionsAsTheClassLibrary) {
  const FormatSettings us = UsEnglishFormatSettings();
  EXPECT_EQ(DateToStr(kSample, us), "3/5/2024");
  EXPECT_EQ(TimeToStr(kSample, us), "2:07:09 PM");
  // Zero is midnight of day 0, so the time alone formats as 12:00:00 AM.
  EXPECT_EQ(TimeToStr(0, us), "12:00:00 AM");
  EXPECT_EQ(DateTimeToStr(kSample, us), "3/5/2024 2:07:09 PM");
  // A value with no time part formats as the date alone, as pattern c does.
  EXPECT_EQ(DateTimeToStr(At(2024, 3, 5), us), "3/5/2024");
  // The log's stamp.
  FormatSettings log = us;
  // DateTimeToStr joins shortDateFormat and longTimeFormat, so setting these two fields is enough
  // to give the log's stamp.
  log.shortDateFormat = "yyyy-mm-dd";
  log.longTimeFormat = "hh:nn:ss.zzz";
  EXPECT_EQ(DateTimeToStr(kSample, log), "2024-03-05 14:07:09.045");
}

TEST(FormatDateTime, ValuesBeforeTheEpochAndAtTheEdges) {
  const FormatSettings us = UsEnglishFormatSettings();
  // A negative value counts whole days back from day 0, but its fraction still runs forward as
  // time. So -1.25 is the 29th at 06:00, not 18:00.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn ddd", -1.25, us), "1899-12-29 06:00 Fri");
  // A fraction within a millisecond of the next day rounds up into that day instead of printing
  // 23:59:59.999 of day 0.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", 0.99999999999, us),
            "1899-12-31 00:00:00.000");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", At(9999, 12, 31, 23, 59, 59, 999), us),
            "9999-12-31 23:59:59.999");
  // The yyyy pattern pads year 1 to four digits.
  EXPECT_EQ(FormatDateTime("m/d/yyyy", At(1, 1, 1), us), "1/1/0001");
}

// --- Parsing ----------------------------------------------------------------------------

struct ParseCase {
  const char* text;
  std::optional<DateTime> expected;  // empty: must be rejected
};

// Each case starts value at the sentinel -7. A rejected text must therefore leave the output
// untouched, not only return false.
void ExpectParses(bool (*parse)(std::string_view, DateTime&, const FormatSettings&),
                  const FormatSettings& fs, std::initializer_list<ParseCase> cases) {
  for (const ParseCase& c : cases) {
    DateTime value = -7;
    const bool ok = parse(c.text, value, fs);
    if (c.expected) {
      EXPECT_TRUE(ok) << '"' << c.text << '"';
      EXPECT_EQ(value, *c.expected) << '"' << c.text << '"';
    } else {
      EXPECT_FALSE(ok) << '"' << c.text << '"';
      EXPECT_EQ(value, -7) << "value untouched for \"" << c.text << '"';
    }
  }
}

TEST(ParseDate, UsEnglishShortDates) {
  const FormatSettings us = UsEnglishFormatSettings();
  // Read once, for the case that gives only a month and a day.
  const int year = CurrentYear();
  // Spaces around and between the parts, and one trailing separator, are accepted. Trailing text,
  // a time, a different separator, a missing part, more than four year digits and year 0 are all
  // rejected.
  ExpectParses(TryStrToDate, us,
               {{"3/5/2024", At(2024, 3, 5)},
                {"03/05/2024", At(2024, 3, 5)},
                {"  3/5/2024  ", At(2024, 3, 5)},
                {"3 / 5 / 2024", At(2024, 3, 5)},
                {"3/5/2024/", At(2024, 3, 5)},
                {"2/29/2024", At(2024, 2, 29)},
                {"12/31/9999", At(9999, 12, 31)},
                {"1/1/0001", At(1, 1, 1)},
                {"3/5", At(year, 3, 5)},
                {"", std::nullopt},
                {"   ", std::nullopt},
                {"00/00/0000", std::nullopt},
                {"2/30/2024", std::nullopt},
                {"2/29/2023", std::nullopt},
                {"13/1/2024", std::nullopt},
                {"0/1/2024", std::nullopt},
                {"4/31/2024", std::nullopt},
                {"3/5/2024x", std::nullopt},
                {"3/5/2024 10:00", std::nullopt},
                {"3-5-2024", std::nullopt},
                {"3/5/", std::nullopt},
                {"3//2024", std::nullopt},
                {"/3/5", std::nullopt},
                {"3", std::nullopt},
                {"3/5/20245", std::nullopt},
                {"3/5/10000", std::nullopt},
                {"3/5/0000", std::nullopt},
                {"-3/5/2024", std::nullopt},
                {"abc", std::nullopt}});
}

TEST(ParseDate, TwoDigitYearsFallInTheCenturyWindow) {
  FormatSettings fs = UsEnglishFormatSettings();
  const int year = CurrentYear();
  // Builds 1/2/YY from the last two digits of a year; for example, 2075 gives 1/2/75.
  const auto twoDigits = [](int y) { return fmt::format("1/2/{:02d}", y % 100); };
  DateTime v = 0;
  // The window of 50 runs from 50 years back to 49 years ahead.
  ASSERT_TRUE(TryStrToDate(twoDigits(year), v, fs));
  EXPECT_EQ(v, At(year, 1, 2));
  // year - 50 and year + 49 are the two ends of the window, so both must map back to the full
  // year.
  ASSERT_TRUE(TryStrToDate(twoDigits(year - 50), v, fs));
  EXPECT_EQ(v, At(year - 50, 1, 2));
  ASSERT_TRUE(TryStrToDate(twoDigits(year + 49), v, fs));
  EXPECT_EQ(v, At(year + 49, 1, 2));
  // A one-digit year is a two-digit year too; four digits are taken as written.
  ASSERT_TRUE(TryStrToDate("1/2/5", v, fs));
  // Only the last two digits are checked, since the century that 5 lands in depends on the current
  // year.
  EXPECT_EQ(YearOf(v) % 100, 5);
  ASSERT_TRUE(TryStrToDate("1/2/0024", v, fs));
  // The written zeros keep the four-digit form, so 0024 is year 24 and not a windowed year.
  EXPECT_EQ(YearOf(v), 24);
  // Without a window the year stays in the current century.
  fs.twoDigitYearCenturyWindow = 0;
  ASSERT_TRUE(TryStrToDate(twoDigits(year + 60), v, fs));
  // With the window at zero, the two digits are put in the current century. In 2024, year + 60 is
  // 2084, whose digits 84 give 2000 + 84 = 2084.
  EXPECT_EQ(YearOf(v), year / 100 * 100 + (year + 60) % 100);
}

TEST(ParseTime, HoursMinutesSecondsAndAmPm) {
  const FormatSettings us = UsEnglishFormatSettings();
  // Builds the expected time fraction with EncodeTime; seconds and milliseconds default to zero.
  const auto t = [](int h, int n, int s = 0, int ms = 0) { return EncodeTime(h, n, s, ms); };
  // A fraction of a second is scaled by its place, so .5 is 500 ms and .05 is 50 ms. The AM/PM
  // marker may come before or after the time but only once, and with a marker the hours 0 and 13
  // are rejected.
  ExpectParses(TryStrToTime, us,
               {{"10:30", t(10, 30)},
                {"10", t(10, 0)},
                {" 9:05:07 ", t(9, 5, 7)},
                {"23:59:59.999", t(23, 59, 59, 999)},
                {"10:30:15.5", t(10, 30, 15, 500)},
                {"10:30:15.05", t(10, 30, 15, 50)},
                {"1:05 PM", t(13, 5)},
                {"1:05pm", t(13, 5)},
                {"1:05:30 am", t(1, 5, 30)},
                {"12:00 AM", t(0, 0)},
                {"12:00 PM", t(12, 0)},
                {"12:30:00.250 PM", t(12, 30, 0, 250)},
                {"PM 1:05", t(13, 5)},
                {"", std::nullopt},
                {"13:00 PM", std::nullopt},
                {"0:30 AM", std::nullopt},
                {"24:00", std::nullopt},
                {"10:60", std::nullopt},
                {"10:30:60", std::nullopt},
                {"10:", std::nullopt},
                {"10:30:", std::nullopt},
                {"10:30:15.", std::nullopt},
                {"10:30:15.1234", std::nullopt},
                {"10:30 x", std::nullopt},
                {"10:30 PM PM", std::nullopt},
                {"10.30", std::nullopt},
                {"noon", std::nullopt}});
}

TEST(ParseDateTime, DateWithOptionalTime) {
  const FormatSettings us = UsEnglishFormatSettings();
  // Any run of spaces may separate the date from the time. A time alone gives only the time
  // fraction, and a date before day 0 gives a negative value, -1.25 here, which matches the
  // formatting test.
  ExpectParses(TryStrToDateTime, us,
               {{"3/5/2024 14:07:09", At(2024, 3, 5, 14, 7, 9)},
                {"3/5/2024 2:07 PM", At(2024, 3, 5, 14, 7)},
                {"3/5/2024", At(2024, 3, 5)},
                {" 3/5/2024   14:07:09.045 ", kSample},
                {"14:07", EncodeTime(14, 7, 0, 0)},
                {"12/29/1899 6:00", -1.25},
                {"3/5/2024 14:07 junk", std::nullopt},
                {"3/5/2024 25:00", std::nullopt},
                {"2/30/2024 10:00", std::nullopt},
                {"", std::nullopt},
                {"x", std::nullopt}});
}

TEST(ParseDateTime, StrFunctionsRaiseConvertErrorsNamingTheText) {
  const FormatSettings us = UsEnglishFormatSettings();
  // Runs fn and returns the ConvertError message, or a fixed text if nothing was thrown. Any other
  // exception type passes through and fails the test.
  const auto message = [](auto fn) -> std::string {
    try {
      fn();
    } catch (const ConvertError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { StrToDate("2/30/2024", us); }), "'2/30/2024' is not a valid date");
  EXPECT_EQ(message([&] { StrToTime("25:00", us); }), "'25:00' is not a valid time");
  EXPECT_EQ(message([&] { StrToDateTime("x 1", us); }), "'x 1' is not a valid date and time");
  EXPECT_EQ(StrToDate("3/5/2024", us), At(2024, 3, 5));
  EXPECT_EQ(StrToTime("2:07:09 PM", us), EncodeTime(14, 7, 9, 0));
  EXPECT_EQ(StrToDateTime("3/5/2024 14:07:09.045", us), kSample);
}

// --- Process-wide settings ----------------------------------------------------------------

class DefaultSettings : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = DefaultFormatSettings(); }
  void TearDown() override { SetDefaultFormatSettings(saved_); }

  FormatSettings saved_;
};

TEST_F(DefaultSettings, StartAsUsEnglish) {
  const FormatSettings& fs = DefaultFormatSettings();
  // The startup format strings use uppercase M for month, which the pattern language treats like
  // lowercase m.
  EXPECT_EQ(fs.shortDateFormat, "M/d/yyyy");
  EXPECT_EQ(fs.longDateFormat, "dddd, MMMM d, yyyy");
  EXPECT_EQ(fs.shortTimeFormat, "h:mm AMPM");
  EXPECT_EQ(fs.longTimeFormat, "h:mm:ss AMPM");
  EXPECT_EQ(fs.dateSeparator, '/');
  EXPECT_EQ(fs.timeSeparator, ':');
  EXPECT_EQ(fs.decimalSeparator, '.');
  EXPECT_EQ(fs.timeAMString, "AM");
  EXPECT_EQ(fs.longMonthNames[11], "December");
  EXPECT_EQ(fs.shortDayNames[0], "Sun");
  // DateToStr without settings reads this default record.
  EXPECT_EQ(DateToStr(kSample), "3/5/2024");
}

TEST_F(DefaultSettings, DayMonthYearWithDots) {
  const FormatSettings& before = DefaultFormatSettings();
  FormatSettings fs = UsEnglishFormatSettings();
  fs.dateSeparator = '.';
  fs.shortDateFormat = "dd.MM.yyyy";
  fs.longTimeFormat = "HH:mm:ss";
  SetDefaultFormatSettings(fs);
  // A reference taken before the change stays valid.
  EXPECT_EQ(before.shortDateFormat, "M/d/yyyy");

  EXPECT_EQ(DateToStr(kSample), "05.03.2024");
  EXPECT_EQ(DateTimeToStr(kSample), "05.03.2024 14:07:09");
  // The '/' in the pattern follows the new dateSeparator, giving 5.3.2024.
  EXPECT_EQ(FormatDateTime("d/m/yyyy", kSample), "5.3.2024");
  EXPECT_EQ(StrToDate("31.12.2020"), At(2020, 12, 31));
  // A text with only day and month takes the current year, and shortDateFormat decides which part
  // is the day.
  EXPECT_EQ(StrToDate("5.3"), At(CurrentYear(), 3, 5));
  EXPECT_EQ(StrToDateTime("05.03.2024 14:07:09.045"), kSample);
  DateTime v = 0;
  // Parsing now expects day, month, year with dots. The old US text fails on its separator, and
  // 12.31.2020 fails because 31 would be the month.
  EXPECT_FALSE(TryStrToDate("12/31/2020", v));
  EXPECT_FALSE(TryStrToDate("12.31.2020", v));
}

TEST_F(DefaultSettings, YearMonthDayWithDashes) {
  FormatSettings fs = UsEnglishFormatSettings();
  fs.dateSeparator = '-';
  fs.shortDateFormat = "yyyy-MM-dd";
  SetDefaultFormatSettings(fs);
  EXPECT_EQ(DateToStr(kSample), "2024-03-05");
  EXPECT_EQ(StrToDate("2020-12-31"), At(2020, 12, 31));
  EXPECT_EQ(StrToDate("12-31"), At(CurrentYear(), 12, 31));
  const int year = CurrentYear();
  // The two-digit year comes first here because yyyy-MM-dd puts the year first, and it still goes
  // through the century window.
  EXPECT_EQ(StrToDate(fmt::format("{:02d}-1-2", year % 100)), At(year, 1, 2));
  DateTime v = 0;
  EXPECT_FALSE(TryStrToDate("2020/12/31", v));
  // In year-first order 31 is read as the year, which leaves 2020 as the day, so the text is
  // rejected.
  EXPECT_FALSE(TryStrToDate("31-12-2020", v));
}

TEST(ParseDate, FormattedDatesReadBackUnderEachOrder) {
  FormatSettings mdy = UsEnglishFormatSettings();
  FormatSettings dmy = mdy;
  dmy.shortDateFormat = "d/M/yyyy";
  FormatSettings ymd = mdy;
  ymd.dateSeparator = '.';
  ymd.shortDateFormat = "yyyy.MM.dd";
  // Walks the whole range from 1-1-1 to 9999-12-31 in steps of 811 days, about 4500 dates. Each
  // date is formatted and read back under all three orders, and ASSERT stops at the first
  // mismatch.
  for (DateTime d = EncodeDate(1, 1, 1); d <= EncodeDate(9999, 12, 31); d += 811) {
    for (const FormatSettings* fs : {&mdy, &dmy, &ymd}) {
      const std::string text = DateToStr(d, *fs);
      DateTime back = 0;
      ASSERT_TRUE(TryStrToDate(text, back, *fs)) << text;
      ASSERT_EQ(back, d) << text;
    }
  }
}

}  // namespace
}  // namespace platform
