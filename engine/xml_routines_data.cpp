// The XML routine set: data, attributes, comments and CDATA sections read and written by
// slash path, from the document (absolute) or from the navigation node (relative).
#include <fmt/format.h>

#include "engine/xml_routines.h"
#include "engine/xml_routines_internal.h"
#include "foundation/xml_document.h"

namespace zuv {

using xmlroutines::ElementAt;
using xmlroutines::NthNamedChild;
using xmlroutines::ReadInt;
using xmlroutines::TTempNode;

namespace {

// An ACORD document never gets an empty value written by the data routines.
bool CanWriteValue(TzuvXMLDocument& doc, const std::string& value) {
  // Only the document element's name is compared, exactly; any non-empty value passes, and so does
  // an empty one under any other element name.
  return !(value.empty() && doc.DocumentElement()->NodeName() == "ACORD");
}

// The element of a data, comment or CDATA path and the field below it. Absolute paths of one
// step name the element itself.
TXMLPathParts DataParts(const std::string& path, bool absolute) {
  TXMLPathParts parts = SplitXMLPath(path);
  // Absolute "a" splits to {"", "a"} and becomes {"a", ""}, the element a itself; absolute "a/b"
  // stays {"a", "b"}, field b of a. Relative "a" stays {"", "a"}, field a of the navigation node.
  if (absolute && parts.parent.empty()) std::swap(parts.parent, parts.last);
  return parts;
}

}  // namespace

// --- Data

void TzuvXML_cpIII::WriteData(TDocEntry& entry, const std::string& path, const std::string& value,
                              bool absolute) {
  // The refusal comes before anything is made, so a declined write leaves no new elements behind.
  if (!CanWriteValue(*entry.doc, value)) return;
  const TXMLPathParts parts = DataParts(path, absolute);
  TzuvXMLNode* base = absolute ? nullptr : NavigationNode(entry);
  // With create set, ElementAt makes the missing elements, so an invalid field name must raise
  // first to leave the document untouched.
  if (!parts.last.empty()) CheckXmlName(parts.last);  // before the path is made
  TTempNode element = ElementAt(*entry.doc, base, parts.parent, absolute, true);
  // An empty last part means the path named the element itself, so its whole text content is
  // replaced rather than a child field.
  if (parts.last.empty())
    element->SetTextContent(value);
  else
    element->SetFieldText(parts.last, value);
}

std::string TzuvXML_cpIII::ReadData(TDocEntry& entry, const std::string& path, bool absolute) {
  const TXMLPathParts parts = DataParts(path, absolute);
  TzuvXMLNode* base = absolute ? nullptr : NavigationNode(entry);
  // Reading never creates: a missing element gives empty text, the same as an element with no
  // text.
  TTempNode element = ElementAt(*entry.doc, base, parts.parent, absolute, false);
  if (!element) return {};
  return parts.last.empty() ? element->TextContent() : element->GetFieldText(parts.last);
}

std::string TzuvXML_cpIII::SetAbsoluteXMLData(const std::string&, const TStringList& p) {
  // p[0] is the document alias (EntryByAlias throws for an unknown one), p[1] the path and p[2]
  // the value.
  WriteData(EntryByAlias(p[0]), p[1], p[2], true);
  return {};
}

std::string TzuvXML_cpIII::GetAbsoluteXMLData(const std::string&, const TStringList& p) {
  return ReadData(EntryByAlias(p[0]), p[1], true);
}

std::string TzuvXML_cpIII::SetRelativeXMLData(const std::string&, const TStringList& p) {
  WriteData(EntryByAlias(p[0]), p[1], p[2], false);
  return {};
}

std::string TzuvXML_cpIII::GetRelativeXMLData(const std::string&, const TStringList& p) {
  return ReadData(EntryByAlias(p[0]), p[1], false);
}

std::string TzuvXML_cpIII::SetRelativeXMLDataByAttr(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  // DoExistNode moves the navigation node to the selected child, so it stays there afterwards. The
  // text is written directly, without the CanWriteValue check.
  if (DoExistNode(entry, p[1], p[2], false)) NavigationNode(entry)->SetTextContent(p[3]);
  return {};
}

std::string TzuvXML_cpIII::GetRelativeXMLDataByAttr(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  // When no child matches, the navigation node stays where it was and the result is empty.
  if (!DoExistNode(entry, p[1], p[2], false)) return {};
  return NavigationNode(entry)->TextContent();
}

// --- Attributes

std::string TzuvXML_cpIII::SetAbsoluteXMLAttr(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  const TXMLPathParts parts = SplitXMLPath(p[1]);
  // Checked before the element is made (without an element path nothing is made).
  if (!parts.parent.empty()) CheckXmlName(parts.last);
  // With create set, the elements along the parent path are made when missing before the attribute
  // is set.
  TTempNode element = ElementAt(*entry.doc, nullptr, parts.parent, true, true);
  element->SetAttributeValue(parts.last, p[2]);
  return {};
}

std::string TzuvXML_cpIII::SetRelativeXMLAttr(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  // An empty path returns before the navigation node is read, so an unset navigation node raises
  // nothing here.
  if (p[1].empty()) return {};
  const TXMLPathParts parts = SplitXMLPath(p[1]);
  TzuvXMLNode* nav = NavigationNode(entry);
  CheckXmlName(parts.last);  // before the element is made
  TTempNode element = ElementAt(*entry.doc, nav, parts.parent, false, true);
  element->SetAttributeValue(parts.last, p[2]);
  return {};
}

std::string TzuvXML_cpIII::ReadAttr(TDocEntry& entry, const std::string& path,
                                    const std::string& index, bool absolute) {
  // An empty index gives 0, which picks no position. From 1 upward it picks the n-th same-named
  // element, 1 being the first.
  const int n = index.empty() ? 0 : ReadInt(index);
  const TXMLPathParts parts = SplitXMLPath(path);
  TzuvXMLDocument& doc = *entry.doc;
  TTempNode base;
  TTempNode element;
  if (absolute) {
    if (n > 0) {
      // Absolute "a/b/c" with index 2: inner is {"a", "b"}, so the second b under a is chosen and
      // its attribute c is read.
      const TXMLPathParts inner = SplitXMLPath(parts.parent);
      base = TTempNode(doc.DocumentElement(), doc.GetElement(inner.parent));
      if (base) element = NthNamedChild(base.get(), inner.last, n);
    } else {
      element = TTempNode(doc.DocumentElement(), doc.GetElement(parts.parent));
    }
  } else {
    TzuvXMLNode* nav = NavigationNode(entry);
    // A one-step path has no element part to index, so it falls to the else branch and reads the
    // attribute on the navigation node itself.
    if (n > 0 && !parts.parent.empty()) {
      const TXMLPathParts inner = SplitXMLPath(parts.parent);
      TzuvXMLNode* from = nav;
      // Without an inner parent, the count runs over the navigation node's own children; from then
      // stays the navigation node, which no temporary owns.
      if (!inner.parent.empty()) {
        base = TTempNode(nav, nav->GetElement(inner.parent));
        from = base.get();
      }
      // from is null only when the lookup of the inner parent failed.
      if (from != nullptr) element = NthNamedChild(from, inner.last, n);
    } else {
      element = TTempNode(nav, nav->GetCurrentRelativeElement(parts.parent));
    }
  }
  return element ? element->GetAttributeValue(parts.last) : std::string();
}

std::string TzuvXML_cpIII::GetAbsoluteXMLAttr(const std::string&, const TStringList& p) {
  return ReadAttr(EntryByAlias(p[0]), p[1], p[2], true);
}

std::string TzuvXML_cpIII::GetRelativeXMLAttr(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  if (p[1].empty()) return {};
  return ReadAttr(entry, p[1], p[2], false);
}

// --- Comments

void TzuvXML_cpIII::WriteComment(TDocEntry& entry, const std::string& path,
                                 const std::string& comment, bool absolute) {
  const TXMLPathParts parts = DataParts(path, absolute);
  TzuvXMLNode* base = absolute ? nullptr : NavigationNode(entry);
  // As with data, a bad field name raises before the path is made.
  if (!parts.last.empty()) CheckXmlName(parts.last);  // before the path is made
  TTempNode element = ElementAt(*entry.doc, base, parts.parent, absolute, true);
  // The comment is added to the element itself, or to its field named by the last part.
  if (parts.last.empty())
    element->AddComment(comment);
  else
    element->AddFieldComment(parts.last, comment);
}

std::string TzuvXML_cpIII::SetAbsoluteXMLComment(const std::string&, const TStringList& p) {
  WriteComment(EntryByAlias(p[0]), p[1], p[2], true);
  return {};
}

std::string TzuvXML_cpIII::SetRelativeXMLComment(const std::string&, const TStringList& p) {
  WriteComment(EntryByAlias(p[0]), p[1], p[2], false);
  return {};
}

// --- CDATA

void TzuvXML_cpIII::WriteCDATA(TDocEntry& entry, const std::string& path, const std::string& data,
                               bool absolute) {
  const TXMLPathParts parts = DataParts(path, absolute);
  // The two parts are joined again: absolute "a" becomes parent "a" and last "", so full is "a";
  // relative "x/y" gives "x/y".
  std::string full = parts.parent;
  if (!parts.last.empty()) full = full.empty() ? parts.last : full + "/" + parts.last;
  TzuvXMLDocument& doc = *entry.doc;
  TzuvXMLNode* root = doc.DocumentElement();
  TzuvXMLNode* nav = absolute ? nullptr : NavigationNode(entry);
  // Only elements below the start are replaced: the document element, or the navigation
  // node itself for an empty path, would leave the document without its element.
  if (full.empty()) RaiseXMLDocError(-906, "Empty path string on CreatePath");
  TTempNode existing = absolute ? TTempNode(root, doc.GetElement(full)) : TTempNode(nav, nav->GetElement(full));
  if (existing) {
    // Wrappers differ, so identity is compared through the DOM nodes they are associated with.
    if (root->AssociatedToDOMNode() && existing->DomNode() == root->DomNode())
      RaiseXMLDocError(-906, fmt::format("{} is the document element", full));
    TTempNode parent(existing.get(), existing->ParentNode());
    // Only the element the lookup found is removed; the whole element goes, not just its content.
    if (parent) parent->RemoveChild(existing.get());
  }
  // The temporary of the removed element is released before the path is made again.
  existing.Reset();
  TTempNode created = absolute ? TTempNode(root, doc.CreatePath(full)) : TTempNode(nav, nav->CreatePath(full));
  // The freshly made element holds just this CDATA section, so each call replaces the data rather
  // than adding to it.
  created->AddCDATASection(data);
}

std::string TzuvXML_cpIII::SetAbsoluteXMLCDATA(const std::string&, const TStringList& p) {
  WriteCDATA(EntryByAlias(p[0]), p[1], p[2], true);
  return {};
}

std::string TzuvXML_cpIII::SetRelativeXMLCDATA(const std::string&, const TStringList& p) {
  WriteCDATA(EntryByAlias(p[0]), p[1], p[2], false);
  return {};
}

}  // namespace zuv
