// The little XML the sample service needs, straight over libxml2: parse a request body
// without touching the network, walk slash paths, read texts, and build an answer that is
// written as UTF-8 with its declaration, as carriers answer.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sample {

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

// The document, or nullptr when the bytes are no well-formed XML. No DTD, entity or network
// access is made.
XmlDoc ParseXml(std::string_view bytes);

// The element at a slash path below `from` ("A/B/C"; the first child of each name); nullptr
// when a step is missing. An empty path is `from` itself.
xmlNode* Find(xmlNode* from, std::string_view path);
// The trimmed text content of the element at the path; empty when missing.
std::string Text(xmlNode* from, std::string_view path);
// The child elements of that name, in document order.
std::vector<xmlNode*> Children(xmlNode* parent, std::string_view name);
std::string Attribute(xmlNode* element, const char* name);

// A new document with an empty root element.
XmlDoc NewDocument(const char* rootName);
// The element at the path below `parent`, made where missing.
xmlNode* Make(xmlNode* parent, std::string_view path);
// A new element appended under `parent` (also when one of that name exists).
xmlNode* Append(xmlNode* parent, const char* name);
// Sets the text of the element at the path (made where missing); the text is escaped.
void SetText(xmlNode* parent, std::string_view path, std::string_view text);
// The document as UTF-8 bytes with an XML declaration naming UTF-8, indented; characters
// outside ASCII are written as they are, not as character references.
std::string Serialize(xmlDoc* doc);
// The content type of a Serialize answer.
inline constexpr char kXmlAnswerType[] = "text/xml; charset=utf-8";

// Text with &, <, >, " and ' escaped for HTML.
std::string HtmlEscape(std::string_view text);

}  // namespace sample
