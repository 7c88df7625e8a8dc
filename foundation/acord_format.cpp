/*
 * Converts between the text users type and the forms ACORD XML carries, for dates, phone numbers
 * and yes/no values. Each single conversion either returns its result or throws EzuvXMLUtilsError
 * on text it cannot read. ConvertByKind finds a pair of conversions in kKinds by kind name,
 * ignoring ASCII case. It turns any exception from the chosen conversion into empty text, so only
 * an unknown kind escapes as an error. The functions at zuv scope forward to the AcordXMLFormatter
 * ones, and nothing keeps state between calls.
 */
#include "foundation/acord_format.h"

#include <fmt/format.h>

#include "platform/convert.h"
#include "platform/utf8.h"

namespace zuv {

namespace utf8 = platform::utf8;

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Keeps only ASCII digits, in order: "(555) 123-4567" gives "5551234567".
std::string Digits(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (IsAsciiDigit(c)) digits += c;
  return digits;
}

// Counts characters, not bytes. "7" gives "07", "" gives "00", and "2024" is returned unchanged.
std::string PadTwo(const std::string& text) {
  const std::size_t length = utf8::CharCount(text);
  if (length >= 2) return text;
  std::string padded(2 - length, '0');
  padded.append(text);
  return padded;
}

// The text before the first separator (empty when there is none); the text up to and
// including it is removed.
std::string TakePart(std::string& rest, char separator) {
  const std::size_t at = rest.find(separator);
  if (at == std::string::npos) return {};
  std::string part = rest.substr(0, at);
  rest.erase(0, at + 1);
  return part;
}

}  // namespace

