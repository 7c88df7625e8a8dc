// TzuvXMLNode: the program's handle on one node of an XML document (the tree itself is
// libxml2's). Adds slash-path navigation and creation, sibling searches, field texts,
// automatic newline-and-tab indentation, a filtered walk and the "format" attribute.
//
// Ownership: every wrapper an operation returns is a new object owned by the wrapper that
// handed it out (its active list) and lives until it is released through that wrapper
// (ReleaseNode), the list is cleared, or that wrapper dies. Callers never delete wrappers.
// Wrappers never own the libxml2 nodes; nodes removed from the tree, or made and never
// inserted, stay valid while any wrapper of their document still points at them.
//
// Texts that XML 1.0 cannot hold (invalid UTF-8, control characters other than TAB, LF and
// CR) enter the tree as U+FFFD, so that every written document reads back. Nothing is
// indented at document level.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_errors.h"

struct _xmlNode;

namespace zuv {

class TzuvDOMDocument;
class TzuvXMLDocument;
namespace xmldetail {
struct DocSlot;
}

// The deepest element nesting the layer reads and builds (the document element is level 1):
// whatever it writes reads back. Deeper input does not parse; an edit that would nest deeper
// raises EDomException and changes nothing.
inline constexpr int kXmlMaxDepth = 10000;

// Raises EDomException "Invalid character error." unless name, taken whole, is an XML name in
// valid UTF-8 with one colon at most: an element or attribute name that reads back.
void CheckXmlName(std::string_view name);

class TzuvXMLNode;
// The walk callback: returning false stops the walk.
using TzuxXMLNodeProcess = std::function<bool(TzuvXMLNode* oElement)>;

class TzuvXMLNode {
 public:
  // Only the document node's factory can make wrappers.
  class Key {
    Key() = default;
    friend class TzuvDOMDocument;
  };
  TzuvXMLNode(Key, TzuvDOMDocument* ownerDocument);
  virtual ~TzuvXMLNode();
  TzuvXMLNode(const TzuvXMLNode&) = delete;
  TzuvXMLNode& operator=(const TzuvXMLNode&) = delete;

  // --- Lifetime and wrapper management
  bool AssociatedToDOMNode() const { return FDomNode != nullptr; }
  // Frees oNode when it is one of the wrappers this wrapper handed out; else nothing.
  void ReleaseNode(TzuvXMLNode* oNode);
  // Frees every wrapper this wrapper holds (the document node keeps its document element
  // wrapper).
  void ClearNodes();
  // A second wrapper of the same node, held by the document element wrapper.
  TzuvXMLNode* Clone();
  // A wrapper of a copy of the node (not in the tree), held by the document element wrapper.
  TzuvXMLNode* CloneNode(bool bDeep);
  // How many wrappers this wrapper holds (for diagnostics and tests).
  std::size_t ActiveNodeCount() const { return FActiveNodeList.size(); }

  // --- Properties
  TzuvXMLDocument* XMLDocument() const;
  TzuvDOMDocument* OwnerDocument() const { return FOwnerDocument; }
  int AttributeCount() const;
  std::string NodeName() const;
  TzuvXMLNodeType NodeType() const;
  std::string NodeValue();
  void SetNodeValue(std::string_view value);
  // All descendant text (entity references read as their replacement text).
  std::string TextContent();
  // Sets the first text child (appended empty first when missing); other children stay.
  void SetTextContent(std::string_view value);
  std::string CDATAContent() const;
  void SetCDATAContent(std::string_view value);
  // The node written as by TzuvXMLDocument::DOMToString (its UTF-8 bytes one per character).
  std::string OuterXml() const;
  int Level() const;  // ancestors: the document node 0, the document element 1, ...
  bool HasCDATAContent() const;
  // A true answer is remembered for the life of this wrapper.
  bool HasElementChildren();
  TzuvXMLNode* ParentNode();
  TzuvXMLNode* FirstChild();
  TzuvXMLNode* LastChild();
  TzuvXMLNode* NextSibling();
  TzuvXMLNode* PreviousSibling();
  std::string AbsolutePath();
  std::string PITarget() const;
  std::string PIData() const;

  // --- Attributes
  bool HasAttributes() const;
  TzuvXMLNode* GetAttributeByIndex(int nIndex);
  TzuvXMLNode* GetAttributeNode(std::string_view sName);
  std::string GetAttributeValue(std::string_view sName);
  void SetAttributeByIndex(int nIndex, std::string_view sValue);  // -904 when out of range
  void SetAttributeValue(std::string_view sName, std::string_view sValue);  // -905 unless element

