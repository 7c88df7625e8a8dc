// The XML routine set: whole documents (create, release, load, save, text, shell, processing
// instructions, marked-node removal), navigation, node counts and leaf lists.
#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "engine/xml_routines.h"
#include "engine/xml_routines_internal.h"
#include "foundation/xml_document.h"
#include "foundation/xml_paths.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/utf8.h"

namespace zuv {

using xmlroutines::ReadInt;
using xmlroutines::TTempNode;
using xmlroutines::Upper;

namespace {

// Routines take a list of string arguments, usually a document alias first, and answer with a
// string: an alias, a count, "0" or "1", or nothing. Documents live in FDocs, each under a decimal
// alias, and every call resolves the alias through EntryByAlias or DocumentByAlias. Each entry has
// a navigation node, which the Goto and Exist routines move and the relative routines start from.
// Each entry also has a leaf list that GetLeafCount fills and GetLeafNameByIndex reads. Search
// results are wrappers that TTempNode gives back through their holder, while nodes kept longer are
// pinned; kRemoveMark names the attribute RemoveNodes looks for.
constexpr const char* kRemoveMark = "REMOVENODE";

// File names in scripts are relative to the program's folder.
void UseProgramFolderForDocuments() { (void)platform::SetCurrentDir(platform::ProgramFolder()); }

// A Boolean argument: a number (true unless 0) or True / False in any case.
bool ReadBool(const std::string& text) {
  std::int32_t number = 0;
  // Numbers are tried first: "2" and "-1" give true and "0" gives false. "true" or "FALSE" in any
  // ASCII case match the words. Anything else, such as "yes", raises a conversion error.
  if (platform::TryStrToInt(text, number)) return number != 0;
  if (platform::utf8::SameTextAscii(text, "TRUE")) return true;
  if (platform::utf8::SameTextAscii(text, "FALSE")) return false;
  throw platform::ConvertError(fmt::format("'{}' is not a valid boolean value", text));
}

// The number of child elements of element named name.
int CountNamedChildren(TzuvXMLNode* element, const std::string& name) {
  int count = 0;
  TTempNode cur(element, element->FindFirstChildElementByName(name));
  while (cur) {
    ++count;
    // The argument is read from cur before the move assignment releases cur's old wrapper, so the
    // next search still starts from a live node.
    cur = TTempNode(element, element->FindNextChildElementByName(cur.get()));
  }
  return count;
}

}  // namespace

// --- Documents

std::string TzuvXML_cpIII::CreateXMLDoc(const std::string&, const TStringList&) {
  TDocEntry entry;
  entry.doc = std::make_unique<TzuvXMLDocument>();
  // The counter only rises here, so a released alias is not handed out again: after "1" and "2",
  // releasing "2" still makes the next alias "3".
  ++FLastDocKey;
  entry.alias = std::to_string(FLastDocKey);
  FDocs.push_back(std::move(entry));
  return FDocs.back().alias;
}

std::string TzuvXML_cpIII::ReleaseXMLDoc(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  const TzuvXMLDocument* doc = entry.doc.get();
  // Aliases of its nodes stay in the table but name nothing from now on.
  for (TNodeEntry& node : FManagedNodes)
    if (node.doc == doc) node = {};
  // The entry's position comes from its address in the contiguous table. Erasing destroys the
  // document, which is why its node entries were cleared first, while entry and doc were still
  // valid.
  FDocs.erase(FDocs.begin() + (&entry - FDocs.data()));
  return {};
}

std::string TzuvXML_cpIII::LoadFile(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  // Relative file names resolve against the program folder, because the current directory is
  // changed first (its result is ignored).
  UseProgramFolderForDocuments();
  try {
    // Only a parser exception becomes "0"; any other failure leaves as an exception. Navigation is
    // reset to the root only after a successful load.
    entry.doc->LoadFile(p[1]);
  } catch (const EParserException&) {
    return "0";  // the document keeps its content and its navigation node
  }
  SetNavigationRoot(entry);
  return "1";
}

std::string TzuvXML_cpIII::DOMToString(const std::string&, const TStringList& p) {
  return DocumentByAlias(p[0]).DOMToString();
}

namespace {

// The argument list is the caller's own (routines only read it): the parse borrows the text's
// buffer and gives it back unchanged, so a large answer is not held twice.
void ParseArgumentInto(TzuvXMLDocument& doc, const std::string& text) {
  doc.StringToDOMBorrowing(const_cast<std::string&>(text));
}

}  // namespace

std::string TzuvXML_cpIII::StringToDOM(const std::string&, const TStringList& p) {
  ParseArgumentInto(DocumentByAlias(p[0]), p[1]);
  return {};
}

std::string TzuvXML_cpIII::LoadFromInputStream(const std::string& n, const TStringList& p) {
  // This routine is registered with any count, so it checks for exactly two arguments itself
  // before reading the second; StringToDOM depends on its registered count of 2 instead.
  ValidParamCount(n, 2, p);
  ParseArgumentInto(DocumentByAlias(p[0]), p[1]);
  return {};
}

std::string TzuvXML_cpIII::SaveFile(const std::string&, const TStringList& p) {
  TzuvXMLDocument& doc = DocumentByAlias(p[0]);
  const std::string& path = p[1];
  // Flags are found as upper-cased substrings anywhere in the third argument, so
  // "overwrite,createpath" sets both.
  const std::string flags = Upper(p[2]);
  UseProgramFolderForDocuments();
  const std::string folderPart = platform::ExtractFilePath(path);
  // A bare name such as "out.xml" has no folder part and skips the folder check. "sub/out.xml" is
  // expanded to a full folder path under the program folder before its existence is tested.
  const std::string folder = folderPart.empty() ? std::string() : platform::ExpandFileName(folderPart);
  if (!folder.empty() && !platform::DirectoryExists(folder)) {
    if (flags.find("CREATEPATH") == std::string::npos)
      throw platform::Exception(fmt::format(
          "File path {} does not exist and the CREATEPATH flag was not set", folder));
    (void)platform::CreateDir(folder);  // one level; a deeper gap fails at the write
  }
  std::string name = path;
  if (platform::FileExists(path)) {
    // INCREMENT wins over OVERWRITE. For an existing "out.xml", the stem is "out" and ext is
    // ".xml", so "out1.xml", "out2.xml" and so on are tried until one is free. The flags matter
    // only when the file exists.
    if (flags.find("INCREMENT") != std::string::npos) {
      const std::string ext = platform::ExtractFileExt(path);
      const std::string stem = path.substr(0, path.size() - ext.size());
      for (int i = 1;; ++i) {
        name = stem + std::to_string(i) + ext;
        if (!platform::FileExists(name)) break;
      }
    } else if (flags.find("OVERWRITE") == std::string::npos) {
      throw platform::Exception(
          fmt::format("File {} exists and the OVERWRITE flag was not set", path));
    }
  }
  doc.SaveFile(name);
  // The answer is the name actually written, which differs from the argument after INCREMENT.
  return name;
}

std::string TzuvXML_cpIII::DefineXmlHeader(const std::string&, const TStringList& p) {
  FXmlHeader = p[0];
  return {};
}

std::string TzuvXML_cpIII::DefineDocElementName(const std::string&, const TStringList& p) {
  FDocElementName = p[0];
  return {};
}

std::string TzuvXML_cpIII::BuildXMLShell(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  // DefineDocElementName must run before this routine. The header from DefineXmlHeader is used as
  // it stands, the shell replaces the document's content, and navigation goes back to the root.
  if (FDocElementName.empty())
    throw platform::Exception("Document Element Name not assigned on BuildXMLShell");
  entry.doc->StringToDOM(MakeXMLShell(FXmlHeader, FDocElementName));
  SetNavigationRoot(entry);
  return {};
}

std::string TzuvXML_cpIII::SetAutoFormatting(const std::string&, const TStringList& p) {
  DocumentByAlias(p[0]).DomDocument()->SetAutoFormatting(IsTrueValue(p[1]));
  return {};
}

std::string TzuvXML_cpIII::AddProcessingInstruction(const std::string&, const TStringList& p) {
  DocumentByAlias(p[0]).AddProcessingInstruction(p[1], p[2]);
  return {};
}

std::string TzuvXML_cpIII::RemovePIByTarget(const std::string&, const TStringList& p) {
  TzuvXMLDocument& doc = DocumentByAlias(p[0]);
  TzuvDOMDocument* dom = doc.DomDocument();
  // Only the first processing instruction with that target is removed; a missing one is not an
  // error.
  if (TzuvXMLNode* pi = doc.FindPIByTargetName(p[1])) dom->RemoveChild(pi);  // releases pi
  return {};
}

std::string TzuvXML_cpIII::RemoveNodes(const std::string&, const TStringList& p) {
  // Registered with any count, so the alias argument is checked here, raising the same error an
  // out-of-range list index gives.
  if (p.empty()) throw EListError("List index out of bounds (0)");
  TzuvXMLDocument& doc = DocumentByAlias(p[0]);
  TzuvXMLNode* root = doc.DocumentElement();
  // Without its element the document would save unreadable and later writes would go into
  // an element outside it: a mark on the document element is refused before anything goes.
  if (TTempNode(root, root->GetAttributeNode(kRemoveMark)))
    RaiseXMLDocError(-906,
                     fmt::format("{} is the document element on RemoveNodes", root->NodeName()));
  // Marked elements are collected first (as wrappers of their own), then taken out.
  std::vector<TTempNode> marked;
  // Removing during the walk would change the tree under the traversal, so this pass only
  // collects; each callback returns true.
  root->TraverseElements([&](TzuvXMLNode* element) {
    TTempNode attr(element, element->GetAttributeNode(kRemoveMark));
    if (attr) marked.emplace_back(root, element->Clone());
    return true;
  });
  for (TTempNode& element : marked) {
    TTempNode parent(element.get(), element->ParentNode());
    // An element without a parent is left as it is.
    if (parent) parent->RemoveChild(element.get());
  }
  return {};
}

// --- Navigation

std::string TzuvXML_cpIII::GotoRootNode(const std::string&, const TStringList& p) {
  SetNavigationRoot(EntryByAlias(p[0]));
  return {};
}

std::string TzuvXML_cpIII::GotoAbsoluteNode(const std::string&, const TStringList& p) {
  // The last argument selects whether the path starts at the document or at the navigation node;
  // the relative twin below passes false.
  DoGotoNode(EntryByAlias(p[0]), p[1], p[2], true);
  return {};
}

std::string TzuvXML_cpIII::GotoRelativeNode(const std::string&, const TStringList& p) {
  DoGotoNode(EntryByAlias(p[0]), p[1], p[2], false);
  return {};
}

std::string TzuvXML_cpIII::ExistAbsoluteNode(const std::string&, const TStringList& p) {
  return BoolToNumStr(DoExistNode(EntryByAlias(p[0]), p[1], p[2], true));
}

std::string TzuvXML_cpIII::ExistRelativeNode(const std::string&, const TStringList& p) {
  return BoolToNumStr(DoExistNode(EntryByAlias(p[0]), p[1], p[2], false));
}

std::string TzuvXML_cpIII::ExistRelativeNodeAny(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  TPinned target;
  {
    TzuvXMLNode* nav = NavigationNode(entry);
    TTempNode found(nav, nav->FindFirstElementInTree(p[1]));
    if (!found) return "0";
    // The found wrapper is released when this block ends, so the node is pinned first to outlive
    // it. Navigation moves only on a find; "0" leaves it where it was.
    target = Pin(found.get());
  }
  SetNavigationNode(entry, target);
  return "1";
}

std::string TzuvXML_cpIII::GotoNodeChildByIndex(const std::string&, const TStringList& p) {
  return BoolToNumStr(DoGotoChildByIndex(EntryByAlias(p[0]), p[1], p[2], p[3], false));
}

std::string TzuvXML_cpIII::GotoAbsNodeChildByIndex(const std::string&, const TStringList& p) {
  return BoolToNumStr(DoGotoChildByIndex(EntryByAlias(p[0]), p[1], p[2], p[3], true));
}

std::string TzuvXML_cpIII::GotoParentNode(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  std::int32_t count = 0;
  // A count that is not a number, or is zero or negative, moves nothing and answers empty.
  if (!platform::TryStrToInt(p[1], count) || count <= 0) return {};
  TPinned target;
  {
    TzuvXMLNode* nav = NavigationNode(entry);
    // Each parent is held by the wrapper before it; releasing the first frees the chain.
    TTempNode first;
    TzuvXMLNode* cur = nav;
    // Example: with navigation on a child of the document element and a count of 3, the climb
    // reaches the document element, then the document node, then stops, so navigation lands on the
    // document node.
    for (std::int32_t i = 0; i < count; ++i) {
      TzuvXMLNode* parent = cur->ParentNode();
      if (parent == nullptr) break;  // the document node is as high as it goes
      if (!first) first = TTempNode(cur, parent);
      cur = parent;
    }
    // A navigation node with no parent at all leaves navigation unchanged.
    if (!first) return {};
    target = Pin(cur);
  }
  SetNavigationNode(entry, target);
  return {};
}

std::string TzuvXML_cpIII::GetAbsoluteNodeCount(const std::string&, const TStringList& p) {
  TzuvXMLDocument& doc = DocumentByAlias(p[0]);
  TTempNode element(doc.DocumentElement(), doc.GetElement(p[1]));
  if (!element) return "0";
  // An empty name counts every child through GetChildCount; a name counts only the child elements
  // with that name.
  return std::to_string(p[2].empty() ? element->GetChildCount() : CountNamedChildren(element.get(), p[2]));
}

std::string TzuvXML_cpIII::GetRelativeNodeCount(const std::string&, const TStringList& p) {
  TzuvXMLNode* nav = NavigationNode(EntryByAlias(p[0]));
  TTempNode found;
  TzuvXMLNode* element = nav;
  // An empty path counts at the navigation node itself. Otherwise the element is looked up below
  // it, and a miss answers "0".
  if (!p[1].empty()) {
    found = TTempNode(nav, nav->GetElement(p[1]));
    element = found.get();
  }
  if (element == nullptr) return "0";
  return std::to_string(p[2].empty() ? element->GetChildCount() : CountNamedChildren(element, p[2]));
}

std::string TzuvXML_cpIII::GetCurrentAbsolutePath(const std::string&, const TStringList& p) {
  return NavigationNode(EntryByAlias(p[0]))->AbsolutePath();
}

// --- Leaves

std::string TzuvXML_cpIII::GetLeafCount(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  // The old list is dropped first, so a failed count leaves GetLeafNameByIndex nothing to hand
  // out.
  entry.leaves.clear();
  // A path equal to the document element's name (ASCII case ignored) goes straight to the root.
  // Any other path must exist, and the third argument, read as a Boolean, selects an absolute
  // path. The walk then starts at whatever the navigation node is.
  if (platform::utf8::SameTextAscii(p[1], entry.doc->DocumentElement()->NodeName())) {
    SetNavigationRoot(entry);
  } else if (!DoExistNode(entry, p[1], "1", ReadBool(p[2]))) {
    return "0";
  }
  std::vector<TLeaf> leaves;
  NavigationNode(entry)->TraverseElements([&](TzuvXMLNode* element) {
    if (element->XMLDocument() == nullptr)
      throw platform::Exception("XML Node not associated with XML Document on FindLeafNodes");
    // A leaf is an element with no element children; text inside it does not matter.
    if (!element->HasElementChildren()) {
      std::string path = element->AbsolutePath();
      std::string key = platform::utf8::UpperCase(path);  // compared without regard to case
      // Example: "/Root/ab" and "/Root/A/B" both give the key "ROOTAB".
      std::erase(key, '/');
      leaves.push_back({std::move(key), std::move(path)});
    }
    return true;
  });
  // The stable sort keeps equal keys in traversal order, so each leaf's index repeats from call to
  // call.
  std::stable_sort(leaves.begin(), leaves.end(),
                   [](const TLeaf& a, const TLeaf& b) { return a.key < b.key; });
  entry.leaves = std::move(leaves);
  return std::to_string(entry.leaves.size());
}

std::string TzuvXML_cpIII::GetLeafNameByIndex(const std::string&, const TStringList& p) {
  TDocEntry& entry = EntryByAlias(p[0]);
  const int index = ReadInt(p[1]);
  // Indexes count from 1 over the list the last GetLeafCount built for this document. 0, a
  // negative index or one past the end answers empty, and ReadInt raises on a non-number.
  if (index < 1 || static_cast<std::size_t>(index) > entry.leaves.size()) return {};
  return entry.leaves[static_cast<std::size_t>(index) - 1].path;
}

}  // namespace zuv
