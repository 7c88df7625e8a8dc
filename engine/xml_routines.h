// The XML routine set: scripts build, read, change and write XML documents through it. The
// set keeps the documents and the nodes it hands out in tables and gives scripts aliases,
// the decimal text of a counter per table ("1", "2", ...), never handed out twice while the
// set lives.
//
// Each document has a navigation node (the start of the relative routines and the node the
// xml_CurrNode routines work on) and a leaf list. Every node the set remembers is a wrapper
// of its own, held by the node's document (never by a wrapper that a search made), so that
// releasing a search result, moving the navigation node or replacing a document's content
// never invalidates a node alias. A navigation node set to the document element follows the
// document's content when it is replaced; every other remembered node stays on its node.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine_registry.h"

namespace zuv {

class TzuvXMLDocument;
class TzuvXMLNode;

class TzuvXML_cpIII : public Tzuv_cpI_InstructionInterface {
 public:
  // pData is kept as the set's data; no routine reads it.
  explicit TzuvXML_cpIII(void* pData = nullptr);
  ~TzuvXML_cpIII() override;

  void PopulateLists() override;
  // A routine whose argument count the validation hook declines does nothing and gives empty
  // text; without a hook a wrong count raises the count error rather than reading past the
  // arguments.
  bool ExecuteRoutine(const std::string& sName, TStringList& oParams, std::string& sValue) override;

  // The number of documents and node aliases registered now (for tests and diagnostics).
  std::size_t DocumentCount() const { return FDocs.size(); }
  std::size_t ManagedNodeCount() const { return FManagedNodes.size(); }

 private:
  using Self = TzuvXML_cpIII;

  // A remembered wrapper: `node` is what routines use; `anchor` is what is released through
  // `holder` (the same wrapper, or the one that holds it).
  struct TPinned {
    TzuvXMLNode* holder = nullptr;
    TzuvXMLNode* anchor = nullptr;
    TzuvXMLNode* node = nullptr;
  };

  enum class TNavKind { Unset, Root, Node };
  struct TLeaf {
    std::string key;   // the absolute path without its slashes, upper-cased
    std::string path;  // the absolute path
  };
  struct TDocEntry {
    std::string alias;
    std::unique_ptr<TzuvXMLDocument> doc;
    TNavKind navKind = TNavKind::Unset;
    TPinned nav;  // for TNavKind::Node
    std::vector<TLeaf> leaves;
  };
  struct TNodeEntry {
    TzuvXMLDocument* doc = nullptr;  // null once its document was released
    TPinned pinned;
  };
  enum TNodeSource { kNavigationNode, kAliasNode };

  // --- Tables (xml_routines.cpp)
  TDocEntry& EntryByAlias(const std::string& alias);
  TDocEntry* EntryOf(const TzuvXMLDocument* doc);
  TzuvXMLDocument& DocumentByAlias(const std::string& alias);
  TzuvXMLNode* ManagedNodeByAlias(const std::string& alias);
  std::string AddManagedNodeAlias(const TPinned& pinned);
  // Registers a new wrapper of temp (which holder holds and which is released here); "" for
  // no node.
  std::string AliasOf(TzuvXMLNode* temp, TzuvXMLNode* holder);
  TzuvXMLNode* NavigationNode(TDocEntry& entry);
  void SetNavigationNode(TDocEntry& entry, const TPinned& pinned);
  void SetNavigationRoot(TDocEntry& entry);
  void ReleaseNavigation(TDocEntry& entry);
  static TPinned Pin(TzuvXMLNode* node);
  static void Unpin(const TPinned& pinned);
  // Removes child from parent without releasing any remembered wrapper.
  static void RemoveChildSafely(TzuvXMLNode* parent, TzuvXMLNode* child);
  template <TNodeSource S>
  TzuvXMLNode* Target(const TStringList& p);

