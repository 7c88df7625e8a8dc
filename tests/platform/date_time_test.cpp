/*
 * Tests DateTime, a double whose whole part counts days from 30 December 1899 (day 0) and whose
 * fraction is the time of day, so 0.5 is noon. The encode functions build values from calendar
 * parts. On bad parts they either return false and leave the output untouched or throw
 * ConvertError. The decode functions split values back, rounding to the nearest millisecond. Below
 * zero the sign applies only to the day, so -1.25 is 06:00 on 29 December 1899, and the span and
 * increment routines must cross that jump correctly. Clock conversions run under fixed time zones
 * set by ScopedTimeZone.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "platform/exception.h"
#include "support/date_at.h"
#include "support/scoped_time_zone.h"

namespace platform {
namespace {

using namespace std::chrono;
using testsupport::ScopedTimeZone;

using testsupport::At;

// Decode fills all seven fields in DecodeDate then DecodeTime order, so one EXPECT_EQ compares a
// whole value and operator<< prints it in full on failure.
struct Parts {
  int y, m, d, h, n, s, ms;
  bool operator==(const Parts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Parts& p) {
  return os << p.y << '-' << p.m << '-' << p.d << ' ' << p.h << ':' << p.n << ':' << p.s << '.'
            << p.ms;
}

Parts Decode(DateTime v) {
  Parts p{};
  DecodeDate(v, p.y, p.m, p.d);
  DecodeTime(v, p.h, p.n, p.s, p.ms);
  return p;
}

TEST(DateTimeEncode, KnownDayNumbers) {
  // Day 0 is 30 December 1899, so 1 January 1900 is day 2 and 1 January 1970 is day 25569.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  // The supported range runs from 1 January of year 1 (-693593) to 31 December 9999 (2958465).
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
}

TEST(DateTimeEncode, RejectsOutOfRangeParts) {
  struct Case {
    int y, m, d;
  };
  // Includes 29 February of 1900, which is not a leap year because it is divisible by 100 but not
  // 400. Also includes the years 0 and 10000, just outside the range.
  for (const Case c : {Case{0, 1, 1}, Case{10000, 1, 1}, Case{2021, 0, 1}, Case{2021, 13, 1},
                       Case{2021, 1, 0}, Case{2021, 1, 32}, Case{2021, 4, 31},
                       Case{2021, 2, 29}, Case{2020, 2, 30}, Case{1900, 2, 29}, Case{-5, 1, 1}}) {
    DateTime v = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v)) << c.y << '-' << c.m << '-' << c.d;
    EXPECT_EQ(v, 123) << "result untouched on failure";
  }
  try {
    EncodeDate(2021, 2, 29);
    FAIL() << "no error";
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to date encode");
  }
  DateTime v = 0;
  EXPECT_TRUE(TryEncodeDate(2020, 2, 29, v));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v));
}

TEST(DateTimeEncode, RejectsOutOfRangeTimes) {
  struct Case {
    int h, n, s, ms;
  };
  // Hour 24 is refused, so the end of a day can only be written as 0:00 of the next day.
  for (const Case c : {Case{24, 0, 0, 0}, Case{-1, 0, 0, 0}, Case{0, 60, 0, 0}, Case{0, 0, 60, 0},
                       Case{0, 0, 0, 1000}, Case{0, 0, 0, -1}}) {
    DateTime v = 0;
    EXPECT_FALSE(TryEncodeTime(c.h, c.n, c.s, c.ms, v)) << c.h << ':' << c.n << ':' << c.s;
  }
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the ConvertError
  // type.
  EXPECT_THROW(
      {
        try {
          EncodeTime(24, 0, 0, 0);
        } catch (const ConvertError& e) {
          EXPECT_STREQ(e.what(), "Invalid argument to time encode");
          throw;
        }
      },
      ConvertError);
}

TEST(DateTimeDecode, RoundTripsEveryDayOfFourCenturiesAndSamplesOfTheRest) {
  // Starting one day before the loop lets each encoded day be checked as exactly one more than the
  // last, so no day is skipped or repeated across 1800, 1900, 2000 and 2100.
  DateTime previous = EncodeDate(1799, 12, 31);
  for (int y = 1800; y <= 2200; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(y, m); ++d) {
        const DateTime v = EncodeDate(y, m, d);
        ASSERT_EQ(v, previous + 1) << y << '-' << m << '-' << d;
        previous = v;
        int yy = 0, mm = 0, dd = 0;
        DecodeDate(v, yy, mm, dd);
        // Packing the parts into one yyyymmdd number gives a single readable mismatch, e.g. 29
        // February 2000 as 20000229.
        ASSERT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d);
      }
    }
  }
  // Stepping 997 days at a time samples about 3,660 days across the whole range, and each must
  // encode back to the same number.
  for (double day = EncodeDate(1, 1, 1); day <= EncodeDate(9999, 12, 31); day += 997) {
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    ASSERT_EQ(EncodeDate(y, m, d), day);
  }
  EXPECT_EQ(Decode(EncodeDate(9999, 12, 31)), (Parts{9999, 12, 31, 0, 0, 0, 0}));
  EXPECT_EQ(Decode(EncodeDate(1, 1, 1)), (Parts{1, 1, 1, 0, 0, 0, 0}));
}

TEST(DateTimeDecode, RoundTripsTimesOfDayToTheMillisecond) {
  // Covers the epoch, both ends of the range and negative days, where the fraction must still read
  // as the time of day.
  for (const double day : {0.0, 45000.0, 2958465.0, -1.0, -693593.0}) {
    for (int h = 0; h < 24; h += 1) {
      for (int n = 0; n < 60; n += 7) {
        for (const int ms : {0, 1, 499, 500, 999}) {
          // Seconds stay at 59, so any rounding carry would show up as a wrong minute or hour.
          const DateTime v = ComposeDateTime(day, EncodeTime(h, n, 59, ms));
          const Parts p = Decode(v);
          ASSERT_EQ(std::make_tuple(p.h, p.n, p.s, p.ms), std::make_tuple(h, n, 59, ms))
              << "day " << day;
          ASSERT_EQ(DateOf(v), day);
        }
      }
    }
  }
}

TEST(DateTimeDecode, RoundsToTheNearestMillisecondIntoTheNextDay) {
  // Just short of a whole day must not decode as hour 24.
  EXPECT_EQ(Decode(0.99999999999), (Parts{1899, 12, 31, 0, 0, 0, 0}));
  // A value of 0.9999999999 of a day falls about 8.6 microseconds short of midnight. It rounds up
  // to the next millisecond and carries through to 1 January 2021.
  EXPECT_EQ(Decode(EncodeDate(2020, 12, 31) + 0.9999999999), (Parts{2021, 1, 1, 0, 0, 0, 0}));
  // Adding 0.4 ms past noon rounds down and 0.6 ms rounds up, so the rounding is to the nearest
  // millisecond, not truncation.
  EXPECT_EQ(Decode(0.5 + 0.4 / kMsPerDay), (Parts{1899, 12, 30, 12, 0, 0, 0}));
  EXPECT_EQ(Decode(0.5 + 0.6 / kMsPerDay), (Parts{1899, 12, 30, 12, 0, 0, 1}));
  // DateOf, TimeOf and DayOfWeek use the same rounding, so they agree with Decode, not with the
  // raw whole part.
  EXPECT_EQ(DateOf(0.99999999999), 1.0);
  EXPECT_EQ(TimeOf(0.99999999999), 0.0);
  EXPECT_EQ(DayOfWeek(0.99999999999), 1);  // the Sunday it rounds to
}

TEST(DateTimeDecode, NegativeValuesKeepTheFractionAsTimeOfDay) {
  // The value -1.25 is day -1 plus a quarter day, so 06:00. The value -2.75 is day -2 plus three
  // quarters, so 18:00.
  EXPECT_EQ(Decode(-1.25), (Parts{1899, 12, 29, 6, 0, 0, 0}));
  EXPECT_EQ(Decode(-2.75), (Parts{1899, 12, 28, 18, 0, 0, 0}));
  // Between -1 and 0 the day is still the epoch day, as the class library has it.
  EXPECT_EQ(Decode(-0.5), (Parts{1899, 12, 30, 12, 0, 0, 0}));
  EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
  // A date long before the epoch gives a negative value, and its time of day must still decode
  // exactly.
  const DateTime old = At(1800, 7, 4, 18, 30, 15, 250);
  EXPECT_LT(old, 0);
  EXPECT_EQ(Decode(old), (Parts{1800, 7, 4, 18, 30, 15, 250}));
  // TimeOf returns the positive fraction 0.25, not -0.25, and DateOf returns the day without it.
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  EXPECT_EQ(DateOf(-1.25), -1.0);
}

TEST(DateTimeDecode, NonFiniteAndHugeValuesStayInRange) {
  // NaN and infinity decode as the epoch day at midnight. Values beyond the range clamp to year 1
  // or to the last millisecond of 9999.
  EXPECT_EQ(Decode(std::numeric_limits<double>::quiet_NaN()), (Parts{1899, 12, 30, 0, 0, 0, 0}));
  EXPECT_EQ(Decode(std::numeric_limits<double>::infinity()), (Parts{1899, 12, 30, 0, 0, 0, 0}));
  EXPECT_EQ(Decode(-1e300).y, 1);
  EXPECT_EQ(Decode(1e12), (Parts{9999, 12, 31, 23, 59, 59, 999}));
}

TEST(DateTimeCalendar, LeapYearsAndMonthLengths) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_TRUE(IsLeapYear(2400));
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2021, 4), 30);
  EXPECT_EQ(DaysInMonth(2021, 12), 31);
  // A month outside 1 to 12 gives 0 days, not an error.
  EXPECT_EQ(DaysInMonth(2021, 13), 0);
  EXPECT_EQ(DaysInMonth(2021, 0), 0);
}

TEST(DateTimeCalendar, DayOfWeek) {
  struct Case {
    DateTime value;
    int expected;
  };
  // Sunday is 1 and Saturday 7, and the epoch day is a Saturday. For -1.75 the day is still 29
  // December, a Friday (6), because the fraction is time of day.
  for (const Case c : {Case{EncodeDate(1899, 12, 30), 7}, Case{EncodeDate(1899, 12, 31), 1},
                       Case{EncodeDate(1899, 12, 29), 6}, Case{-1.75, 6},
                       Case{EncodeDate(2000, 1, 1), 7}, Case{EncodeDate(2024, 3, 5) + 0.9, 3},
                       Case{EncodeDate(1, 1, 1), 2}, Case{EncodeDate(9999, 12, 31), 6},
                       Case{EncodeDate(1800, 1, 1), 4}}) {
    EXPECT_EQ(DayOfWeek(c.value), c.expected) << c.value;
  }
}

// Spans count whole elapsed units, truncated, so one second short of two days is 1 day. Swapping
// the arguments gives the same positive count.
TEST(DateTimeArithmetic, SpansCountWholeUnitsOnTheTimeLine) {
  const DateTime a = At(2020, 1, 1, 10, 0, 0);
  EXPECT_EQ(DaysBetween(a, a), 0);
  EXPECT_EQ(DaysBetween(a, At(2020, 1, 3, 9, 59, 59)), 1);
  EXPECT_EQ(DaysBetween(At(2020, 1, 3, 10, 0, 0), a), 2);
  EXPECT_EQ(DaysBetween(0, EncodeDate(2020, 1, 1)), 43831);
  // Before the epoch the values are not a straight line; the spans still are.
  EXPECT_EQ(SecondsBetween(-1.25, 0.25), 86400);
  EXPECT_EQ(DaysBetween(-1.25, 0.25), 1);
  // 23:59:59.999 on 29 December 1899 is about -1.99999999, nearly two apart from 0 as numbers but
  // only one millisecond earlier in time.
  EXPECT_EQ(MillisecondsBetween(At(1899, 12, 29, 23, 59, 59, 999), 0), 1);
  // Each second apart counts as exactly one, despite the floating-point representation.
  for (int s = 1; s < 86400; s += 13) {
    const DateTime b = a + EncodeTime(s / 3600, s / 60 % 60, s % 60, 0);
    ASSERT_EQ(SecondsBetween(a, b), s);
    ASSERT_EQ(SecondsBetween(b, a), s);
  }
}

TEST(DateTimeArithmetic, IncMonthClampsTheDayAndKeepsTheTime) {
  struct Case {
    DateTime from;
    int months;
    DateTime expected;
  };
  // The day is clamped to the target month, e.g. 31 January 2021 plus one month is 28 February.
  // The last two cases cross day 0 and must keep 06:00 through the change of sign.
  for (const Case c : {Case{At(2020, 1, 31), 1, At(2020, 2, 29)},
                       Case{At(2021, 1, 31), 1, At(2021, 2, 28)},
                       Case{At(2021, 3, 31), -1, At(2021, 2, 28)},
                       Case{At(2020, 12, 15), 1, At(2021, 1, 15)},
                       Case{At(2021, 1, 15), -1, At(2020, 12, 15)},
                       Case{At(2021, 1, 15), -13, At(2019, 12, 15)},
                       Case{At(2021, 5, 31, 13, 45, 10, 5), 25, At(2023, 6, 30, 13, 45, 10, 5)},
                       Case{At(1899, 12, 29, 6), 1, At(1900, 1, 29, 6)},
                       Case{At(1900, 1, 29, 6), -1, At(1899, 12, 29, 6)}}) {
    EXPECT_EQ(Decode(IncMonth(c.from, c.months)), Decode(c.expected)) << c.months;
  }
  EXPECT_EQ(Decode(IncYear(At(2020, 2, 29), 1)), Decode(At(2021, 2, 28)));
  EXPECT_EQ(Decode(IncYear(At(2020, 2, 29), 4)), Decode(At(2024, 2, 29)));
  // Leaving the range from year 1 to 9999 throws ConvertError, including a step of two billion
  // years.
  EXPECT_THROW(IncMonth(At(9999, 12, 1), 1), ConvertError);
  EXPECT_THROW(IncYear(At(1, 6, 1), -1), ConvertError);
  EXPECT_THROW(IncYear(At(2000, 1, 1), 2000000000), ConvertError);
}

TEST(DateTimeArithmetic, IncDayCrossesTheEpochCorrectly) {
  // At(1899, 12, 31, 6) is 1.25. Two days back is 29 December at 06:00, which is -1.25, not the
  // naive 1.25 - 2 = -0.75.
  EXPECT_EQ(IncDay(At(1899, 12, 31, 6), -2), -1.25);
  EXPECT_EQ(Decode(IncDay(-1.25, 2)), (Parts{1899, 12, 31, 6, 0, 0, 0}));
  EXPECT_EQ(IncDay(EncodeDate(2021, 2, 28), 1), EncodeDate(2021, 3, 1));
  EXPECT_EQ(Decode(IncDay(EncodeDate(9999, 12, 31), 5)).y, 9999);  // clamped, no overflow
}

TEST(DateTimeArithmetic, MillisecondsConvertBothWays) {
  for (const DateTime v : {0.0, 0.25, -1.25, -693593.5, At(2024, 3, 5, 14, 7, 9, 45),
                           At(1805, 10, 21, 11, 30)}) {
    EXPECT_EQ(Decode(MillisecondsToDateTime(DateTimeToMilliseconds(v))), Decode(v)) << v;
  }
  // The value -1.25 is 18 hours before the epoch: -18 × 3,600,000 = -64,800,000 ms.
  EXPECT_EQ(DateTimeToMilliseconds(-1.25), -64800000);
  // An offset of -43,200,000 ms is 12 hours before the epoch, noon on 29 December, which is
  // encoded as -1.5.
  EXPECT_EQ(MillisecondsToDateTime(-43200000), -1.5);
}

TEST(DateTimeClock, UnixSecondsAreUtcWithoutZone) {
  // Unix seconds count from day 25569 with no zone offset applied.
  EXPECT_EQ(UnixToDateTime(0), 25569.0);
  EXPECT_EQ(UnixToDateTime(86400 + 43200), 25570.5);
  EXPECT_EQ(Decode(UnixToDateTime(-43200)), (Parts{1969, 12, 31, 12, 0, 0, 0}));
  EXPECT_EQ(UnixToDateTime(-25569LL * 86400), 0.0);
  EXPECT_EQ(Decode(UnixToDateTime(-25570LL * 86400 + 6 * 3600)), (Parts{1899, 12, 29, 6, 0, 0, 0}));
  // This is the same instant as -1.25: 25570 days back to 29 December, then 6 hours forward.
  EXPECT_EQ(DateTimeToUnix(-1.25), -25570LL * 86400 + 6 * 3600);
  EXPECT_EQ(DateTimeToUnix(At(2024, 3, 5, 14, 7, 9, 999)), 1709647629);
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1709647629)), 1709647629);
}

TEST(DateTimeClock, LocalTimeFollowsTheZone) {
  // This POSIX rule puts local time five hours behind UTC in winter and four in summer, switching
  // on the second Sunday of March and the first Sunday of November.
  ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
  const auto epoch = system_clock::time_point{};
  EXPECT_EQ(Decode(FromSystemTime(epoch)), (Parts{1969, 12, 31, 19, 0, 0, 0}));
  EXPECT_EQ(Decode(FromSystemTime(epoch - milliseconds(1))), (Parts{1969, 12, 31, 18, 59, 59, 999}));
  // Summer time: 12:00 UTC on 1 July is 08:00 local.
  const auto july = system_clock::time_point{seconds(1625140800)} + milliseconds(250);
  EXPECT_EQ(Decode(FromSystemTime(july)), (Parts{2021, 7, 1, 8, 0, 0, 250}));
  EXPECT_EQ(ToSystemTime(FromSystemTime(july)), july);
  EXPECT_EQ(Decode(LocalToUtc(At(2021, 7, 1, 8, 0, 0, 250))), (Parts{2021, 7, 1, 12, 0, 0, 250}));
  // January falls in winter time, so the offset is five hours.
  EXPECT_EQ(Decode(LocalToUtc(At(2021, 1, 1, 8))), (Parts{2021, 1, 1, 13, 0, 0, 0}));
  EXPECT_EQ(Decode(UtcToLocal(At(2021, 1, 1, 3))), (Parts{2020, 12, 31, 22, 0, 0, 0}));
  // Before 1900 and before the epoch day the conversion still holds.
  const DateTime old = At(1850, 6, 1, 12, 30);
  EXPECT_EQ(Decode(FromSystemTime(ToSystemTime(old))), Decode(old));
}

TEST(DateTimeClock, NowIsTheLocalClockWithMilliseconds) {
  ScopedTimeZone zone("UTC0");
  // Up to three tries. A try is discarded if std::time moves between its two reads, so the
  // expected parts come from the same second as Now.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const DateTime now = Now();
    const DateTime today = Today();
    const std::time_t after = std::time(nullptr);
    if (before != after) continue;  // a second boundary in between: try again
    std::tm tm{};
    gmtime_r(&before, &tm);
    const Parts p = Decode(now);
    // The milliseconds are taken from the decoded value itself because std::time gives only whole
    // seconds.
    EXPECT_EQ(p, (Parts{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec, p.ms}));
    EXPECT_EQ(today, DateOf(now));
    EXPECT_EQ(CurrentYear(), tm.tm_year + 1900);
    // NowUtc and Now are read separately, but under the UTC0 zone they must be within a second of
    // each other.
    EXPECT_LE(MillisecondsBetween(NowUtc(), now), 1000);
    return;
  }
  FAIL() << "the clock never held still for a second";
}

}  // namespace
}  // namespace platform
