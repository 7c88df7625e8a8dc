// The XML routine set: the routine table, the node routines (on a document's navigation node
// or on a node alias), the ACORD value conversions and the XML date and time.
#include <array>
#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

#include "engine/xml_routines.h"
#include "engine/xml_routines_internal.h"
#include "foundation/acord_format.h"
#include "foundation/xml_document.h"
#include "platform/date_time.h"

namespace zuv {

using xmlroutines::ReadInt;
using xmlroutines::TTempNode;

// --- The routine table

void TzuvXML_cpIII::PopulateLists() {
  // Binds each script routine name, with its registered argument count, to a member routine, and
  // implements the node routines behind those names. Paired routines share one template body in
  // which Target picks, at compile time, either the navigation node of the document named by the
  // first argument or the node named by a node alias, so both take their other arguments at the
  // same positions. Found nodes come back as aliases through AliasOf, while created, cloned or
  // renamed nodes are registered with AddManagedNodeAlias. Tree changes pass CheckInsertion,
  // CheckRemoval or CheckDocumentLevel first, and the remaining routines convert ACORD values and
  // print the current time.
  constexpr auto Nav = kNavigationNode;
  constexpr auto Ali = kAliasNode;
  // The array size must match the entries: one entry too many fails to compile, and too few leaves
  // default entries at the end. kAnyParamCount leaves the count open. CreateXMLDoc and XMLDATETIME
  // read no argument, while RemoveNodes and LoadFromInputStream check for theirs.
  static constexpr std::array<TRoutineDef<Self>, 103> kRoutines{{
      {"CreateXMLDoc", kAnyParamCount, &Self::CreateXMLDoc},
      {"ReleaseXMLDoc", 1, &Self::ReleaseXMLDoc},
      {"LoadFile", 2, &Self::LoadFile},
      {"DOMToString", 1, &Self::DOMToString},
      {"StringToDOM", 2, &Self::StringToDOM},
      {"SaveFile", 3, &Self::SaveFile},
      {"GotoAbsoluteNode", 3, &Self::GotoAbsoluteNode},
      {"GotoRelativeNode", 3, &Self::GotoRelativeNode},
      {"xml_GotoNodeChildByIndex", 4, &Self::GotoNodeChildByIndex},
      {"xml_GotoAbsNodeChildByIndex", 4, &Self::GotoAbsNodeChildByIndex},
      {"ExistAbsoluteNode", 3, &Self::ExistAbsoluteNode},
      {"ExistRelativeNode", 3, &Self::ExistRelativeNode},
      {"ExistRelativeNodeAny", 2, &Self::ExistRelativeNodeAny},
      {"GotoParentNode", 2, &Self::GotoParentNode},
      {"GetAbsoluteNodeCount", 3, &Self::GetAbsoluteNodeCount},
      {"GetRelativeNodeCount", 3, &Self::GetRelativeNodeCount},
      {"SetAbsoluteXMLData", 3, &Self::SetAbsoluteXMLData},
      {"GetAbsoluteXMLData", 2, &Self::GetAbsoluteXMLData},
      {"SetRelativeXMLData", 3, &Self::SetRelativeXMLData},
      {"GetRelativeXMLData", 2, &Self::GetRelativeXMLData},
      {"SetRelativeXMLDataByAttr", 4, &Self::SetRelativeXMLDataByAttr},
      {"GetRelativeXMLDataByAttr", 3, &Self::GetRelativeXMLDataByAttr},
      {"SetAbsoluteXMLAttr", 3, &Self::SetAbsoluteXMLAttr},
      {"SetRelativeXMLAttr", 3, &Self::SetRelativeXMLAttr},
      {"GetAbsoluteXMLAttr", 3, &Self::GetAbsoluteXMLAttr},
      {"GetRelativeXMLAttr", 3, &Self::GetRelativeXMLAttr},
      {"SetAbsoluteXMLComment", 3, &Self::SetAbsoluteXMLComment},
      {"SetRelativeXMLComment", 3, &Self::SetRelativeXMLComment},
      {"SetAbsoluteXMLCDATA", 3, &Self::SetAbsoluteXMLCDATA},
      {"SetRelativeXMLCDATA", 3, &Self::SetRelativeXMLCDATA},
      {"RemoveNodes", kAnyParamCount, &Self::RemoveNodes},
      {"GotoRootNode", 1, &Self::GotoRootNode},
      {"GetCurrentAbsolutePath", 1, &Self::GetCurrentAbsolutePath},
      {"GetLeafCount", 3, &Self::GetLeafCount},
      {"GetLeafNameByIndex", 2, &Self::GetLeafNameByIndex},
      {"xml_CurrNodeName", 1, &Self::NodeName<Nav>},
      {"xml_CurrNodeType", 1, &Self::NodeType<Nav>},
      {"xml_CurrNodeTextContent", 1, &Self::NodeTextContent<Nav>},
      {"xml_CurrNodeGetAttrValue", 2, &Self::GetAttrValue<Nav>},
      {"xml_CurrNodeAttrCount", 1, &Self::CurrNodeAttrCount},
      {"xml_CurrNodeGetAttrByIndex", 2, &Self::CurrNodeGetAttrByIndex},
      {"xml_CurrNodeSetAttrByIndex", 3, &Self::CurrNodeSetAttrByIndex},
      {"xml_CurrNodeSetAttrValue", 3, &Self::SetAttrValue<Nav>},
      {"xml_CurrNodeChildCount", 1, &Self::ChildCount<Nav>},
      {"xml_CurrNodeGetChildByIndex", 2, &Self::GetChildByIndex<Nav>},
      {"xml_CurrNodeElementCount", 1, &Self::ElementCount<Nav>},
      {"xml_CurrNodeGetElementByIndex", 2, &Self::GetElementByIndex<Nav>},
      {"xml_CurrNodeSetFieldText", 3, &Self::SetFieldText<Nav>},
      {"xml_CurrNodeGetFieldText", 2, &Self::GetFieldText<Nav>},
      {"xml_CurrNodeSetElementFieldText", 4, &Self::SetElementFieldText<Nav>},
      {"xml_CurrNodeGetElementFieldText", 3, &Self::GetElementFieldText<Nav>},
      {"xml_CurrNodeAppendChild", 2, &Self::AppendChild<Nav>},
      {"xml_CurrNodeRemoveChild", 2, &Self::RemoveChild<Nav>},
      {"xml_CurrNodeInsertBefore", 3, &Self::InsertBefore<Nav>},
      {"xml_CurrNodeInsertBeforeThis", 2, &Self::InsertBeforeThis<Nav>},
      {"DefineXmlHeader", 1, &Self::DefineXmlHeader},
      {"DefineDocElementName", 1, &Self::DefineDocElementName},
      {"xml_SetAutoFormatting", 2, &Self::SetAutoFormatting},
      {"BuildXMLShell", 1, &Self::BuildXMLShell},
      {"xml_GraftSubTree", 3, &Self::GraftSubTree},
      {"AddProcessingInstruction", 3, &Self::AddProcessingInstruction},
      {"RemovePIByTarget", 2, &Self::RemovePIByTarget},
      {"xml_GetCurrentNode", 1, &Self::GetCurrentNode},
      {"xml_CreateNode", 4, &Self::CreateNode},
      {"xml_CloneNode", 2, &Self::CloneNode},
      {"xml_RenameNode", 2, &Self::RenameNode},
      {"xml_AppendChild", 2, &Self::AppendChild<Ali>},
      {"xml_RemoveChild", 2, &Self::RemoveChild<Ali>},
      {"xml_InsertBefore", 3, &Self::InsertBefore<Ali>},
      {"xml_InsertBeforeThis", 2, &Self::InsertBeforeThis<Ali>},
      {"xml_GoNode", 1, &Self::GoNode},
      {"xml_NodeName", 1, &Self::NodeName<Ali>},
      {"xml_NodeType", 1, &Self::NodeType<Ali>},
      {"xml_NodeValue", 1, &Self::NodeValue},
      {"xml_NodeTextContent", 1, &Self::NodeTextContent<Ali>},
      {"xml_NodeCDATAContent", 1, &Self::NodeCDATAContent},
      {"xml_SetCDATAContent", 2, &Self::SetCDATAContent},
      {"xml_SetAttrByValue", 3, &Self::SetAttrValue<Ali>},
      {"xml_GetAttrValue", 2, &Self::GetAttrValue<Ali>},
      {"xml_FirstChildTypeIndex", 2, &Self::FirstChildTypeIndex},
      {"xml_ChildCount", 1, &Self::ChildCount<Ali>},
      {"xml_GetChildByIndex", 2, &Self::GetChildByIndex<Ali>},
      {"xml_ElementCount", 1, &Self::ElementCount<Ali>},
      {"xml_GetElementByIndex", 2, &Self::GetElementByIndex<Ali>},
      {"xml_SetFieldText", 3, &Self::SetFieldText<Ali>},
      {"xml_GetFieldText", 2, &Self::GetFieldText<Ali>},
      {"xml_SetElementFieldText", 4, &Self::SetElementFieldText<Ali>},
      {"xml_GetElementFieldText", 3, &Self::GetElementFieldText<Ali>},
      {"xml_getFirstChildElement", 2, &Self::GetFirstChildElement},
      {"xml_getNextChildElement", 2, &Self::GetNextChildElement},
      {"xml_FindElement", 2, &Self::FindElement},
      {"xml_FindElementByAttr", 5, &Self::FindElementByAttr},
      {"xml_FindElementNameByAttr", 4, &Self::FindElementNameByAttr},
      {"xml_FindElementByChildValue", 4, &Self::FindElementByChildValue},
      {"xml_FindParentElement", 1, &Self::FindParentElement},
      {"xml_FindFirstChildElement", 1, &Self::FindFirstChildElement},
      {"xml_FindLastChildElement", 1, &Self::FindLastChildElement},
      {"xml_FindNextSiblingElement", 1, &Self::FindNextSiblingElement},
      {"xml_FindPreviousSiblingElement", 1, &Self::FindPreviousSiblingElement},
      {"axml_FormatIN", 2, &Self::FormatIN},
      {"axml_FormatOUT", 2, &Self::FormatOUT},
      {"XMLDATETIME", kAnyParamCount, &Self::XMLDATETIME},
      // Checks its count itself, whatever the validation hook does.
      {"LoadFromInputStream", kAnyParamCount, &Self::LoadFromInputStream},
  }};
  ClearRoutines();
  AddRoutines<Self>(kRoutines);
}

// --- Twins: the navigation node (argument 1 a document alias) or a node alias

template <TzuvXML_cpIII::TNodeSource S>
TzuvXMLNode* TzuvXML_cpIII::Target(const TStringList& p) {
  // if constexpr keeps one lookup per instance. For kNavigationNode the first argument is a
  // document alias and the node is that entry's navigation node; for kAliasNode it is a node alias
  // from the managed table.
  if constexpr (S == kNavigationNode)
    return NavigationNode(EntryByAlias(p[0]));
  else
    return ManagedNodeByAlias(p[0]);
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::NodeName(const std::string&, const TStringList& p) {
  return Target<S>(p)->NodeName();
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::NodeType(const std::string&, const TStringList& p) {
  return std::to_string(Target<S>(p)->NodeType());
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::NodeTextContent(const std::string&, const TStringList& p) {
  return Target<S>(p)->TextContent();
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::GetAttrValue(const std::string&, const TStringList& p) {
  return Target<S>(p)->GetAttributeValue(p[1]);
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::SetAttrValue(const std::string&, const TStringList& p) {
  Target<S>(p)->SetAttributeValue(p[1], p[2]);
  return {};
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::ChildCount(const std::string&, const TStringList& p) {
  return std::to_string(Target<S>(p)->GetChildCount());
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::GetChildByIndex(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = Target<S>(p);
  // ReadInt raises on an index that is not a number. The found child is answered through AliasOf
  // with node as its holder, as TTempNode does for searches.
  return AliasOf(node->GetChildNodeByIndex(ReadInt(p[1])), node);
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::ElementCount(const std::string&, const TStringList& p) {
  return std::to_string(Target<S>(p)->GetChildElementCount());
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::GetElementByIndex(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = Target<S>(p);
  return AliasOf(node->GetChildElementByIndex(ReadInt(p[1])), node);
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::SetFieldText(const std::string&, const TStringList& p) {
  Target<S>(p)->SetFieldText(p[1], p[2]);
  return {};
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::GetFieldText(const std::string&, const TStringList& p) {
  return Target<S>(p)->GetFieldText(p[1]);
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::SetElementFieldText(const std::string&, const TStringList& p) {
  Target<S>(p)->SetElementFieldText(p[1], p[2], p[3]);
  return {};
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::GetElementFieldText(const std::string&, const TStringList& p) {
  return Target<S>(p)->GetElementFieldText(p[1], p[2]);
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::AppendChild(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = Target<S>(p);
  TzuvXMLNode* child = ManagedNodeByAlias(p[1]);
  // The check raises -906 before anything changes when the append would break the document level,
  // for example by putting a second element beside the document element.
  xmlroutines::CheckInsertion(node, child, "AppendChild");
  node->AppendChild(child);
  return {};
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::RemoveChild(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = Target<S>(p);
  TzuvXMLNode* child = ManagedNodeByAlias(p[1]);
  // Removal is refused the same way when it would take the document element out of its document.
  xmlroutines::CheckRemoval(node, child, "RemoveChild");
  RemoveChildSafely(node, child);
  return {};
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::InsertBefore(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = Target<S>(p);
  TzuvXMLNode* child = ManagedNodeByAlias(p[1]);
  TzuvXMLNode* reference = ManagedNodeByAlias(p[2]);
  // Only child is checked; the reference node only marks the position and is passed on as it is.
  xmlroutines::CheckInsertion(node, child, "InsertBefore");
  node->InsertBefore(child, reference);
  return {};
}

template <TzuvXML_cpIII::TNodeSource S>
std::string TzuvXML_cpIII::InsertBeforeThis(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = Target<S>(p);
  TzuvXMLNode* inserted = ManagedNodeByAlias(p[1]);
  // inserted goes in beside node, so the check runs against node's parent, and a node with no
  // parent has nothing to check. The parent wrapper is released at the end of the if, before the
  // insertion.
  if (TTempNode parent(node, node->ParentNode()); parent)
    xmlroutines::CheckInsertion(parent.get(), inserted, "InsertBeforeThis");
  node->InsertBeforeThis(inserted);
  return {};
}

// --- The navigation node's attributes

std::string TzuvXML_cpIII::CurrNodeAttrCount(const std::string&, const TStringList& p) {
  return std::to_string(Target<kNavigationNode>(p)->AttributeCount());
}

std::string TzuvXML_cpIII::CurrNodeGetAttrByIndex(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = Target<kNavigationNode>(p);
  // The script's number goes straight to GetAttributeByIndex, which RenameNode walks from 0. An
  // attribute id with value 7 answers "id=7"; no attribute at that index answers empty.
  TTempNode attr(node, node->GetAttributeByIndex(ReadInt(p[1])));
  if (!attr) return {};
  return fmt::format("{}={}", attr->NodeName(), attr->NodeValue());
}

std::string TzuvXML_cpIII::CurrNodeSetAttrByIndex(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = Target<kNavigationNode>(p);
  node->SetAttributeByIndex(ReadInt(p[1]), p[2]);
  return {};
}

// --- Node aliases

std::string TzuvXML_cpIII::GetCurrentNode(const std::string&, const TStringList& p) {
  // The navigation node is pinned and registered under a new node alias, which is the answer.
  return AddManagedNodeAlias(Pin(Target<kNavigationNode>(p)));
}

std::string TzuvXML_cpIII::GoNode(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  // A node whose document has no entry here leaves every navigation node as it is; the answer is
  // empty either way.
  if (TDocEntry* entry = EntryOf(node->XMLDocument())) SetNavigationNode(*entry, Pin(node));
  return {};
}

std::string TzuvXML_cpIII::CreateNode(const std::string&, const TStringList& p) {
  TzuvDOMDocument* dom = DocumentByAlias(p[0]).DomDocument();
  TzuvXMLNode* made = nullptr;
  // The second argument picks the kind: 3 makes a text node, 4 a CDATA section, 7 a processing
  // instruction from the third and fourth arguments, 8 a comment, and any other number, such as 1,
  // an element named by the third argument. Four arguments are registered, so the fourth is given
  // even when unused.
  switch (ReadInt(p[1])) {
    case 3: made = dom->CreateXMLTextNode(p[2]); break;
    case 4: made = dom->CreateXMLCDATASection(p[2]); break;
    case 7: made = dom->CreateXMLProcessingInstruction(p[2], p[3]); break;
    case 8: made = dom->CreateXMLComment(p[2]); break;
    default: made = dom->CreateXMLElement(p[2]); break;
  }
  // The new node has no parent yet; AppendChild or InsertBefore can place it through the alias
  // answered here.
  return AddManagedNodeAlias({dom, made, made});
}

std::string TzuvXML_cpIII::CloneNode(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  // IsTrueValue of the second argument selects a deep copy. A null copy answers empty; otherwise
  // the copy gets a new alias.
  TzuvXMLNode* copy = node->CloneNode(IsTrueValue(p[1]));
  if (copy == nullptr) return {};
  return AddManagedNodeAlias({node->OwnerDocument()->DocumentElement(), copy, copy});
}

std::string TzuvXML_cpIII::RenameNode(const std::string&, const TStringList& p) {
  TzuvXMLNode* old = ManagedNodeByAlias(p[0]);
  const std::string& name = p[1];
  TzuvDOMDocument* dom = old->OwnerDocument();
  const TzuvXMLNodeType type = old->NodeType();
  TTempNode parent(old, old->ParentNode());
  // The document keeps its own handle on its element, which cannot follow a new node.
  if (type == ntElement && parent && parent->NodeType() == ntDocument)
    RaiseXMLDocError(-905, "the document element on RenameNode");
  // Each kind is rebuilt with the new name as its one argument, so for text, CDATA and comment
  // nodes the name becomes their content. Any other kind raises -905 before anything changes.
  TTempNode made;
  switch (type) {
    case ntElement: made = TTempNode(dom, dom->CreateXMLElement(name)); break;
    case ntText: made = TTempNode(dom, dom->CreateXMLTextNode(name)); break;
    case ntCDATASection: made = TTempNode(dom, dom->CreateXMLCDATASection(name)); break;
    case ntComment: made = TTempNode(dom, dom->CreateXMLComment(name)); break;
    default: RaiseXMLDocError(-905, fmt::format("NodeType {} on RenameNode", type));
  }
  // Attributes are copied by name and value, from index 0 to count-1; old keeps its own.
  for (int i = 0, count = old->AttributeCount(); i < count; ++i) {
    TTempNode attr(old, old->GetAttributeByIndex(i));
    made->SetAttributeValue(attr->NodeName(), attr->NodeValue());
  }
  if (parent) {
    // Appending makes the new node the parent's last child. A node without a parent is only
    // rebuilt, without a place in any tree.
    parent->AppendChild(made.get());
    parent->RemoveChild(old);  // parent does not hold old: the alias stays
  }
  // The content moves as it is, without indentation added on the way.
  const bool formatting = dom->AutoFormatting();
  dom->SetAutoFormatting(false);
  try {
    // Each append takes the first child out of old, so old->FirstChild() names the next one until
    // old is empty. Formatting is put back on both the normal and the exception path.
    for (TTempNode child(old, old->FirstChild()); child; child = TTempNode(old, old->FirstChild()))
      made->AppendChild(child.get());
  } catch (...) {
    dom->SetAutoFormatting(formatting);
    throw;
  }
  dom->SetAutoFormatting(formatting);
  // The answer is a new alias for the new node; old keeps its alias, which now names a node
  // outside the tree.
  return AddManagedNodeAlias(Pin(made.get()));
}

std::string TzuvXML_cpIII::GraftSubTree(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  TzuvXMLNode* node = ManagedNodeByAlias(p[1]);
  TzuvXMLNode* parent = ManagedNodeByAlias(p[2]);
  TzuvDOMDocument* dom = entry.doc->DomDocument();
  {
    // The check uses the node's type and name before ImportNode runs, so a refusal copies nothing.
    // The deep import is owned by this entry's document, so node may come from another document
    // and stays where it is.
    xmlroutines::CheckDocumentLevel(parent, node->NodeType(), node->NodeName(), "GraftSubTree");
    TTempNode copy(dom, entry.doc->ImportNode(node, true));
    // copy's wrapper is released when the block ends, while the appended node stays in parent.
    // Navigation then moves to parent, and the answer is "1".
    parent->AppendChild(copy.get());
  }
  SetNavigationNode(entry, Pin(parent));
  return "1";
}

std::string TzuvXML_cpIII::NodeValue(const std::string&, const TStringList& p) {
  return ManagedNodeByAlias(p[0])->NodeValue();
}

std::string TzuvXML_cpIII::NodeCDATAContent(const std::string&, const TStringList& p) {
  return ManagedNodeByAlias(p[0])->CDATAContent();
}

std::string TzuvXML_cpIII::SetCDATAContent(const std::string&, const TStringList& p) {
  ManagedNodeByAlias(p[0])->SetCDATAContent(p[1]);
  return {};
}

std::string TzuvXML_cpIII::FirstChildTypeIndex(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  // The second argument is read by ReadInt and passed on as a type number; the answer is that
  // call's number as text.
  return std::to_string(node->FirstChildTypeIndex(ReadInt(p[1])));
}

std::string TzuvXML_cpIII::GetFirstChildElement(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  return AliasOf(node->FindFirstChildElementByName(p[1]), node);
}

std::string TzuvXML_cpIII::GetNextChildElement(const std::string&, const TStringList& p) {
  TzuvXMLNode* parent = ManagedNodeByAlias(p[0]);
  TzuvXMLNode* previous = ManagedNodeByAlias(p[1]);
  // Both arguments are node aliases. The search passes previous to FindNextChildElementByName, as
  // CountNamedChildren does when it steps through named children, and a find is answered as an
  // alias held by parent.
  return AliasOf(parent->FindNextChildElementByName(previous), parent);
}

std::string TzuvXML_cpIII::FindElement(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  return AliasOf(node->FindFirstElementInTree(p[1]), node);
}

std::string TzuvXML_cpIII::FindElementByAttr(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  // The four remaining arguments pass unchanged to FindElementByAttribute. This routine answers an
  // alias, whereas FindElementNameByAttr below answers a name string.
  return AliasOf(node->FindElementByAttribute(p[1], p[2], p[3], p[4]), node);
}

std::string TzuvXML_cpIII::FindElementNameByAttr(const std::string&, const TStringList& p) {
  return ManagedNodeByAlias(p[0])->FindElementNameByAttribute(p[1], p[2], p[3]);
}

std::string TzuvXML_cpIII::FindElementByChildValue(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  return AliasOf(node->FindElementByChildValue(p[1], p[2], p[3]), node);
}

std::string TzuvXML_cpIII::FindParentElement(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  // Like the other finders, the result goes through AliasOf with the starting node as its holder.
  return AliasOf(node->FindParentElement(), node);
}

std::string TzuvXML_cpIII::FindFirstChildElement(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  return AliasOf(node->FindFirstChildElement(), node);
}

std::string TzuvXML_cpIII::FindLastChildElement(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  return AliasOf(node->FindLastChildElement(), node);
}

std::string TzuvXML_cpIII::FindNextSiblingElement(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  return AliasOf(node->FindNextSiblingElement(), node);
}

std::string TzuvXML_cpIII::FindPreviousSiblingElement(const std::string&, const TStringList& p) {
  TzuvXMLNode* node = ManagedNodeByAlias(p[0]);
  return AliasOf(node->FindPreviousSiblingElement(), node);
}

// --- Conversions and time

std::string TzuvXML_cpIII::FormatIN(const std::string&, const TStringList& p) {
  // Both arguments pass unchanged to FormatToACORDXML, and FormatOUT passes its two to
  // FormatFromACORDXML.
  return FormatToACORDXML(p[0], p[1]);
}

std::string TzuvXML_cpIII::FormatOUT(const std::string&, const TStringList& p) {
  return FormatFromACORDXML(p[0], p[1]);
}

// Builds "+hh:00" or "-hh:00" from the C library's standard-time offset, after tzset reads the
// zone settings. Example: timezone 18000 gives 300 minutes and hours -5, so "-05:00". timezone
// -3600 gives hours 1, so "+01:00", and 0 gives "+00:00".
std::string TimeZoneSuffix() {
  tzset();
  // timezone: seconds west of UTC in standard time, the bias's sign.
  const long biasMinutes = ::timezone / 60;
  const long hours = -biasMinutes / 60;
  return fmt::format("{}{:02d}:00", hours >= 0 ? '+' : '-', std::labs(hours));
}

std::string TzuvXML_cpIII::XMLDATETIME(const std::string&, const TStringList&) {
  const platform::DateTime now = platform::Now();
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  platform::DecodeDate(now, year, month, day);
  platform::DecodeTime(now, hour, minute, second, ms);
  // Prints year-month-day, then "T", then hour:minute:second, all zero-padded, followed by the
  // zone suffix; milliseconds are decoded but left out.
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}{}", year, month, day, hour, minute,
                     second, TimeZoneSuffix());
}

}  // namespace zuv
