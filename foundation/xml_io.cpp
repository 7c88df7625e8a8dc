#include "foundation/xml_io.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "foundation/logger.h"
#include "foundation/xml_errors.h"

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

[[noreturn]] void Fail(const std::vector<std::string>& details) {
  GlobalLog("XML parser error:");
  for (const std::string& line : details) GlobalLog("  " + line);
  throw EParserException("Parser error.");
}

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_DTDATTR;

int WriteToString(void* context, const char* buffer, int len) {
  static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(len));
  return len;
}

std::string WithCrLf(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 32);
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

xmlDocPtr ParseDocument(std::string_view bytes) {
  SetUpParser();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) Fail({"document too large"});
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw std::bad_alloc();
  ParseMessages messages;
  ctxt->_private = &messages;
  ctxt->sax->serror = CollectError;
  ctxt->sax->initialized = XML_SAX2_MAGIC;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, nullptr, kParseOptions);
  if (doc == nullptr || !ctxt->wellFormed) {
    if (doc != nullptr) xmlFreeDoc(doc);
    if (messages.lines.empty()) messages.lines.push_back("the document is not well-formed");
    Fail(messages.lines);
  }
  return doc;
}

std::string WriteNode(xmlNodePtr node) {
  if (node == nullptr) throw EDomException("Source node not specified.");
  std::string raw;
  const bool isDocument = node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE;
  if (isDocument) {
    auto* doc = reinterpret_cast<xmlDocPtr>(node);
    const char* version = doc->version ? reinterpret_cast<const char*>(doc->version) : "1.0";
    raw = fmt::format("<?xml version=\"{}\" encoding=\"UTF-8\"", version);
    if (doc->standalone == 1) raw += " standalone=\"yes\"";
    if (doc->standalone == 0) raw += " standalone=\"no\"";
    raw += "?>";
  }
  xmlSaveCtxtPtr save = xmlSaveToIO(WriteToString, nullptr, &raw, "UTF-8",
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
  if (node->type == XML_ATTRIBUTE_NODE && !raw.empty() && raw.front() == ' ') raw.erase(0, 1);
  return WithCrLf(raw);
}

}  // namespace zuv::xmldetail
