// The XML routine set: its tables of documents and node aliases, the navigation node, and
// the path and selector rules that the navigation and data routines share.
#include "engine/xml_routines.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/xml_routines_internal.h"
#include "foundation/xml_document.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/utf8.h"

namespace zuv {

using xmlroutines::TTempNode;

namespace xmlroutines {

int ReadInt(std::string_view text) { return platform::StrToInt(text); }

std::string Upper(std::string_view text) { return platform::utf8::AsciiUpperCase(text); }

TTempNode ElementAt(TzuvXMLDocument& doc, TzuvXMLNode* base, const std::string& path,
                    bool absolute, bool create) {
  if (absolute) {
    TzuvXMLNode* root = doc.DocumentElement();
    TTempNode found(root, doc.GetElement(path));
    if (!found && create) found = TTempNode(root, doc.CreatePath(path));
    return found;
  }
  TTempNode found(base, base->GetCurrentRelativeElement(path));
  if (!found && create) found = TTempNode(base, base->CreatePath(path));
  return found;
}

TTempNode NthNamedChild(TzuvXMLNode* base, const std::string& name, int n, bool create) {
  TTempNode cur(base, base->FindFirstChildElementByName(name));
  if (!cur && create) cur = TTempNode(base, base->CreatePath(name));
  for (int i = 1; cur && i < n; ++i) {
    TTempNode next(base, base->FindNextChildElementByName(cur.get()));
    if (!next && create) next = TTempNode(base, base->CreatePath(name));
    cur = std::move(next);
  }
  return cur;
}

namespace {

TzuvXMLNode* DocumentElementOf(TzuvXMLNode* node) {
  TzuvDOMDocument* dom = node->OwnerDocument();
  TzuvXMLNode* root = dom ? dom->DocumentElement() : nullptr;
  return root && root->AssociatedToDOMNode() ? root : nullptr;
}

bool IsDocumentElement(TzuvXMLNode* node) {
  TzuvXMLNode* root = DocumentElementOf(node);
  return root && node->AssociatedToDOMNode() && node->DomNode() == root->DomNode();
}

[[noreturn]] void RefuseAtDocumentLevel(std::string_view what, std::string_view routine) {
  RaiseXMLDocError(-906, fmt::format("{} on {}", what, routine));
}

}  // namespace

void CheckRemoval(TzuvXMLNode* parent, TzuvXMLNode* child, std::string_view routine) {
  if (parent->NodeType() == ntDocument && IsDocumentElement(child))
    RefuseAtDocumentLevel(fmt::format("{} is the document element", child->NodeName()), routine);
}

void CheckInsertion(TzuvXMLNode* parent, TzuvXMLNode* child, std::string_view routine) {
  if (IsDocumentElement(child)) {
    // Within its own document it may move among the document node's children, and a node
    // of its own tree cannot take it (the DOM refuses that itself); anywhere else it would
    // leave the document.
    const bool sameDocument = parent->OwnerDocument() == child->OwnerDocument();
    if (!sameDocument || (parent->NodeType() != ntDocument && parent->Level() == 0))
      RefuseAtDocumentLevel(fmt::format("{} is the document element", child->NodeName()),
                            routine);
    return;
  }
  CheckDocumentLevel(parent, child->NodeType(), child->NodeName(), routine);
}

void CheckDocumentLevel(TzuvXMLNode* parent, TzuvXMLNodeType type, std::string_view name,
                        std::string_view routine) {
  if (parent->NodeType() != ntDocument) return;
  if (type == ntComment || type == ntProcessingInstruction) return;
  TzuvXMLNode* root = DocumentElementOf(parent);
  if (type != ntElement) RefuseAtDocumentLevel(fmt::format("{} at document level", name), routine);
  if (root != nullptr)
    RefuseAtDocumentLevel(fmt::format("{} is the document element", root->NodeName()), routine);
}

}  // namespace xmlroutines

TXMLPathParts SplitXMLPath(const std::string& path) {
  std::string_view rest = path;
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  const std::size_t slash = rest.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(rest)};
  return {std::string(rest.substr(0, slash)), std::string(rest.substr(slash + 1))};
}

