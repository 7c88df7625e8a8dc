/*
 * Implements the node wrapper of the XML layer over libxml2 nodes. Each TzuvXMLNode points at one
 * xmlNode, or at none, and owns every wrapper it hands out in FActiveNodeList, so a returned
 * pointer stays valid until ReleaseNode, ClearNodes or the holder's destruction. Navigation,
 * search and path methods find DOM nodes with local helpers and wrap them through WrapDomNode,
 * which makes a new wrapper on each call. Edits run checks such as CheckInsert and CheckName
 * before the tree changes, then place nodes through InsertIndented, which adds tab indentation
 * text when the owner document's AutoFormatting is on. Value and text reads resolve entities
 * first.
 */
#include "foundation/xml_node.h"

#include <fmt/format.h>

#include <utility>

#include "foundation/str_utils.h"
#include "foundation/xml_document.h"
#include "foundation/xml_io.h"
#include "foundation/xml_paths.h"
#include "foundation/xml_tree.h"
#include "platform/codepage.h"
#include "platform/format_settings.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

using namespace xmldetail;

namespace {

using xmldetail::X;

// Both accept null, so a lookup such as FirstChildOf can be passed in without a check.
bool IsText(const xmlNode* node) { return node != nullptr && node->type == XML_TEXT_NODE; }
bool IsElement(const xmlNode* node) { return node != nullptr && node->type == XML_ELEMENT_NODE; }

// The nearest node after (forward) or before `from` with its name, ASCII case ignored; null
// when `from` is not a child of `parent`.
xmlNodePtr SiblingNamedAlike(const xmlNode* parent, xmlNodePtr from, bool forward) {
  // The run starts after or before from, never at it, and returns any node kind whose name matches
  // ignoring ASCII case, not only elements.
  if (parent == nullptr || from == nullptr || ParentOf(from) != parent) return nullptr;
  const std::string name = xmldetail::NodeName(from);
  for (xmlNodePtr c = forward ? from->next : from->prev; c != nullptr;
       c = forward ? c->next : c->prev)
    if (NameIsNoCase(c, name)) return c;
  return nullptr;
}

xmlNodePtr FirstChildElementNamed(const xmlNode* parent, std::string_view name) {
  // The name must match exactly (NameIs), and non-element children are skipped; the first match in
  // document order wins.
  for (xmlNodePtr c = FirstChildOf(parent); c != nullptr; c = c->next)
    if (IsElement(c) && NameIs(c, name)) return c;
  return nullptr;
}

xmlNodePtr LastChildElementNamed(const xmlNode* parent, std::string_view name) {
  // Walks back from the last child, so the last match in document order wins.
  for (xmlNodePtr c = LastChildOf(parent); c != nullptr; c = c->prev)
    if (IsElement(c) && NameIs(c, name)) return c;
  return nullptr;
}

// One step of a relative slash path: the path gets a trailing "/", one leading "/" is
// dropped, the step runs to the next "/" and the rest follows it.
struct PathWalker {
  explicit PathWalker(std::string_view path) : text(PathAddSlash(path)) {}
  bool Next(std::string_view& step, bool& last) {
    if (done) return false;
    std::string_view rest = std::string_view(text).substr(pos);
    // Only one slash is dropped per step. Traced with the text "/a/b/": the first call drops the
    // slash (pos 1), takes "a" and leaves pos at 3; the second takes "b" and ends at pos 5, the
    // text's size, so last is true.
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1), ++pos;
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
      step = rest;
      pos = text.size();
    } else {
      step = rest.substr(0, slash);
      pos += slash + 1;
    }
    // last is set once the step reaches the end of the text; done then makes every later call
    // return false.
    last = pos >= text.size();
    done = last;
    return true;
  }
  std::string text;
  std::size_t pos = 0;
  bool done = false;
};

// The element a relative path leads to from node, or null.
xmlNodePtr FindPath(xmlNodePtr node, std::string_view path) {
  if (node == nullptr) return nullptr;
  PathWalker walker(path);
  std::string_view step;
  bool last = false;
  xmlNodePtr cur = node;
  while (walker.Next(step, last)) {
    // Each step takes the first child element with exactly that name. For example, "server/port"
    // finds the first server child and then the first port inside it; a missing step returns null
    // at once.
    cur = FirstChildElementNamed(cur, step);
    if (cur == nullptr || last) return cur;
  }
  return nullptr;
}

// Node value and text content read the way the DOM reads them after its entity pass.
std::string ResolvedValue(xmlNodePtr node) {
  if (node == nullptr) return {};
  // ResolveEntities runs on the node before it is read, so a read can change the tree it reads.
  ResolveEntities(node);
  return xmldetail::NodeValue(node);
}

std::string ResolvedText(xmlNodePtr node) {
  if (node == nullptr) return {};
  ResolveEntities(node);
  return xmldetail::TextContent(node);
}

std::string FieldText(xmlNodePtr node, std::string_view path) {
  // The resolved text has leading and trailing blanks trimmed; a missing path gives empty text.
  return platform::Trim(ResolvedText(FindPath(node, path)));
}

std::string AttributeValue(xmlNodePtr element, std::string_view name) {
  // An attribute is looked for first. A name that is not an attribute falls back to a namespace
  // declaration, whose href is returned as stored, without entity resolution. When neither is
  // found the result is empty, so a missing attribute and an empty one read the same.
  if (xmlAttrPtr attr = FindAttribute(element, name))
    return ResolvedValue(reinterpret_cast<xmlNodePtr>(attr));
  if (xmlNsPtr ns = FindNamespaceDecl(element, name))
    return ns->href ? reinterpret_cast<const char*>(ns->href) : "";
  return {};
}

xmlNodePtr NewText(xmlDocPtr doc, const std::string& text) {
  xmlNodePtr node = xmlNewDocText(doc, X(text));
  // A null from libxml2 is reported as std::bad_alloc.
  if (node == nullptr) throw std::bad_alloc();
  return node;
}

