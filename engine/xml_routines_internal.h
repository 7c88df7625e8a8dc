// Internal to the XML routine set's modules: the guard of a search result, the element
// lookups they share and the small readers of routine arguments.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "foundation/xml_node.h"

namespace zuv {
class TzuvXMLDocument;
}

namespace zuv::xmlroutines {

// A wrapper that a search handed out, released through its holder when the guard ends.
class TTempNode {
 public:
  TTempNode() = default;
  TTempNode(TzuvXMLNode* holder, TzuvXMLNode* node) : holder_(holder), node_(node) {}
  ~TTempNode() { Reset(); }
  TTempNode(TTempNode&& other) noexcept
      : holder_(std::exchange(other.holder_, nullptr)), node_(std::exchange(other.node_, nullptr)) {}
  TTempNode& operator=(TTempNode&& other) noexcept {
    if (this != &other) {
      Reset();
      holder_ = std::exchange(other.holder_, nullptr);
      node_ = std::exchange(other.node_, nullptr);
    }
    return *this;
  }
  TTempNode(const TTempNode&) = delete;
  TTempNode& operator=(const TTempNode&) = delete;

  TzuvXMLNode* get() const { return node_; }
  TzuvXMLNode* operator->() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }
  void Reset() {
    if (holder_ != nullptr && node_ != nullptr) holder_->ReleaseNode(node_);
    holder_ = node_ = nullptr;
  }

 private:
  TzuvXMLNode* holder_ = nullptr;
  TzuvXMLNode* node_ = nullptr;
};

// The element at path: from the document (an empty path finds nothing) or below base (base
// itself for an empty path); created when create allows and it is missing.
TTempNode ElementAt(TzuvXMLDocument& doc, TzuvXMLNode* base, const std::string& path,
                    bool absolute, bool create);
// The n-th (from 1; the first for less) child element named name of base, held by base; with
// create, each missing one up to the n-th is made.
TTempNode NthNamedChild(TzuvXMLNode* base, const std::string& name, int n, bool create = false);

// A document saves readable only while its document node holds its one element and, beside
// it, nothing but comments and processing instructions. These raise -906, before anything
// changes, when removing child from parent (inserting it into parent) would take the
// document element out of its document or put a second element, or text, beside it.
void CheckRemoval(TzuvXMLNode* parent, TzuvXMLNode* child, std::string_view routine);
void CheckInsertion(TzuvXMLNode* parent, TzuvXMLNode* child, std::string_view routine);
// The same for a node of that type and name that is not the document element.
void CheckDocumentLevel(TzuvXMLNode* parent, TzuvXMLNodeType type, std::string_view name,
                        std::string_view routine);

// The platform's integer conversion (raises its conversion error).
int ReadInt(std::string_view text);
// Upper-cased ASCII letters.
std::string Upper(std::string_view text);

}  // namespace zuv::xmlroutines
