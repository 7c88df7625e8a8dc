// Dates and times, numbers, program information, identifiers and the input stream.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/system_routines.h"
#include "foundation/general.h"
#include "foundation/str_utils.h"
#include "platform/convert.h"
#include "platform/date_time.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/format_settings.h"
#include "platform/paths.h"
#include "platform/text_trim.h"

namespace zuv {

namespace {

// The quoted T is copied into the text as written between date and time; no zone suffix is added,
// so GetISOUTCTime and APPDATE give the same shape of text.
constexpr std::string_view kIsoSeconds = "yyyy-mm-dd\"T\"hh:nn:ss";

// A valid date in the locale's short date form, else the zero date.
platform::DateTime DateOrZero(const std::string& text) {
  // Checking first turns an invalid text into the zero date instead of a conversion error, so
  // DaysBetween with one bad argument measures from the zero date rather than failing.
  return IsValidDate(text) ? platform::StrToDate(text) : 0.0;
}

// Same rule as DateOrZero for texts with a time part; SecondsBetween relies on it.
platform::DateTime DateTimeOrZero(const std::string& text) {
  return IsValidDateTime(text) ? platform::StrToDateTime(text) : 0.0;
}

// The date moved by step(date, count), in the short date form; empty text for an invalid
// date or a count that is not integer text.
template <class Step>
std::string MovedDate(const TStringList& p, Step step) {
  // Both checks run before any conversion, so bad input yields empty text; only what step itself
  // throws reaches the caller.
  if (!IsValidDate(p[0]) || !IsIntegerText(p[1])) return {};
  const std::int32_t count = platform::StrToInt(p[1]);  // a lone "-" fails here
  return platform::DateToStr(step(platform::StrToDate(p[0]), count));
}

// Sum or product of the arguments, an empty argument counting as 0.
template <class Op>
std::string Fold(const TStringList& p, double start, Op op) {
  double value = start;
  // Example: Sum("2", "", "3.5") folds 0+2+0+3.5 = 5.5, while Multiply with any empty argument
  // gives 0 and with no arguments gives the start value 1.
  for (const std::string& arg : p) value = op(value, arg.empty() ? 0.0 : platform::StrToFloat(arg));
  return platform::FloatToStr(value);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// --- Dates and times

std::string TzuvIISystem_cpII::DATE(const std::string&, const TStringList&) {
  return platform::DateToStr(platform::Today());
}

std::string TzuvIISystem_cpII::TIME(const std::string&, const TStringList&) {
  return platform::TimeToStr(platform::Now());
}

std::string TzuvIISystem_cpII::FormatDate(const std::string&, const TStringList& p) {
  // p[0] is the pattern; the date formatted is always today's, never one passed in.
  return platform::FormatDateTime(p[0], platform::Today());
}

std::string TzuvIISystem_cpII::SERIALDATE(const std::string&, const TStringList&) {
  return platform::FormatDateTime("yyyymmdd", platform::Today());
}

std::string TzuvIISystem_cpII::SERIALTIME(const std::string&, const TStringList&) {
  // Unlike SERIALDATE this reads Now(), so the text follows the current clock time.
  return platform::FormatDateTime("hhnnsszzz", platform::Now());
}

std::string TzuvIISystem_cpII::CurrentYear(const std::string&, const TStringList&) {
  return std::to_string(platform::CurrentYear());
}

std::string TzuvIISystem_cpII::Yesterday(const std::string&, const TStringList&) {
  return platform::DateToStr(platform::IncDay(platform::Today(), -1));
}

std::string TzuvIISystem_cpII::DaysBetween(const std::string&, const TStringList& p) {
  return std::to_string(platform::DaysBetween(DateOrZero(p[0]), DateOrZero(p[1])));
}

std::string TzuvIISystem_cpII::SecondsBetween(const std::string&, const TStringList& p) {
  return std::to_string(platform::SecondsBetween(DateTimeOrZero(p[0]), DateTimeOrZero(p[1])));
}

std::string TzuvIISystem_cpII::IncDay(const std::string&, const TStringList& p) {
  return MovedDate(p, [](platform::DateTime date, std::int32_t count) {
    // Past the years 1 to 9999 the value would be clamped into a wrong date.
    const double moved = platform::DateOf(date) + count;
    // Example: 9999-12-30 with count 5 lands past 9999-12-31 and throws instead of returning a
    // clamped date.
    if (moved < platform::EncodeDate(1, 1, 1) || moved > platform::EncodeDate(9999, 12, 31))
      throw platform::ConvertError("Invalid argument to date encode");
    return platform::IncDay(date, count);
  });
}

std::string TzuvIISystem_cpII::IncMonth(const std::string&, const TStringList& p) {
  return MovedDate(p, [](platform::DateTime date, std::int32_t count) {
    return platform::IncMonth(date, count);
  });
}

std::string TzuvIISystem_cpII::IncYear(const std::string&, const TStringList& p) {
  return MovedDate(p, [](platform::DateTime date, std::int32_t count) {
    return platform::IncYear(date, count);
  });
}

std::string TzuvIISystem_cpII::GetISOUTCTime(const std::string&, const TStringList&) {
  // NowUtc makes the text independent of the local time zone.
  return platform::FormatDateTime(kIsoSeconds, platform::NowUtc());
}

// --- Numbers

std::string TzuvIISystem_cpII::Sum(const std::string&, const TStringList& p) {
  return Fold(p, 0.0, [](double a, double b) { return a + b; });
}

std::string TzuvIISystem_cpII::Multiply(const std::string&, const TStringList& p) {
  return Fold(p, 1.0, [](double a, double b) { return a * b; });
}

std::string TzuvIISystem_cpII::USA2Num(const std::string&, const TStringList& p) {
  const std::string_view text = platform::TrimView(p[0]);
  if (text.empty()) return {};
  std::string result;
  // A leading '+' is accepted but dropped; '-' is kept.
  if (IsDigit(text.front()) || text.front() == '-')
    result += text.front();
  else if (text.front() != '+')
    return {};
  // Digits are kept and commas dropped; any other character, including '.', makes the whole result
  // empty. Example: " +1,234 " gives "1234", "-1,000" gives "-1000", "1.5" gives "".
  for (char c : text.substr(1)) {
    if (IsDigit(c))
      result += c;
    else if (c != ',')
      return {};
  }
  return result;
}

// --- Program information, input and identifiers

std::string TzuvIISystem_cpII::APPNAME(const std::string&, const TStringList&) {
  // The full path of the program, not only its file name.
  return platform::ProgramPath();
}

std::string TzuvIISystem_cpII::APPVERSION(const std::string&, const TStringList&) {
  return GetVersionInfoValue(platform::ProgramPath(), kFileVersionKey);
}

std::string TzuvIISystem_cpII::APPDATE(const std::string&, const TStringList&) {
  const std::optional<platform::DateTime> age = platform::FileAge(platform::ProgramPath());
  // A program file whose age cannot be read is reported like a bad date.
  if (!age) throw platform::ConvertError("Invalid argument to date encode");
  // File dates count in steps of two seconds.
  const std::int64_t ms = platform::DateTimeToMilliseconds(*age);
  const std::int64_t twoSeconds = 2000;
  // The double modulo rounds toward the earlier time even for negative values: 5300 ms gives
  // 5300-1300 = 4000, and -500 gives -500-1500 = -2000.
  const std::int64_t stepped = ms - ((ms % twoSeconds) + twoSeconds) % twoSeconds;
  return platform::FormatDateTime(kIsoSeconds, platform::MillisecondsToDateTime(stepped));
}

std::string TzuvIISystem_cpII::NEWGUID(const std::string&, const TStringList&) {
  const std::string guid = NewGUIDString();  // with its braces
  // Drops the first and last character, so "{ABC}" becomes "ABC".
  return guid.substr(1, guid.size() - 2);
}

std::string TzuvIISystem_cpII::GetInputStream(const std::string&, const TStringList&) {
  // Returns InputStream() unchanged.
  return InputStream();
}

}  // namespace zuv