// The first text child gets value; one is appended (without indentation) when missing.
void SetFirstText(xmlNodePtr node, std::string_view value) {
  if (node == nullptr) return;
  // Nodes that hold their text directly take the value themselves; elements and attributes get it
  // through a text child below.
  switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      xmldetail::SetNodeValue(node, value);
      return;
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      break;
    default:
      return;  // a document or a reference holds no text of its own
  }
  xmlNodePtr text = nullptr;
  // Only the first text child changes; other text children, such as indentation around child
  // elements, keep their values.
  for (xmlNodePtr c = node->children; c != nullptr && text == nullptr; c = c->next)
    if (IsText(c)) text = c;
  // With no text child, an empty one is appended at the end and then set through the same
  // SetNodeValue call as an existing one.
  if (text == nullptr) {
    text = NewText(node->doc, "");
    LinkBefore(node, text, nullptr);
  }
  xmldetail::SetNodeValue(text, value);
}

// Releases a wrapper through its holder when the scope ends.
class ReleaseGuard {
 public:
  // holder must be the wrapper whose list holds node; ReleaseNode on any other holder finds
  // nothing and leaves the wrapper alive. A null node makes the guard do nothing.
  ReleaseGuard(TzuvXMLNode* holder, TzuvXMLNode* node) : holder_(holder), node_(node) {}
  ~ReleaseGuard() {
    if (node_ != nullptr) holder_->ReleaseNode(node_);
  }
  ReleaseGuard(const ReleaseGuard&) = delete;
  ReleaseGuard& operator=(const ReleaseGuard&) = delete;

 private:
  TzuvXMLNode* holder_;
  TzuvXMLNode* node_;
};

// A line feed and count tabs: the indentation text of a level.
std::string LineAndTabs(int count) {
  // For a count of 2 the text is "\n\t\t"; a negative count gives the line feed alone.
  std::string text(1, '\n');
  text.append(static_cast<std::size_t>(count > 0 ? count : 0), '\t');
  return text;
}

}  // namespace

// Exposes the name check that CreatePath uses, so a name can be tested before any node is made.
void CheckXmlName(std::string_view name) { CheckName(name); }

// --- Lifetime

TzuvXMLNode::TzuvXMLNode(Key, TzuvDOMDocument* ownerDocument) : FOwnerDocument(ownerDocument) {}

TzuvXMLNode::~TzuvXMLNode() {
  // Held wrappers are freed first; then AttachDomNode(nullptr) drops this wrapper's count on its
  // node and its slot.
  FreeHeldWrappers();
  AttachDomNode(nullptr);
}

void TzuvXMLNode::AttachDomNode(_xmlNode* node) {
  DocSlot* slot = SlotOf(node);
  // The new node and slot are counted up before the old ones are counted down, so reattaching the
  // same node never lets its count reach zero in between. Attaching null only releases.
  if (node != nullptr) CountUp(node);
  if (slot != nullptr) slot->store->AddRef(slot);
  xmlNodePtr oldNode = FDomNode;
  DocSlot* oldSlot = FSlot;
  FDomNode = node;
  FSlot = slot;
  if (oldNode != nullptr) CountDown(oldNode);
  if (oldSlot != nullptr) oldSlot->store->Release(oldSlot);
}

TzuvXMLNode* TzuvXMLNode::NewNodeWrapper(std::unique_ptr<TzuvXMLNode> wrapper) {
  // Ownership passes to this wrapper's list; the returned pointer lives until ReleaseNode,
  // ClearNodes or this wrapper's destruction.
  FActiveNodeList.push_back(std::move(wrapper));
  return FActiveNodeList.back().get();
}

TzuvXMLNode* TzuvXMLNode::WrapDomNode(_xmlNode* node) {
  if (node == nullptr) return nullptr;
  // Each call makes a fresh wrapper, even for a node already wrapped, so repeated navigation grows
  // FActiveNodeList until the wrappers are released.
  std::unique_ptr<TzuvXMLNode> wrapper = FOwnerDocument->CreateNodeWrapper();
  wrapper->AttachDomNode(node);
  return NewNodeWrapper(std::move(wrapper));
}

void TzuvXMLNode::ReleaseNode(TzuvXMLNode* oNode) {
  if (oNode == nullptr) return;
  // The document node's own document element wrapper lives as long as the document.
  if (this == FOwnerDocument && oNode == FOwnerDocument->FDocumentElement) return;
  // The list is searched from its end, where the newest wrappers sit; a pointer this wrapper does
  // not hold is ignored.
  for (auto it = FActiveNodeList.rbegin(); it != FActiveNodeList.rend(); ++it) {
    if (it->get() == oNode) {
      // The wrapper is moved out before the erase, so the list is already consistent when its
      // destructor frees the wrappers it holds.
      std::unique_ptr<TzuvXMLNode> doomed = std::move(*it);
      FActiveNodeList.erase(std::next(it).base());
      return;  // doomed dies here, with everything it holds
    }
  }
}

void TzuvXMLNode::ClearNodes() {
  // The document node keeps its document element wrapper (only its wrappers go).
  std::unique_ptr<TzuvXMLNode> kept;
  // Only the document node keeps a wrapper, its document element's; any other wrapper, and a
  // document without that wrapper, frees everything it holds.
  if (this == FOwnerDocument && FOwnerDocument->FDocumentElement != nullptr) {
    for (auto& held : FActiveNodeList)
      if (held.get() == FOwnerDocument->FDocumentElement) kept = std::move(held);
  }
  FreeHeldWrappers();
  if (kept) FActiveNodeList.push_back(std::move(kept));
}

void TzuvXMLNode::FreeHeldWrappers() {
  // Iterative, so that long chains of wrappers (each holding the next) free without
  // recursion.
  std::vector<std::unique_ptr<TzuvXMLNode>> pending = std::move(FActiveNodeList);
  // The moved-from vector is cleared so that its state is defined before it is used again.
  FActiveNodeList.clear();
  while (!pending.empty()) {
    std::unique_ptr<TzuvXMLNode> wrapper = std::move(pending.back());
    pending.pop_back();
    if (!wrapper) continue;
    // A wrapper's held wrappers are moved into pending before it dies, so its own destructor finds
    // an empty list and the chain is freed one level at a time.
    for (auto& held : wrapper->FActiveNodeList)
      if (held) pending.push_back(std::move(held));
    wrapper->FActiveNodeList.clear();
  }
}

TzuvXMLNode* TzuvXMLNode::Clone() {
  // Makes no copy: the result is a second wrapper for the same node, held by the document element
  // wrapper rather than by this, so it outlives this wrapper's release.
  return FOwnerDocument->DocumentElement()->WrapDomNode(FDomNode);
}

