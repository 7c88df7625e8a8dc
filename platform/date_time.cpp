/*
 * Converts between the double date-time value and calendar parts, millisecond counts, system clock
 * time points and Unix seconds. Each read of a value goes through SplitValue, which rounds to a
 * millisecond, clamps to the years 1 to 9999 and separates a signed day number from a non-negative
 * time of day. Values built from a millisecond count go back through FromParts, so a negative
 * value keeps its time subtracted from the day. Dates map to and from day counts since 1970 in
 * DaysFromCivil and CivilFromDays, shifted by kUnixEpochDay. Local-time conversions use
 * localtime_r and mktime, so they follow the process time zone.
 */
#include "platform/date_time.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/exception.h"

namespace platform {
namespace {

constexpr std::int64_t kMsDay = 86400000;
// 1970-01-01 as a day number of the value.
constexpr std::int64_t kUnixEpochDay = 25569;
// 0001-01-01 and 9999-12-31 as day numbers of the value.
constexpr std::int64_t kFirstDay = -693593;
constexpr std::int64_t kLastDay = 2958465;
// Because the time is subtracted below zero, the last millisecond of 0001-01-01 lies one day less
// one millisecond beyond that day's midnight.
constexpr std::int64_t kMinMs = kFirstDay * kMsDay - (kMsDay - 1);
constexpr std::int64_t kMaxMs = kLastDay * kMsDay + (kMsDay - 1);

// Day number and time of day of a value, after rounding to the nearest millisecond, so
// that 0.99999999999 is the next day at midnight rather than hour 24.
struct Split {
  std::int64_t day = 0;
  std::int64_t msOfDay = 0;
};

Split SplitValue(DateTime value) {
  if (!std::isfinite(value)) return {};
  // Clamp before converting so the integer conversion cannot overflow.
  double scaled = std::nearbyint(value * kMsPerDay);
  scaled = std::clamp(scaled, static_cast<double>(kMinMs), static_cast<double>(kMaxMs));
  const auto ms = static_cast<std::int64_t>(scaled);
  Split s;
  s.day = ms / kMsDay;  // toward zero: the fraction is the time of day on both sides
  // The remainder is taken from the magnitude, so the time of day is never negative: -1.25 scales
  // to -108000000 ms, giving day -1 and 21600000 ms, 06:00.
  s.msOfDay = (ms < 0 ? -ms : ms) % kMsDay;
  return s;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March so the leap day ends the year; era is a 400-year cycle of 146097
  // days and doy is the day within the March-based year. 1970-01-01 gives 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 +
                       static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reverses DaysFromCivil: shifts the count to 0000-03-01, splits it into era and day of era, then
// recovers the year, the March-based month and the day; January and February belong to the next
// civil year.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Goes through ComposeDateTime so that a negative day gets its time subtracted, as the value's
// encoding requires.
DateTime FromParts(std::int64_t day, std::int64_t msOfDay) {
  return ComposeDateTime(static_cast<double>(day), static_cast<double>(msOfDay) / kMsPerDay);
}

// Rounds toward minus infinity, where C++ division rounds toward zero: FloorDiv(-1, 1000) is -1,
// so a - q*b is never negative for a positive b.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t TimePointToUnixMs(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A value on the UTC time line from milliseconds since 1970.
DateTime UnixMsToDateTime(std::int64_t unixMs) {
  return MillisecondsToDateTime(unixMs + kUnixEpochDay * kMsDay);
}

}  // namespace

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, DateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  // 2000-01-01 is 10957 days after 1970; adding 25569 gives 36526.
  result = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int ms, DateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      ms < 0 || ms > 999)
    return false;
  const std::int64_t total = ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
  result = static_cast<double>(total) / kMsPerDay;
  return true;
}

DateTime EncodeDate(int year, int month, int day) {
  DateTime result = 0;
  if (!TryEncodeDate(year, month, day, result))
    throw ConvertError("Invalid argument to date encode");
  return result;
}

