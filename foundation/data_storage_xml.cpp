// XML form of the data storage: element paths below the document element, items as child
// elements or attributes. The document is read on demand; entity references are resolved as
// it loads.
#include <string>
#include <vector>

#include "foundation/data_storage_access.h"
#include "foundation/xml_errors.h"
#include "foundation/xml_document.h"
#include "foundation/xml_node.h"
#include "foundation/xml_paths.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

// A wrapper handed out by a holder, released through that holder when the scope ends.
class HeldNode {
 public:
  HeldNode(TzuvXMLNode* holder, TzuvXMLNode* node) : holder_(holder), node_(node) {}
  ~HeldNode() {
    if (holder_ && node_) holder_->ReleaseNode(node_);
  }
  HeldNode(const HeldNode&) = delete;
  HeldNode& operator=(const HeldNode&) = delete;
  TzuvXMLNode* operator->() const { return node_; }
  TzuvXMLNode* get() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }

 private:
  TzuvXMLNode* holder_;
  TzuvXMLNode* node_;
};

// What the document's GetElement and CreatePath hand out is held by the document element
// wrapper.
HeldNode DocElement(TzuvXMLDocument& doc, std::string_view path) {
  return HeldNode(doc.DocumentElement(), doc.GetElement(path));
}

std::string ItemPath(std::string_view sPath, std::string_view sItem) {
  return PathAddSlash(sPath) + PathAddSlash(sItem);
}

// Calls visit(child) for each child of parent (each child element with elementsOnly), walking
// the children once; each wrapper is held only while it is visited. visit returns false to
// stop.
template <class Visit>
void ForEachChild(TzuvXMLNode* parent, bool elementsOnly, Visit visit) {
  TzuvXMLNode* child = elementsOnly ? parent->FindFirstChildElement() : parent->FirstChild();
  while (child != nullptr) {
    const HeldNode held(parent, child);
    if (!visit(child)) return;
    child = elementsOnly ? parent->FindNextChildElement(child) : parent->FindNextChildNode(child);
  }
}

// Adds the element children of element (name, text content) below oValues, to any depth.
// Each level holds the wrapper of its current child only; a stack stands for recursion, as
// the nesting may be as deep as the document layer allows.
void AddChildElements(TzuvXMLNode* element, TzuvValuesList& oValues) {
  struct Level {
    TzuvXMLNode* parent;
    TzuvXMLNode* child;  // held by parent
    TzuvValuesList* values;
  };
  std::vector<Level> levels{{element, element->FindFirstChildElement(), &oValues}};
  bool entered = false;  // the top level's child has had its own children added
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.child == nullptr) {
      levels.pop_back();
      entered = true;
      continue;
    }
    if (!entered) {
      TzuvXMLNode* child = level.child;
      TzuvValuesList* value = level.values->AddValue(child->NodeName(), child->TextContent());
      levels.push_back({child, child->FindFirstChildElement(), value});
      continue;
    }
    TzuvXMLNode* next = level.parent->FindNextChildElement(level.child);
    level.parent->ReleaseNode(level.child);
    level.child = next;
    entered = false;
  }
}

// Removes the texts and CDATA sections directly inside element (its own value); blanks
// between its elements stay, as they are only the file's layout.
void RemoveOwnTexts(TzuvXMLNode* element) {
  TzuvXMLNode* child = element->FirstChild();
  while (child != nullptr) {
    TzuvXMLNode* next = element->FindNextChildNode(child);
    const TzuvXMLNodeType type = child->NodeType();
    const bool ownText = type == ntCDATASection ||
                         (type == ntText && !platform::TrimView(child->NodeValue()).empty());
    if (ownText)
      element->RemoveChild(child);  // releases the wrapper too
    else
      element->ReleaseNode(child);
    child = next;
  }
}

}  // namespace

TzuvXMLDataStorageAccess::TzuvXMLDataStorageAccess(const std::string& sStorageName)
    : FXmlDoc(std::make_unique<TzuvXMLDocument>()) {
  FXmlDoc->SetFileName(sStorageName);
}

TzuvXMLDataStorageAccess::~TzuvXMLDataStorageAccess() = default;

void TzuvXMLDataStorageAccess::EnsureLoaded() {
  if (FLoaded) return;
  FXmlDoc->LoadFile();
  if (FXmlDoc->DocumentElement()->AssociatedToDOMNode())
    FXmlDoc->DocumentElement()->ResolveEntityReferences(TzuvEntityResolveOption::eroReplace);
  FLoaded = true;
  FPIList.clear();
  TzuvDOMDocument* dom = FXmlDoc->DomDocument();
  ForEachChild(dom, false, [this](TzuvXMLNode* node) {
    if (node->NodeType() == ntProcessingInstruction)
      FPIList.push_back(node->PITarget() + "=<" + node->PIData() + ">");
    return true;
  });
}

void TzuvXMLDataStorageAccess::Flush() {
  if (FLoaded) FXmlDoc->SaveFile();
}

void TzuvXMLDataStorageAccess::Load() {
  FLoaded = false;
  EnsureLoaded();
}

bool TzuvXMLDataStorageAccess::PathExists(std::string_view sPath) {
  EnsureLoaded();
  return FXmlDoc->PathExists(sPath);
}

bool TzuvXMLDataStorageAccess::ValueExists(std::string_view sPath, std::string_view sItem) {
  EnsureLoaded();
  return static_cast<bool>(DocElement(*FXmlDoc, PathAddSlash(sPath) + std::string(sItem)));
}