TzuvXMLNode* TzuvXMLNode::CloneNode(bool bDeep) {
  if (FDomNode == nullptr) return nullptr;
  // The copy is made in this node's own document and wrapped unlinked; bDeep chooses a copy with
  // or without children.
  xmlNodePtr copy = CopyNode(FDomNode, FDomNode->doc, bDeep);
  return FOwnerDocument->DocumentElement()->WrapDomNode(copy);
}

// --- Properties

TzuvXMLDocument* TzuvXMLNode::XMLDocument() const { return FOwnerDocument->OwnerXMLDocument(); }

int TzuvXMLNode::AttributeCount() const {
  // Only the properties list is counted; namespace declarations are not counted, although
  // GetAttributeValue can read them.
  if (!IsElement(FDomNode)) return 0;
  int count = 0;
  for (xmlAttrPtr a = FDomNode->properties; a != nullptr; a = a->next) ++count;
  return count;
}

std::string TzuvXMLNode::NodeName() const { return xmldetail::NodeName(FDomNode); }

TzuvXMLNodeType TzuvXMLNode::NodeType() const { return NodeCode(FDomNode); }

std::string TzuvXMLNode::NodeValue() { return ResolvedValue(FDomNode); }

void TzuvXMLNode::SetNodeValue(std::string_view value) { xmldetail::SetNodeValue(FDomNode, value); }

std::string TzuvXMLNode::TextContent() { return ResolvedText(FDomNode); }

// Only the first text child is replaced; element children and other text stay. For a comment or a
// processing instruction, the node's own value is set.
void TzuvXMLNode::SetTextContent(std::string_view value) { SetFirstText(FDomNode, value); }

std::string TzuvXMLNode::CDATAContent() const {
  // Returns the first CDATA child's value, or empty when there is none; no entities are resolved
  // here.
  for (xmlNodePtr c = FirstChildOf(FDomNode); c != nullptr; c = c->next)
    if (c->type == XML_CDATA_SECTION_NODE) return xmldetail::NodeValue(c);
  return {};
}

void TzuvXMLNode::SetCDATAContent(std::string_view value) {
  if (FDomNode == nullptr) return;
  // An existing first CDATA section takes the value; a new one is made only when none exists.
  for (xmlNodePtr c = FirstChildOf(FDomNode); c != nullptr; c = c->next)
    if (c->type == XML_CDATA_SECTION_NODE) return xmldetail::SetNodeValue(c, value);
  // A new section needs an element parent, and it is appended at the end without indentation text.
  if (!IsElement(FDomNode)) throw EDomException("Hierarchy request error.");
  xmlNodePtr cdata = xmlNewCDataBlock(FDomNode->doc, X(""), 0);
  if (cdata == nullptr) throw std::bad_alloc();
  LinkBefore(FDomNode, cdata, nullptr);
  xmldetail::SetNodeValue(cdata, value);
}

std::string TzuvXMLNode::OuterXml() const {
  if (FDomNode == nullptr) return {};
  return platform::AnsiToUtf8(WriteNode(FDomNode));
}

int TzuvXMLNode::Level() const { return FDomNode ? AncestorCount(FDomNode) : 0; }

bool TzuvXMLNode::HasCDATAContent() const {
  for (xmlNodePtr c = FirstChildOf(FDomNode); c != nullptr; c = c->next)
    if (c->type == XML_CDATA_SECTION_NODE) return true;
  return false;
}

bool TzuvXMLNode::HasElementChildren() {
  // Only a true answer is remembered; false is looked up again on each call. InsertIndented shares
  // the flag and sets it once element children are found or added.
  if (FDoesHaveElementChildren) return true;
  if (FDomNode == nullptr) return false;
  FDoesHaveElementChildren = FirstElementChild(FDomNode) != nullptr;
  return FDoesHaveElementChildren;
}

// Each navigation call returns a new wrapper held by this one, or null when the DOM has no such
// node.
TzuvXMLNode* TzuvXMLNode::ParentNode() { return WrapDomNode(ParentOf(FDomNode)); }
TzuvXMLNode* TzuvXMLNode::FirstChild() { return WrapDomNode(FirstChildOf(FDomNode)); }
TzuvXMLNode* TzuvXMLNode::LastChild() { return WrapDomNode(LastChildOf(FDomNode)); }
TzuvXMLNode* TzuvXMLNode::NextSibling() { return WrapDomNode(NextOf(FDomNode)); }
TzuvXMLNode* TzuvXMLNode::PreviousSibling() { return WrapDomNode(PrevOf(FDomNode)); }

std::string TzuvXMLNode::AbsolutePath() {
  TzuvXMLNode* root = FOwnerDocument->DocumentElement();
  // Without an attached document element, the walk runs up to the top node.
  const bool hasRoot = root->AssociatedToDOMNode();
  const std::string rootName = root->NodeName();
  std::string path;
  // Names are prepended while climbing, and the walk stops at the first ancestor named like the
  // document element. For example, port under server under config gives "config/server/port"; an
  // element lower down with the root's name ends the path early.
  for (xmlNodePtr cur = FDomNode; cur != nullptr; cur = ParentOf(cur)) {
    const std::string name = xmldetail::NodeName(cur);
    path = path.empty() ? name : name + "/" + path;
    if (hasRoot && name == rootName) break;
  }
  return path;
}

std::string TzuvXMLNode::PITarget() const {
  // Target and data are empty for any node that is not a processing instruction.
  if (FDomNode == nullptr || FDomNode->type != XML_PI_NODE) return {};
  return xmldetail::NodeName(FDomNode);
}

std::string TzuvXMLNode::PIData() const {
  if (FDomNode == nullptr || FDomNode->type != XML_PI_NODE) return {};
  return xmldetail::NodeValue(FDomNode);
}

// --- Attributes

bool TzuvXMLNode::HasAttributes() const {
  return IsElement(FDomNode) && FDomNode->properties != nullptr;
}

TzuvXMLNode* TzuvXMLNode::GetAttributeByIndex(int nIndex) {
  // Non-elements and negative indexes give null. An index past the last attribute walks off the
  // list, and WrapDomNode then returns null too.
  if (!IsElement(FDomNode) || nIndex < 0) return nullptr;
  xmlAttrPtr a = FDomNode->properties;
  for (int i = 0; a != nullptr && i < nIndex; ++i) a = a->next;
  return WrapDomNode(reinterpret_cast<xmlNodePtr>(a));
}

