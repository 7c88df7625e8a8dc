// The system routines for dates and times, numbers, program information, identifiers and
// the input stream, run through an engine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "foundation/general.h"
#include "platform/convert.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "platform/paths.h"
#include "support/engine_fixture.h"
#include "support/scoped_time_zone.h"

namespace zuv {
namespace {

using testsupport::ScopedTimeZone;

struct DateCase {
  const char* statement;
  const char* expected;
};

// The default command line of EngineFixture is kept, so every test here runs against a fresh
// engine with its own temporary folder.
class SystemDatesTest : public EngineFixture {
 protected:
  void ExpectResults(const std::vector<DateCase>& cases) {
    // Each statement is resolved on its own and reported with the statement text, so one bad row
    // names itself and the rows after it still run.
    for (const DateCase& c : cases) EXPECT_EQ(Resolve(c.statement), c.expected) << c.statement;
  }
};

// Milliseconds between two times of day, across midnight when that is shorter.
std::int64_t ClockDistanceMs(platform::DateTime a, platform::DateTime b) {
  // One day in milliseconds: 24 × 3600 × 1000.
  const std::int64_t day = 86400000;
  // TimeOf drops the date part, so only the times of day are compared, whatever day each value
  // falls on.
  std::int64_t d = std::llabs(platform::DateTimeToMilliseconds(platform::TimeOf(a)) -
                              platform::DateTimeToMilliseconds(platform::TimeOf(b)));
  // Folds across midnight: 23:59:59.900 against 00:00:00.100 is 86,399,800 ms apart, more than
  // half a day, so the result is 86,400,000 − 86,399,800 = 200.
  return d > day / 2 ? day - d : d;
}

// The locale settings of the process, restored at the end of a test.
class ScopedFormatSettings {
 public:
  // The current defaults are copied into saved_ in the initialiser list, before the body replaces
  // them; the other order would save the new settings.
  explicit ScopedFormatSettings(const platform::FormatSettings& settings)
      : saved_(platform::DefaultFormatSettings()) {
    platform::SetDefaultFormatSettings(settings);
  }
  // Runs when the test's scope ends, including after a failed expectation, so later tests see the
  // settings they started with.
  ~ScopedFormatSettings() { platform::SetDefaultFormatSettings(saved_); }

