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

DateTime Now();   // local date and time with milliseconds
DateTime Today(); // local date, no time
DateTime FromSystemTime(std::chrono::system_clock::time_point t);  // as local time
std::chrono::system_clock::time_point ToSystemTime(DateTime localValue);

}  // namespace platform