TzuvXMLNode* TzuvXMLNode::GetAttributeNode(std::string_view sName) {
  return WrapDomNode(reinterpret_cast<xmlNodePtr>(FindAttribute(FDomNode, sName)));
}

std::string TzuvXMLNode::GetAttributeValue(std::string_view sName) {
  return AttributeValue(FDomNode, sName);
}

void TzuvXMLNode::SetAttributeByIndex(int nIndex, std::string_view sValue) {
  if (FDomNode == nullptr) return;
  // A non-element, a negative index or an index past the end raises -904, "Index out of range on
  // SetAttributeByIndex"; an unattached wrapper returns without error.
  xmlAttrPtr a = IsElement(FDomNode) && nIndex >= 0 ? FDomNode->properties : nullptr;
  for (int i = 0; a != nullptr && i < nIndex; ++i) a = a->next;
  if (a == nullptr) RaiseXMLDocError(-904, "SetAttributeByIndex");
  xmldetail::SetNodeValue(reinterpret_cast<xmlNodePtr>(a), sValue);
}

void TzuvXMLNode::SetAttributeValue(std::string_view sName, std::string_view sValue) {
  // Only elements take attributes. A text node raises -905 with the message "Invalid Node Type for
  // action (NodeType 3 on SetAttributeValue)".
  const TzuvXMLNodeType code = NodeType();
  if (code != ntElement)
    RaiseXMLDocError(-905, fmt::format("NodeType {} on SetAttributeValue", code));
  SetAttribute(FDomNode, sName, sValue);
}

// --- Children and navigation

int TzuvXMLNode::FirstChildTypeIndex(int nodeType) const {
  int index = 0;
  // PackKind uses the TDomNodeKind numbering, so a comment is 7 here although its node-kind code
  // is 8. The index counts every child, and -1 means none matched.
  for (xmlNodePtr c = FirstChildOf(FDomNode); c != nullptr; c = c->next, ++index)
    if (PackKind(c) == nodeType) return index;
  return -1;
}

int TzuvXMLNode::GetChildCount() const {
  int count = 0;
  for (xmlNodePtr c = FirstChildOf(FDomNode); c != nullptr; c = c->next) ++count;
  return count;
}

TzuvXMLNode* TzuvXMLNode::GetChildNodeByIndex(int nIndex) {
  xmlNodePtr c = FirstChildOf(FDomNode);
  // No children at all gives null. A negative or too large index instead gives an unattached
  // wrapper (node type 0) held by this; with three children, index 5 returns that empty wrapper.
  if (c == nullptr) return nullptr;
  if (nIndex < 0) c = nullptr;
  for (int i = 0; c != nullptr && i < nIndex; ++i) c = c->next;
  if (c == nullptr) return NewNodeWrapper(FOwnerDocument->CreateNodeWrapper());  // unattached
  return WrapDomNode(c);
}

int TzuvXMLNode::GetChildElementCount() {
  // A false HasElementChildren answer returns zero before the children are counted.
  if (FDomNode == nullptr || !HasElementChildren()) return 0;
  int count = 0;
  for (xmlNodePtr c = FirstChildOf(FDomNode); c != nullptr; c = c->next)
    if (IsElement(c)) ++count;
  return count;
}

TzuvXMLNode* TzuvXMLNode::GetChildElementByIndex(int nIndex) {
  if (nIndex < 0) return nullptr;
  int index = 0;
  for (xmlNodePtr c = FirstChildOf(FDomNode); c != nullptr; c = c->next)
    if (IsElement(c) && index++ == nIndex) return WrapDomNode(c);
  return nullptr;
}

TzuvXMLNode* TzuvXMLNode::FindNextChildNode(const TzuvXMLNode* oChild) {
  // oChild must be a direct child of this; its next sibling is returned, of any kind.
  if (oChild == nullptr || FDomNode == nullptr || ParentOf(oChild->FDomNode) != FDomNode)
    return nullptr;
  return WrapDomNode(oChild->FDomNode->next);
}

TzuvXMLNode* TzuvXMLNode::FindNextChildElement(const TzuvXMLNode* oChild) {
  if (oChild == nullptr || FDomNode == nullptr || ParentOf(oChild->FDomNode) != FDomNode)
    return nullptr;
  // Text, comments and other non-elements after oChild are skipped.
  for (xmlNodePtr c = oChild->FDomNode->next; c != nullptr; c = c->next)
    if (IsElement(c)) return WrapDomNode(c);
  return nullptr;
}

TzuvXMLNode* TzuvXMLNode::FindFirstChildElementByName(std::string_view sName) {
  return WrapDomNode(FirstChildElementNamed(FDomNode, sName));
}

TzuvXMLNode* TzuvXMLNode::FindLastChildElementByName(std::string_view sName) {
  return WrapDomNode(LastChildElementNamed(FDomNode, sName));
}

TzuvXMLNode* TzuvXMLNode::FindNextChildElementByName(const TzuvXMLNode* oPrevious) {
  if (oPrevious == nullptr) return nullptr;
  // Looks past oPrevious for the next child named like it, ignoring ASCII case; the result is null
  // when oPrevious is not this node's child.
  return WrapDomNode(SiblingNamedAlike(FDomNode, oPrevious->FDomNode, true));
}

TzuvXMLNode* TzuvXMLNode::FindPreviousChildElementByName(const TzuvXMLNode* oCurrent) {
  if (oCurrent == nullptr) return nullptr;
  return WrapDomNode(SiblingNamedAlike(FDomNode, oCurrent->FDomNode, false));
}

TzuvXMLNode* TzuvXMLNode::FindFirstElementInTree(std::string_view sName) {
  if (FDomNode == nullptr) return nullptr;
  // An exact-name child element wins. Only when there is none does the walk below search the whole
  // subtree, comparing the names of any node kind and ignoring ASCII case.
  if (xmlNodePtr exact = FirstChildElementNamed(FDomNode, sName)) return WrapDomNode(exact);
  // Depth first, in document order, without recursion.
  xmlNodePtr cur = FirstChildOf(FDomNode);
  while (cur != nullptr) {
    if (NameIsNoCase(cur, sName)) return WrapDomNode(cur);
    if (xmlNodePtr child = FirstChildOf(cur)) {
      cur = child;
      continue;
    }
    // Climbing stops when the parent is this node itself, which ends the walk instead of moving on
    // to this node's siblings.
    while (cur != nullptr && cur->next == nullptr) {
      cur = cur->parent;
      if (cur == FDomNode) cur = nullptr;
    }
    if (cur != nullptr) cur = cur->next;
  }
  return nullptr;
}