 private:
  platform::FormatSettings saved_;
};

// Differences are absolute and whole: 1/1/2000 to 1/1/2024 is 24 × 365 + 6 leap days = 8766, and
// 2/28 to 3/1/2024 is 2 because 2024 has a 29 February.
TEST_F(SystemDatesTest, DaysAndSecondsBetweenAreWholeAndNeverNegative) {
  // The day-zero cases: "" to 1/1/1900 counts 30 Dec → 31 Dec → 1 Jan = 2; "13/1/2024" has month
  // 13 in the US order, so it is day zero and lies 0 days from 12/30/1899.
  const std::vector<DateCase> cases = {
      {"[DaysBetween(\"1/15/2024\",\"1/15/2024\")]", "0"},
      {"[DaysBetween(\"1/15/2024\",\"1/20/2024\")]", "5"},
      {"[DaysBetween(\"1/20/2024\",\"1/15/2024\")]", "5"},
      {"[DaysBetween(\"1/1/2000\",\"1/1/2024\")]", "8766"},
      {"[DaysBetween(\"2/28/2024\",\"3/1/2024\")]", "2"},
      // What is no valid date counts as 30 December 1899.
      {"[DaysBetween(\"\",\"1/1/1900\")]", "2"},
      {"[DaysBetween(\"1/1/1900\",\"junk\")]", "2"},
      {"[DaysBetween(\"13/1/2024\",\"12/30/1899\")]", "0"},
      {"[SecondsBetween(\"1/15/2024 10:00:00\",\"1/15/2024 10:01:30\")]", "90"},
      {"[SecondsBetween(\"1/15/2024 10:01:30\",\"1/15/2024 10:00:00\")]", "90"},
      {"[SecondsBetween(\"1/15/2024 10:00:00 PM\",\"1/15/2024 10:00:00 AM\")]", "43200"},
      {"[SecondsBetween(\"1/15/2024\",\"1/16/2024\")]", "86400"},
      {"[SecondsBetween(\"\",\"12/31/1899\")]", "86400"},
      // Beyond 32 bits.
      {"[SecondsBetween(\"1/1/1900\",\"1/1/9999\")]", "255579753600"},
  };
  // 10:00 PM against 10:00 AM is 12 × 3600 = 43200 seconds; the last case exceeds 2^32, so the
  // count must be carried in 64 bits.
  ExpectResults(cases);
}

TEST_F(SystemDatesTest, IncDayMonthAndYearMoveValidDatesOnly) {
  // Month and year steps clamp to the last day: 1/31/2024 + 1 month gives 2/29 (leap) but 2/28 in
  // 2023, and 11/30/2024 + 14 months lands on 1/30/2026, where day 30 fits.
  const std::vector<DateCase> cases = {
      {"[IncDay(\"1/31/2024\",\"1\")]", "2/1/2024"},
      {"[IncDay(\"3/1/2024\",\"-1\")]", "2/29/2024"},
      {"[IncDay(\"1/1/2024\",\"366\")]", "1/1/2025"},
      {"[IncDay(\"1/31/2024\",\"0\")]", "1/31/2024"},
      {"[IncMonth(\"1/31/2024\",\"1\")]", "2/29/2024"},
      {"[IncMonth(\"1/31/2023\",\"1\")]", "2/28/2023"},
      {"[IncMonth(\"3/31/2024\",\"-1\")]", "2/29/2024"},
      {"[IncMonth(\"11/30/2024\",\"14\")]", "1/30/2026"},
      {"[IncYear(\"2/29/2024\",\"1\")]", "2/28/2025"},
      {"[IncYear(\"2/29/2024\",\"4\")]", "2/29/2028"},
      {"[IncYear(\"6/15/2024\",\"-24\")]", "6/15/2000"},
      // Invalid date or count: empty text.
      {"[IncDay(\"1/31/2024\",\"1x\")]", ""},
      {"[IncDay(\"1/31/2024\",\"+1\")]", ""},
      {"[IncDay(\"1/31/2024\",\" 1\")]", ""},
      {"[IncDay(\"1/31/2024\",\"\")]", ""},
      {"[IncDay(\"2/30/2024\",\"1\")]", ""},
      {"[IncMonth(\"\",\"1\")]", ""},
      {"[IncYear(\"00/00/0000\",\"1\")]", ""},
      {"[IncMonth(\"x\",\"1\")]", ""},
  };
  // A count must be an optional minus and digits only: a plus sign, a leading blank, a trailing
  // letter or empty text yields empty text, as does a date such as 2/30.
  ExpectResults(cases);
}

TEST_F(SystemDatesTest, DateStepErrors) {
  // A lone minus passes the integer-text test and then fails to convert.
  EXPECT_EQ(Error("[IncDay(\"1/31/2024\",\"-\")]"), "'-' is not a valid integer value");
  // The count passes the text check but exceeds the 32-bit range (2,147,483,647), so the
  // conversion raises.
  EXPECT_EQ(Error("[IncMonth(\"1/31/2024\",\"99999999999\")]"),
            "'99999999999' is not a valid integer value");
  // A result outside 1/1/0001 to 12/31/9999 raises the encode error for year, month and day steps
  // alike.
  EXPECT_EQ(Error("[IncYear(\"1/1/9999\",\"1\")]"), "Invalid argument to date encode");
  EXPECT_EQ(Error("[IncMonth(\"1/1/0001\",\"-1\")]"), "Invalid argument to date encode");
  // Days beyond the last or before the first date are refused rather than clamped.
  EXPECT_EQ(Error("[IncDay(\"12/31/9999\",\"1\")]"), "Invalid argument to date encode");
  EXPECT_EQ(Error("[IncDay(\"1/1/0001\",\"-1\")]"), "Invalid argument to date encode");
  // 2,147,483,647 days after 2000 lies far past 9999, so it is refused like a step of one past the
  // end.
  EXPECT_EQ(Error("[IncDay(\"1/1/2000\",\"2147483647\")]"), "Invalid argument to date encode");
  // The last valid date is still reachable, which shows the limit is inclusive.
  EXPECT_EQ(Resolve("[IncDay(\"12/30/9999\",\"1\")]"), "12/31/9999");
}

// Both dates and numbers are parsed and printed with the process defaults, so changing them
// changes what scripts accept.
TEST_F(SystemDatesTest, DatesFollowTheLocaleSettings) {
  // Starts from the US English settings and changes only separators and the short date order.
  platform::FormatSettings german = platform::UsEnglishFormatSettings();
  german.dateSeparator = '.';
  german.shortDateFormat = "dd.MM.yyyy";
  german.decimalSeparator = ',';
  german.thousandSeparator = '.';
  // Scoped, so the defaults return to US English even if an expectation below fails.
  const ScopedFormatSettings scoped(german);
  // In dd.MM.yyyy order 31.01.2024 plus one month clamps to 29.02.2024, as in the US order.
  EXPECT_EQ(Resolve("[IncMonth(\"31.01.2024\",\"1\")]"), "29.02.2024");
  EXPECT_EQ(Resolve("[DaysBetween(\"01.03.2024\",\"28.02.2024\")]"), "2");
  // Under these settings the US-style text is no date, so the step yields empty text rather than
  // an error.
  EXPECT_EQ(Resolve("[IncDay(\"1/31/2024\",\"1\")]"), "");  // not a date here
  // The decimal comma applies to Sum too: 1,5 + 1 prints as 2,5.
  EXPECT_EQ(Resolve("[Sum(\"1,5\",\"1\")]"), "2,5");
  EXPECT_EQ(Error("[Sum(\"1.5\")]"), "'1.5' is not a valid floating point value");
}

TEST_F(SystemDatesTest, TodayAndNow) {
  // Taken before any statement runs, so the year check below can allow for New Year falling
  // mid-test.
  const platform::DateTime before = platform::Now();

  // Parsed back with the current format; a tolerance of one day covers midnight falling between
  // the two reads.
  const platform::DateTime date = platform::StrToDate(Resolve("[DATE()]"));
  EXPECT_LE(platform::DaysBetween(date, platform::Today()), 1);
  // DATE carries no time of day.
  EXPECT_EQ(platform::TimeOf(date), 0.0);
  // Arguments are ignored where none are required.
  EXPECT_NO_THROW(platform::StrToDate(Resolve("[DATE(\"x\",\"y\")]")));

  // Yesterday must be within a day of today minus one and at least a day before today, which pins
  // it down even across midnight.
  const platform::DateTime yesterday = platform::StrToDate(Resolve("[Yesterday()]"));
  EXPECT_LE(platform::DaysBetween(yesterday, platform::IncDay(platform::Today(), -1)), 1);
  EXPECT_GE(platform::DaysBetween(yesterday, platform::Today()), 1);

  const platform::DateTime time = platform::StrToTime(Resolve("[TIME()]"));
  // ClockDistanceMs keeps a midnight between the two reads from counting as nearly a day.
  EXPECT_LE(ClockDistanceMs(time, platform::Now()), 1500);

  const std::string year = Resolve("[CurrentYear()]");
  EXPECT_LE(std::abs(platform::StrToInt(year) - platform::YearOf(before)), 1);

  // SERIALDATE is yyyymmdd, split into 4, 2 and 2 digits and rebuilt as a date.
  const std::string serialDate = Resolve("[SERIALDATE()]");
  ASSERT_EQ(serialDate.size(), 8u);
  const platform::DateTime fromSerial = platform::EncodeDate(
      platform::StrToInt(serialDate.substr(0, 4)), platform::StrToInt(serialDate.substr(4, 2)),
      platform::StrToInt(serialDate.substr(6, 2)));
  EXPECT_LE(platform::DaysBetween(fromSerial, platform::Today()), 1);

  // SERIALTIME is hhnnsszzz: nine digits, split 2, 2, 2 and 3 for hours, minutes, seconds and
  // milliseconds.
  const std::string serialTime = Resolve("[SERIALTIME()]");
  ASSERT_EQ(serialTime.size(), 9u);
  EXPECT_EQ(serialTime.find_first_not_of("0123456789"), std::string::npos);
  const platform::DateTime clock = platform::EncodeTime(
      platform::StrToInt(serialTime.substr(0, 2)), platform::StrToInt(serialTime.substr(2, 2)),
      platform::StrToInt(serialTime.substr(4, 2)), platform::StrToInt(serialTime.substr(6, 3)));
  EXPECT_LE(ClockDistanceMs(clock, platform::Now()), 1000);
}

// FormatDate formats today's date at midnight, so every time field prints zeros.
TEST_F(SystemDatesTest, FormatDateFormatsTodayAtMidnight) {
  EXPECT_EQ(Resolve("[FormatDate(\"hhnn\")]"), "0000");
  EXPECT_EQ(Resolve("[FormatDate(\"hh:nn:ss.zzz\")]"), "00:00:00.000");
  // Today is read before and after resolving, so a midnight in between still matches one of the
  // two.
  const std::string before = platform::FormatDateTime("\"Y\"yyyy-mm-dd", platform::Today());
  // Doubled quotes inside a quoted argument stand for one quote, so FormatDate receives the same
  // "Y" literal used locally.
  const std::string formatted = Resolve("[FormatDate(\"\"\"Y\"\"yyyy-mm-dd\")]");
  const std::string after = platform::FormatDateTime("\"Y\"yyyy-mm-dd", platform::Today());
  EXPECT_TRUE(formatted == before || formatted == after) << formatted;
  // Argument-count errors name the routine, the found and expected counts and end in CRLF.
  EXPECT_EQ(Error("[FormatDate()]"), "FormatDate: 0 items found but 1 expected.\r\n");
}

TEST_F(SystemDatesTest, GetISOUTCTimeIsUtcWithoutFractionOrZone) {
  // Five hours west of UTC, without daylight saving.
  const ScopedTimeZone zone("EST5");
  // Five hours west of UTC makes local and UTC clocks differ visibly.
  const std::string text = Resolve("[GetISOUTCTime()]");
  // yyyy-mm-ddThh:nn:ss is 19 characters: no fraction and no zone suffix.
  ASSERT_EQ(text.size(), 19u) << text;
  // The separators sit at offsets 4, 7, 10, 13 and 16.
  EXPECT_EQ(text.substr(4, 1) + text.substr(7, 1) + text.substr(10, 1) + text.substr(13, 1) +
                text.substr(16, 1),
            "--T::");
  const platform::DateTime value = platform::EncodeDate(platform::StrToInt(text.substr(0, 4)),
                                                        platform::StrToInt(text.substr(5, 2)),
                                                        platform::StrToInt(text.substr(8, 2))) +
                                   platform::EncodeTime(platform::StrToInt(text.substr(11, 2)),
                                                        platform::StrToInt(text.substr(14, 2)),
                                                        platform::StrToInt(text.substr(17, 2)), 0);
  EXPECT_LE(platform::SecondsBetween(value, platform::NowUtc()), 1);
  // Matching UTC alone is not enough; the value must also lie 5 × 3600 = 18000 seconds (±1) from
  // local time, which proves it is not local time.
  EXPECT_EQ(std::llabs(platform::SecondsBetween(value, platform::Now()) - 5 * 3600) <= 1, true);
  // After the count line, each argument follows on its own CRLF-ended line.
  EXPECT_EQ(Error("[GetISOUTCTime(\"x\")]"),
            "GetISOUTCTime: 1 items found but 0 expected.\r\nx\r\n");
}

// An empty argument counts as zero, so it leaves a sum unchanged but zeroes a product.
TEST_F(SystemDatesTest, SumAndMultiply) {
  // No arguments give the neutral values: 0 for Sum, 1 for Multiply.
  const std::vector<DateCase> cases = {
      {"[Sum()]", "0"},
      {"[Multiply()]", "1"},
      {"[Sum(\"1.5\",\"1.5\")]", "3"},
      {"[Sum(\"0.1\",\"0.2\")]", "0.3"},
      {"[Sum(\"1\",\"\",\"2\")]", "3"},
      {"[Sum(\"-1\",\"0.25\")]", "-0.75"},
      {"[Sum(\"\")]", "0"},
      {"[Multiply(\"2\",\"\")]", "0"},
      {"[Multiply(\"2.5\",\"4\")]", "10"},
      {"[Multiply(\"-3\",\"0.5\",\"2\")]", "-3"},
      {"[Sum(\"123456789012345\",\"1\")]", "123456789012346"},
      {"[Multiply(\"1e20\",\"1e20\")]", "1E40"},
  };
  // 0.1 + 0.2 must print as 0.3, a 15-digit integer stays exact, and 1e20 × 1e20 prints with a
  // capital E.
  ExpectResults(cases);
  EXPECT_EQ(Error("[Sum(\"1\",\"x\")]"), "'x' is not a valid floating point value");
  // With US settings the comma is no decimal mark, and a thousands separator is refused here too.
  EXPECT_EQ(Error("[Multiply(\"1,000\",\"2\")]"), "'1,000' is not a valid floating point value");
}

TEST_F(SystemDatesTest, USA2NumKeepsDigitsAndDropsThousandsSeparators) {
  // Surrounding blanks, tabs and line ends are trimmed, commas are dropped and a leading minus is
  // kept while a leading plus is dropped.
  const std::vector<DateCase> cases = {
      {"[USA2Num(\"12,345\")]", "12345"},
      {"[USA2Num(\"-1,000\")]", "-1000"},
      {"[USA2Num(\"+7\")]", "7"},
      {"[USA2Num(\" \t1,234,567 \r\n\")]", "1234567"},
      {"[USA2Num(\"-\")]", "-"},
      {"[USA2Num(\"+\")]", ""},
      {"[USA2Num(\"\")]", ""},
      {"[USA2Num(\"12.50\")]", ""},
      {"[USA2Num(\"$5\")]", ""},
      {"[USA2Num(\",5\")]", ""},
      {"[USA2Num(\"1-2\")]", ""},
      {"[USA2Num(\"+-5\")]", ""},
      {"[USA2Num(\"1 000\")]", ""},
  };
  // A lone "-" comes back as it is while a lone "+" gives empty text; any other character, a
  // decimal point, a leading comma, an inner sign or an inner space gives empty text.
  ExpectResults(cases);
  // Exactly one argument is taken; extras raise the count error listing both.
  EXPECT_EQ(Error("[USA2Num(\"1\",\"2\")]"),
            "USA2Num: 2 items found but 1 expected.\r\n1\r\n2\r\n");
}

TEST_F(SystemDatesTest, ProgramNameAndVersion) {
  // APPNAME is the program path as it stands.
  EXPECT_EQ(Resolve("[APPNAME()]"), platform::ProgramPath());
  const std::string version = Resolve("[APPVERSION()]");
  EXPECT_FALSE(version.empty());  // our test programs carry version strings
  // APPVERSION is the file-version value read from the program file itself.
  EXPECT_EQ(version, GetVersionInfoValue(platform::ProgramPath(), kFileVersionKey));
}

// The program's path pointed at a file of the test, reset to the running program afterwards.
class ProgramFileTest : public SystemDatesTest {
 protected:
  // Runs after every test of this class, so later tests do not inherit the test file as their
  // program.
  ~ProgramFileTest() override { platform::SetProgramPath(""); }
};

TEST_F(ProgramFileTest, VersionOfAFileWithoutVersionStringsIsEmpty) {
  // The program path is pointed at a plain text file, which has no version strings to read.
  platform::SetProgramPath(dir_.Write("Upvex.exe", "no version here"));
  EXPECT_EQ(Resolve("[APPNAME()]"), dir_.Path("Upvex.exe"));
  EXPECT_EQ(Resolve("[APPVERSION()]"), "");
}

TEST_F(ProgramFileTest, AppDateIsTheLastWriteInTwoSecondSteps) {
  const std::string file = dir_.Write("Upvex.exe", "x");
  platform::SetProgramPath(file);
  // Local time 08:09:11.600 on 7 June 2023.
  const platform::DateTime local =
      platform::EncodeDate(2023, 6, 7) + platform::EncodeTime(8, 9, 11, 600);
  const auto when = platform::ToSystemTime(local);
  // The time since the epoch is split into whole seconds and the remaining nanoseconds for
  // timespec.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ns.count() / 1000000000);
  // Both the access time and the last-write time are set to the same moment.
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ns.count() % 1000000000);
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // 08:09:11.600 is reported as 08:09:10: the time drops to the even second below.
  EXPECT_EQ(Resolve("[APPDATE()]"), "2023-06-07T08:09:10");

