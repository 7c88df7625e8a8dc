// Number conversions with the class library's rules and messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Optional leading blanks and sign, then decimal digits, or hexadecimal digits after "$",
// "x", "X", "0x" or "0X"; nothing may follow; the value must fit. Otherwise ConvertError
// "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, std::int32_t& value);
std::int64_t StrToInt64(std::string_view text);
bool TryStrToInt64(std::string_view text, std::int64_t& value);
std::string IntToStr(std::int64_t value);

// Floating point under the process-wide decimal separator; ConvertError
// "'%s' is not a valid floating point value".
double StrToFloat(std::string_view text);
bool TryStrToFloat(std::string_view text, double& value);
// The general format with 15 significant digits, as the class library's FloatToStr.
std::string FloatToStr(double value);

}  // namespace platform