TzuvXMLNode* TzuvXMLNode::FindParentElement() {
  // Non-element ancestors, such as the document node, are skipped.
  for (xmlNodePtr p = ParentOf(FDomNode); p != nullptr; p = ParentOf(p))
    if (IsElement(p)) return WrapDomNode(p);
  return nullptr;
}

TzuvXMLNode* TzuvXMLNode::FindFirstChildElement() {
  return WrapDomNode(FirstElementChild(FDomNode));
}

TzuvXMLNode* TzuvXMLNode::FindLastChildElement() {
  for (xmlNodePtr c = LastChildOf(FDomNode); c != nullptr; c = c->prev)
    if (IsElement(c)) return WrapDomNode(c);
  return nullptr;
}

TzuvXMLNode* TzuvXMLNode::FindNextSiblingElement() {
  for (xmlNodePtr c = NextOf(FDomNode); c != nullptr; c = c->next)
    if (IsElement(c)) return WrapDomNode(c);
  return nullptr;
}

TzuvXMLNode* TzuvXMLNode::FindPreviousSiblingElement() {
  for (xmlNodePtr c = PrevOf(FDomNode); c != nullptr; c = c->prev)
    if (IsElement(c)) return WrapDomNode(c);
  return nullptr;
}

_xmlNode* TzuvXMLNode::FindElementNode(std::string_view sPath) const {
  // The path is relative to this node and follows PathWalker's slash rules; an unattached wrapper
  // finds nothing.
  return FindPath(FDomNode, sPath);
}

TzuvXMLNode* TzuvXMLNode::GetElement(std::string_view sPath) {
  return WrapDomNode(FindElementNode(sPath));
}

TzuvXMLNode* TzuvXMLNode::GetCurrentRelativeElement(std::string_view sPath) {
  // An empty path gives a second wrapper for this node itself, not a failed lookup.
  if (sPath.empty()) return WrapDomNode(FDomNode);
  return GetElement(sPath);
}

bool TzuvXMLNode::PathExists(std::string_view sPath) { return FindElementNode(sPath) != nullptr; }

TzuvXMLNode* TzuvXMLNode::CreatePath(std::string_view sPath) {
  // An empty path raises -906. An unattached receiver raises -903, whose message names
  // AppendChild.
  if (sPath.empty()) RaiseXMLDocError(-906, "Empty path string on CreatePath");
  if (FDomNode == nullptr) RaiseXMLDocError(-903, "TzuvXMLNode.AppendChild");
  // Every step could be made: all are checked before anything is.
  {
    // Every step goes through CheckName, and the deepest possible result is checked, before
    // anything is added, so a bad name in a later step raises while the tree is still unchanged.
    // The depth counts every step, even steps that will reuse an existing element.
    PathWalker check(sPath);
    std::string_view step;
    bool last = false;
    int steps = 0;
    while (check.Next(step, last)) {
      CheckName(step);
      ++steps;
    }
    CheckElementDepth(ElementDepth(FDomNode) + steps);
  }
  PathWalker walker(sPath);
  std::string_view step;
  bool last = false;
  xmlNodePtr cur = FDomNode;
  bool isSelf = true;
  while (walker.Next(step, last)) {
    // An intermediate step reuses the first element of its name; the last never does.
    xmlNodePtr next = last ? nullptr : FirstChildElementNamed(cur, step);
    // For example, "a/b" under a node that already has a and a/b reuses a but still adds a second
    // b.
    if (next == nullptr) {
      // Made in the receiver's own tree (which an earlier load may have replaced as the
      // document's current one).
      next = NewElementNode(cur->doc, step);
      CheckInsert(cur, next, nullptr);
      // Only the first step inserts into the receiver, so its cached element-children flag and its
      // document test apply there. Deeper parents get a local false flag, which makes
      // InsertIndented check their children itself.
      if (isSelf) {
        InsertIndented(cur, next, nullptr, this == FOwnerDocument, FDoesHaveElementChildren);
      } else {
        bool fresh = false;  // the receiver of this step is a new wrapper
        InsertIndented(cur, next, nullptr, false, fresh);
      }
    }
    cur = next;
    isSelf = false;
    if (last) break;
  }
  // The wrapper for the last step is held by this.
  return WrapDomNode(cur);
}

// --- Searches among siblings

template <class Visit>
_xmlNode* TzuvXMLNode::SiblingWalk(std::string_view sStart, Visit visit) {
  // The start is this node or the element at sStart. The start and each following sibling named
  // like it, ignoring ASCII case, are offered to visit in order, and the first non-null result
  // ends the walk.
  xmlNodePtr start = sStart.empty() ? FDomNode : FindElementNode(sStart);
  if (start == nullptr) return nullptr;
  const std::string name = xmldetail::NodeName(start);
  for (xmlNodePtr n = start; n != nullptr; n = NextOf(n))
    if (NameIsNoCase(n, name))
      if (xmlNodePtr found = visit(n)) return found;
  return nullptr;
}

TzuvXMLNode* TzuvXMLNode::FindElementByAttribute(std::string_view sStart, std::string_view sAttr,
                                                 std::string_view sValue) {
  // The three-argument form tests the siblings' own attributes.
  return FindElementByAttribute(sStart, "", sAttr, sValue);
}

TzuvXMLNode* TzuvXMLNode::FindElementByAttribute(std::string_view sStart, std::string_view sSearch,
                                                 std::string_view sAttr, std::string_view sValue) {
  xmlNodePtr found = SiblingWalk(sStart, [&](xmlNodePtr sibling) -> xmlNodePtr {
    // When sSearch is given, each sibling is tested through the element at that path below it. The
    // comparison ignores ASCII case, and a missing attribute reads as empty text.
    xmlNodePtr target = sSearch.empty() ? sibling : FindPath(sibling, sSearch);
    if (target != nullptr &&
        platform::utf8::SameTextAscii(AttributeValue(target, sAttr), sValue))
      return target;
    return nullptr;
  });
  return WrapDomNode(found);
}

