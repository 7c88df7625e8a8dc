#include "foundation/xml_document.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <istream>
#include <ostream>
#include <sstream>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "foundation/xml_io.h"
#include "foundation/xml_paths.h"
#include "foundation/xml_tree.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

using namespace xmldetail;

namespace {

using xmldetail::X;


constexpr int kSaveAttempts = 3;

// The bytes of a text that holds one byte per character: each character's byte in the ANSI
// code page (the form DOMToString gives). A C1 control character, which that code page does
// not hold, is the byte of its own code, as in a text of bytes (an HTTP answer read as
// bytes): both forms reach the parser whole. Any other character the code page lacks is "?".
std::string BytesOfTextForm(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const char32_t c = platform::utf8::Decode(text, offset);
    const int b = platform::CodePointToAnsiByte(c);
    if (b >= 0) bytes += static_cast<char>(b);
    else if (c >= 0x80 && c <= 0x9F) bytes += static_cast<char>(c);
    else bytes += '?';
  }
  return bytes;
}

// Whether a UTF-8 text holds only characters below U+0100, some of them not ASCII: a text of
// bytes one per character whose bytes differ from its own, and that turns into them and back
// without loss (for such characters the ANSI code page and the C1 rule give the byte of the
// character's own code).
bool IsTextOfHighBytes(std::string_view text) {
  bool high = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    if ((c != 0xC2 && c != 0xC3) || i + 1 == text.size() ||
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
      return false;
    ++i;
    high = true;
  }
  return high;
}

// A text of bytes turned into its bytes in its own buffer, a NUL after them, for the life of
// the object; the destructor writes the text back from the bytes, last byte first (a byte's
// character never takes fewer places than the byte).
class TBytesInPlace {
 public:
  explicit TBytesInPlace(std::string& text) : text_(text) {
    for (std::size_t r = 0; r < text_.size(); ++r) {
      const auto c = static_cast<unsigned char>(text_[r]);
      text_[count_++] = c < 0x80 ? static_cast<char>(c)
                                 : static_cast<char>(((c & 0x1F) << 6) | (text_[++r] & 0x3F));
    }
    text_[count_] = '\0';
  }
  ~TBytesInPlace() {
    std::size_t w = text_.size();
    for (std::size_t r = count_; r-- > 0;) {
      const auto b = static_cast<unsigned char>(text_[r]);
      if (b < 0x80) {
        text_[--w] = static_cast<char>(b);
      } else {
        text_[--w] = static_cast<char>(0x80 | (b & 0x3F));
        text_[--w] = static_cast<char>(0xC0 | (b >> 6));
      }
    }
  }
  TBytesInPlace(const TBytesInPlace&) = delete;
  TBytesInPlace& operator=(const TBytesInPlace&) = delete;

  std::string_view Bytes() const { return std::string_view(text_.data(), count_); }

 private:
  std::string& text_;
  std::size_t count_ = 0;
};

enum class FileKind { Missing, Regular, Other };

FileKind KindOfFile(const std::string& path) {
  const std::string host = platform::HostPath(path);
  struct stat info;
  if (host.empty() || stat(host.c_str(), &info) != 0) return FileKind::Missing;
  return S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
}

}  // namespace

// --- TzuvDOMDocument

TzuvDOMDocument::TzuvDOMDocument(DocKey, TzuvXMLDocument* owner)
    : TzuvXMLNode(Key{}, this), FOwnerXMLDocument(owner) {
  FDocumentElement = RegisterNodeWrapper(CreateNodeWrapper());
}

TzuvDOMDocument::~TzuvDOMDocument() {
  TzuvXMLNode* root = FDocumentElement;
  FDocumentElement = nullptr;
  ReleaseNode(root);
}

std::unique_ptr<TzuvXMLNode> TzuvDOMDocument::CreateNodeWrapper() {
  return std::make_unique<TzuvXMLNode>(Key{}, this);
}

