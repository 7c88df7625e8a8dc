/*
 * Manages libxml2 trees for the document layer. DocStore owns each loaded xmlDoc through a
 * DocSlot, and the document's _private points back at that slot; every other node's _private holds
 * a count of the wrappers bound to it. Edits unlink nodes through Detach or xmlUnlinkNode. A node
 * with a counted node in its subtree is kept as an orphan root of its slot and freed with the
 * slot; any other unlinked node is freed at once. New and copied nodes start as orphans, and they
 * leave the orphan set when LinkBefore puts them into a tree. Caller text passes through the
 * XmlSafe functions and names pass through CheckName before they reach libxml2.
 */
#include "foundation/xml_tree.h"

#include <libxml/entities.h>
#include <libxml/valid.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/xml_io.h"
#include "foundation/xml_node.h"
#include "platform/utf8.h"

namespace zuv::xmldetail {

namespace {

using xmldetail::X;
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Deep copies of trees deeper than this are refused: libxml2 copies recursively.
constexpr int kMaxCopyDepth = 4000;

bool HasNoParentInTree(const xmlNode* node) { return node->parent == nullptr; }

// The wrapper count lives in the node's application pointer.
std::uintptr_t CountOf(const xmlNode* node) {
  // A null pointer reads as a count of 0, so a node that was never wrapped counts as unwrapped.
  return reinterpret_cast<std::uintptr_t>(node->_private);
}
void SetCount(xmlNodePtr node, std::uintptr_t count) {
  node->_private = reinterpret_cast<void*>(count);
}

// The qualified name of an element or attribute: prefix ":" local name.
bool QualifiedNameIs(const xmlNode* node, std::string_view name, bool noCase) {
  const char* local = C(node->name);
  // A node without a name matches only the empty name.
  if (local == nullptr) return name.empty();
  std::string_view localView(local);
  const xmlNs* ns = node->type == XML_ATTRIBUTE_NODE ? reinterpret_cast<const xmlAttr*>(node)->ns
                                                     : node->ns;
  if (ns != nullptr && ns->prefix != nullptr) {
    std::string_view prefix(C(ns->prefix));
    // The length is checked first. For prefix "p" and local name "a", only a 3-character name can
    // match, which keeps name[prefix.size()] below in range.
    if (name.size() != prefix.size() + 1 + localView.size()) return false;
    auto same = [&](std::string_view a, std::string_view b) {
      return noCase ? platform::utf8::SameTextAscii(a, b) : a == b;
    };
    return same(name.substr(0, prefix.size()), prefix) && name[prefix.size()] == ':' &&
           same(name.substr(prefix.size() + 1), localView);
  }
  return noCase ? platform::utf8::SameTextAscii(name, localView) : name == localView;
}

[[noreturn]] void Hierarchy() { throw EDomException("Hierarchy request error."); }

// Attributes are freed through xmlFreeProp and other kinds through xmlFreeNode; either call frees
// the node's whole subtree.
void FreeNode(xmlNodePtr node) {
  if (node->type == XML_ATTRIBUTE_NODE)
    xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
  else
    xmlFreeNode(node);
}

// Walks without recursion, through FirstChildOf and NextOf, so attributes and entity content are
// not counted. Node itself is level 0: an element with a child element that holds text gives 2.
int SubtreeDepth(const xmlNode* node) {
  int depth = 0, max = 0;
  const xmlNode* cur = node;
  while (cur != nullptr) {
    const xmlNode* child = FirstChildOf(cur);
    if (child != nullptr) {
      cur = child;
      max = std::max(max, ++depth);
      continue;
    }
    // Climbs while cur is the last of its siblings, lowering depth at each step so that depth
    // stays cur's level.
    while (cur != node && NextOf(cur) == nullptr) {
      cur = cur->parent;
      --depth;
    }
    // Back at node means every branch has been walked; node's own siblings are never entered.
    if (cur == node) break;
    cur = NextOf(cur);
  }
  return max;
}

}  // namespace

// --- DocStore

DocStore::~DocStore() {
  // Frees the orphan roots and the document of each remaining slot, retired or not; the slots
  // themselves go with the vector.
  for (auto& slot : slots_) FreeTree(slot.get());
}

DocSlot* DocStore::Adopt(xmlDocPtr doc) {
  auto slot = std::make_unique<DocSlot>();
  slot->store = this;
  slot->doc = doc;
  // This back pointer lets SlotOf reach the slot from any node of the tree through node->doc.
  doc->_private = slot.get();
  slots_.push_back(std::move(slot));
  return slots_.back().get();
}

void DocStore::Retire(DocSlot* slot) {
  slot->retired = true;
  // With wrappers left, the tree stays until Release drops the last one.
  if (slot->wrappers == 0) Free(slot);
}

void DocStore::Release(DocSlot* slot) {
  // A tree that is not retired is never freed here, even at zero wrappers; it goes when it is
  // retired or when the store is destroyed.
  if (--slot->wrappers == 0 && slot->retired) Free(slot);
}

void DocStore::FreeTree(DocSlot* slot) {
  // Makes FreeTree do nothing on a slot whose tree is already gone.
  if (slot->doc == nullptr) return;
  // Orphan roots are unlinked by construction; collect them before anything is freed.
  std::vector<xmlNodePtr> roots;
  for (xmlNodePtr node : slot->orphans)
    if (HasNoParentInTree(node)) roots.push_back(node);
  slot->orphans.clear();
  // Roots are freed while the document is still alive, because libxml2 consults the document's
  // dictionary when it frees node names.
  for (xmlNodePtr node : roots) FreeNode(node);
  slot->doc->_private = nullptr;
  xmlFreeDoc(slot->doc);
  slot->doc = nullptr;
}

void DocStore::Free(DocSlot* slot) {
  FreeTree(slot);
  // This destroys the DocSlot itself, so the pointer must not be used after Free returns.
  std::erase_if(slots_, [slot](const std::unique_ptr<DocSlot>& s) { return s.get() == slot; });
}

DocSlot* SlotOf(const xmlNode* node) {
  if (node == nullptr || node->doc == nullptr) return nullptr;
  // Null when the document's _private holds no slot, for example after FreeTree has cleared it.
  return static_cast<DocSlot*>(node->doc->_private);
}

// --- Wrapper counts

void CountUp(xmlNodePtr node) {
  // The document node is skipped because its _private holds the DocSlot, not a count.
  if (node != nullptr && !IsDocument(node)) SetCount(node, CountOf(node) + 1);
}

void CountDown(xmlNodePtr node) {
  // The count never goes below zero.
  if (node != nullptr && !IsDocument(node) && CountOf(node) > 0) SetCount(node, CountOf(node) - 1);
}

bool IsWrapped(const xmlNode* node) {
  return !IsDocument(node) && node->_private != nullptr;
}

bool SubtreeWrapped(xmlNodePtr root) {
  // Every node below root, attributes and their values included; entity content is shared
  // with the DTD and never wrapped.
  std::vector<xmlNodePtr> pending{root};
  // Depth-first with an explicit stack, so a deep subtree cannot overflow the call stack. It stops
  // at the first wrapped node.
  while (!pending.empty()) {
    xmlNodePtr node = pending.back();
    pending.pop_back();
    if (IsWrapped(node)) return true;
    if (node->type == XML_ENTITY_REF_NODE) continue;
    if (node->type == XML_ELEMENT_NODE)
      for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next)
        pending.push_back(reinterpret_cast<xmlNodePtr>(a));
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next) pending.push_back(c);
  }
  return false;
}

