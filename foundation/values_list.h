// TzuvValuesList: a tree of name/data pairs. Each node carries its own name and data and owns
// its children in the order they were added; there is no link from a child to its parent.
// Data storage and the layered settings fill such trees from nested sections.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace zuv {

// An index outside 0..Count-1: "List index out of bounds (%d)".
class EValuesListIndexError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

class TzuvValuesList {
 public:
  TzuvValuesList() = default;
  virtual ~TzuvValuesList();
  // Trees are copied only on purpose, through Assign.
  TzuvValuesList(const TzuvValuesList&) = delete;
  TzuvValuesList& operator=(const TzuvValuesList&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string_view name) { FName = std::string(name); }
  const std::string& Data() const { return FData; }
  void SetData(std::string_view data) { FData = std::string(data); }

  int Count() const { return GetCount(); }
  // The child at index (still owned by this node).
  TzuvValuesList* Values(int index) const { return GetValue(index); }

  // Frees every child and empties name and data.
  void Clear();
  // Deep copy: Clear, then name, data and every child at every level in order.
  void Assign(const TzuvValuesList& oSource);

  int GetCount() const;
  std::string GetValueName(int index) const;
  std::string GetValueData(int index) const;
  // The data of the first child whose name matches (ASCII letters without regard to case);
  // empty text when none does.
  std::string GetValueData(std::string_view sName) const;
  TzuvValuesList* GetValue(int index) const;
  // The first child whose name matches without regard to case; nullptr when none does.
  TzuvValuesList* GetValueByName(std::string_view sName) const;
  void SetValueName(int index, std::string_view sName);
  void SetValueData(int index, std::string_view sData);
  // Appends a new child and returns it (owned by this node).
  TzuvValuesList* AddValue(std::string_view sName, std::string_view sData);

 private:
  TzuvValuesList& Child(int index) const;

  std::string FName;
  std::string FData;
  std::vector<std::unique_ptr<TzuvValuesList>> FValues;
};

}  // namespace zuv
