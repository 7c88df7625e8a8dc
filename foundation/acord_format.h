// Conversions between the values users type (US dates, US phone numbers, yes/no words) and
// the forms ACORD XML messages carry (YYYY-MM-DD, +1-AAA-NNNNNNN, 1/0). Stateless.
#pragma once

#include <string>
#include <string_view>

#include "foundation/xml_paths.h"
#include "platform/exception.h"

namespace zuv {

// Every error of the formatter.
class EzuvXMLUtilsError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// Kinds, compared without regard to ASCII case: "DATE", "STDDATE_NODELIM", "PHONE", "BOOL".
// An empty value comes back at once; a failed conversion gives empty text; an unknown kind
// with a non-empty value raises EzuvXMLUtilsError.
std::string FormatToACORDXML(std::string_view value, std::string_view kind);
std::string FormatFromACORDXML(std::string_view value, std::string_view kind);
// "1" or "0" for yes/no words and letters ("", "0", "F", "N", "NO", "FALSE" / "1", "-1",
// "T", "X", "Y", "YES", "TRUE", any case); raises EzuvXMLUtilsError on anything else.
std::string zuvBoolStrToXMLBool(std::string_view text);

// The single conversions behind the three entry points; each raises EzuvXMLUtilsError on
// text it cannot read.
namespace AcordXMLFormatter {

std::string FormatToACORDXML(std::string_view value, std::string_view kind);
std::string FormatFromACORDXML(std::string_view value, std::string_view kind);
std::string zuvBoolStrToXMLBool(std::string_view text);

std::string zuvDateStrToXMLDate(std::string_view text);      // M/D/Y (or - .) -> YYYY-MM-DD
std::string zuvDateNoDelimToXMLDate(std::string_view text);  // MMDDYYYY, MMDDYY -> YYYY-MM-DD
std::string zuvPhoneStrToXMLPhone(std::string_view text);    // -> +1-AAA-NNNNNNN[+ext]
struct XMLDateParts {
  std::string year, month, day;
};
XMLDateParts zuvSplitXMLDate(std::string_view text);         // YYYY-MM-DD[T...]
std::string zuvXMLDateToDateStr(std::string_view text);      // -> MM/DD/YYYY
std::string zuvXMLDateToDateNoDelim(std::string_view text);  // -> MMDDYYYY
std::string zuvXMLPhoneToPhoneStr(std::string_view text);    // -> (AAA) NNN-NNNN
std::string zuvXMLBoolToBoolStr(std::string_view text);      // unchanged

}  // namespace AcordXMLFormatter

}  // namespace zuv
