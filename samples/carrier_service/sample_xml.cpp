/*
 * Thin helpers over libxml2 for reading request documents and building answers. Steps splits a
 * slash path into names, and FirstChild picks the first element child with a name. Find and Text
 * walk those steps. Make walks them too but appends any element that is missing, so a first
 * SetText on "Status/StatusCd" creates both levels and later calls reuse them. Text that libxml2
 * allocates is copied into std::string and freed at once.
 */
#include "sample_xml.h"

#include <libxml/parser.h>

#include <climits>

namespace sample {

namespace {

const char* Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

bool IsElement(const xmlNode* node, std::string_view name) {
  // libxml2 text nodes carry the name "text", so the type check stops a path step "text" from
  // landing on one.
  return node->type == XML_ELEMENT_NODE && name == Name(node);
}

xmlNode* FirstChild(xmlNode* parent, std::string_view name) {
  for (xmlNode* child = parent->children; child != nullptr; child = child->next)
    if (IsElement(child, name)) return child;
  return nullptr;
}

// Empty steps are dropped: "/A//B/" gives {A, B}, while "" or "/" gives none, so Find and Make
// return their start node.
std::vector<std::string_view> Steps(std::string_view path) {
  std::vector<std::string_view> steps;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    if (!step.empty()) steps.push_back(step);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return steps;
}

std::string Trimmed(std::string text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  // Text made only of blanks yields an empty string; this also avoids computing last from npos.
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

const xmlChar* Chars(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

}  // namespace

XmlDoc ParseXml(std::string_view bytes) {
  // xmlReadMemory takes an int length, so bodies over INT_MAX are refused rather than truncated.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  return XmlDoc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

xmlNode* Find(xmlNode* from, std::string_view path) {
  xmlNode* node = from;
  for (std::string_view step : Steps(path)) {
    // A missing step leaves node null and ends the walk. A null start with an empty path returns
    // null.
    if (node == nullptr) return nullptr;
    node = FirstChild(node, step);
  }
  return node;
}

std::string Text(xmlNode* from, std::string_view path) {
  xmlNode* node = Find(from, path);
  if (node == nullptr) return {};
  // xmlNodeGetContent joins the text of all descendants, so an element with child elements yields
  // their text run together.
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return Trimmed(std::move(text));
}

std::vector<xmlNode*> Children(xmlNode* parent, std::string_view name) {
  std::vector<xmlNode*> found;
  if (parent == nullptr) return found;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next)
    if (IsElement(child, name)) found.push_back(child);
  return found;
}

std::string Attribute(xmlNode* element, const char* name) {
  if (element == nullptr) return {};
  xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

XmlDoc NewDocument(const char* rootName) {
  XmlDoc doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  xmlDocSetRootElement(doc.get(),
                       xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>(rootName)));
  return doc;
}

xmlNode* Make(xmlNode* parent, std::string_view path) {
  xmlNode* node = parent;
  for (std::string_view step : Steps(path)) {
    xmlNode* child = FirstChild(node, step);
    // Only missing steps are appended; an existing first child of that name is reused, unlike
    // Append.
    node = child != nullptr ? child : Append(node, std::string(step).c_str());
  }
  return node;
}

xmlNode* Append(xmlNode* parent, const char* name) {
  return xmlNewChild(parent, nullptr, reinterpret_cast<const xmlChar*>(name), nullptr);
}

void SetText(xmlNode* parent, std::string_view path, std::string_view text) {
  xmlNode* node = Make(parent, path);
  // xmlNodeSetContent would read entity references out of the text; a text node does not.
  xmlNodeSetContent(node, nullptr);
  const std::string value(text);
  xmlAddChild(node, xmlNewText(Chars(value)));
}

std::string Serialize(xmlDoc* doc) {
  xmlChar* buffer = nullptr;
  int size = 0;
  // The last argument asks for indented output; size receives the byte count.
  xmlDocDumpFormatMemoryEnc(doc, &buffer, &size, "UTF-8", 1);
  std::string bytes(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
  xmlFree(buffer);
  return bytes;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  // The reservation is only a lower bound, since each escape adds bytes.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace sample