// --- Kinds and names

bool IsDocument(const xmlNode* node) {
  return node != nullptr &&
         (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE);
}

// Node types with no DOM kind here, such as element or entity declarations, give dnkNone.
int PackKind(const xmlNode* node) {
  if (node == nullptr) return dnkNone;
  switch (node->type) {
    case XML_ELEMENT_NODE: return dnkElement;
    case XML_ATTRIBUTE_NODE: return dnkAttribute;
    case XML_TEXT_NODE: return dnkText;
    case XML_CDATA_SECTION_NODE: return dnkCDATASection;
    case XML_ENTITY_REF_NODE: return dnkEntityReference;
    case XML_PI_NODE: return dnkProcessingInstruction;
    case XML_COMMENT_NODE: return dnkComment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return dnkDocument;
    case XML_DOCUMENT_FRAG_NODE: return dnkDocumentFragment;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return dnkDocumentType;
    case XML_NAMESPACE_DECL: return dnkXPathNamespace;
    default: return dnkNone;
  }
}

TzuvXMLNodeType NodeCode(const xmlNode* node) {
  static constexpr TzuvXMLNodeType kCodes[] = {ntNone,        ntElement,
                                               ntAttribute,   ntText,
                                               ntCDATASection, ntEntityReference,
                                               ntProcessingInstruction, ntComment,
                                               ntDocument,    ntDocumentFragment,
                                               ntDocumentType, ntXPathNamespace};
  // PackKind's result indexes the table, so the table's order has to follow the dnk numbering.
  return kCodes[PackKind(node)];
}

