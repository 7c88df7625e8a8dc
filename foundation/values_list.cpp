/*
 * Carries out the name/data tree's node methods. Every index-based read or write goes through
 * Child, which checks bounds and raises EValuesListIndexError. Lookup by name scans children in
 * order and returns the first whose name matches without regard to ASCII case. Assign copies
 * deeply through recursive AddValue/Assign calls.
 */
#include "foundation/values_list.h"

#include <fmt/format.h>

#include "platform/utf8.h"

namespace zuv {

TzuvValuesList::~TzuvValuesList() = default;

// The negative test comes first so the unsigned cast only sees non-negative values; with three
// children, index 3 or -1 raises "List index out of bounds (3)" or "(-1)".
TzuvValuesList& TzuvValuesList::Child(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FValues.size())
    throw EValuesListIndexError(fmt::format("List index out of bounds ({})", index));
  return *FValues[static_cast<std::size_t>(index)];
}

void TzuvValuesList::Clear() {
  FValues.clear();
  FName.clear();
  FData.clear();
}

void TzuvValuesList::Assign(const TzuvValuesList& oSource) {
  // The copy is built before anything is freed, so a source inside this very tree (or the
  // node itself) is never read after it was cleared.
  TzuvValuesList copy;
  copy.FName = oSource.FName;
  copy.FData = oSource.FData;
  for (const auto& child : oSource.FValues)
    copy.AddValue(child->FName, child->FData)->Assign(*child);
  FName = std::move(copy.FName);
  FData = std::move(copy.FData);
  FValues = std::move(copy.FValues);
}

int TzuvValuesList::GetCount() const { return static_cast<int>(FValues.size()); }

std::string TzuvValuesList::GetValueName(int index) const { return Child(index).FName; }

std::string TzuvValuesList::GetValueData(int index) const { return Child(index).FData; }

std::string TzuvValuesList::GetValueData(std::string_view sName) const {
  const TzuvValuesList* child = GetValueByName(sName);
  return child ? child->FData : std::string();
}

TzuvValuesList* TzuvValuesList::GetValue(int index) const { return &Child(index); }

TzuvValuesList* TzuvValuesList::GetValueByName(std::string_view sName) const {
  // With duplicate names, only the earliest-added child is ever found.
  for (const auto& child : FValues)
    if (platform::utf8::SameTextAscii(child->FName, sName)) return child.get();
  return nullptr;
}

void TzuvValuesList::SetValueName(int index, std::string_view sName) {
  Child(index).FName = std::string(sName);
}

void TzuvValuesList::SetValueData(int index, std::string_view sData) {
  Child(index).FData = std::string(sData);
}

TzuvValuesList* TzuvValuesList::AddValue(std::string_view sName, std::string_view sData) {
  auto child = std::make_unique<TzuvValuesList>();
  child->FName = std::string(sName);
  child->FData = std::string(sData);
  FValues.push_back(std::move(child));
  return FValues.back().get();
}

}  // namespace zuv
