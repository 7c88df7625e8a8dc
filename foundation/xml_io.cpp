#include "foundation/xml_io.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <cstring>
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