DateTime EncodeTime(int hour, int minute, int second, int ms) {
  DateTime result = 0;
  if (!TryEncodeTime(hour, minute, second, ms, result))
    throw ConvertError("Invalid argument to time encode");
  return result;
}

void DecodeDate(DateTime value, int& year, int& month, int& day) {
  CivilFromDays(SplitValue(value).day - kUnixEpochDay, year, month, day);
}

void DecodeTime(DateTime value, int& hour, int& minute, int& second, int& ms) {
  std::int64_t t = SplitValue(value).msOfDay;
  ms = static_cast<int>(t % 1000);
  t /= 1000;
  second = static_cast<int>(t % 60);
  t /= 60;
  minute = static_cast<int>(t % 60);
  hour = static_cast<int>(t / 60);
}

int DayOfWeek(DateTime value) {
  // Day 0 (1899-12-30) was a Saturday.
  const std::int64_t d = SplitValue(value).day;
  // C++ gives negative remainders for negative days, so 7 is added before the shift by 6: day 0
  // gives 7 (Saturday), day 1 gives 1 (Sunday) and day -1 gives 6 (Friday).
  return static_cast<int>(((d % 7) + 7 + 6) % 7) + 1;
}

DateTime ComposeDateTime(DateTime date, DateTime time) {
  return date < 0 ? date - time : date + time;
}

DateTime DateOf(DateTime value) {
  return static_cast<double>(SplitValue(value).day);
}

DateTime TimeOf(DateTime value) {
  return static_cast<double>(SplitValue(value).msOfDay) / kMsPerDay;
}

std::int64_t DateTimeToMilliseconds(DateTime value) {
  const Split s = SplitValue(value);
  // Maps the value onto a straight line: -1.25 gives -86400000 + 21600000 = -64800000, three
  // quarters of a day before the epoch, so differences across zero come out right.
  return s.day * kMsDay + s.msOfDay;
}

DateTime MillisecondsToDateTime(std::int64_t ms) {
  // The lower bound is the first midnight of year 1, not kMinMs, because anything earlier on the
  // straight line falls in year 0. FloorDiv then gives a non-negative time of day, so -64800000
  // becomes day -1 with 21600000 ms, which is -1.25 again.
  ms = std::clamp(ms, kFirstDay * kMsDay, kMaxMs);
  const std::int64_t day = FloorDiv(ms, kMsDay);
  return FromParts(day, ms - day * kMsDay);
}

std::int64_t MillisecondsBetween(DateTime a, DateTime b) {
  const std::int64_t d = DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b);
  return d < 0 ? -d : d;
}

std::int64_t SecondsBetween(DateTime a, DateTime b) {
  return MillisecondsBetween(a, b) / 1000;
}

std::int64_t DaysBetween(DateTime a, DateTime b) {
  return MillisecondsBetween(a, b) / kMsDay;
}

DateTime IncDay(DateTime value, std::int64_t days) {
  // Limit the step so the sum stays far from overflow; the result is clamped anyway.
  days = std::clamp<std::int64_t>(days, -kLastDay + kFirstDay, kLastDay - kFirstDay);
  return MillisecondsToDateTime(DateTimeToMilliseconds(value) + days * kMsDay);
}

DateTime IncMonth(DateTime value, int months) {
  const Split s = SplitValue(value);
  int year = 0, month = 0, day = 0;
  CivilFromDays(s.day - kUnixEpochDay, year, month, day);
  // Months are counted from year 0 so that one FloorDiv handles both directions: 2024-01-31 plus
  // one month gives total 24289, which is year 2024, month 2, with the day cut to 29.
  const std::int64_t total = static_cast<std::int64_t>(year) * 12 + (month - 1) + months;
  const std::int64_t newYear = FloorDiv(total, 12);
  const int newMonth = static_cast<int>(total - newYear * 12) + 1;
  if (newYear < 1 || newYear > 9999) throw ConvertError("Invalid argument to date encode");
  const int y = static_cast<int>(newYear);
  const DateTime date = EncodeDate(y, newMonth, std::min(day, DaysInMonth(y, newMonth)));
  return FromParts(static_cast<std::int64_t>(date), s.msOfDay);
}