// Kinds without a name get fixed "#" names, elements and attributes give prefix:local, and any
// other kind gives libxml2's name (for a processing instruction, its target).
std::string NodeName(const xmlNode* node) {
  if (node == nullptr) return {};
  switch (node->type) {
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return "#document";
    case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: {
      const xmlNs* ns = node->type == XML_ATTRIBUTE_NODE
                            ? reinterpret_cast<const xmlAttr*>(node)->ns
                            : node->ns;
      std::string name = node->name ? C(node->name) : "";
      if (ns != nullptr && ns->prefix != nullptr) name = std::string(C(ns->prefix)) + ":" + name;
      return name;
    }
    default: return node->name ? C(node->name) : "";
  }
}

bool NameIs(const xmlNode* node, std::string_view name) {
  // Elements and attributes are compared piece by piece against prefix and local name, so no
  // joined string is built.
  if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE)
    return QualifiedNameIs(node, name, false);
  return NodeName(node) == name;
}

bool NameIsNoCase(const xmlNode* node, std::string_view name) {
  if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE)
    return QualifiedNameIs(node, name, true);
  return platform::utf8::SameTextAscii(NodeName(node), name);
}

namespace {

void CheckXmlNameText(std::string_view name) {
  // libxml2 reads a byte that starts no UTF-8 sequence as a character of its own, so the
  // encoding is checked first, on the whole name.
  const std::string text(name);
  // The strlen comparison rejects an embedded NUL, because libxml2 would read it as the end of the
  // name.
  if (text.empty() || text.size() != std::strlen(text.c_str()) ||
      !platform::utf8::IsValid(text) || xmlValidateName(X(text), 0) != 0)
    throw EDomException("Invalid character error.");
}

}  // namespace

void CheckName(std::string_view name) {
  CheckXmlNameText(name);
  // The parser reads element and attribute names by the namespace rules, which allow one
  // colon at most.
  if (std::count(name.begin(), name.end(), ':') > 1) throw EDomException("Invalid character error.");
}

// --- Navigation

xmlNodePtr ParentOf(const xmlNode* node) {
  if (node == nullptr || node->type == XML_ATTRIBUTE_NODE || IsDocument(node)) return nullptr;
  return node->parent;
}

xmlNodePtr FirstChildOf(const xmlNode* node) {
  if (node == nullptr) return nullptr;
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: return node->children;
    default: return nullptr;
  }
}

xmlNodePtr LastChildOf(const xmlNode* node) {
  // node->last is read only when FirstChildOf shows children, so the children of entity references
  // and DTDs stay hidden.
  return FirstChildOf(node) != nullptr ? node->last : nullptr;
}

xmlNodePtr NextOf(const xmlNode* node) {
  if (node == nullptr || node->type == XML_ATTRIBUTE_NODE || IsDocument(node)) return nullptr;
  return node->next;
}

xmlNodePtr PrevOf(const xmlNode* node) {
  if (node == nullptr || node->type == XML_ATTRIBUTE_NODE || IsDocument(node)) return nullptr;
  return node->prev;
}

