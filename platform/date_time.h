// The class library's date-time value: days since 1899-12-30, the fraction the time of day.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

using DateTime = double;

inline constexpr double kMsPerDay = 86400000.0;

bool TryEncodeDate(int year, int month, int day, DateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int ms, DateTime& result);
// ConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
DateTime EncodeDate(int year, int month, int day);
DateTime EncodeTime(int hour, int minute, int second, int ms);
void DecodeDate(DateTime value, int& year, int& month, int& day);
void DecodeTime(DateTime value, int& hour, int& minute, int& second, int& ms);
int DayOfWeek(DateTime value);  // 1 = Sunday .. 7 = Saturday
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// A date plus a time of day (0 <= time < 1). Below zero the fraction still counts forward
// into the day, so the time is subtracted: the 29th at 06:00 is -1.25.
DateTime ComposeDateTime(DateTime date, DateTime time);
DateTime DateOf(DateTime value);  // the date at midnight
DateTime TimeOf(DateTime value);  // the time of day, 0 <= result < 1

// Milliseconds since 1899-12-30 00:00 on a straight time line (so a value before the
// epoch counts backwards correctly), rounded to the nearest millisecond. Values that are
// not finite count as 0; values beyond the years 1 to 9999 are clamped to them.
std::int64_t DateTimeToMilliseconds(DateTime value);
DateTime MillisecondsToDateTime(std::int64_t ms);

// Whole units between two values, never negative, the fraction dropped.
std::int64_t DaysBetween(DateTime a, DateTime b);
std::int64_t SecondsBetween(DateTime a, DateTime b);
std::int64_t MillisecondsBetween(DateTime a, DateTime b);

DateTime IncDay(DateTime value, std::int64_t days);
// Moves by whole months keeping the time of day; a day past the end of the target month
// becomes its last day. ConvertError "Invalid argument to date encode" outside years 1-9999.
DateTime IncMonth(DateTime value, int months);
DateTime IncYear(DateTime value, int years);  // IncMonth by 12 * years
int YearOf(DateTime value);
int CurrentYear();  // the year of the local date

DateTime Now();   // local date and time with milliseconds
DateTime Today(); // local date, no time
DateTime FromSystemTime(std::chrono::system_clock::time_point t);  // as local time
std::chrono::system_clock::time_point ToSystemTime(DateTime localValue);

DateTime NowUtc();  // the current date and time in UTC, with milliseconds
DateTime LocalToUtc(DateTime localValue);
DateTime UtcToLocal(DateTime utcValue);
// Seconds since 1970-01-01 00:00 UTC to and from a value taken as UTC (no zone applied).
DateTime UnixToDateTime(std::int64_t seconds);
std::int64_t DateTimeToUnix(DateTime utcValue);  // whole seconds, rounded down

}  // namespace platform