namespace AcordXMLFormatter {

std::string zuvDateStrToXMLDate(std::string_view text) {
  // The first separator kind found wins, tried in the order '-', '.', '/'. With mixed separators,
  // as in "1-2/2024", the day part finds no '-' and comes back empty.
  const char separator = text.find('-') != std::string_view::npos   ? '-'
                         : text.find('.') != std::string_view::npos ? '.'
                                                                    : '/';
  std::string rest(text);
  std::string month = PadTwo(TakePart(rest, separator));
  std::string day = PadTwo(TakePart(rest, separator));
  // The year is everything after the second separator, so stray separators stay in it.
  std::string year = PadTwo(rest);
  // A missing part pads to "00" and is rejected here; a literal "0" or "00" part is rejected the
  // same way.
  if (month == "00" || day == "00" || year == "00")
    throw EzuvXMLUtilsError(fmt::format(
        "Date format of '{}' not recognized in AcordXMLFormatter.zuvDateStrToXMLDate.", text));
  std::int32_t number = 0;
  if (!platform::TryStrToInt(year, number)) number = 0;
  // Two-digit years are windowed: 40 to 99 become 19xx and 0 to 39 become 20xx. So "3/4/45" gives
  // "1945-03-04" and "3/4/7" gives "2007-03-04". A year of 100 or more keeps its text, and one
  // that is not an integer counts as 0.
  if (number < 100) year = (number >= 40 ? "19" : "20") + year;
  return fmt::format("{}-{}-{}", year, month, day);
}

std::string zuvDateNoDelimToXMLDate(std::string_view text) {
  const std::size_t length = utf8::CharCount(text);
  // Only MMDDYYYY or MMDDYY is accepted, by character count.
  if (length != 8 && length != 6)
    throw EzuvXMLUtilsError(fmt::format(
        "Date format of '{}' not recognized in AcordXMLFormatter.zuvDateNoDelimToXMLDate", text));
  // Inserts slashes and reuses the delimited parser: "03042024" becomes "03/04/2024", then
  // "2024-03-04"; "030424" also gives "2024-03-04".
  return zuvDateStrToXMLDate(fmt::format("{}/{}/{}", utf8::SubstrChars(text, 0, 2),
                                         utf8::SubstrChars(text, 2, 2),
                                         utf8::SubstrChars(text, 4)));
}

std::string zuvPhoneStrToXMLPhone(std::string_view text) {
  // Upper-casing lets 'x' and 'X' both mark an extension. Everything after the first one is kept
  // verbatim as the extension: "555-123-4567 x12" has the extension "12".
  std::string number = utf8::AsciiUpperCase(text);
  std::string extension;
  if (const std::size_t x = number.find('X'); x != std::string::npos) {
    extension = number.substr(x + 1);
    number.erase(x);
  }
  const std::string digits = Digits(number);
  std::string result;
  // The digit count picks the layout. 7 digits get a "000" area code, 11 digits take the first as
  // country code, and any other count keeps the upper-cased text before the X as it was.
  switch (digits.size()) {
    case 0:
      // No digits gives empty text, though an extension is still appended below as "+ext".
      break;
    case 7:
      result = fmt::format("+1-000-{}", digits);
      break;
    case 10:
      result = fmt::format("+1-{}-{}", digits.substr(0, 3), digits.substr(3));
      break;
    case 11:
      result = fmt::format("+{}-{}-{}", digits.substr(0, 1), digits.substr(1, 3), digits.substr(4));
      break;
    default:
      result = number;
  }
  // "555-123-4567 x12" ends as "+1-555-1234567+12".
  if (!extension.empty()) result = fmt::format("{}+{}", result, extension);
  return result;
}

std::string zuvBoolStrToXMLBool(std::string_view text) {
  // Empty text becomes a blank so that it maps to "0" below.
  const std::string upper = text.empty() ? std::string(" ") : utf8::AsciiUpperCase(text);
  std::string_view value = upper;
  if (value == "-1") value = "1";
  // Recognised words are cut to their first letter, so "YES" is handled as 'Y'.
  if (value == "YES" || value == "NO" || value == "TRUE" || value == "FALSE") value = value.substr(0, 1);
  if (value.size() == 1) {
    switch (value[0]) {
      case ' ':
      case '0':
      case 'F':
      case 'N':
        return "0";
      case '1':
      case 'T':
      case 'X':
      case 'Y':
        return "1";
      default:
        break;
    }
  }
  // The message shows the upper-cased value, as reduced above.
  throw EzuvXMLUtilsError(fmt::format(
      "Boolean format of '{}' not recognized in AcordXMLFormatter.zuvBoolStrToXMLBool.", value));
}

// Accepts exactly ten characters, or a date-time with 'T' at position 10: "2024-03-04T10:00" gives
// {"2024", "03", "04"}. Only the dashes are checked, not the digits.
XMLDateParts zuvSplitXMLDate(std::string_view text) {
  std::string date;
  const std::size_t length = utf8::CharCount(text);
  if (length > 10 && utf8::SubstrChars(text, 10, 1) == "T")
    date = utf8::SubstrChars(text, 0, 10);
  else if (length == 10)
    date = std::string(text);
  else
    throw EzuvXMLUtilsError(fmt::format("Invalid XML Date length for {}", text));
  if (utf8::SubstrChars(date, 4, 1) != "-" || utf8::SubstrChars(date, 7, 1) != "-")
    throw EzuvXMLUtilsError(fmt::format("Invalid XML Date format for {}", date));
  return {utf8::SubstrChars(date, 0, 4), utf8::SubstrChars(date, 5, 2),
          utf8::SubstrChars(date, 8, 2)};
}

std::string zuvXMLDateToDateStr(std::string_view text) {
  const XMLDateParts parts = zuvSplitXMLDate(text);
  return fmt::format("{}/{}/{}", parts.month, parts.day, parts.year);
}

std::string zuvXMLDateToDateNoDelim(std::string_view text) {
  const XMLDateParts parts = zuvSplitXMLDate(text);
  return parts.month + parts.day + parts.year;
}

std::string zuvXMLPhoneToPhoneStr(std::string_view text) {
  std::string_view number = text;
  // A leading '+' drops the first two characters, the plus and the country digit.
  if (!number.empty() && number.front() == '+') number.remove_prefix(utf8::ByteOffsetOfChar(number, 2));
  const std::string digits = Digits(number);
  // A piece past the end of the digits is empty, so short numbers still format without throwing.
  auto piece = [&](std::size_t from, std::size_t count) {
    return from < digits.size() ? digits.substr(from, count) : std::string();
  };
  // "+1-555-1234567+12" becomes "-555-1234567+12", with digits "555123456712", giving "(555)
  // 123-4567"; the extension digits fall outside the last piece.
  return fmt::format("({}) {}-{}", piece(0, 3), piece(3, 3), piece(6, 4));
}

// XML booleans are returned as stored.
std::string zuvXMLBoolToBoolStr(std::string_view text) { return std::string(text); }

namespace {

using TConverter = std::string (*)(std::string_view);

// The conversions of one kind: to the XML form and back.
struct TKindConverters {
  std::string_view kind;
  TConverter toXml;
  TConverter fromXml;
};

// Lookup stops at the first entry whose kind matches.
constexpr TKindConverters kKinds[] = {
    {"DATE", zuvDateStrToXMLDate, zuvXMLDateToDateStr},
    {"STDDATE_NODELIM", zuvDateNoDelimToXMLDate, zuvXMLDateToDateNoDelim},
    {"PHONE", zuvPhoneStrToXMLPhone, zuvXMLPhoneToPhoneStr},
    {"BOOL", zuvBoolStrToXMLBool, zuvXMLBoolToBoolStr},
};

// `routine` names the entry point in the error for an unknown kind.
std::string ConvertByKind(std::string_view value, std::string_view kind, bool toXml,
                          std::string_view routine) {
  // An empty value returns before the kind is looked at, so an unknown kind with an empty value
  // raises nothing.
  if (value.empty()) return {};
  for (const TKindConverters& k : kKinds) {
    if (!utf8::SameTextAscii(kind, k.kind)) continue;
    try {
      return (toXml ? k.toXml : k.fromXml)(value);
    } catch (...) {
      return {};
    }
  }
  throw EzuvXMLUtilsError(
      fmt::format("Data type {} not recognized in AcordXMLFormatter.{}.", kind, routine));
}

}  // namespace

std::string FormatToACORDXML(std::string_view value, std::string_view kind) {
  return ConvertByKind(value, kind, true, "FormatToACORDXML");
}

std::string FormatFromACORDXML(std::string_view value, std::string_view kind) {
  return ConvertByKind(value, kind, false, "FormatFromACORDXML");
}

}  // namespace AcordXMLFormatter

// Zuv-scope entry points forward unchanged to the namespaced ones.
std::string FormatToACORDXML(std::string_view value, std::string_view kind) {
  return AcordXMLFormatter::FormatToACORDXML(value, kind);
}

std::string FormatFromACORDXML(std::string_view value, std::string_view kind) {
  return AcordXMLFormatter::FormatFromACORDXML(value, kind);
}

std::string zuvBoolStrToXMLBool(std::string_view text) {
  return AcordXMLFormatter::zuvBoolStrToXMLBool(text);
}

}  // namespace zuv
