// Internal to the XML document layer: parsing bytes into a libxml2 document and writing a
// node or a document back as bytes.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace zuv::xmldetail {

// A string as libxml2's character type (both are UTF-8 bytes).
inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Parses a whole document. The encoding comes from the byte-order mark or the declaration
// (UTF-8 when neither). Nothing outside the bytes is read: no network, no external DTD, no
// external entity. Internal entities are replaced and the internal DTD's attribute defaults
// filled in; elements nest at most kXmlMaxDepth deep; libxml2's limits on name and text sizes
// and entity expansion hold.
// A document that is not well-formed raises EParserException "Parser error."; the parser's
// messages go to the process log.
xmlDocPtr ParseDocument(std::string_view bytes);
// The same for bytes followed by a NUL byte (those of a std::string are): a document in UTF-8
// is then read where it is, without the copy that ParseDocument has libxml2 make.
xmlDocPtr ParseTerminatedDocument(std::string_view bytes);

// The node written as UTF-8 without a byte-order mark: a document with its XML declaration
// (version kept, encoding UTF-8, standalone only when declared), every LF as CR LF, no
// white space added, characters as UTF-8 text (no character references for them) and
// namespace declarations escaped as attribute values are.
std::string WriteNode(xmlNodePtr node);

}  // namespace zuv::xmldetail