  // --- Children and navigation (relative slash paths, steps compared exactly)
  int FirstChildTypeIndex(int nodeType) const;  // nodeType in TDomNodeKind numbering
  int GetChildCount() const;
  // The ByIndex forms walk from the first child each time: a loop over all children walks
  // them once with FirstChild or FindFirstChildElement and the FindNext forms below.
  TzuvXMLNode* GetChildNodeByIndex(int nIndex);
  int GetChildElementCount();
  TzuvXMLNode* GetChildElementByIndex(int nIndex);
  // The child node (element) after oChild, held by this wrapper as every wrapper it hands out;
  // nullptr after the last, or when oChild is not a child of this node.
  TzuvXMLNode* FindNextChildNode(const TzuvXMLNode* oChild);
  TzuvXMLNode* FindNextChildElement(const TzuvXMLNode* oChild);
  TzuvXMLNode* FindFirstChildElementByName(std::string_view sName);
  TzuvXMLNode* FindLastChildElementByName(std::string_view sName);
  TzuvXMLNode* FindNextChildElementByName(const TzuvXMLNode* oPrevious);
  TzuvXMLNode* FindPreviousChildElementByName(const TzuvXMLNode* oCurrent);
  TzuvXMLNode* FindFirstElementInTree(std::string_view sName);
  TzuvXMLNode* FindParentElement();
  TzuvXMLNode* FindFirstChildElement();
  TzuvXMLNode* FindLastChildElement();
  TzuvXMLNode* FindNextSiblingElement();
  TzuvXMLNode* FindPreviousSiblingElement();
  TzuvXMLNode* GetElement(std::string_view sPath);
  TzuvXMLNode* GetCurrentRelativeElement(std::string_view sPath);
  bool PathExists(std::string_view sPath);
  TzuvXMLNode* CreatePath(std::string_view sPath);  // -906 for an empty path

  // --- Searches among siblings (names and values compared without regard to ASCII case)
  TzuvXMLNode* FindElementByAttribute(std::string_view sStart, std::string_view sAttr,
                                      std::string_view sValue);
  TzuvXMLNode* FindElementByAttribute(std::string_view sStart, std::string_view sSearch,
                                      std::string_view sAttr, std::string_view sValue);
  std::string FindElementNameByAttribute(std::string_view sPath, std::string_view sAttr,
                                         std::string_view sValue);
  TzuvXMLNode* FindElementByChildValue(std::string_view sStart, std::string_view sSearch,
                                       std::string_view sValue);
  // Adds every match to *list; the wrappers stay owned by this wrapper.
  void FindAllByChildValue(std::string_view sStart, std::string_view sSearch,
                           std::string_view sValue, std::vector<TzuvXMLNode*>* list);

  // --- Editing (with automatic indentation when the document's AutoFormatting is on)
  void AppendChild(TzuvXMLNode* oNewChild);
  void InsertBefore(TzuvXMLNode* oNewChild, TzuvXMLNode* oRefChild);
  void InsertBeforeThis(TzuvXMLNode* oNew);
  // Removes the child from the tree, then releases oOldChild when this wrapper holds it.
  void RemoveChild(TzuvXMLNode* oOldChild);

  // --- Field texts, comments and CDATA
  std::string GetFieldText(std::string_view sField);
  void SetFieldText(std::string_view sField, std::string_view sData);
  void SetFieldText2(std::string_view sField, std::string_view sData);
  std::string GetElementFieldText(std::string_view sElement, std::string_view sField);
  void SetElementFieldText(std::string_view sElement, std::string_view sField,
                           std::string_view sData);
  void AddComment(std::string_view sComment);
  void AddFieldComment(std::string_view sField, std::string_view sComment);
  void AddElementFieldComment(std::string_view sElement, std::string_view sField,
                              std::string_view sComment);
  void AddCDATASection(std::string_view sData);

  // --- Walks, conversions and entities
  bool Traverse(const TzuxXMLNodeProcess& process, TzuvXMLNodesToProcess setToProcess);
  bool TraverseElements(const TzuxXMLNodeProcess& process);
  void ProcessFormatAttr(bool doTraverse);
  // Fills in the DTD's attribute defaults and resolves entity references below the node.
  bool ResolveEntityReferences(TzuvEntityResolveOption eOpt);

  // The libxml2 node, for the layer's own modules.
  _xmlNode* DomNode() const { return FDomNode; }

 protected:
  // Binds the wrapper to node (or unbinds it with nullptr).
  void AttachDomNode(_xmlNode* node);
  // Takes ownership of a wrapper and returns it.
  TzuvXMLNode* NewNodeWrapper(std::unique_ptr<TzuvXMLNode> wrapper);
  // A new wrapper of node in this wrapper's list; nullptr for a null node.
  TzuvXMLNode* WrapDomNode(_xmlNode* node);

  friend class TzuvDOMDocument;
  friend class TzuvXMLDocument;

 private:
  bool ApplyFormatAttribute();
  void FreeHeldWrappers();
  // Links child into parent before ref, with the automatic indentation when it applies.
  void InsertIndented(_xmlNode* parent, _xmlNode* child, _xmlNode* ref,
                      bool parentIsDocumentObject, bool& rememberedElementChildren);
  void InsertNodeBefore(TzuvXMLNode* oNewChild, TzuvXMLNode* oRefChild, const char* where);
  TzuvXMLNode* ChildElementOrNew(std::string_view name);
  // A new element in this node's own tree, appended as AppendChild appends.
  _xmlNode* AppendNewElement(std::string_view name);
  _xmlNode* FindElementNode(std::string_view sPath) const;
  template <class Visit>
  _xmlNode* SiblingWalk(std::string_view sStart, Visit visit);

  TzuvDOMDocument* FOwnerDocument = nullptr;
  _xmlNode* FDomNode = nullptr;
  xmldetail::DocSlot* FSlot = nullptr;  // the loaded tree the node belongs to
  bool FDoesHaveElementChildren = false;
  std::vector<std::unique_ptr<TzuvXMLNode>> FActiveNodeList;
};

}  // namespace zuv