  // --- Paths, selectors and moves (xml_routines.cpp)
  // Moves the navigation node to the child that path and selector name; with create, makes
  // what is missing first. False (the navigation node stays) when there is no such child.
  bool DoMoveToNode(TDocEntry& entry, const std::string& path, const std::string& selector,
                    bool absolute, bool create);
  bool DoExistNode(TDocEntry& entry, const std::string& path, const std::string& selector,
                   bool absolute);
  void DoGotoNode(TDocEntry& entry, const std::string& path, const std::string& selector,
                  bool absolute);
  bool DoGotoChildByIndex(TDocEntry& entry, const std::string& path, const std::string& name,
                          const std::string& index, bool absolute);

  // --- Documents (xml_routines_documents.cpp)
  std::string CreateXMLDoc(const std::string& n, const TStringList& p);
  std::string ReleaseXMLDoc(const std::string& n, const TStringList& p);
  std::string LoadFile(const std::string& n, const TStringList& p);
  std::string DOMToString(const std::string& n, const TStringList& p);
  std::string StringToDOM(const std::string& n, const TStringList& p);
  std::string LoadFromInputStream(const std::string& n, const TStringList& p);
  std::string SaveFile(const std::string& n, const TStringList& p);
  std::string DefineXmlHeader(const std::string& n, const TStringList& p);
  std::string DefineDocElementName(const std::string& n, const TStringList& p);
  std::string BuildXMLShell(const std::string& n, const TStringList& p);
  std::string SetAutoFormatting(const std::string& n, const TStringList& p);
  std::string AddProcessingInstruction(const std::string& n, const TStringList& p);
  std::string RemovePIByTarget(const std::string& n, const TStringList& p);
  std::string RemoveNodes(const std::string& n, const TStringList& p);

  // --- Navigation, counts and leaves (xml_routines_documents.cpp)
  std::string GotoRootNode(const std::string& n, const TStringList& p);
  std::string GotoAbsoluteNode(const std::string& n, const TStringList& p);
  std::string GotoRelativeNode(const std::string& n, const TStringList& p);
  std::string ExistAbsoluteNode(const std::string& n, const TStringList& p);
  std::string ExistRelativeNode(const std::string& n, const TStringList& p);
  std::string ExistRelativeNodeAny(const std::string& n, const TStringList& p);
  std::string GotoNodeChildByIndex(const std::string& n, const TStringList& p);
  std::string GotoAbsNodeChildByIndex(const std::string& n, const TStringList& p);
  std::string GotoParentNode(const std::string& n, const TStringList& p);
  std::string GetAbsoluteNodeCount(const std::string& n, const TStringList& p);
  std::string GetRelativeNodeCount(const std::string& n, const TStringList& p);
  std::string GetCurrentAbsolutePath(const std::string& n, const TStringList& p);
  std::string GetLeafCount(const std::string& n, const TStringList& p);
  std::string GetLeafNameByIndex(const std::string& n, const TStringList& p);

  // --- Data, attributes, comments and CDATA by path (xml_routines_data.cpp)
  std::string SetAbsoluteXMLData(const std::string& n, const TStringList& p);
  std::string GetAbsoluteXMLData(const std::string& n, const TStringList& p);
  std::string SetRelativeXMLData(const std::string& n, const TStringList& p);
  std::string GetRelativeXMLData(const std::string& n, const TStringList& p);
  std::string SetRelativeXMLDataByAttr(const std::string& n, const TStringList& p);
  std::string GetRelativeXMLDataByAttr(const std::string& n, const TStringList& p);
  std::string SetAbsoluteXMLAttr(const std::string& n, const TStringList& p);
  std::string SetRelativeXMLAttr(const std::string& n, const TStringList& p);
  std::string GetAbsoluteXMLAttr(const std::string& n, const TStringList& p);
  std::string GetRelativeXMLAttr(const std::string& n, const TStringList& p);
  std::string SetAbsoluteXMLComment(const std::string& n, const TStringList& p);
  std::string SetRelativeXMLComment(const std::string& n, const TStringList& p);
  std::string SetAbsoluteXMLCDATA(const std::string& n, const TStringList& p);
  std::string SetRelativeXMLCDATA(const std::string& n, const TStringList& p);
  void WriteData(TDocEntry& entry, const std::string& path, const std::string& value,
                 bool absolute);
  std::string ReadData(TDocEntry& entry, const std::string& path, bool absolute);
  std::string ReadAttr(TDocEntry& entry, const std::string& path, const std::string& index,
                       bool absolute);
  void WriteComment(TDocEntry& entry, const std::string& path, const std::string& comment,
                    bool absolute);
  void WriteCDATA(TDocEntry& entry, const std::string& path, const std::string& data,
                  bool absolute);

