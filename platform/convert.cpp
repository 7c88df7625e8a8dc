/*
 * Turns text into 32- and 64-bit integers and doubles, and doubles back into text, with the class
 * library's syntax and messages. The Try functions do the parsing and report failure with false;
 * StrToInt, StrToInt64 and StrToFloat call them and throw ConvertError with the library's message.
 * Integers go through one parser that checks the range for the requested width while it reads
 * digits. Floats are first checked and rewritten into C notation, with the process-wide decimal
 * separator replaced by a dot, then read in the C numeric locale; FloatToStr writes them back with
 * that same separator.
 */
#include "platform/convert.h"

#include <fmt/format.h>
#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/exception.h"
#include "platform/format_settings.h"

namespace platform {

namespace {

// Gives the value of one hexadecimal digit in either case, or -1 for any other character, which
// the caller treats as a failed parse.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The class library's Val rules for integers of `bits` bits. Decimal values must fit the
// signed range; hexadecimal values may use every bit, so $FFFFFFFF is -1 as a 32-bit value.
bool ParseInteger(std::string_view text, int bits, std::int64_t& value) {
  // Only blanks are skipped, and only before the sign; a blank after the digits fails the parse
  // because the digit loop rejects it.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  // A lone "x" or "X" counts as a hex prefix, like "$"; "0x" needs two characters, so "0" alone
  // stays a decimal zero.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Text that ends right after the sign or prefix ("-", "$", "0x") is not a number.
  if (i == text.size()) return false;

  // For 64 bits, a shift by 64 would be undefined, so the maximum is written out instead.
  const std::uint64_t unsignedMax =
      bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
  // The magnitude a decimal value may reach: the signed maximum, one more when negative.
  const std::uint64_t signedLimit = (std::uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
  const std::uint64_t limit = hex ? unsignedMax : signedLimit;
  const unsigned base = hex ? 16 : 10;

  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return false;
    // Rejects a digit before it is added, keeping magnitude * base + digit within limit. For
    // 32-bit decimal text with limit 2147483647, the digit 8 after "214748364" fails (214748364 >
    // 214748363), so "2147483648" is rejected; "-2147483648" passes with limit 2147483648.
    if (magnitude > (limit - static_cast<unsigned>(digit)) / base) return false;
    magnitude = magnitude * base + static_cast<unsigned>(digit);
  }
  if (negative) magnitude = ~magnitude + 1;  // two's complement, wrapped like the hex bits
  if (bits == 32) {
    // Keeps the low 32 bits as a signed value: "$FFFFFFFF" has magnitude 4294967295, which becomes
    // -1, and "-2147483648" wraps to 2^64 - 2^31, whose low bits give the int32 minimum.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  } else {
    value = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

[[noreturn]] void ThrowNotInteger(std::string_view text) {
  throw ConvertError(fmt::format("'{}' is not a valid integer value", text));
}

// One C numeric locale, made on first use and kept for the process; if newlocale fails it is null,
// and the caller falls back to plain strtod.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  return locale;
}

// Checks the text against the class library's float syntax (blanks around, sign, digits
// with one decimal separator, exponent) and returns it in C notation.
bool NormaliseFloat(std::string_view text, char decimalSeparator, std::string& out) {
  // Blanks are trimmed at both ends, unlike the integer parser. The single separator may stand
  // anywhere in the mantissa, so ".5" and "5." pass, but at least one digit is needed; with a
  // comma separator, "1,5" becomes "1.5".
  std::size_t i = 0;
  std::size_t end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  out.clear();
  if (i < end && (text[i] == '-' || text[i] == '+')) out += text[i++];
  std::size_t digits = 0;
  bool separator = false;
  for (; i < end; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      out += c;
      ++digits;
    } else if (c == decimalSeparator && !separator) {
      out += '.';
      separator = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  // An exponent marker needs at least one digit after its optional sign, so "1e" and "1e+" fail;
  // "INF" or "NAN" stop the mantissa before any digit and fail as well.
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    out += 'e';
    ++i;
    if (i < end && (text[i] == '-' || text[i] == '+')) out += text[i++];
    std::size_t exponentDigits = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
      out += text[i];
      ++exponentDigits;
    }
    if (exponentDigits == 0) return false;
  }
  // Anything left over, such as a second separator or trailing letters, fails the whole text.
  return i == end;
}

}  // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::int64_t wide = 0;
  // Parsing at 32 bits already limits the 64-bit result to the int32 range, so the narrowing below
  // loses nothing.
  if (!ParseInteger(text, 32, wide)) return false;
  value = static_cast<std::int32_t>(wide);
  return true;
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) ThrowNotInteger(text);
  return value;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) {
  return ParseInteger(text, 64, value);
}

