// Internal to the XML document layer: the loaded libxml2 trees and their lifetime, node
// kinds and names, and the tree edits the wrappers make. Not for other modules.
//
// Lifetime: every libxml2 document a TzuvXMLDocument loads is held in a DocSlot of its
// DocStore. A slot counts the wrappers bound into its tree and keeps every node that was
// unlinked from the tree (or made and never linked) as an orphan root, so those nodes stay
// valid while a wrapper may point at them. A replaced (retired) tree is freed as soon as no
// wrapper points into it; everything else goes with the store.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/xml_errors.h"

namespace zuv::xmldetail {

class DocStore;

struct DocSlot {
  DocStore* store = nullptr;
  xmlDocPtr doc = nullptr;
  std::size_t wrappers = 0;
  bool retired = false;
  std::unordered_set<xmlNodePtr> orphans;  // unlinked roots, freed with the slot
};

class DocStore {
 public:
  DocStore() = default;
  ~DocStore();
  DocStore(const DocStore&) = delete;
  DocStore& operator=(const DocStore&) = delete;

  // Takes ownership of doc.
  DocSlot* Adopt(xmlDocPtr doc);
  // The tree is no longer the document's own: freed once no wrapper points into it.
  void Retire(DocSlot* slot);
  void AddRef(DocSlot* slot) { ++slot->wrappers; }
  void Release(DocSlot* slot);
  std::size_t SlotCount() const { return slots_.size(); }

 private:
  void FreeTree(DocSlot* slot);
  void Free(DocSlot* slot);
  std::vector<std::unique_ptr<DocSlot>> slots_;
};

DocSlot* SlotOf(const xmlNode* node);

// --- Wrapper counts per node (the document node is not counted)
void CountUp(xmlNodePtr node);
void CountDown(xmlNodePtr node);
bool IsWrapped(const xmlNode* node);
bool SubtreeWrapped(xmlNodePtr node);

// --- Kinds and names
int PackKind(const xmlNode* node);               // TDomNodeKind numbering
TzuvXMLNodeType NodeCode(const xmlNode* node);   // the layer's code
bool IsDocument(const xmlNode* node);
std::string NodeName(const xmlNode* node);
bool NameIs(const xmlNode* node, std::string_view name);          // exact
bool NameIsNoCase(const xmlNode* node, std::string_view name);    // ASCII case ignored
// Raises EDomException "Invalid character error." unless name, taken whole, is an XML name
// in valid UTF-8 with one colon at most (an element or attribute name that reads back).
void CheckName(std::string_view name);

// --- Navigation as the DOM sees it: the DTD's declarations and the content of entity
// references are not children; an attribute has no parent.
xmlNodePtr ParentOf(const xmlNode* node);
xmlNodePtr FirstChildOf(const xmlNode* node);
xmlNodePtr LastChildOf(const xmlNode* node);
xmlNodePtr NextOf(const xmlNode* node);
xmlNodePtr PrevOf(const xmlNode* node);
xmlNodePtr FirstElementChild(const xmlNode* node);
int AncestorCount(const xmlNode* node);

// --- Element nesting (kXmlMaxDepth)
// The elements from node up to the top of its tree, node included when it is one; 0 for a
// document.
int ElementDepth(const xmlNode* node);
// The levels of elements in node's subtree, node included: 0 for a node that is no element
// and holds none, 1 for an element without element children.
int SubtreeElementDepth(const xmlNode* node);
// Raises EDomException unless depth is within kXmlMaxDepth.
void CheckElementDepth(int depth);

// --- Values
std::string NodeValue(const xmlNode* node);
void SetNodeValue(xmlNodePtr node, std::string_view value);
std::string TextContent(const xmlNode* node);
xmlAttrPtr FindAttribute(const xmlNode* element, std::string_view name);
void SetAttribute(xmlNodePtr element, std::string_view name, std::string_view value);
void RemoveAttribute(xmlNodePtr element, std::string_view name);
// The namespace declaration "xmlns" or "xmlns:p" of element, or null.
xmlNsPtr FindNamespaceDecl(const xmlNode* element, std::string_view attributeName);

// --- Texts that enter the tree
// What XML 1.0 can hold: an invalid UTF-8 sequence and a character XML does not allow (a
// control character other than TAB, LF and CR, U+FFFE, U+FFFF) become U+FFFD, so that a
// written document always reads back. Comments also lose "--" (written "- -") and a final
// "-"; processing-instruction data loses "?>" (written "? >").
std::string XmlSafeText(std::string_view text);
std::string XmlSafeComment(std::string_view text);
std::string XmlSafePIData(std::string_view text);

// --- Edits
// Raises EDomException unless node may be inserted into parent before ref (ref null: at
// the end): the same document, a kind the parent can hold, not an ancestor of the parent,
// ref a child of parent, and its elements no deeper than kXmlMaxDepth once inserted.
void CheckInsert(xmlNodePtr parent, xmlNodePtr node, xmlNodePtr ref);
// Links node into parent before ref (at the end for null); node is first unlinked from
// wherever it is. Never merges text nodes.
void LinkBefore(xmlNodePtr parent, xmlNodePtr node, xmlNodePtr ref);
// Unlinks node from the tree; it stays valid (as an orphan) when a wrapper points into it,
// else it is freed at once.
void Detach(xmlNodePtr node);
// New nodes of doc, outside the tree (registered as orphans). A name that is not an XML
// name raises EDomException "Invalid character error.".
xmlNodePtr NewElementNode(xmlDocPtr doc, std::string_view name);
xmlNodePtr NewTextNode(xmlDocPtr doc, std::string_view text);
xmlNodePtr NewCommentNode(xmlDocPtr doc, std::string_view text);
xmlNodePtr NewCDataNode(xmlDocPtr doc, std::string_view text);
xmlNodePtr NewPINode(xmlDocPtr doc, std::string_view target, std::string_view data);
// Registers a node made outside the tree.
void AddOrphan(xmlNodePtr node);
// Frees an unlinked node at once when no wrapper points into it any more.
void FreeIfUnused(xmlNodePtr node);
// Copies node into doc (with its descendants when deep); EDomException for kinds that
// cannot be copied.
xmlNodePtr CopyNode(xmlNodePtr node, xmlDocPtr doc, bool deep);

// Fills in the internal DTD's attribute defaults and replaces entity references below node
// by their replacement text. Returns false when an entity reference had no declaration.
bool ResolveEntities(xmlNodePtr node);

}  // namespace zuv::xmldetail