namespace {

// A selector cut at its first "=": name and value; without "=" it is all value.
struct TSelector {
  std::string name;
  std::string value;
};

TSelector SplitSelector(const std::string& selector) {
  const std::size_t eq = selector.find('=');
  if (eq == std::string::npos) return {"", selector};
  return {selector.substr(0, eq), selector.substr(eq + 1)};
}

// The child element of base that the selector chooses (held by base), made when create
// allows it and it is missing.
TTempNode FindOrCreateChild(TzuvXMLNode* base, const std::string& elementName,
                            const TSelector& sel, bool create) {
  if (sel.name.empty() && sel.value.empty()) {
    if (!create) return {};
    return TTempNode(base, base->CreatePath(elementName));
  }
  if (sel.name.empty())
    return xmlroutines::NthNamedChild(base, elementName, xmlroutines::ReadInt(sel.value), create);
  if (sel.value.empty()) return {};
  TTempNode found(base, base->FindElementByAttribute(elementName, sel.name, sel.value));
  if (!found) found = TTempNode(base, base->FindElementByChildValue(elementName, sel.name, sel.value));
  if (!found && create) {
    found = TTempNode(base, base->CreatePath(elementName));
    found->SetAttributeValue(sel.name, sel.value);
  }
  return found;
}

}  // namespace

// --- Life

TzuvXML_cpIII::TzuvXML_cpIII(void* pData) {
  PopulateLists();
  SetData(pData);
}

// The documents take every wrapper of theirs along; nothing else is released one by one.
TzuvXML_cpIII::~TzuvXML_cpIII() = default;

bool TzuvXML_cpIII::ExecuteRoutine(const std::string& sName, TStringList& oParams,
                                   std::string& sValue) {
  const int index = InstructionsBroker().GetIndex(sName);
  if (index < 0) return false;
  const TInstructionItem& item = InstructionsBroker().Item(index);
  if (!item.OnInstruction) return false;
  if (item.ParamCount != kAnyParamCount) {
    if (!DoRoutineValidate(sName, item.ParamCount, oParams)) {
      sValue.clear();
      return true;
    }
    ValidParamCount(sName, item.ParamCount, oParams);
  }
  sValue = item.OnInstruction(sName, oParams);
  return true;
}

// --- Tables

TzuvXML_cpIII::TDocEntry& TzuvXML_cpIII::EntryByAlias(const std::string& alias) {
  for (TDocEntry& entry : FDocs)
    if (entry.alias == alias) return entry;
  throw platform::Exception(fmt::format("Unrecognized XML Document instance with alias {}", alias));
}

TzuvXML_cpIII::TDocEntry* TzuvXML_cpIII::EntryOf(const TzuvXMLDocument* doc) {
  for (TDocEntry& entry : FDocs)
    if (entry.doc.get() == doc) return &entry;
  return nullptr;
}

TzuvXMLDocument& TzuvXML_cpIII::DocumentByAlias(const std::string& alias) {
  return *EntryByAlias(alias).doc;
}

TzuvXMLNode* TzuvXML_cpIII::ManagedNodeByAlias(const std::string& alias) {
  // Entry i carries the alias i + 1, so only the canonical decimal text can match.
  std::int64_t number = 0;
  const char* first = alias.data();
  const char* last = first + alias.size();
  const auto [end, ec] = std::from_chars(first, last, number);
  if (ec == std::errc() && end == last && number >= 1 &&
      number <= static_cast<std::int64_t>(FManagedNodes.size()) &&
      std::to_string(number) == alias) {
    const TNodeEntry& entry = FManagedNodes[static_cast<std::size_t>(number - 1)];
    if (entry.doc != nullptr) return entry.pinned.node;
  }
  throw platform::Exception(fmt::format("Unrecognized XML Node instance with alias {}", alias));
}

std::string TzuvXML_cpIII::AddManagedNodeAlias(const TPinned& pinned) {
  if (pinned.node == nullptr) return {};
  FManagedNodes.push_back({pinned.node->XMLDocument(), pinned});
  ++FLastManagedNodeKey;
  return std::to_string(FLastManagedNodeKey);
}

std::string TzuvXML_cpIII::AliasOf(TzuvXMLNode* temp, TzuvXMLNode* holder) {
  if (temp == nullptr) return {};
  TTempNode guard(holder, temp);
  return AddManagedNodeAlias(Pin(temp));
}

TzuvXMLNode* TzuvXML_cpIII::NavigationNode(TDocEntry& entry) {
  switch (entry.navKind) {
    case TNavKind::Root: return entry.doc->DocumentElement();
    case TNavKind::Node: return entry.nav.node;
    case TNavKind::Unset: break;
  }
  throw platform::Exception("Invalid NavigationNode");
}

void TzuvXML_cpIII::ReleaseNavigation(TDocEntry& entry) {
  if (entry.navKind == TNavKind::Node) Unpin(entry.nav);
  entry.nav = {};
}

