/*
 * Keeps a registry of named routines with their handlers and expected argument counts, and
 * dispatches calls to them. TInstructionsBroker stores entries and names in two parallel vectors
 * at matching positions, plus a map from each ASCII upper-cased name to its position.
 * Tzuv_cpI_InstructionInterface looks a name up there, checks the argument count and runs the
 * handler. A few shared helpers convert between flags and their text forms.
 */
#include "engine/routine_registry.h"

#include "foundation/general.h"
#include "platform/utf8.h"

namespace zuv {

// --- TInstructionsBroker

void TInstructionsBroker::AddInstruction(std::string iName, TInstruction iProc, int paramCount) {
  // Count() taken before the push is the position the new entry takes.
  const int position = Count();
  fList.push_back(TInstructionItem{this, std::move(iProc), paramCount});
  // The first entry of a name stays in charge.
  fIndex.try_emplace(platform::utf8::AsciiUpperCase(iName), position);
  fInstructions.push_back(std::move(iName));
}

int TInstructionsBroker::GetIndex(std::string_view iName) const {
  const auto found = fIndex.find(platform::utf8::AsciiUpperCase(iName));
  return found == fIndex.end() ? -1 : found->second;
}

const TInstructionItem& TInstructionsBroker::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError("InstructionsBroker: Index out of bounds");
  return fList[static_cast<std::size_t>(index)];
}

TInstructionItem& TInstructionsBroker::Item(int index) {
  if (index < 0 || index >= Count()) throw EListError("InstructionsBroker: Index out of bounds");
  return fList[static_cast<std::size_t>(index)];
}

void TInstructionsBroker::SetItem(int index, TInstructionItem item) {
  if (index < 0 || index >= Count()) throw EListError("InstructionItem Error");
  // The owner is set to this broker whatever the item carried.
  item.Owner = this;
  fList[static_cast<std::size_t>(index)] = std::move(item);
}

const std::string& TInstructionsBroker::Name(int index) const {
  Item(index);  // range check
  return fInstructions[static_cast<std::size_t>(index)];
}

void TInstructionsBroker::Delete(int index) {
  Item(index);  // range check
  // Names go with their entries so that positions keep matching.
  fList.erase(fList.begin() + index);
  fInstructions.erase(fInstructions.begin() + index);
  // Erasing shifts each later position down by one, so the whole map is rebuilt; it keeps the
  // first position of each name, as AddInstruction does.
  RebuildIndex();
}

void TInstructionsBroker::Clear() {
  fList.clear();
  fInstructions.clear();
  fIndex.clear();
}

void TInstructionsBroker::RebuildIndex() {
  fIndex.clear();
  for (std::size_t i = 0; i < fInstructions.size(); ++i)
    fIndex.try_emplace(platform::utf8::AsciiUpperCase(fInstructions[i]), static_cast<int>(i));
}

// --- Tzuv_cpI_InstructionInterface

Tzuv_cpI_InstructionInterface::~Tzuv_cpI_InstructionInterface() = default;

bool Tzuv_cpI_InstructionInterface::ExecuteRoutine(const std::string& sName, TStringList& oParams,
                                                   std::string& sValue) {
  const int index = pInstructionsBroker.GetIndex(sName);
  // Unknown names and entries without a handler both yield false and leave sValue unchanged.
  if (index < 0) return false;
  const TInstructionItem& item = pInstructionsBroker.Item(index);
  if (!item.OnInstruction) return false;
  // kAnyParamCount skips the count check; otherwise ValidParamCount compares the number of
  // arguments with the entry's count.
  if (item.ParamCount != kAnyParamCount) ValidParamCount(sName, item.ParamCount, oParams);
  sValue = item.OnInstruction(sName, oParams);
  return true;
}

bool Tzuv_cpI_InstructionInterface::CheckLanguageConstruct(std::string_view /*sStatement*/,
                                                           std::string& /*sResult*/) {
  // No bracketed text is taken here, so each one is run as a call.
  return false;
}

bool Tzuv_cpI_InstructionInterface::DoRoutineValidate(const std::string& sName, int nExpectedParams,
                                                      const TStringList& oParams) {
  // With no OnRoutineValidate handler set, every call counts as valid.
  if (OnRoutineValidate) return OnRoutineValidate(sName, nExpectedParams, oParams);
  return true;
}

void Tzuv_cpI_InstructionInterface::AddRoutine(std::string name, TInstruction handler,
                                               int paramCount) {
  pInstructionsBroker.AddInstruction(std::move(name), std::move(handler), paramCount);
}

// --- Shared helpers

bool ValidParamCount(std::string_view sName, int nExpected, const TStringList& oParams) {
  return ValidItemCount(sName, nExpected, std::span<const std::string>(oParams), false);
}

std::string BoolToNumStr(bool flag) { return flag ? "1" : "0"; }

bool IsTrueValue(std::string_view text) {
  // "True", "yes" and exactly "1" count as true; " 1", "2" and the empty text do not.
  return platform::utf8::SameTextAscii(text, "TRUE") || text == "1" ||
         platform::utf8::SameTextAscii(text, "YES");
}

}  // namespace zuv