xmlNodePtr FirstElementChild(const xmlNode* node) {
  for (xmlNodePtr c = FirstChildOf(node); c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

int AncestorCount(const xmlNode* node) {
  int count = 0;
  // Counts through ParentOf: an attribute gives 0, and a root element gives 1, since the document
  // node is its parent.
  for (xmlNodePtr p = ParentOf(node); p != nullptr; p = ParentOf(p)) ++count;
  return count;
}

int ElementDepth(const xmlNode* node) {
  int depth = 0;
  // Follows raw parent pointers only while they are elements: an element directly under the
  // document gives 1, and a text node gives 0.
  for (; node != nullptr && node->type == XML_ELEMENT_NODE; node = node->parent) ++depth;
  return depth;
}

int SubtreeElementDepth(const xmlNode* node) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return 0;
  // Only elements nest elements; the walk follows element children alone.
  int depth = 1, max = 1;
  const xmlNode* cur = node;
  while (true) {
    const xmlNode* child = cur->children;
    while (child != nullptr && child->type != XML_ELEMENT_NODE) child = child->next;
    if (child != nullptr) {
      cur = child;
      max = std::max(max, ++depth);
      continue;
    }
    // Climbs to the nearest level below node that has a later element sibling, lowering depth for
    // each level climbed. For a, holding b, holding c, the result is 3.
    while (cur != node) {
      const xmlNode* next = cur->next;
      while (next != nullptr && next->type != XML_ELEMENT_NODE) next = next->next;
      if (next != nullptr) {
        cur = next;
        break;
      }
      cur = cur->parent;
      --depth;
    }
    if (cur == node) return max;
  }
}

void CheckElementDepth(int depth) {
  if (depth > kXmlMaxDepth)
    throw EDomException("Element nesting deeper than " + std::to_string(kXmlMaxDepth) + " levels.");
}

// --- Texts that enter the tree

std::string XmlSafeText(std::string_view text) {
  // Fast path: text that is pure ASCII and free of forbidden control bytes is returned unchanged,
  // without decoding.
  bool plain = true;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(text);
  std::string safe;
  safe.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t start = offset;
    // Decode advances offset, so start to offset spans the original bytes of one character, which
    // are copied as they came when allowed.
    char32_t c = platform::utf8::Decode(text, offset);
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    // An invalid sequence decodes as U+FFFD too.
    if (allowed && c != platform::utf8::kReplacement)
      safe.append(text.substr(start, offset - start));
    else
      platform::utf8::Append(safe, platform::utf8::kReplacement);
  }
  return safe;
}

std::string XmlSafeComment(std::string_view text) {
  std::string safe = XmlSafeText(text);
  // The search restarts at the same position, which now holds "- ". For example, "a--b" becomes
  // "a- -b", and "x-" becomes "x- " at the next step.
  for (std::size_t at = safe.find("--"); at != std::string::npos; at = safe.find("--", at))
    safe.insert(at + 1, " ");
  if (!safe.empty() && safe.back() == '-') safe += ' ';
  return safe;
}

std::string XmlSafePIData(std::string_view text) {
  std::string safe = XmlSafeText(text);
  // For example, "a?>b" becomes "a? >b".
  for (std::size_t at = safe.find("?>"); at != std::string::npos; at = safe.find("?>", at))
    safe.insert(at + 1, " ");
  return safe;
}

// --- Values

std::string NodeValue(const xmlNode* node) {
  if (node == nullptr) return {};
  // Only attributes and character-data kinds have a value. For an attribute, xmlNodeGetContent
  // joins its text children.
  switch (node->type) {
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: {
      xmlChar* value = xmlNodeGetContent(node);
      std::string result = value ? C(value) : "";
      xmlFree(value);
      return result;
    }
    default: return {};
  }
}

namespace {

void ReplaceAttributeValue(xmlAttrPtr attr, std::string_view value) {
  const std::string text(value);
  const bool isId = attr->atype == XML_ATTRIBUTE_ID;
  // An ID attribute is taken out of the document's ID table and registered again under the new
  // value; its type is set back so it stays an ID.
  if (isId) {
    xmlRemoveID(attr->doc, attr);
    attr->atype = XML_ATTRIBUTE_ID;
  }
  // Old children are unlinked one by one; a wrapped child survives as an orphan instead of being
  // freed.
  xmlNodePtr child = attr->children;
  while (child != nullptr) {
    xmlNodePtr next = child->next;
    xmlUnlinkNode(child);
    if (IsWrapped(child))
      AddOrphan(child);
    else
      xmlFreeNode(child);
    child = next;
  }
  xmlNodePtr textNode = xmlNewDocText(attr->doc, X(XmlSafeText(text)));
  if (textNode == nullptr) throw std::bad_alloc();
  // The text node is linked by hand. The attribute has no children left, so the new node is both
  // first and last.
  textNode->parent = reinterpret_cast<xmlNodePtr>(attr);
  attr->children = attr->last = textNode;
  if (isId) xmlAddID(nullptr, attr->doc, X(text), attr);
}

}  // namespace