void TzuvXML_cpIII::SetNavigationNode(TDocEntry& entry, const TPinned& pinned) {
  ReleaseNavigation(entry);
  entry.nav = pinned;
  entry.navKind = TNavKind::Node;
}

void TzuvXML_cpIII::SetNavigationRoot(TDocEntry& entry) {
  ReleaseNavigation(entry);
  entry.navKind = TNavKind::Root;
}

// A new wrapper of node, held by its document. A wrapper that holds no node is made as the
// child that a parent with children hands out past its last child.
TzuvXML_cpIII::TPinned TzuvXML_cpIII::Pin(TzuvXMLNode* node) {
  if (node->AssociatedToDOMNode()) {
    TzuvXMLNode* clone = node->Clone();
    return {node->OwnerDocument()->DocumentElement(), clone, clone};
  }
  TzuvDOMDocument* dom = node->OwnerDocument();
  if (TzuvXMLNode* none = dom->GetChildNodeByIndex(-1)) return {dom, none, none};
  // A document without children: an element of its own (outside the tree) serves.
  TzuvXMLNode* anchor = dom->CreateXMLElement("unattached");
  anchor->AddCDATASection({});
  return {dom, anchor, anchor->GetChildNodeByIndex(-1)};
}

void TzuvXML_cpIII::Unpin(const TPinned& pinned) {
  if (pinned.holder != nullptr) pinned.holder->ReleaseNode(pinned.anchor);
}

void TzuvXML_cpIII::RemoveChildSafely(TzuvXMLNode* parent, TzuvXMLNode* child) {
  // RemoveChild releases the child when the receiver holds it; remembered wrappers are held
  // by the document element's wrapper, so that one never receives the call itself.
  if (!parent->AssociatedToDOMNode()) return parent->RemoveChild(child);  // raises
  TzuvXMLNode* root = parent->OwnerDocument()->DocumentElement();
  TTempNode receiver(root, parent->Clone());
  receiver->RemoveChild(child);
}

// --- Paths and selectors

bool TzuvXML_cpIII::DoMoveToNode(TDocEntry& entry, const std::string& path,
                                 const std::string& selector, bool absolute, bool create) {
  const TXMLPathParts parts = SplitXMLPath(path);
  const TSelector sel = SplitSelector(selector);
  TPinned target;
  {
    TzuvXMLNode* nav = absolute ? nullptr : NavigationNode(entry);
    // The names of what may be made are checked before anything is (an absolute path of
    // one step fails as the document's empty path does).
    if (create && !parts.last.empty() && !(absolute && parts.parent.empty())) {
      CheckXmlName(parts.last);
      if (!sel.name.empty() && !sel.value.empty()) CheckXmlName(sel.name);
    }
    TTempNode base = xmlroutines::ElementAt(*entry.doc, nav, parts.parent, absolute, create);
    if (!base) return false;
    TTempNode child = FindOrCreateChild(base.get(), parts.last, sel, create);
    // A selector with a name and no value chooses nothing: the navigation node stays.
    if (!child) return false;
    target = Pin(child.get());
  }
  SetNavigationNode(entry, target);
  return true;
}

bool TzuvXML_cpIII::DoExistNode(TDocEntry& entry, const std::string& path,
                                const std::string& selector, bool absolute) {
  return DoMoveToNode(entry, path, selector, absolute, false);
}

void TzuvXML_cpIII::DoGotoNode(TDocEntry& entry, const std::string& path,
                               const std::string& selector, bool absolute) {
  DoMoveToNode(entry, path, selector, absolute, true);
}

bool TzuvXML_cpIII::DoGotoChildByIndex(TDocEntry& entry, const std::string& path,
                                       const std::string& name, const std::string& index,
                                       bool absolute) {
  const int k = xmlroutines::ReadInt(index);
  TPinned target;
  {
    TzuvXMLNode* nav = absolute ? nullptr : NavigationNode(entry);
    TTempNode base = xmlroutines::ElementAt(*entry.doc, nav, path, absolute, false);
    if (!base || k < 0) return false;
    TTempNode child;
    if (name.empty()) {
      child = TTempNode(base.get(), base->GetChildNodeByIndex(k));
    } else {
      child = TTempNode(base.get(), base->FindFirstChildElementByName(name));
      for (int i = 0; child && i < k; ++i)
        child = TTempNode(base.get(), base->FindNextChildElementByName(child.get()));
    }
    if (!child) return false;
    target = Pin(child.get());
  }
  SetNavigationNode(entry, target);
  return true;
}

}  // namespace zuv