DateTime IncYear(DateTime value, int years) {
  // The product is bounded before it is narrowed to int; a step this large leaves years 1 to 9999
  // anyway, and a smaller step that goes past them throws in IncMonth.
  const std::int64_t months = static_cast<std::int64_t>(years) * 12;
  if (months > 9999 * 12 || months < -9999 * 12)
    throw ConvertError("Invalid argument to date encode");
  return IncMonth(value, static_cast<int>(months));
}

int YearOf(DateTime value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return year;
}

int CurrentYear() { return YearOf(Today()); }

DateTime FromSystemTime(std::chrono::system_clock::time_point t) {
  const std::int64_t unixMs = TimePointToUnixMs(t);
  // Whole seconds are rounded down so that the milliseconds stay between 0 and 999 for times
  // before 1970.
  const std::int64_t secs = FloorDiv(unixMs, 1000);
  const std::int64_t ms = unixMs - secs * 1000;
  const auto tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  // If the local conversion fails, the instant is returned as UTC.
  if (!localtime_r(&tt, &tm)) return UnixMsToDateTime(unixMs);
  const std::int64_t day =
      DaysFromCivil(static_cast<std::int64_t>(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday) +
      kUnixEpochDay;
  const int second = std::min(tm.tm_sec, 59);  // a leap second stays in its minute
  const std::int64_t msOfDay = ((tm.tm_hour * 60LL + tm.tm_min) * 60 + second) * 1000 + ms;
  return MillisecondsToDateTime(day * kMsDay + msOfDay);
}

std::chrono::system_clock::time_point ToSystemTime(DateTime localValue) {
  const Split s = SplitValue(localValue);
  int year = 0, month = 0, day = 0;
  CivilFromDays(s.day - kUnixEpochDay, year, month, day);
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // Only whole seconds go into tm; mktime reads them as local time, and the millisecond part is
  // added back afterwards.
  const std::int64_t secsOfDay = s.msOfDay / 1000;
  tm.tm_hour = static_cast<int>(secsOfDay / 3600);
  tm.tm_min = static_cast<int>(secsOfDay / 60 % 60);
  tm.tm_sec = static_cast<int>(secsOfDay % 60);
  tm.tm_isdst = -1;  // let the zone decide whether summer time applies
  const std::time_t secs = std::mktime(&tm);
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<
      std::chrono::system_clock::duration>(std::chrono::milliseconds(
          static_cast<std::int64_t>(secs) * 1000 + s.msOfDay % 1000)));
}

DateTime Now() { return FromSystemTime(std::chrono::system_clock::now()); }

DateTime Today() { return DateOf(Now()); }

// No zone is applied: the system clock's milliseconds are only shifted to the value's epoch.
DateTime NowUtc() { return UnixMsToDateTime(TimePointToUnixMs(std::chrono::system_clock::now())); }

DateTime LocalToUtc(DateTime localValue) {
  return UnixMsToDateTime(TimePointToUnixMs(ToSystemTime(localValue)));
}

DateTime UtcToLocal(DateTime utcValue) {
  // Gives milliseconds since 1970 on the straight line, which are read as a UTC instant and turned
  // into local parts.
  const std::int64_t unixMs = DateTimeToMilliseconds(utcValue) - kUnixEpochDay * kMsDay;
  return FromSystemTime(std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::milliseconds(unixMs))));
}

DateTime UnixToDateTime(std::int64_t seconds) {
  // Beyond the value's range anyway; keeps the multiplication from overflowing.
  seconds = std::clamp<std::int64_t>(seconds, -1'000'000'000'000LL, 1'000'000'000'000LL);
  return UnixMsToDateTime(seconds * 1000);
}

std::int64_t DateTimeToUnix(DateTime utcValue) {
  // Rounds down, so half a second before 1970 gives -1.
  return FloorDiv(DateTimeToMilliseconds(utcValue) - kUnixEpochDay * kMsDay, 1000);
}

}  // namespace platform