std::string TzuvXMLNode::FindElementNameByAttribute(std::string_view sPath, std::string_view sAttr,
                                                    std::string_view sValue) {
  xmlNodePtr parent = sPath.empty() ? FDomNode : FindElementNode(sPath);
  if (parent == nullptr) return {};
  // Every sibling from the first element child on is compared, and a non-element is compared as
  // empty text.
  for (xmlNodePtr n = FirstElementChild(parent); n != nullptr; n = n->next) {
    const std::string value = IsElement(n) ? AttributeValue(n, sAttr) : std::string();
    if (platform::utf8::SameTextAscii(value, sValue)) return xmldetail::NodeName(n);
  }
  return {};
}

TzuvXMLNode* TzuvXMLNode::FindElementByChildValue(std::string_view sStart, std::string_view sSearch,
                                                  std::string_view sValue) {
  // An empty search path raises -906 here rather than comparing the sibling's own text.
  if (sSearch.empty())
    RaiseXMLDocError(-906, "search cannot be empty on FindElementByChildValue");
  xmlNodePtr found = SiblingWalk(sStart, [&](xmlNodePtr sibling) -> xmlNodePtr {
    // FieldText trims, so a child holding " Smith " matches "smith".
    return platform::utf8::SameTextAscii(FieldText(sibling, sSearch), sValue) ? sibling : nullptr;
  });
  return WrapDomNode(found);
}

void TzuvXMLNode::FindAllByChildValue(std::string_view sStart, std::string_view sSearch,
                                      std::string_view sValue, std::vector<TzuvXMLNode*>* list) {
  if (list == nullptr)
    throw EzuvXMLDocException("List not assigned on TzuvXMLNode.FindAllByChildValue");
  if (sSearch.empty()) RaiseXMLDocError(-906, "search cannot be empty on FindAllByChildValue");
  std::vector<xmlNodePtr> matches;
  // Returning null keeps the walk going over every sibling. The matches are wrapped afterwards,
  // held by this, and added after whatever the list already holds.
  SiblingWalk(sStart, [&](xmlNodePtr sibling) -> xmlNodePtr {
    if (platform::utf8::SameTextAscii(FieldText(sibling, sSearch), sValue))
      matches.push_back(sibling);
    return nullptr;
  });
  for (xmlNodePtr n : matches) list->push_back(WrapDomNode(n));
}

// --- Editing

void TzuvXMLNode::InsertIndented(_xmlNode* parent, _xmlNode* child, _xmlNode* ref,
                                 bool parentIsDocumentObject, bool& rememberedElementChildren) {
  const TzuvXMLNodeType code = NodeCode(child);
  // No indentation at document level, whichever wrapper stands for the document: white
  // space there means nothing and a text node there could make the output malformed.
  if (parentIsDocumentObject || IsDocument(parent) || !FOwnerDocument->AutoFormatting() ||
      code == ntText || code == ntCDATASection) {
    LinkBefore(parent, child, ref);
    return;
  }
  // A node that moves is taken out first, so that it does not count as its own neighbour.
  if (child->parent != nullptr) {
    xmlUnlinkNode(child);
    AddOrphan(child);
  }
  // level is the parent's ancestor count. For level 2 and a parent with no children, the closing
  // text "\n\t" is added first, then "\n\t\t" and the child go before it, giving "\n\t\t", child,
  // "\n\t".
  const int level = AncestorCount(parent);
  xmlDocPtr doc = parent->doc;
  // The flag only ever changes from false to true. Once it is true the parent is not looked at
  // again, and a parent that has element children gets no closing text.
  if (!rememberedElementChildren) rememberedElementChildren = FirstElementChild(parent) != nullptr;
  if (!rememberedElementChildren && parent->children == nullptr)
    LinkBefore(parent, NewText(doc, LineAndTabs(level - 1)), nullptr);
  xmlNodePtr indent = NewText(doc, LineAndTabs(level));
  if (ref != nullptr) {
    // When ref follows a text node, the new indentation and the child go before that text, which
    // keeps indenting ref.
    if (IsText(ref->prev)) {
      xmlNodePtr before = ref->prev;
      LinkBefore(parent, indent, before);
      LinkBefore(parent, child, before);
    } else {
      LinkBefore(parent, indent, nullptr);
      LinkBefore(parent, child, ref);
    }
    return;
  }
  // A last text child is the closing white space: new children go before it. Otherwise
  // (a document without white space between its elements) they go at the end, in order.
  xmlNodePtr closing = IsText(parent->last) ? parent->last : nullptr;
  LinkBefore(parent, indent, closing);
  LinkBefore(parent, child, closing);
}

void TzuvXMLNode::InsertNodeBefore(TzuvXMLNode* oNewChild, TzuvXMLNode* oRefChild,
                                   const char* where) {
  // The -903 message names where, the public method that was called.
  if (FDomNode == nullptr || oNewChild == nullptr || oNewChild->FDomNode == nullptr)
    RaiseXMLDocError(-903, where);
  xmlNodePtr child = oNewChild->FDomNode;
  xmlNodePtr ref = oRefChild != nullptr ? oRefChild->FDomNode : nullptr;
  // CheckInsert runs before anything changes; inserting a node before itself then does nothing.
  CheckInsert(FDomNode, child, ref);
  if (child == ref) return;
  InsertIndented(FDomNode, child, ref, this == FOwnerDocument, FDoesHaveElementChildren);
}

void TzuvXMLNode::AppendChild(TzuvXMLNode* oNewChild) {
  InsertNodeBefore(oNewChild, nullptr, "TzuvXMLNode.AppendChild");
}

void TzuvXMLNode::InsertBefore(TzuvXMLNode* oNewChild, TzuvXMLNode* oRefChild) {
  InsertNodeBefore(oNewChild, oRefChild, "TzuvXMLNode.InsertBefore");
}

void TzuvXMLNode::InsertBeforeThis(TzuvXMLNode* oNew) {
  if (FDomNode == nullptr) RaiseXMLDocError(-903, "TzuvXMLNode.InsertBeforeThis");
  xmlNodePtr parent = ParentOf(FDomNode);
  if (parent == nullptr) RaiseXMLDocError(-907, "TzuvXMLNode.InsertBeforeThis");
  // The parent's wrapper is temporary: the guard releases it from this node's list on return, or
  // when InsertBefore throws.
  TzuvXMLNode* parentWrapper = WrapDomNode(parent);
  ReleaseGuard guard(this, parentWrapper);
  parentWrapper->InsertBefore(oNew, this);
}

