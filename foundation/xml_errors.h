// Node-kind codes and the exceptions of the XML document layer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/exception.h"

namespace zuv {

// The layer's node-kind code (0 to 16): the W3C numbers, except the document type (13) and
// the XPath namespace node (14). An unattached wrapper has code 0.
using TzuvXMLNodeType = std::uint8_t;
inline constexpr TzuvXMLNodeType ntNone = 0;
inline constexpr TzuvXMLNodeType ntElement = 1;
inline constexpr TzuvXMLNodeType ntAttribute = 2;
inline constexpr TzuvXMLNodeType ntText = 3;
inline constexpr TzuvXMLNodeType ntCDATASection = 4;
inline constexpr TzuvXMLNodeType ntEntityReference = 5;
inline constexpr TzuvXMLNodeType ntProcessingInstruction = 7;
inline constexpr TzuvXMLNodeType ntComment = 8;
inline constexpr TzuvXMLNodeType ntDocument = 9;
inline constexpr TzuvXMLNodeType ntDocumentFragment = 11;
inline constexpr TzuvXMLNodeType ntDocumentType = 13;
inline constexpr TzuvXMLNodeType ntXPathNamespace = 14;

// The DOM's own numbering of node kinds, which FirstChildTypeIndex compares with (it agrees
// with the code above for element, attribute, text, CDATA section and entity reference).
enum TDomNodeKind : int {
  dnkNone = 0,
  dnkElement = 1,
  dnkAttribute = 2,
  dnkText = 3,
  dnkCDATASection = 4,
  dnkEntityReference = 5,
  dnkProcessingInstruction = 6,
  dnkComment = 7,
  dnkDocument = 8,
  dnkDocumentFragment = 9,
  dnkDocumentType = 10,
  dnkXPathNamespace = 11,
};

// A set of node-kind codes, one bit per code; a code above 31 is never a member.
using TzuvXMLNodesToProcess = std::uint32_t;
constexpr TzuvXMLNodesToProcess NodeTypeSet(std::initializer_list<TzuvXMLNodeType> codes) {
  TzuvXMLNodesToProcess set = 0;
  for (TzuvXMLNodeType c : codes)
    if (c < 32) set |= TzuvXMLNodesToProcess{1} << c;
  return set;
}
constexpr bool InNodeTypeSet(TzuvXMLNodesToProcess set, unsigned code) {
  return code < 32 && (set & (TzuvXMLNodesToProcess{1} << code)) != 0;
}

enum class TzuvEntityResolveOption { eroReplace = 0, eroExpand = 1 };

// Errors of the node wrapper and the document, coded -900 to -907 (RaiseXMLDocError).
class EzuvXMLDocException : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// The message of a code: -900 "File name not specified on %s.Load", -901 "... .Save",
// -902 "The specified file (%s) does not exist or could not be found", -903 "No source node
// specified on %s", -904 "Index out of range on %s", -905 "Invalid Node Type for action
// (%s)", -906 "The specified node path was invalid (%s)", -907 "No parent node available on
// %s", any other "An exception (%d) occurred in zuvXMLDoc".
std::string XMLDocErrorMessage(int code, std::string_view argument);
[[noreturn]] void RaiseXMLDocError(int code, std::string_view argument);

// A document that is not well-formed or whose encoding cannot be read: "Parser error."
// (LoadFile: "Parser error. Error reading file <name>"). The parser's details go to the log.
class EParserException : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// No stream given, or an empty text to parse: "Stream not specified." / "Empty string."
class EAccessViolation : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// An operation the DOM refuses: "Invalid character error." (a name that is not an XML
// name), "Not found error." (removing a node that is not a child), "Hierarchy request
// error." (a node inserted into itself or where it cannot go), "Wrong document error." (a
// node of another document), "Not supported error.", "Source node not specified.".
class EDomException : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

}  // namespace zuv