void SetNodeValue(xmlNodePtr node, std::string_view value) {
  if (node == nullptr) return;
  switch (node->type) {
    case XML_ATTRIBUTE_NODE:
      ReplaceAttributeValue(reinterpret_cast<xmlAttrPtr>(node), value);
      break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      // Text and CDATA go through XmlSafeText; comments and processing instructions below also
      // have their closing sequences broken.
      xmlNodeSetContent(node, X(XmlSafeText(value)));
      break;
    case XML_COMMENT_NODE:
      xmlNodeSetContent(node, X(XmlSafeComment(value)));
      break;
    case XML_PI_NODE:
      xmlNodeSetContent(node, X(XmlSafePIData(value)));
      break;
    default:
      break;  // elements and documents have no value of their own
  }
}

std::string TextContent(const xmlNode* node) {
  // Document-type nodes give empty text; for any other node, libxml2 joins the text beneath it.
  if (node == nullptr || node->type == XML_DTD_NODE || node->type == XML_DOCUMENT_TYPE_NODE)
    return {};
  xmlChar* value = xmlNodeGetContent(node);
  std::string result = value ? C(value) : "";
  xmlFree(value);
  return result;
}

xmlAttrPtr FindAttribute(const xmlNode* element, std::string_view name) {
  if (element == nullptr || element->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttrPtr a = element->properties; a != nullptr; a = a->next)
    if (QualifiedNameIs(reinterpret_cast<const xmlNode*>(a), name, false)) return a;
  return nullptr;
}

xmlNsPtr FindNamespaceDecl(const xmlNode* element, std::string_view attributeName) {
  if (element == nullptr || element->type != XML_ELEMENT_NODE) return nullptr;
  std::string_view prefix;
  if (attributeName == "xmlns")
    prefix = {};
  else if (attributeName.starts_with("xmlns:"))
    prefix = attributeName.substr(6);
  else
    return nullptr;
  // Namespace declarations live in nsDef, not among the properties. A null prefix reads as empty,
  // so the name "xmlns" finds the declaration that has no prefix.
  for (xmlNsPtr ns = element->nsDef; ns != nullptr; ns = ns->next) {
    std::string_view own = ns->prefix ? std::string_view(C(ns->prefix)) : std::string_view();
    if (own == prefix) return ns;
  }
  return nullptr;
}

void SetAttribute(xmlNodePtr element, std::string_view name, std::string_view value) {
  CheckName(name);
  // Three cases, in order: a matching namespace declaration gets a new URI, an existing attribute
  // gets its value replaced in place, and otherwise a new attribute is added.
  if (xmlNsPtr ns = FindNamespaceDecl(element, name)) {
    xmlFree(const_cast<xmlChar*>(ns->href));
    ns->href = xmlStrdup(X(XmlSafeText(value)));
    return;
  }
  if (xmlAttrPtr attr = FindAttribute(element, name)) {
    ReplaceAttributeValue(attr, value);
    return;
  }
  if (xmlNewProp(element, X(std::string(name)), X(XmlSafeText(value))) == nullptr)
    throw std::bad_alloc();
}

void RemoveAttribute(xmlNodePtr element, std::string_view name) {
  // An absent name does nothing; a removed attribute that is still wrapped lives on as an orphan.
  xmlAttrPtr attr = FindAttribute(element, name);
  if (attr != nullptr) Detach(reinterpret_cast<xmlNodePtr>(attr));
}

// --- Edits

void CheckInsert(xmlNodePtr parent, xmlNodePtr node, xmlNodePtr ref) {
  // The checks run in a fixed order (arguments, document, ref, node kind, parent kind, cycle,
  // depth), and the first one that fails raises.
  if (parent == nullptr || node == nullptr) throw EDomException("Source node not specified.");
  if (node->doc != parent->doc) throw EDomException("Wrong document error.");
  if (ref != nullptr && ref->parent != parent) throw EDomException("Not found error.");
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE: break;
    // Attributes, documents, fragments and DTD nodes can never become children.
    default: Hierarchy();
  }
  switch (parent->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: break;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: {
      if (node->type == XML_PI_NODE || node->type == XML_COMMENT_NODE) break;
      if (node->type != XML_ELEMENT_NODE) Hierarchy();
      for (xmlNodePtr c = parent->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c != node) Hierarchy();  // one root only
      break;
    }
    default: Hierarchy();
  }
  // A node cannot go into itself or its own descendants (only a node with children can be
  // an ancestor of anything).
  if (node == parent) Hierarchy();
  if (node->children != nullptr)
    for (xmlNodePtr p = parent->parent; p != nullptr; p = p->parent)
      if (p == node) Hierarchy();
  if (node->type == XML_ELEMENT_NODE)
    CheckElementDepth(ElementDepth(parent) + SubtreeElementDepth(node));
}

