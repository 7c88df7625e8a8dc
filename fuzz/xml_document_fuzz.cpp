// Fuzz target for the XML document layer, both ways:
// - any bytes are loaded; a document that loads is saved, loaded again and saved again, and
//   the second save must give the bytes of the first (its text form too);
// - the bytes also enter a fixed document as names, attribute and namespace values, text,
//   comments, CDATA and processing-instruction data; whatever the layer then writes must
//   load again and save the same from there on.
// Parser and DOM errors are the expected answer to bad input; a mismatch is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "foundation/xml_document.h"

namespace {

using zuv::TzuvXMLDocument;

[[noreturn]] void Fault(const char* what, const std::string& first, const std::string& second) {
  std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what, first.c_str(), second.c_str());
  std::abort();
}

bool Load(TzuvXMLDocument& doc, std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  try {
    doc.LoadFromStream(&in);
    return true;
  } catch (const zuv::EParserException&) {
    return false;
  }
}

// The written document loads again and its own save repeats; the text form does the same.
void CheckReadsBack(const TzuvXMLDocument& doc) {
  const std::string first = doc.DOMToBytes();
  TzuvXMLDocument again;
  if (!Load(again, first)) Fault("a written document does not load", first, "");
  const std::string second = again.DOMToBytes();
  if (second != first) Fault("the second save differs from the first", first, second);
  TzuvXMLDocument fromText;
  fromText.StringToDOM(doc.DOMToString());
  if (fromText.DOMToBytes() != first) Fault("the text form differs", first, fromText.DOMToBytes());
}

template <class Edit>
void Guarded(Edit&& edit) {
  try {
    edit();
  } catch (const zuv::EDomException&) {
    // names that are no XML names, nesting too deep
  } catch (const zuv::EzuvXMLDocException&) {
    // empty paths and the like
  }
}

void EditWith(std::string_view data) {
  TzuvXMLDocument doc;
  doc.StringToDOM("<r xmlns:p=\"urn:p\"><p:e/></r>");
  zuv::TzuvXMLNode* root = doc.DocumentElement();
  const std::size_t cut = data.find('\0');
  const std::string_view name = data.substr(0, cut);
  const std::string_view value = cut == std::string_view::npos ? data : data.substr(cut + 1);
  Guarded([&] { root->SetAttributeValue(name, value); });
  Guarded([&] { root->SetAttributeValue("a", value); });
  Guarded([&] { root->SetAttributeValue("xmlns:p", value); });
  Guarded([&] { doc.WriteField(name, value); });
  Guarded([&] { doc.WriteField("f", value); });
  Guarded([&] { root->CreatePath(name)->AddComment(value); });
  Guarded([&] { root->AddCDATASection(value); });
  Guarded([&] { doc.AddProcessingInstruction(name, value); });
  Guarded([&] { doc.AddProcessingInstruction("p", value); });
  // What was written loads; from there on saves repeat.
  const std::string first = doc.DOMToBytes();
  TzuvXMLDocument loaded;
  if (!Load(loaded, first)) Fault("an edited document does not load", first, "");
  CheckReadsBack(loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TzuvXMLDocument doc;
  if (Load(doc, bytes)) CheckReadsBack(doc);
  EditWith(bytes);
  return 0;
}