void TzuvXMLNode::RemoveChild(TzuvXMLNode* oOldChild) {
  if (FDomNode == nullptr) RaiseXMLDocError(-903, "TzuvXMLNode.RemoveChild");
  // oOldChild must be a direct child of this; otherwise EDomException "Not found error." is
  // thrown.
  if (oOldChild == nullptr || oOldChild->FDomNode == nullptr ||
      ParentOf(oOldChild->FDomNode) != FDomNode)
    throw EDomException("Not found error.");
  xmlNodePtr old = oOldChild->FDomNode;
  // With AutoFormatting on, the text node just before the child, normally its indentation, is
  // removed with it.
  if (FOwnerDocument->AutoFormatting() && IsText(old->prev)) Detach(old->prev);
  xmlUnlinkNode(old);
  AddOrphan(old);
  // The caller's wrapper is released from this node's list before FreeIfUnused looks at the node.
  // A wrapper held elsewhere stays alive, still attached to the detached node.
  ReleaseNode(oOldChild);
  FreeIfUnused(old);
}

// --- Field texts, comments and CDATA

std::string TzuvXMLNode::GetFieldText(std::string_view sField) {
  return FieldText(FDomNode, sField);
}

void TzuvXMLNode::SetFieldText(std::string_view sField, std::string_view sData) {
  xmlNodePtr element = FindElementNode(sField);
  if (element == nullptr) {
    if (FDomNode == nullptr) RaiseXMLDocError(-903, "TzuvXMLNode.AppendChild");
    // A missing field is made as one child whose name is the whole of sField, not step by step as
    // SetFieldText2 does through CreatePath.
    element = AppendNewElement(sField);
  }
  SetFirstText(element, sData);
}

void TzuvXMLNode::SetFieldText2(std::string_view sField, std::string_view sData) {
  xmlNodePtr element = FindElementNode(sField);
  if (element == nullptr) {
    TzuvXMLNode* created = CreatePath(sField);
    // The wrapper that CreatePath returns is held by this and is released once its node has been
    // taken.
    ReleaseGuard guard(this, created);
    element = created->FDomNode;
  }
  SetFirstText(element, sData);
}

std::string TzuvXMLNode::GetElementFieldText(std::string_view sElement, std::string_view sField) {
  // Uses the first child element with exactly that name; a missing one gives empty text.
  xmlNodePtr element = FirstChildElementNamed(FDomNode, sElement);
  return element ? FieldText(element, sField) : std::string();
}

// The first child element named name, created and appended when missing; held by this.
TzuvXMLNode* TzuvXMLNode::ChildElementOrNew(std::string_view name) {
  if (xmlNodePtr existing = FirstChildElementNamed(FDomNode, name)) return WrapDomNode(existing);
  // A lookup on an unattached wrapper finds nothing, so the -903 check applies only when a new
  // element is needed.
  if (FDomNode == nullptr) RaiseXMLDocError(-903, "TzuvXMLNode.AppendChild");
  return WrapDomNode(AppendNewElement(name));
}

_xmlNode* TzuvXMLNode::AppendNewElement(std::string_view name) {
  // Callers check FDomNode first; the element is validated by CheckInsert and then placed with
  // indentation.
  xmlNodePtr element = NewElementNode(FDomNode->doc, name);
  CheckInsert(FDomNode, element, nullptr);
  InsertIndented(FDomNode, element, nullptr, this == FOwnerDocument, FDoesHaveElementChildren);
  return element;
}

void TzuvXMLNode::SetElementFieldText(std::string_view sElement, std::string_view sField,
                                      std::string_view sData) {
  TzuvXMLNode* element = ChildElementOrNew(sElement);
  ReleaseGuard guard(this, element);
  element->SetFieldText(sField, sData);
}

void TzuvXMLNode::AddComment(std::string_view sComment) {
  // On the document node, the comment goes before the document element, or at the end when no root
  // is attached; the document holds the comment's wrapper.
  if (IsDocument(FDomNode)) {
    TzuvXMLNode* comment = FOwnerDocument->CreateXMLComment(sComment);
    ReleaseGuard guard(FOwnerDocument, comment);
    TzuvXMLNode* root = FOwnerDocument->DocumentElement();
    FOwnerDocument->InsertBefore(comment, root->AssociatedToDOMNode() ? root : nullptr);
    return;
  }
  // Anywhere else, the comment becomes this node's previous sibling, so a node without a parent
  // raises -907; both messages name InsertBeforeThis.
  if (FDomNode == nullptr) RaiseXMLDocError(-903, "TzuvXMLNode.InsertBeforeThis");
  if (ParentOf(FDomNode) == nullptr) RaiseXMLDocError(-907, "TzuvXMLNode.InsertBeforeThis");
  TzuvXMLNode* comment = WrapDomNode(NewCommentNode(FDomNode->doc, sComment));
  ReleaseGuard guard(this, comment);
  InsertBeforeThis(comment);
}

void TzuvXMLNode::AddFieldComment(std::string_view sField, std::string_view sComment) {
  // The comment goes before the field element, as its sibling inside this node; the field is made
  // first when it is missing.
  TzuvXMLNode* field = ChildElementOrNew(sField);
  ReleaseGuard guard(this, field);
  field->AddComment(sComment);
}

void TzuvXMLNode::AddElementFieldComment(std::string_view sElement, std::string_view sField,
                                         std::string_view sComment) {
  TzuvXMLNode* element = ChildElementOrNew(sElement);
  ReleaseGuard guard(this, element);
  element->AddFieldComment(sField, sComment);
}

void TzuvXMLNode::AddCDATASection(std::string_view sData) {
  if (FDomNode == nullptr) RaiseXMLDocError(-903, "TzuvXMLNode.AppendChild");
  TzuvXMLNode* cdata = WrapDomNode(NewCDataNode(FDomNode->doc, sData));
  ReleaseGuard guard(this, cdata);
  // AppendChild puts the section last, and as a CDATA node it gets no indentation text.
  AppendChild(cdata);
}

// --- Walks, conversions and entities