void LinkBefore(xmlNodePtr parent, xmlNodePtr node, xmlNodePtr ref) {
  // Inserting a node before itself leaves the tree unchanged.
  if (node == ref) return;
  if (node->parent != nullptr || node->prev != nullptr || node->next != nullptr)
    xmlUnlinkNode(node);
  // Once linked, the node belongs to parent's tree, so it leaves its slot's orphan set.
  if (DocSlot* slot = SlotOf(node)) slot->orphans.erase(node);
  node->parent = parent;
  // Pointers are set directly because libxml2's xmlAddChild and xmlAddPrevSibling merge adjacent
  // text nodes; direct linking keeps each node distinct.
  if (ref != nullptr) {
    node->next = ref;
    node->prev = ref->prev;
    if (ref->prev != nullptr)
      ref->prev->next = node;
    else
      parent->children = node;
    ref->prev = node;
  } else {
    node->prev = parent->last;
    node->next = nullptr;
    if (parent->last != nullptr)
      parent->last->next = node;
    else
      parent->children = node;
    parent->last = node;
  }
}

void AddOrphan(xmlNodePtr node) {
  if (DocSlot* slot = SlotOf(node))
    slot->orphans.insert(node);
  else
    FreeNode(node);  // a node of no document of ours: nothing else holds it
}

namespace {

xmlNodePtr Registered(xmlNodePtr node) {
  // libxml2 constructors return null when they fail, and this is raised as std::bad_alloc. Each
  // node made here starts as an orphan of its document's slot.
  if (node == nullptr) throw std::bad_alloc();
  AddOrphan(node);
  return node;
}

}  // namespace

xmlNodePtr NewElementNode(xmlDocPtr doc, std::string_view name) {
  CheckName(name);
  return Registered(xmlNewDocNode(doc, nullptr, X(std::string(name)), nullptr));
}

xmlNodePtr NewTextNode(xmlDocPtr doc, std::string_view text) {
  return Registered(xmlNewDocText(doc, X(XmlSafeText(text))));
}

xmlNodePtr NewCommentNode(xmlDocPtr doc, std::string_view text) {
  return Registered(xmlNewDocComment(doc, X(XmlSafeComment(text))));
}

xmlNodePtr NewCDataNode(xmlDocPtr doc, std::string_view text) {
  const std::string data = XmlSafeText(text);
  // The byte length is passed explicitly because xmlNewCDataBlock takes a count, not a terminated
  // string.
  return Registered(xmlNewCDataBlock(doc, X(data), static_cast<int>(data.size())));
}

xmlNodePtr NewPINode(xmlDocPtr doc, std::string_view target, std::string_view data) {
  // The target is checked as an XML name, but unlike CheckName, its colons are not counted.
  CheckXmlNameText(target);
  // "xml" in any case is reserved for the declaration.
  if (platform::utf8::SameTextAscii(target, "xml")) throw EDomException("Invalid character error.");
  return Registered(xmlNewDocPI(doc, X(std::string(target)), X(XmlSafePIData(data))));
}

void FreeIfUnused(xmlNodePtr node) {
  // A node that is linked into a tree, or has a wrapped node anywhere below it, is left alone.
  // Otherwise it leaves the orphan set before being freed, so FreeTree cannot free it a second
  // time.
  if (node->parent != nullptr || SubtreeWrapped(node)) return;
  if (DocSlot* slot = SlotOf(node)) slot->orphans.erase(node);
  FreeNode(node);
}

void Detach(xmlNodePtr node) {
  // Unlike FreeIfUnused, this always takes the node out of the tree first.
  xmlUnlinkNode(node);
  if (SubtreeWrapped(node))
    AddOrphan(node);
  else
    FreeNode(node);
}

