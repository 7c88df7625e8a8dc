/*
 * Builds, rewrites and writes the files exchanged with the online rater and the agency system. The
 * service request is an XML document built from the data file's first line, written beside it in
 * that file's encoding. The APPLIED result file is cut to its first line with bars replaced.
 * Outbound name/value pairs fill a TIntegrationItem through the kOutboundValues table. That item
 * then names the export file and decides whether its program starts.
 */
#include "upvex/integration_exchange_files.h"

#include <array>
#include <vector>

#include "engine/routine_registry.h"
#include "foundation/xml_document.h"
#include "foundation/xml_node.h"
#include "foundation/xml_paths.h"
#include "platform/codepage.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/ini_text.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "upvex/integration_definitions.h"

namespace zuv {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// The data file's name less its last four characters, "_Out" and its extension, in its
// folder. The cut stays inside the name, so that a short name never moves the request out of
// its folder.
std::string ServiceRequestFileName(std::string_view dataFile) {
  // Counts UTF-8 characters, not bytes, so the cut never splits a character. Example: "DATA.TXT"
  // has 8 characters, keeps "DATA", and gives "DATA_Out.TXT". A name of four characters or fewer
  // keeps nothing, so "A.B" gives "_Out.B".
  const std::string folder = platform::ExtractFilePath(dataFile);
  const std::string name = platform::ExtractFileName(dataFile);
  const std::size_t chars = platform::utf8::CharCount(name);
  const std::string kept = platform::utf8::SubstrChars(name, 0, chars > 4 ? chars - 4 : 0);
  return folder + kept + "_Out" + platform::ExtractFileExt(dataFile);
}

// The document's UTF-8 text, line ends made CR LF and a last line end added, as a line list
// writes it.
std::string ServiceRequestText(std::string_view dataLine, std::string_view vendor,
                               std::string_view option, std::string_view version) {
  TzuvXMLDocument doc;
  // The root is VantoraService. Parameters holds vendorId, dataFlow, and Option and Version only
  // when those are non-empty; InputStream holds the data line as CDATA.
  doc.StringToDOM(MakeXMLShell(kUtf8XmlHeader, "VantoraService"));
  TzuvXMLNode* parameters = AppendElement(doc, doc.DocumentElement(), "Parameters");
  AppendElement(doc, parameters, "Parameter", "vendorId=" + std::string(vendor));
  AppendElement(doc, parameters, "Parameter", "dataFlow=roundtrip");
  if (!option.empty()) AppendElement(doc, parameters, "Parameter", "Option=" + std::string(option));
  if (!version.empty()) AppendElement(doc, parameters, "Parameter", "Version=" + std::string(version));
  TzuvXMLNode* input = AppendElement(doc, doc.DocumentElement(), "InputStream");
  input->AppendChild(doc.DomDocument()->CreateXMLCDATASection(dataLine));
  std::string text;
  // Rejoins the serialized lines with CR LF, including after the last one.
  for (const std::string& line : platform::SplitTextLines(doc.DOMToBytes())) {
    text += line;
    text += kCrLf;
  }
  return text;
}

using TItemSetter = void (*)(TIntegrationItem&, const std::string&);

// Maps an outbound value name to the item field it sets. CallProgParameters fills
// ExportProgramParamsForTwoWay, and the flags are true only for exactly "1".
struct TOutboundValue {
  std::string_view name;
  TItemSetter set;
};

constexpr std::array<TOutboundValue, 16> kOutboundValues{{
    {"IntegrationID", [](TIntegrationItem& i, const std::string& v) { i.ID = platform::StrToInt(v); }},
    {"Description", [](TIntegrationItem& i, const std::string& v) { i.Description = v; }},
    {"ExportFilePath", [](TIntegrationItem& i, const std::string& v) { i.SetExportFilePath(v); }},
    {"ExportFileName", [](TIntegrationItem& i, const std::string& v) { i.ExportFileName = v; }},
    {"TwoWay", [](TIntegrationItem& i, const std::string& v) { i.TwoWay = v == "1"; }},
    {"CallIntegrationProgram",
     [](TIntegrationItem& i, const std::string& v) { i.CallIntegrationProgram = v == "1"; }},
    {"InfoIniName", [](TIntegrationItem& i, const std::string& v) { i.InfoIniName = v; }},
    {"IniSection", [](TIntegrationItem& i, const std::string& v) { i.IniSection = v; }},
    {"IniIdentifier", [](TIntegrationItem& i, const std::string& v) { i.IniIdentifier = v; }},
    {"CallProgInfoRegRoot", [](TIntegrationItem& i, const std::string& v) { i.RegRoot = v; }},
    {"CallProgInfoRegKey", [](TIntegrationItem& i, const std::string& v) { i.RegKey = v; }},
    {"CallProgInfoRegValue", [](TIntegrationItem& i, const std::string& v) { i.RegValue = v; }},
    {"CallProgInfoRegValueIsFileName",
     [](TIntegrationItem& i, const std::string& v) { i.RegValueIsFileName = v == "1"; }},
    {"CallProgName", [](TIntegrationItem& i, const std::string& v) { i.ExportProgramName = v; }},
    {"ExportProgramParamsRunTime",
     [](TIntegrationItem& i, const std::string& v) { i.ExportProgramParamsRunTime = v; }},
    {"CallProgParameters",
     [](TIntegrationItem& i, const std::string& v) { i.ExportProgramParamsForTwoWay = v; }},
}};

}  // namespace