  // --- Node routines on the navigation node or an alias (xml_routines_nodes.cpp)
  template <TNodeSource S> std::string NodeName(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string NodeType(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string NodeTextContent(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string GetAttrValue(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string SetAttrValue(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string ChildCount(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string GetChildByIndex(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string ElementCount(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string GetElementByIndex(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string SetFieldText(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string GetFieldText(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string SetElementFieldText(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string GetElementFieldText(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string AppendChild(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string RemoveChild(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string InsertBefore(const std::string& n, const TStringList& p);
  template <TNodeSource S> std::string InsertBeforeThis(const std::string& n, const TStringList& p);
  std::string CurrNodeAttrCount(const std::string& n, const TStringList& p);
  std::string CurrNodeGetAttrByIndex(const std::string& n, const TStringList& p);
  std::string CurrNodeSetAttrByIndex(const std::string& n, const TStringList& p);
  std::string GetCurrentNode(const std::string& n, const TStringList& p);
  std::string GoNode(const std::string& n, const TStringList& p);
  std::string CreateNode(const std::string& n, const TStringList& p);
  std::string CloneNode(const std::string& n, const TStringList& p);
  std::string RenameNode(const std::string& n, const TStringList& p);
  std::string GraftSubTree(const std::string& n, const TStringList& p);
  std::string NodeValue(const std::string& n, const TStringList& p);
  std::string NodeCDATAContent(const std::string& n, const TStringList& p);
  std::string SetCDATAContent(const std::string& n, const TStringList& p);
  std::string FirstChildTypeIndex(const std::string& n, const TStringList& p);
  std::string GetFirstChildElement(const std::string& n, const TStringList& p);
  std::string GetNextChildElement(const std::string& n, const TStringList& p);
  std::string FindElement(const std::string& n, const TStringList& p);
  std::string FindElementByAttr(const std::string& n, const TStringList& p);
  std::string FindElementNameByAttr(const std::string& n, const TStringList& p);
  std::string FindElementByChildValue(const std::string& n, const TStringList& p);
  std::string FindParentElement(const std::string& n, const TStringList& p);
  std::string FindFirstChildElement(const std::string& n, const TStringList& p);
  std::string FindLastChildElement(const std::string& n, const TStringList& p);
  std::string FindNextSiblingElement(const std::string& n, const TStringList& p);
  std::string FindPreviousSiblingElement(const std::string& n, const TStringList& p);
  std::string FormatIN(const std::string& n, const TStringList& p);
  std::string FormatOUT(const std::string& n, const TStringList& p);
  std::string XMLDATETIME(const std::string& n, const TStringList& p);

  std::vector<TDocEntry> FDocs;
  std::int32_t FLastDocKey = 0;
  std::vector<TNodeEntry> FManagedNodes;  // entry i has the alias i + 1
  std::int32_t FLastManagedNodeKey = 0;
  std::string FXmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  std::string FDocElementName;
};

// The parent path and the last name of a slash path ("a/b/c" -> "a/b", "c"; "a/b/" -> "a",
// "b"; "c" and "/c" -> "", "c").
struct TXMLPathParts {
  std::string parent;
  std::string last;
};
TXMLPathParts SplitXMLPath(const std::string& path);

// The offset of local standard time from UTC as "+hh:00" or "-hh:00" (whole hours toward
// zero; daylight saving not applied).
std::string TimeZoneSuffix();

}  // namespace zuv