  platform::SetProgramPath(dir_.Path("missing.exe"));
  // A missing program file yields the encode error, not empty text.
  EXPECT_EQ(Error("[APPDATE()]"), "Invalid argument to date encode");
}

TEST_F(SystemDatesTest, NewGuidIsBareUpperCaseAndFresh) {
  const std::string a = Resolve("[NEWGUID()]");
  const std::string b = Resolve("[NEWGUID()]");
  ASSERT_EQ(a.size(), 36u) << a;
  // Expects 8-4-4-4-12 groups: hyphens at offsets 8, 13, 18 and 23, upper-case hexadecimal
  // elsewhere and no braces.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(a[i], '-') << a;
    else
      EXPECT_NE(std::string("0123456789ABCDEF").find(a[i]), std::string::npos) << a;
  }
  // Two calls in a row must differ.
  EXPECT_NE(a, b);
}

TEST_F(SystemDatesTest, GetInputStreamGivesWhatTheEngineWasHanded) {
  // Before SetInputStream is called the stream is empty text.
  EXPECT_EQ(Resolve("[GetInputStream()]"), "");
  engine_->SetInputStream("<Input a=\"1\">x,y</Input>");
  // The text comes back exactly as handed in, and the argument is not used.
  EXPECT_EQ(Resolve("[GetInputStream(\"ignored\")]"), "<Input a=\"1\">x,y</Input>");
}

}  // namespace
}  // namespace zuv