TzuvXMLNode* TzuvDOMDocument::RegisterNodeWrapper(std::unique_ptr<TzuvXMLNode> wrapper) {
  return NewNodeWrapper(std::move(wrapper));
}

void TzuvDOMDocument::BindDomDocument(_xmlDoc* doc) {
  FDomDocSource = doc;
  AttachDomNode(reinterpret_cast<xmlNodePtr>(doc));
  FDoesHaveElementChildren = false;
  FDocumentElement->AttachDomNode(doc ? xmlDocGetRootElement(doc) : nullptr);
  FDocumentElement->FDoesHaveElementChildren = false;
}

_xmlDoc* TzuvDOMDocument::RequireDoc() const {
  if (FDomDocSource == nullptr) throw EDomException("Source node not specified.");
  return FDomDocSource;
}

void TzuvDOMDocument::Clear() {
  FDocumentElement->ClearNodes();
  if (FDomDocSource == nullptr) return;
  // The emptied document is a new tree: wrappers still held elsewhere keep the old one.
  xmlDocPtr old = FDomDocSource;
  xmlDocPtr fresh = xmlNewDoc(old->version ? old->version : X("1.0"));
  if (fresh == nullptr) throw std::bad_alloc();
  fresh->standalone = old->standalone;
  DocStore& store = *FOwnerXMLDocument->FStore;
  DocSlot* oldSlot = SlotOf(reinterpret_cast<xmlNodePtr>(old));
  store.Adopt(fresh);
  BindDomDocument(fresh);
  if (oldSlot != nullptr) store.Retire(oldSlot);
}

TzuvXMLNode* TzuvDOMDocument::ImportNode(TzuvXMLNode* oImport, bool bDeep) {
  xmlDocPtr doc = RequireDoc();
  if (oImport == nullptr || oImport->DomNode() == nullptr)
    throw EDomException("Source node not specified.");
  return WrapDomNode(CopyNode(oImport->DomNode(), doc, bDeep));
}

TzuvXMLNode* TzuvDOMDocument::CreateXMLElement(std::string_view sTagName) {
  return WrapDomNode(NewElementNode(RequireDoc(), sTagName));
}

TzuvXMLNode* TzuvDOMDocument::CreateXMLTextNode(std::string_view sData) {
  return WrapDomNode(NewTextNode(RequireDoc(), sData));
}

TzuvXMLNode* TzuvDOMDocument::CreateXMLComment(std::string_view sComment) {
  return WrapDomNode(NewCommentNode(RequireDoc(), sComment));
}

TzuvXMLNode* TzuvDOMDocument::CreateXMLCDATASection(std::string_view sData) {
  return WrapDomNode(NewCDataNode(RequireDoc(), sData));
}

TzuvXMLNode* TzuvDOMDocument::CreateXMLProcessingInstruction(std::string_view sTarget,
                                                             std::string_view sData) {
  return WrapDomNode(NewPINode(RequireDoc(), sTarget, sData));
}

// --- TzuvXMLDocument

TzuvXMLDocument::TzuvXMLDocument()
    : FStore(std::make_unique<DocStore>()),
      FDomDocument(std::make_unique<TzuvDOMDocument>(TzuvDOMDocument::DocKey{}, this)) {}

TzuvXMLDocument::~TzuvXMLDocument() {
  // Wrappers first (they count on the store), then every tree.
  FDomDocument.reset();
  FStore.reset();
}

void TzuvXMLDocument::Clear() {
  FDomDocument->Clear();
  FReplacedLinkAt.clear();
}

