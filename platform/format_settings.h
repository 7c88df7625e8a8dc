// Locale format settings and the date-format pattern language.
//
// The process-wide settings are those of US English unless changed. Patterns follow the
// class library's FormatDateTime: c, d, dd, ddd, dddd, ddddd, dddddd, m, mm, mmm, mmmm (m
// after h or hh means minutes), yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt, am/pm, a/p,
// ampm, "/" (date separator), ":" (time separator), and literals in '...' or "...".
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace platform {

struct FormatSettings {
  char dateSeparator = '/';
  char timeSeparator = ':';
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  std::string shortDateFormat = "M/d/yyyy";
  std::string longDateFormat = "dddd, MMMM d, yyyy";
  std::string shortTimeFormat = "h:mm AMPM";
  std::string longTimeFormat = "h:mm:ss AMPM";
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
  std::array<std::string, 12> shortMonthNames;
  std::array<std::string, 12> longMonthNames;
  std::array<std::string, 7> shortDayNames;  // Sunday first
  std::array<std::string, 7> longDayNames;
  int twoDigitYearCenturyWindow = 50;
};

// The settings of locale 1033 (US English).
FormatSettings UsEnglishFormatSettings();
// The process-wide settings (US English until changed).
const FormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const FormatSettings& settings);

std::string FormatDateTime(std::string_view format, DateTime value,
                           const FormatSettings& settings = DefaultFormatSettings());

// Parsing under the short date format's order of day, month and year and the date
// separator; a two-digit year goes through the century window; a missing year is the
// current one. StrTo* raise ConvertError "'%s' is not a valid date" / "'%s' is not a valid
// date and time" / "'%s' is not a valid time".
bool TryStrToDate(std::string_view text, DateTime& value,
                  const FormatSettings& settings = DefaultFormatSettings());
bool TryStrToTime(std::string_view text, DateTime& value,
                  const FormatSettings& settings = DefaultFormatSettings());
bool TryStrToDateTime(std::string_view text, DateTime& value,
                      const FormatSettings& settings = DefaultFormatSettings());
DateTime StrToDate(std::string_view text, const FormatSettings& settings = DefaultFormatSettings());
DateTime StrToTime(std::string_view text, const FormatSettings& settings = DefaultFormatSettings());
DateTime StrToDateTime(std::string_view text,
                       const FormatSettings& settings = DefaultFormatSettings());

// The class library's DateToStr, TimeToStr and DateTimeToStr.
std::string DateToStr(DateTime value, const FormatSettings& settings = DefaultFormatSettings());
std::string TimeToStr(DateTime value, const FormatSettings& settings = DefaultFormatSettings());
std::string DateTimeToStr(DateTime value, const FormatSettings& settings = DefaultFormatSettings());

}  // namespace platform