std::string BuildServiceRequestFile(std::string_view dataFile, std::string_view vendor,
                                    std::string_view option, std::string_view version) {
  if (!platform::FileExists(dataFile)) return {};
  const platform::DecodedText data =
      platform::DecodeFileText(platform::ReadFileBytes(dataFile), dataFile);
  const std::vector<std::string> lines = platform::SplitTextLines(data.text);
  // An empty data file raises before anything is written.
  if (lines.empty()) throw EListError("List index out of bounds (0)");
  // The document's own UTF-8 text: as bytes for a data file without a signature, in the
  // signature's encoding (with it) otherwise, so that the characters arrive unchanged.
  const std::string text = ServiceRequestText(lines.front(), vendor, option, version);
  const std::string requestFile = ServiceRequestFileName(dataFile);
  // Ansi means no signature, so the UTF-8 bytes are written as they are; otherwise the text is
  // encoded back into the data file's encoding.
  platform::WriteFileAtomically(requestFile, data.encoding == platform::TextEncoding::Ansi
                                                 ? text
                                                 : platform::EncodeFileText(text, data.encoding));
  return requestFile;
}

void RewriteAppliedResultFile(std::string_view resultFile) {
  // Read as the rewrite finds it: a link that the rewrite replaces gives nothing to rewrite.
  const std::string bytes = platform::ReadFileForRewrite(resultFile).value_or(std::string());
  const std::vector<std::string> lines = platform::SplitTextLines(platform::AnsiToUtf8(bytes));
  if (lines.empty()) return;
  std::string first;
  for (const char c : lines.front()) {
    // "|" is ASCII, so it cannot occur inside a multi-byte UTF-8 character. The inserted character
    // goes back to a single byte through Utf8ToAnsi.
    if (c == '|') first += "\u00FE";
    else first += c;
  }
  // Every line after the first is dropped.
  platform::WriteFileAtomically(resultFile, platform::Utf8ToAnsi(first) + std::string(kCrLf));
}

void WriteExportFile(std::string_view text, std::string_view path) {
  std::string fileName(path);
  // Removes every double quote anywhere in the path, not only surrounding ones.
  std::erase(fileName, '"');
  platform::WriteFileAtomically(fileName, platform::Utf8ToAnsi(text));
}

void ProcessIntegrationOutbound(std::span<const TNameValue> values, std::string_view exportText) {
  TIntegrationItem item;
  for (const TNameValue& value : values) {
    for (const TOutboundValue& known : kOutboundValues) {
      // Every table entry with that name is applied, so a later value of the same name overwrites
      // an earlier one.
      if (value.Name == known.name) known.set(item, value.Value);
    }
  }
  platform::SetScreenCursor(platform::ScreenCursor::Default);
  const std::string exportFile = item.ExportFilePath + item.ExportFileName;
  WriteExportFile(exportText, exportFile);
  // kOutboundValues never sets CallExportProgram, so only a two-way item with
  // CallIntegrationProgram set starts a program. The result file is passed empty.
  LaunchIntegrationProgram(item.TwoWay, item, exportFile, {});
}

}  // namespace zuv
