#include "foundation/xml_io.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "foundation/logger.h"
#include "foundation/xml_errors.h"
#include "foundation/xml_node.h"
#include "foundation/xml_tree.h"
#include "platform/utf8.h"

namespace zuv::xmldetail {

namespace {

// Every external resource a document names (DTD or entity, file or network) is refused:
// parsing reads the given bytes and nothing else.
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void SetUpParser() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternal);
    // The layer builds documents kXmlMaxDepth deep, so it reads them too (libxml2 refuses an
    // element when this many are already open). Only the depth limit is raised:
    // XML_PARSE_HUGE would raise it as well, but it also switches off libxml2's guard against
    // entity expansion and its limits on text and name sizes.
    xmlParserMaxDepth = static_cast<unsigned>(kXmlMaxDepth - 1);
  });
}

struct ParseMessages {
  std::vector<std::string> lines;
};

void CollectError(void* userData, xmlErrorPtr error) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  if (ctxt == nullptr || ctxt->_private == nullptr || error == nullptr) return;
  auto* messages = static_cast<ParseMessages*>(ctxt->_private);
  if (messages->lines.size() >= 20) return;
  std::string text = error->message ? error->message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  messages->lines.push_back(fmt::format("line {}, column {}: {}", error->line, error->int2, text));
}

struct CtxtFree {
  void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};

struct BufferFree {
  void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
};

[[noreturn]] void Fail(const std::vector<std::string>& details) {
  GlobalLog("XML parser error:");
  for (const std::string& line : details) GlobalLog("  " + line);
  throw EParserException("Parser error.");
}

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_DTDATTR;

// Appends a chunk of the writer's output with every LF written as CR LF.
void AppendWithCrLf(std::string& out, const char* data, std::size_t size) {
  const char* end = data + size;
  while (data < end) {
    const void* lf = std::memchr(data, '\n', static_cast<std::size_t>(end - data));
    if (lf == nullptr) {
      out.append(data, end);
      return;
    }
    const char* at = static_cast<const char*>(lf);
    out.append(data, at);
    out.append("\r\n", 2);
    data = at + 1;
  }
}

int WriteToString(void* context, const char* buffer, int len) {
  AppendWithCrLf(*static_cast<std::string*>(context), buffer, static_cast<std::size_t>(len));
  return len;
}

// libxml2 writes an attribute character outside ASCII as a character reference while the
// document names no encoding, which a document read from a file with a declaration does not
// do: every write names UTF-8, so that all output is UTF-8 text and saves repeat exactly.
class Utf8WhileWriting {
 public:
  explicit Utf8WhileWriting(xmlDocPtr doc)
      : doc_(doc != nullptr && doc->encoding == nullptr ? doc : nullptr) {
    if (doc_ == nullptr) return;
    doc_->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    if (doc_->encoding == nullptr) throw std::bad_alloc();
  }
  ~Utf8WhileWriting() {
    if (doc_ == nullptr) return;
    xmlFree(const_cast<xmlChar*>(doc_->encoding));
    doc_->encoding = nullptr;
  }
  Utf8WhileWriting(const Utf8WhileWriting&) = delete;
  Utf8WhileWriting& operator=(const Utf8WhileWriting&) = delete;

 private:
  xmlDocPtr doc_;
};

// libxml2 writes namespace declarations and the attribute defaults of a DTD as they are,
// unescaped; while the tree is written, each value that needs it holds its escaped form.
class EscapedLiterals {
 public:
  EscapedLiterals() = default;
  ~EscapedLiterals() {
    for (auto& [slot, original] : swapped_) {
      xmlFree(const_cast<xmlChar*>(*slot));
      *slot = original;
    }
  }
  EscapedLiterals(const EscapedLiterals&) = delete;
  EscapedLiterals& operator=(const EscapedLiterals&) = delete;

  void Escape(xmlNodePtr top) {
    xmlNodePtr cur = top;
    while (cur != nullptr) {
      if (cur->type == XML_ELEMENT_NODE)
        for (xmlNsPtr ns = cur->nsDef; ns != nullptr; ns = ns->next) Swap(cur->doc, &ns->href);
      if (cur->type == XML_DTD_NODE)
        for (xmlNodePtr decl = cur->children; decl != nullptr; decl = decl->next)
          if (decl->type == XML_ATTRIBUTE_DECL)
            Swap(cur->doc, &reinterpret_cast<xmlAttributePtr>(decl)->defaultValue);
      // Only documents and elements hold elements (a DTD's declarations were seen above).
      const bool holds = cur->type == XML_ELEMENT_NODE || cur->type == XML_DOCUMENT_NODE ||
                         cur->type == XML_HTML_DOCUMENT_NODE;
      if (holds && cur->children != nullptr) {
        cur = cur->children;
        continue;
      }
      while (cur != top && cur->next == nullptr) cur = cur->parent;
      cur = cur == top ? nullptr : cur->next;
    }
  }

 private:
  // The original text stays where libxml2 keeps it (perhaps its dictionary) and comes back
  // before anything could free it.
  void Swap(xmlDocPtr doc, const xmlChar** slot) {
    if (*slot == nullptr) return;
    const std::string_view value(reinterpret_cast<const char*>(*slot));
    if (value.find_first_of("&<>\"\t\n\r") == std::string_view::npos) return;
    // The markup of the value, escaped by libxml2's own rule for attribute values.
    std::unique_ptr<xmlBuffer, BufferFree> markup(xmlBufferCreate());
    if (!markup) throw std::bad_alloc();
    xmlAttrSerializeTxtContent(markup.get(), doc, nullptr, *slot);
    swapped_.reserve(swapped_.size() + 1);
    xmlChar* escaped = xmlStrdup(xmlBufferContent(markup.get()));
    if (escaped == nullptr) throw std::bad_alloc();
    swapped_.emplace_back(slot, *slot);
    *slot = escaped;
  }