bool TzuvXMLNode::Traverse(const TzuxXMLNodeProcess& process, TzuvXMLNodesToProcess setToProcess) {
  // A null process accepts every node, so the walk then only creates and releases wrappers.
  auto run = [&](TzuvXMLNode* node) { return process ? process(node) : true; };
  // This node is offered first when its code is in the set, but its children are walked whether it
  // is in the set or not.
  if (InNodeTypeSet(setToProcess, NodeType()) && !run(this)) return false;
  // Each entered node's wrapper is held by its parent's wrapper while its children are
  // walked; the stack replaces recursion, so depth is bounded only by memory.
  struct Frame {
    TzuvXMLNode* wrapper;
    xmlNodePtr next;
  };
  std::vector<Frame> stack{{this, FirstChildOf(FDomNode)}};
  TzuvXMLNode* topLevel = nullptr;  // the entered child of this, if any
  struct Cleanup {
    TzuvXMLNode* self;
    TzuvXMLNode*& held;
    ~Cleanup() {
      if (held != nullptr) self->ReleaseNode(held);
    }
  } cleanup{this, topLevel};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    xmlNodePtr child = frame.next;
    if (child == nullptr) {
      TzuvXMLNode* done = frame.wrapper;
      stack.pop_back();
      if (stack.empty()) break;
      // The next sibling is read only after the child's subtree is done, so siblings the callback
      // added or removed are seen.
      xmlNodePtr after = done->FDomNode ? done->FDomNode->next : nullptr;
      TzuvXMLNode* holder = stack.back().wrapper;
      // A node the callback took out of the tree ends the walk among its siblings.
      if (done->FDomNode != nullptr && done->FDomNode->parent != holder->FDomNode) after = nullptr;
      stack.back().next = after;
      if (done == topLevel) topLevel = nullptr;
      holder->ReleaseNode(done);
      continue;
    }
    // A child whose code is not in the set is skipped together with its whole subtree; the walk
    // does not look inside it.
    if (!InNodeTypeSet(setToProcess, NodeCode(child))) {
      frame.next = child->next;
      continue;
    }
    TzuvXMLNode* wrapper = frame.wrapper->WrapDomNode(child);
    // The entered child of this is tracked so that Cleanup, on an early return or an exception,
    // releases it from this, and with it the chain of wrappers below it.
    if (stack.size() == 1) topLevel = wrapper;
    frame.next = nullptr;  // set again when the child's own walk ends
    stack.push_back({wrapper, nullptr});
    // A false return stops the whole walk at once; Cleanup still frees the wrappers.
    if (!run(wrapper)) return false;
    stack.back().next = FirstChildOf(wrapper->FDomNode);
  }
  return true;
}

bool TzuvXMLNode::TraverseElements(const TzuxXMLNodeProcess& process) {
  // The set holds only code 1, which is bit value 0x2.
  return Traverse(process, NodeTypeSet({ntElement}));
}

void TzuvXMLNode::ProcessFormatAttr(bool doTraverse) {
  // With doTraverse, this node and every element below it are processed. Each visit returns true,
  // so the walk never stops early.
  if (doTraverse)
    TraverseElements([](TzuvXMLNode* node) { return node->ApplyFormatAttribute(); });
  else
    ApplyFormatAttribute();
}

bool TzuvXMLNode::ApplyFormatAttribute() {
  // Only leaf elements are formatted; a node with element children, or one without a format
  // attribute, is left as it is.
  if (FDomNode == nullptr || FirstElementChild(FDomNode) != nullptr) return true;
  std::string text = TextContent();
  xmlAttrPtr attr = FindAttribute(FDomNode, "format");
  if (attr == nullptr) return true;
  const std::string value = ResolvedValue(reinterpret_cast<xmlNodePtr>(attr));
  // The value splits at "_": "phone_dashonly" gives the kind PHONE and the pattern dashonly. The
  // kind is upper-cased, and the pattern is compared ignoring ASCII case.
  const std::string kind = platform::utf8::AsciiUpperCase(TextBeforeOrAll(value, "_"));
  const std::string pattern = TextAfterOrEmpty(value, "_");
  if (kind == "DATE") {
    if (platform::utf8::SameTextAscii(pattern, "DESERIALIZE")) {
      // DESERIALIZE keeps only the digits and passes them to YMDToMDY.
      text = YMDToMDY(KeepDigits(text));
    } else {
      try {
        // "-" separated dates are read with the date separator in their place; a text the
        // date reader refuses stays as it was.
        const std::string separator(1, platform::DefaultFormatSettings().dateSeparator);
        platform::DateTime date = 0;
        // The text is read as a date with each "-" replaced by the date separator of the format
        // settings. With no pattern, DateToStr writes the date; otherwise FormatDateTime writes it
        // with the pattern.
        if (platform::TryStrToDate(ReplaceAllText(separator, "-", text), date))
          text = pattern.empty() ? platform::DateToStr(date)
                                 : platform::FormatDateTime(pattern, date);
      } catch (...) {
        // a date that cannot be formatted leaves the text unchanged
      }
    }
  } else if (kind == "PHONE") {
    // Only digits are kept, and one leading 1 is dropped: "1 (555) 123-4567" becomes "5551234567".
    text = KeepDigits(text);
    if (!text.empty() && text.front() == '1') text.erase(0, 1);
    if (platform::utf8::SameTextAscii(pattern, "PARENTHESES")) {
      text = FormatUSPhone(text);
    } else if (platform::utf8::SameTextAscii(pattern, "DASHONLY")) {
      // DASHONLY starts from the parenthesised form, turns ")" into "-" and then removes "(" and
      // blanks, so a form like "(555) 123-4567" would end as "555-123-4567".
      text = FormatUSPhone(text);
      text = ReplaceAllText("-", ")", text);
      text = ReplaceAllText("", "(", text);
      text = ReplaceAllText("", " ", text);
    }
  }
  // Every kind, known or not, writes the text back with entities resolved by TextContent and
  // removes the format attribute, so a second pass finds nothing left to do.
  SetFirstText(FDomNode, text);
  RemoveAttribute(FDomNode, "format");
  return true;
}

bool TzuvXMLNode::ResolveEntityReferences(TzuvEntityResolveOption) {
  // The option is not used, so resolution is the same either way; an unattached wrapper raises
  // -903.
  if (FDomNode == nullptr) RaiseXMLDocError(-903, "TzuvXMLNode.ResolveEntityReferences");
  return ResolveEntities(FDomNode);
}

}  // namespace zuv