void TzuvXMLDataStorageAccess::DeleteKey(std::string_view sPath, std::string_view sItem) {
  EraseSection(ItemPath(sPath, sItem));
}

std::string TzuvXMLDataStorageAccess::ReadData(std::string_view sPath, std::string_view sItem) {
  EnsureLoaded();
  return FXmlDoc->ReadField(PathAddSlash(sPath) + std::string(sItem));
}

void TzuvXMLDataStorageAccess::WriteData(std::string_view sPath, std::string_view sItem,
                                         std::string_view sValue, bool bCDATA) {
  EnsureLoaded();
  // An item that names the document element is that element, as a read finds it. It cannot
  // be made anew, so a CDATA write replaces only its own value and keeps its elements.
  if (HeldNode element = DocElement(*FXmlDoc, PathAddSlash(sPath) + std::string(sItem));
      element && element->DomNode() == FXmlDoc->DocumentElement()->DomNode()) {
    if (bCDATA) {
      RemoveOwnTexts(element.get());
      element->AddCDATASection(sValue);
    } else {
      element->SetTextContent(sValue);
    }
    return;
  }
  const std::string target = ItemPath(sPath, sItem);
  if (!bCDATA) {
    FXmlDoc->WriteField(target, sValue);
    return;
  }
  // The element is made anew, so it ends up as the last child of its parent and holds
  // nothing but the CDATA section.
  EraseSection(target);
  HeldNode element(FXmlDoc->DocumentElement(), FXmlDoc->CreatePath(target));
  if (element) element->AddCDATASection(sValue);
}

std::string TzuvXMLDataStorageAccess::ReadAttribute(std::string_view sPath,
                                                    std::string_view sItem) {
  EnsureLoaded();
  HeldNode element = DocElement(*FXmlDoc, PathAddSlash(sPath));
  return element ? element->GetAttributeValue(sItem) : std::string();
}

void TzuvXMLDataStorageAccess::WriteAttribute(std::string_view sPath, std::string_view sItem,
                                              std::string_view sValue) {
  EnsureLoaded();
  HeldNode element = DocElement(*FXmlDoc, PathAddSlash(sPath));
  if (element) element->SetAttributeValue(sItem, sValue);
}

void TzuvXMLDataStorageAccess::ListChildren(std::string_view sPath,
                                            std::vector<std::string>& oNames, ChildText form) {
  EnsureLoaded();
  HeldNode element = DocElement(*FXmlDoc, sPath);
  if (!element) return;
  ForEachChild(element.get(), true, [&oNames, form](TzuvXMLNode* child) {
    switch (form) {
      case ChildText::Name:
        oNames.push_back(child->NodeName());
        break;
      case ChildText::Pair:
        oNames.push_back(child->NodeName() + "=" + child->TextContent());
        break;
      case ChildText::Value:
        oNames.push_back(child->TextContent());
        break;
    }
    return true;
  });
}

void TzuvXMLDataStorageAccess::GetValueNames(std::string_view sPath,
                                             std::vector<std::string>& oNames) {
  ListChildren(sPath, oNames, ChildText::Name);
}

void TzuvXMLDataStorageAccess::GetValueNameDataPairs(std::string_view sPath,
                                                     std::vector<std::string>& oNames) {
  ListChildren(sPath, oNames, ChildText::Pair);
}

void TzuvXMLDataStorageAccess::GetValues(std::string_view sPath,
                                         std::vector<std::string>& oNames) {
  ListChildren(sPath, oNames, ChildText::Value);
}

void TzuvXMLDataStorageAccess::GetNestedValues(std::string_view sPath, TzuvValuesList& oValues) {
  EnsureLoaded();
  HeldNode element = DocElement(*FXmlDoc, sPath);
  if (!element) return;
  oValues.SetName(element->NodeName());
  AddChildElements(element.get(), oValues);
}

void TzuvXMLDataStorageAccess::EraseSection(std::string_view sPath) {
  EnsureLoaded();
  HeldNode element = DocElement(*FXmlDoc, sPath);
  if (!element) return;
  // The document element itself is never removed: a file without one could not be read
  // again.
  TzuvXMLNode* root = FXmlDoc->DocumentElement();
  if (element->DomNode() == root->DomNode()) return;
  TzuvXMLNode* parent = element->ParentNode();  // held by element, freed with it
  if (parent) parent->RemoveChild(element.get());
}

std::string TzuvXMLDataStorageAccess::FindValueNameByID(std::string_view sPath,
                                                        std::string_view sID) {
  EnsureLoaded();
  TzuvXMLNode* root = FXmlDoc->DocumentElement();
  if (!root->AssociatedToDOMNode()) return {};
  std::string searchPath(sPath);
  if (platform::utf8::SameTextAscii(PathFirst(sPath), root->NodeName()))
    searchPath = PathRest(sPath);
  HeldNode found(root, searchPath.empty() ? nullptr : root->GetElement(PathAddSlash(searchPath)));
  TzuvXMLNode* parent = searchPath.empty() ? root : found.get();
  if (!parent) return {};
  std::string name;
  ForEachChild(parent, true, [&name, sID](TzuvXMLNode* child) {
    if (!platform::utf8::SameTextAscii(child->GetAttributeValue("id"), sID)) return true;
    name = child->NodeName();
    return false;
  });
  return name;
}

const std::vector<std::string>& TzuvXMLDataStorageAccess::GetProcessingInstructions() {
  EnsureLoaded();
  return FPIList;
}

}  // namespace zuv