  std::vector<std::pair<const xmlChar**, const xmlChar*>> swapped_;
};

// libxml2 drops a declared attribute default that does not fit its type but keeps the
// declaration without a default, which it would write as a declaration XML does not allow:
// such a declaration stands as #IMPLIED.
void ImpliedWhereTheDefaultWasDropped(xmlDocPtr doc) {
  if (doc->intSubset == nullptr) return;
  for (xmlNodePtr decl = doc->intSubset->children; decl != nullptr; decl = decl->next) {
    if (decl->type != XML_ATTRIBUTE_DECL) continue;
    auto* attribute = reinterpret_cast<xmlAttributePtr>(decl);
    if (attribute->def == XML_ATTRIBUTE_NONE && attribute->defaultValue == nullptr)
      attribute->def = XML_ATTRIBUTE_IMPLIED;
  }
}

}  // namespace

namespace {

std::unique_ptr<xmlParserCtxt, CtxtFree> NewParserContext(ParseMessages& messages) {
  SetUpParser();
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw std::bad_alloc();
  ctxt->_private = &messages;
  ctxt->sax->serror = CollectError;
  ctxt->sax->initialized = XML_SAX2_MAGIC;
  return ctxt;
}

// The checks every parsed document passes; false when it is too deep.
bool WithinDepth(xmlDocPtr doc) {
  // The parser counts the elements of an entity's text from the entity on, so only a
  // document with a DTD can end up deeper than it allows.
  return doc->intSubset == nullptr || SubtreeElementDepth(xmlDocGetRootElement(doc)) <= kXmlMaxDepth;
}

// Whether libxml2 took the bytes for the characters they are in UTF-8: no encoding or UTF-8
// declared, or ASCII bytes in an encoding whose lower half is ASCII.
bool ReadAsUtf8(xmlDocPtr doc, std::string_view bytes) {
  if (doc->encoding == nullptr) return true;
  const std::string declared =
      platform::utf8::AsciiUpperCase(reinterpret_cast<const char*>(doc->encoding));
  if (declared == "UTF-8" || declared == "UTF8") return true;
  const bool asciiAgrees = declared == "US-ASCII" || declared == "ASCII" || declared == "LATIN1" ||
                           declared.starts_with("ISO-8859-") || declared.starts_with("ISO8859-") ||
                           declared.starts_with("WINDOWS-125") || declared.starts_with("CP125");
  return asciiAgrees && platform::utf8::IsAscii(bytes);
}

}  // namespace

xmlDocPtr ParseDocument(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) Fail({"document too large"});
  ParseMessages messages;
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt = NewParserContext(messages);
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, nullptr, kParseOptions);
  if (doc == nullptr || !ctxt->wellFormed) {
    if (doc != nullptr) xmlFreeDoc(doc);
    if (messages.lines.empty()) messages.lines.push_back("the document is not well-formed");
    Fail(messages.lines);
  }
  if (!WithinDepth(doc)) {
    xmlFreeDoc(doc);
    Fail({fmt::format("elements nested deeper than {} levels", kXmlMaxDepth)});
  }
  ImpliedWhereTheDefaultWasDropped(doc);
  return doc;
}

xmlDocPtr ParseTerminatedDocument(std::string_view bytes) {
  // libxml2 reads a text that ends with a NUL where it is, as UTF-8; the bytes it is handed
  // otherwise it copies first. Whatever that reading does not take as ParseDocument would
  // (another encoding, a NUL inside, a fault) is parsed again by ParseDocument, which also
  // reports any fault.
  if (bytes.size() <= static_cast<std::size_t>(INT_MAX) && bytes.find('\0') == std::string_view::npos) {
    ParseMessages messages;
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt = NewParserContext(messages);
    xmlDocPtr doc = xmlCtxtReadDoc(ctxt.get(), reinterpret_cast<const xmlChar*>(bytes.data()), nullptr,
                                   nullptr, kParseOptions);
    if (doc != nullptr && ctxt->wellFormed && ReadAsUtf8(doc, bytes) && WithinDepth(doc)) {
      ImpliedWhereTheDefaultWasDropped(doc);
      return doc;
    }
    if (doc != nullptr) xmlFreeDoc(doc);
  }
  return ParseDocument(bytes);
}

std::string WriteNode(xmlNodePtr node) {
  if (node == nullptr) throw EDomException("Source node not specified.");
  std::string out;
  const bool isDocument = node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE;
  if (isDocument) {
    auto* doc = reinterpret_cast<xmlDocPtr>(node);
    const char* version = doc->version ? reinterpret_cast<const char*>(doc->version) : "1.0";
    const std::string declaration = fmt::format("<?xml version=\"{}\" encoding=\"UTF-8\"{}?>", version,
                                                doc->standalone == 1   ? " standalone=\"yes\""
                                                : doc->standalone == 0 ? " standalone=\"no\""
                                                                       : "");
    AppendWithCrLf(out, declaration.data(), declaration.size());
  }
  Utf8WhileWriting utf8(node->doc);
  EscapedLiterals literals;
  literals.Escape(node);
  xmlSaveCtxtPtr save = xmlSaveToIO(WriteToString, nullptr, &out, "UTF-8",
                                    XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
  if (save == nullptr) throw std::bad_alloc();
  if (isDocument) {
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
      xmlSaveTree(save, child);
  } else {
    xmlSaveTree(save, node);
  }
  xmlSaveClose(save);
  // An attribute is written with the blank that separates it inside a start tag.
  if (node->type == XML_ATTRIBUTE_NODE && !out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

}  // namespace zuv::xmldetail
