// TzuvXMLDocument: one XML document, read from a file, a stream or a text, changed through
// node wrappers and written back as UTF-8 (no byte-order mark, CR LF line ends, no white
// space added by the writer). TzuvDOMDocument is its document node: the factory of new
// nodes, the holder of the document element wrapper and the AutoFormatting switch.
//
// Parsing never reads anything outside the given bytes: no network, no external DTD and no
// external entity (local files included); the internal DTD subset's entities are replaced
// and its attribute defaults filled in; entity expansion and nesting depth are limited.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/xml_node.h"

struct _xmlDoc;

namespace zuv {

namespace xmldetail {
class DocStore;
}

class TzuvDOMDocument : public TzuvXMLNode {
 public:
  // Made by TzuvXMLDocument only (the key is private to it).
  class DocKey {
    DocKey() = default;
    friend class TzuvXMLDocument;
  };
  TzuvDOMDocument(DocKey, TzuvXMLDocument* owner);
  ~TzuvDOMDocument() override;

  TzuvXMLDocument* OwnerXMLDocument() const { return FOwnerXMLDocument; }
  // The root element's wrapper; unattached while there is no root.
  TzuvXMLNode* DocumentElement() const { return FDocumentElement; }
  bool AutoFormatting() const { return FAutoFormatting; }
  void SetAutoFormatting(bool value) { FAutoFormatting = value; }

  // Frees the wrappers of the document element wrapper and empties the document.
  void Clear();
  // New wrappers in this node's own list; the nodes are not yet in the tree. Without a
  // loaded document: EDomException "Source node not specified.".
  TzuvXMLNode* ImportNode(TzuvXMLNode* oImport, bool bDeep);
  TzuvXMLNode* CreateXMLElement(std::string_view sTagName);
  TzuvXMLNode* CreateXMLTextNode(std::string_view sData);
  TzuvXMLNode* CreateXMLComment(std::string_view sComment);
  TzuvXMLNode* CreateXMLCDATASection(std::string_view sData);
  TzuvXMLNode* CreateXMLProcessingInstruction(std::string_view sTarget, std::string_view sData);
  bool PrepareASModels() { return true; }

  _xmlDoc* DomDocSource() const { return FDomDocSource; }

 private:
  std::unique_ptr<TzuvXMLNode> CreateNodeWrapper();
  TzuvXMLNode* RegisterNodeWrapper(std::unique_ptr<TzuvXMLNode> wrapper);
  void BindDomDocument(_xmlDoc* doc);
  _xmlDoc* RequireDoc() const;

  friend class TzuvXMLNode;
  friend class TzuvXMLDocument;

  TzuvXMLDocument* FOwnerXMLDocument = nullptr;
  TzuvXMLNode* FDocumentElement = nullptr;  // held in this node's own list
  _xmlDoc* FDomDocSource = nullptr;
  bool FAutoFormatting = true;
};

class TzuvXMLDocument {
 public:
  TzuvXMLDocument();
  virtual ~TzuvXMLDocument();
  TzuvXMLDocument(const TzuvXMLDocument&) = delete;
  TzuvXMLDocument& operator=(const TzuvXMLDocument&) = delete;

  const std::string& FileName() const { return FFileName; }
  void SetFileName(std::string fileName) { FFileName = std::move(fileName); }
  TzuvDOMDocument* DomDocument() const { return FDomDocument.get(); }
  TzuvXMLNode* DocumentElement() const { return FDomDocument->DocumentElement(); }

  void Clear();
  // -900 without a file name, -902 for a missing file, "The specified file (<name>) is not
  // a regular file" for a device, a pipe or a folder, EParserException "Parser error. Error
  // reading file <name>" for a document that is not well-formed; a failed load keeps the
  // previous content. File names are path texts ("\" and drive letters accepted).
  void LoadFile(std::string_view sFileName = {});
  // -901 without a file name; written atomically; a file that cannot be created is tried
  // three times, 1000 ms apart, then platform::FileError is raised. A document loaded through
  // a link that this save would replace (platform::CheckWriteBack) is not saved there: the
  // link's target is not the file's to pass on; FileError at once.
  void SaveFile(std::string_view sFileName = {});
  // nullptr: EAccessViolation "Stream not specified.".
  void LoadFromStream(std::istream* oStream);
  void SaveToStream(std::ostream* oStream);
  // The text goes through the ANSI code page to bytes before it is parsed (the form
  // DOMToString gives); a C1 control character is the byte of its own code, so a text of
  // bytes (an HTTP answer read as bytes) is parsed as those bytes. Empty text:
  // EAccessViolation "Empty string.".
  void StringToDOM(std::string_view sXML);
  // The same; the text of a string is read where it is (no copy of a large answer is made).
  void StringToDOM(const std::string& sXML);
  void StringToDOM(const char* sXML);
  // The same, parsing a text of bytes (every character below U+0100: an HTTP answer read as
  // bytes) in the string's own buffer: its characters become their bytes there for the parse
  // and are given back unchanged before this returns or raises, so a large answer is not
  // held a second time. Any other text is parsed as StringToDOM parses it.
  void StringToDOMBorrowing(std::string& sXML);
  // The written document's UTF-8 bytes, each read as an ANSI character.
  std::string DOMToString() const;
  // The written document's bytes as they go to a file (UTF-8).
  std::string DOMToBytes() const;

  void ReleaseNode(TzuvXMLNode* oNode);
  TzuvXMLNode* ImportNode(TzuvXMLNode* oImport, bool bDeep);
  // Absolute paths: "/Root/a/b", "Root/a/b", "/a/b" and "a/b" lead to the same element
  // (the root's name compared without regard to ASCII case; steps below it exactly).
  TzuvXMLNode* GetElement(std::string_view sPath);
  bool PathExists(std::string_view sPath);
  TzuvXMLNode* CreatePath(std::string_view sPath);
  std::string ReadField(std::string_view sPath);
  void WriteField(std::string_view sPath, std::string_view sData);
  void AddProcessingInstruction(std::string_view sTarget, std::string_view sData);
  TzuvXMLNode* FindPIByTargetName(std::string_view sTarget);

  // How long SaveFile waits between attempts (1000 ms; tests shorten it).
  void SetSaveRetryDelayMs(int ms) { FSaveRetryDelayMs = ms; }

 private:
  // The bytes, or with textForm the text form of them (see StringToDOM), parsed and bound;
  // terminated: a NUL byte follows them.
  void ParseAndBind(std::string_view bytes, bool textForm = false, bool terminated = false);
  std::string WriteDom() const;
  static std::string NormalizeDocPath(std::string_view path, std::string_view rootName);

  // Declared first so that it outlives every wrapper.
  std::unique_ptr<xmldetail::DocStore> FStore;
  std::unique_ptr<TzuvDOMDocument> FDomDocument;
  std::string FFileName;
  // Set by LoadFile when the content came through a link that a save there replaces.
  std::string FReplacedLinkAt;
  int FSaveRetryDelayMs = 1000;

  friend class TzuvDOMDocument;
  friend class TzuvXMLNode;
};

// A new element of doc appended under parent (as AppendChild appends), with its text when
// text is not empty.
TzuvXMLNode* AppendElement(TzuvXMLDocument& doc, TzuvXMLNode* parent, std::string_view name,
                           std::string_view text = {});

}  // namespace zuv