void TzuvXMLDocument::ParseAndBind(std::string_view bytes, bool textForm, bool terminated) {
  // A failure leaves the current tree bound. A text form in ASCII is its own bytes; any
  // other becomes bytes here.
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  xmlDocPtr doc = textForm && !std::all_of(bytes.begin(), bytes.end(), ascii)
                      ? ParseTerminatedDocument(BytesOfTextForm(bytes))
                  : terminated ? ParseTerminatedDocument(bytes)
                               : ParseDocument(bytes);
  DocSlot* oldSlot = SlotOf(reinterpret_cast<xmlNodePtr>(FDomDocument->DomDocSource()));
  FStore->Adopt(doc);
  FDomDocument->BindDomDocument(doc);
  if (oldSlot != nullptr) FStore->Retire(oldSlot);
  FDomDocument->PrepareASModels();
  FReplacedLinkAt.clear();
}

void TzuvXMLDocument::LoadFile(std::string_view sFileName) {
  if (!sFileName.empty()) FFileName = std::string(sFileName);
  if (FFileName.empty()) RaiseXMLDocError(-900, "TzuvXMLDocument");
  // Only a regular file is read: a device or a pipe could give bytes without end or none
  // until someone writes.
  switch (KindOfFile(FFileName)) {
    case FileKind::Missing:
      RaiseXMLDocError(-902, FFileName);
    case FileKind::Other:
      throw EzuvXMLDocException(fmt::format("The specified file ({}) is not a regular file", FFileName));
    case FileKind::Regular:
      break;
  }
  platform::FileRead read = platform::ReadFileNotingLink(FFileName);
  try {
    ParseAndBind(read.bytes);
  } catch (const EParserException& e) {
    throw EParserException(fmt::format("{} Error reading file {}", e.what(), FFileName));
  }
  FReplacedLinkAt = std::move(read.replacedLinkAt);
}

void TzuvXMLDocument::SaveFile(std::string_view sFileName) {
  if (!sFileName.empty()) FFileName = std::string(sFileName);
  if (FFileName.empty()) RaiseXMLDocError(-901, "TzuvXMLDocument");
  // A document read through another's link is not saved back in that link's place.
  platform::CheckWriteBack(FFileName, FReplacedLinkAt);
  const std::string bytes = WriteDom();
  for (int attempt = 1;; ++attempt) {
    try {
      platform::WriteFileAtomically(FFileName, bytes);
      return;
    } catch (const platform::FileError&) {
      if (attempt >= kSaveAttempts) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(FSaveRetryDelayMs));
  }
}

void TzuvXMLDocument::LoadFromStream(std::istream* oStream) {
  if (oStream == nullptr) throw EAccessViolation("Stream not specified.");
  std::ostringstream bytes;
  bytes << oStream->rdbuf();
  ParseAndBind(bytes.view());
}