std::int64_t StrToInt64(std::string_view text) {
  std::int64_t value = 0;
  if (!TryStrToInt64(text, value)) ThrowNotInteger(text);
  return value;
}

std::string IntToStr(std::int64_t value) { return fmt::format("{}", value); }

bool TryStrToFloat(std::string_view text, double& value) {
  std::string normalised;
  if (!NormaliseFloat(text, DefaultFormatSettings().decimalSeparator, normalised)) return false;
  errno = 0;
  char* end = nullptr;
  // The normalised text always uses a dot, so it is read in the C locale rather than the process's
  // numeric locale; plain strtod is used only when that locale could not be made.
  const double parsed = CLocale() ? strtod_l(normalised.c_str(), &end, CLocale())
                                  : std::strtod(normalised.c_str(), &end);
  if (end != normalised.c_str() + normalised.size()) return false;
  // Too large for a double is an error; too small becomes zero or a denormal, as before.
  if (errno == ERANGE && std::isinf(parsed)) return false;
  value = parsed;
  return true;
}

double StrToFloat(std::string_view text) {
  double value = 0;
  if (!TryStrToFloat(text, value)) {
    throw ConvertError(fmt::format("'{}' is not a valid floating point value", text));
  }
  return value;
}

std::string FloatToStr(double value) {
  constexpr int kPrecision = 15;
  // NaN, the infinities and zero are spelled out before formatting; negative zero also prints "0".
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";

  // d.dddddddddddddde±x: the 15 significant digits, correctly rounded.
  const std::string scientific = fmt::format("{:.{}e}", value, kPrecision - 1);
  // Rebuilds the 15 digits from the scientific form without sign or point, then drops trailing
  // zeros: 1234.5 gives digits "12345" with exponent 3.
  const bool negative = scientific[0] == '-';
  const std::size_t mantissaStart = negative ? 1 : 0;
  const std::size_t ePos = scientific.find('e');
  std::string digits;
  for (std::size_t i = mantissaStart; i < ePos; ++i) {
    if (scientific[i] != '.') digits += scientific[i];
  }
  const int exponent = std::atoi(scientific.c_str() + ePos + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const char separator = DefaultFormatSettings().decimalSeparator;
  std::string out = negative ? "-" : "";
  // The class library's decimal position is exponent + 1; fixed notation while it lies in
  // -3..15, scientific outside.
  const int position = exponent + 1;
  // The exponent gets no sign when it is positive: 1e15 has position 16 and prints "1E15", and
  // 0.00001 has position -4 and prints "1E-5".
  if (position > kPrecision || position < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += separator;
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
  }
  // For positions -3 to 0, zeros follow the separator: 0.0001 (exponent -4, position -3) prints
  // "0.0001".
  if (position <= 0) {
    out += '0';
    out += separator;
    out.append(static_cast<std::size_t>(-position), '0');
    out += digits;
    return out;
  }
  const auto intDigits = static_cast<std::size_t>(position);
  // When all digits fit before the separator, zeros pad to the position, so 1e14 (digits "1",
  // position 15) prints a 1 and fourteen zeros; otherwise the separator goes after the first
  // position digits, giving "1234" then "5" for 1234.5.
  if (digits.size() <= intDigits) {
    out += digits;
    out.append(intDigits - digits.size(), '0');
  } else {
    out.append(digits, 0, intDigits);
    out += separator;
    out.append(digits, intDigits);
  }
  return out;
}

}  // namespace platform