xmlNodePtr CopyNode(xmlNodePtr node, xmlDocPtr doc, bool deep) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE: break;
    default: throw EDomException("Not supported error.");
  }
  if (deep && SubtreeDepth(node) > kMaxCopyDepth) throw EDomException("Not supported error.");
  // An attribute is made afresh in the target document, so that its names come from that
  // document's dictionary.
  xmlNodePtr copy = nullptr;
  if (node->type == XML_ATTRIBUTE_NODE) {
    // Made empty, then given its value as literal text (libxml2 would read "&" in a value
    // passed at creation as the start of an entity reference).
    copy = reinterpret_cast<xmlNodePtr>(xmlNewDocProp(doc, X(NodeName(node)), nullptr));
    if (copy == nullptr) throw std::bad_alloc();
    ReplaceAttributeValue(reinterpret_cast<xmlAttrPtr>(copy), NodeValue(node));
  } else {
    // For xmlDocCopyNode, 1 copies recursively, and 2 copies the node with its attributes and
    // namespaces but without children.
    copy = xmlDocCopyNode(node, doc, deep ? 1 : 2);
  }
  if (copy == nullptr) throw std::bad_alloc();
  // The copy belongs to no tree yet, so it starts as an orphan.
  AddOrphan(copy);
  return copy;
}

// --- Entities and attribute defaults

namespace {

void AddDefaultAttributes(xmlNodePtr element, xmlDtdPtr dtd) {
  if (dtd == nullptr || dtd->attributes == nullptr) return;
  const std::string name = NodeName(element);
  xmlElementPtr decl = xmlGetDtdElementDesc(dtd, X(name));
  if (decl == nullptr) return;
  // Walks the element's declared attributes through nexth and adds each default that the element
  // does not already carry.
  for (xmlAttributePtr a = decl->attributes; a != nullptr; a = a->nexth) {
    if (a->defaultValue == nullptr) continue;
    std::string attrName = a->prefix ? std::string(C(a->prefix)) + ":" + C(a->name) : C(a->name);
    // A defaulted xmlns or xmlns:p would be a namespace declaration, not a property, so it is not
    // added as an attribute.
    if (attrName == "xmlns" || attrName.starts_with("xmlns:")) continue;
    if (FindAttribute(element, attrName) == nullptr)
      xmlNewProp(element, X(attrName), a->defaultValue);
  }
}

}  // namespace

bool ResolveEntities(xmlNodePtr root) {
  xmlDocPtr doc = root->doc;
  // The parser replaces every declared entity and fills in every default; without a DTD a
  // tree can hold neither an entity reference nor a default to fill in.
  if (doc == nullptr || doc->intSubset == nullptr) return true;
  bool valid = true;
  std::vector<xmlNodePtr> refs;
  // A preorder walk without recursion. References are only collected here, because replacing them
  // during the walk would change the links being followed.
  for (xmlNodePtr cur = root; cur != nullptr;) {
    if (cur->type == XML_ELEMENT_NODE) AddDefaultAttributes(cur, doc->intSubset);
    if (cur->type == XML_ENTITY_REF_NODE) refs.push_back(cur);
    xmlNodePtr child = FirstChildOf(cur);
    if (child != nullptr) {
      cur = child;
      continue;
    }
    while (cur != root && cur->next == nullptr) cur = cur->parent;
    // The walk ends on returning to root, so root's siblings are never visited.
    cur = cur == root ? nullptr : cur->next;
  }
  for (xmlNodePtr ref : refs) {
    xmlEntityPtr entity = xmlGetDocEntity(doc, ref->name);
    // An undeclared or external entity stays a reference (it reads as empty text and is
    // written back as it came).
    if (entity == nullptr || entity->etype != XML_INTERNAL_GENERAL_ENTITY) {
      valid = false;
      continue;
    }
    // The entity content is inserted as one literal text node; any markup in it is not parsed into
    // nodes.
    const std::string text = entity->content ? C(entity->content) : "";
    // An empty replacement, or a reference that is no longer linked, gets no text node; the
    // reference is detached either way.
    if (!text.empty() && ref->parent != nullptr) {
      xmlNodePtr node = xmlNewDocText(doc, X(text));
      if (node == nullptr) throw std::bad_alloc();
      // The text goes in before the reference and takes its place once the reference is detached.
      LinkBefore(ref->parent, node, ref);
    }
    Detach(ref);
  }
  return valid;
}

}  // namespace zuv::xmldetail