void TzuvXMLDocument::SaveToStream(std::ostream* oStream) {
  if (oStream == nullptr) throw EAccessViolation("Stream not specified.");
  const std::string bytes = WriteDom();
  oStream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TzuvXMLDocument::StringToDOM(std::string_view sXML) {
  if (sXML.empty()) throw EAccessViolation("Empty string.");
  ParseAndBind(sXML, true);
}

void TzuvXMLDocument::StringToDOM(const std::string& sXML) {
  if (sXML.empty()) throw EAccessViolation("Empty string.");
  ParseAndBind(sXML, true, true);
}

void TzuvXMLDocument::StringToDOM(const char* sXML) { StringToDOM(std::string_view(sXML)); }

void TzuvXMLDocument::StringToDOMBorrowing(std::string& sXML) {
  if (!IsTextOfHighBytes(sXML)) return StringToDOM(std::as_const(sXML));
  const TBytesInPlace bytes(sXML);
  ParseAndBind(bytes.Bytes(), false, true);
}

std::string TzuvXMLDocument::DOMToString() const { return platform::AnsiToUtf8(WriteDom()); }

std::string TzuvXMLDocument::DOMToBytes() const { return WriteDom(); }

std::string TzuvXMLDocument::WriteDom() const {
  return WriteNode(reinterpret_cast<xmlNodePtr>(FDomDocument->DomDocSource()));
}

void TzuvXMLDocument::ReleaseNode(TzuvXMLNode* oNode) { DocumentElement()->ReleaseNode(oNode); }

TzuvXMLNode* TzuvXMLDocument::ImportNode(TzuvXMLNode* oImport, bool bDeep) {
  return FDomDocument->ImportNode(oImport, bDeep);
}

std::string TzuvXMLDocument::NormalizeDocPath(std::string_view path, std::string_view rootName) {
  path = PathDropLeadingSlash(path);
  const std::size_t slash = path.find('/');
  if (slash != std::string_view::npos &&
      platform::utf8::SameTextAscii(path.substr(0, slash), rootName))
    path.remove_prefix(slash + 1);
  return std::string(path);
}

TzuvXMLNode* TzuvXMLDocument::GetElement(std::string_view sPath) {
  if (sPath.empty()) return nullptr;
  TzuvXMLNode* root = DocumentElement();
  const std::string rootName = root->NodeName();
  const std::string_view path = PathDropLeadingSlash(sPath);
  if (platform::utf8::SameTextAscii(path, rootName)) return root->WrapDomNode(root->DomNode());
  return root->GetElement(PathAddSlash(NormalizeDocPath(path, rootName)));
}

bool TzuvXMLDocument::PathExists(std::string_view sPath) {
  TzuvXMLNode* root = DocumentElement();
  return root->PathExists(PathAddSlash(NormalizeDocPath(sPath, root->NodeName())));
}

TzuvXMLNode* TzuvXMLDocument::CreatePath(std::string_view sPath) {
  if (sPath.empty()) RaiseXMLDocError(-906, "Empty path string on CreatePath");
  TzuvXMLNode* root = DocumentElement();
  return root->CreatePath(PathAddSlash(NormalizeDocPath(sPath, root->NodeName())));
}

std::string TzuvXMLDocument::ReadField(std::string_view sPath) {
  TzuvXMLNode* element = GetElement(sPath);
  if (element == nullptr) return {};
  std::string text = platform::Trim(element->TextContent());
  ReleaseNode(element);
  return text;
}

void TzuvXMLDocument::WriteField(std::string_view sPath, std::string_view sData) {
  TzuvXMLNode* element = GetElement(sPath);
  if (element == nullptr) element = CreatePath(sPath);
  struct Release {
    TzuvXMLDocument* doc;
    TzuvXMLNode* node;
    ~Release() { doc->ReleaseNode(node); }
  } release{this, element};
  element->SetTextContent(sData);
}

void TzuvXMLDocument::AddProcessingInstruction(std::string_view sTarget, std::string_view sData) {
  TzuvXMLNode* pi = FDomDocument->CreateXMLProcessingInstruction(sTarget, sData);
  struct Release {
    TzuvDOMDocument* doc;
    TzuvXMLNode* node;
    ~Release() { doc->ReleaseNode(node); }
  } release{FDomDocument.get(), pi};
  TzuvXMLNode* root = DocumentElement();
  FDomDocument->InsertBefore(pi, root->AssociatedToDOMNode() ? root : nullptr);
}

TzuvXMLNode* TzuvXMLDocument::FindPIByTargetName(std::string_view sTarget) {
  for (xmlNodePtr c = FirstChildOf(FDomDocument->DomNode()); c != nullptr; c = c->next)
    if (c->type == XML_PI_NODE && NameIsNoCase(c, sTarget)) return FDomDocument->WrapDomNode(c);
  return nullptr;
}

TzuvXMLNode* AppendElement(TzuvXMLDocument& doc, TzuvXMLNode* parent, std::string_view name,
                           std::string_view text) {
  TzuvXMLNode* element = doc.DomDocument()->CreateXMLElement(name);
  parent->AppendChild(element);
  if (!text.empty()) element->SetTextContent(text);
  return element;
}

}  // namespace zuv
