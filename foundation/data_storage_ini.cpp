// INI form of the data storage: sections as paths, keys as items (data and attributes are
// the same thing). The whole file is read when the access object is made.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "foundation/data_storage_access.h"
#include "platform/ini_file.h"
#include "platform/ini_text.h"

namespace zuv {

TzuvINIDataStorageAccess::TzuvINIDataStorageAccess(const std::string& sStorageName)
    : FStorageName(sStorageName),
      FIniFile(std::make_unique<platform::MemIniFile>(sStorageName)) {}

TzuvINIDataStorageAccess::~TzuvINIDataStorageAccess() = default;

void TzuvINIDataStorageAccess::Flush() { FIniFile->UpdateFile(); }

void TzuvINIDataStorageAccess::Load() {
  // Built aside first, so a file that cannot be read leaves the current content in place.
  auto fresh = std::make_unique<platform::MemIniFile>(FStorageName);
  FIniFile = std::move(fresh);
}

void TzuvINIDataStorageAccess::StartFromText(std::string_view sFileText) {
  auto fresh = std::make_unique<platform::MemIniFile>(FStorageName);
  fresh->SetText(sFileText);
  FIniFile = std::move(fresh);
  FPILoaded = false;
}

bool TzuvINIDataStorageAccess::PathExists(std::string_view sPath) {
  return FIniFile->SectionExists(sPath);
}

bool TzuvINIDataStorageAccess::ValueExists(std::string_view sPath, std::string_view sItem) {
  return FIniFile->ValueExists(sPath, sItem);
}

void TzuvINIDataStorageAccess::DeleteKey(std::string_view sPath, std::string_view sItem) {
  FIniFile->DeleteKey(sPath, sItem);
}

std::string TzuvINIDataStorageAccess::ReadData(std::string_view sPath, std::string_view sItem) {
  return FIniFile->ReadString(sPath, sItem, "");
}

void TzuvINIDataStorageAccess::WriteData(std::string_view sPath, std::string_view sItem,
                                         std::string_view sValue, bool /*bCDATA*/) {
  FIniFile->WriteString(sPath, sItem, sValue);
}

std::string TzuvINIDataStorageAccess::ReadAttribute(std::string_view sPath,
                                                    std::string_view sItem) {
  return FIniFile->ReadString(sPath, sItem, "");
}

void TzuvINIDataStorageAccess::WriteAttribute(std::string_view sPath, std::string_view sItem,
                                              std::string_view sValue) {
  FIniFile->WriteString(sPath, sItem, sValue);
}

void TzuvINIDataStorageAccess::GetValueNames(std::string_view sPath,
                                             std::vector<std::string>& oNames) {
  oNames = sPath.empty() ? FIniFile->ReadSections() : FIniFile->ReadSection(sPath);
}

void TzuvINIDataStorageAccess::GetValueNameDataPairs(std::string_view sPath,
                                                     std::vector<std::string>& oNames) {
  oNames.clear();
  for (const auto& [key, value] : FIniFile->ReadSectionValues(sPath))
    oNames.push_back(key + "=" + value);
}

// INI files have no bare values of their own: the values of the section's keys, in order.
void TzuvINIDataStorageAccess::GetValues(std::string_view sPath,
                                         std::vector<std::string>& oNames) {
  oNames.clear();
  for (auto& pair : FIniFile->ReadSectionValues(sPath)) oNames.push_back(std::move(pair.second));
}

void TzuvINIDataStorageAccess::GetNestedValues(std::string_view sPath, TzuvValuesList& oValues) {
  oValues.SetName(sPath);
  std::vector<std::string> chain;
  std::size_t budget = kMaxNestedValues;
  if (!AddNestedValues(sPath, oValues, chain, budget))
    throw EzuvDataStorageError(
        fmt::format("Nested values of {} are too many or too deep.  Cannot read them.", sPath));
}

// A value that names a section brings that section's keys in as children. A section that is
// already on the current chain (the section itself or one above it) is not entered again, so
// a value leading back up the chain gives a leaf and the read always ends.
//
// Sections that several keys name are entered once for each, so a file whose sections name
// the next one twice over would double the tree at every step, and a long chain of sections
// would nest without end; such a read is refused (more than kMaxNestedValues entries or
// kMaxNestedDepth levels) instead of exhausting memory or the stack.
bool TzuvINIDataStorageAccess::AddNestedValues(std::string_view sSection,
                                               TzuvValuesList& oValues,
                                               std::vector<std::string>& chain,
                                               std::size_t& budget) {
  if (chain.size() >= kMaxNestedDepth) return false;
  chain.emplace_back(sSection);
  for (auto& [key, value] : FIniFile->ReadSectionValues(sSection)) {
    if (budget-- == 0) return false;
    TzuvValuesList* child = oValues.AddValue(key, value);
    // A section on the chain is one the INI file finds under this name.
    const auto sameSection = [&section = value](const std::string& name) {
      return platform::SameIniName(name, section);
    };
    if (value.empty() || std::any_of(chain.begin(), chain.end(), sameSection)) continue;
    if (!AddNestedValues(value, *child, chain, budget)) return false;
  }
  chain.pop_back();
  return true;
}

void TzuvINIDataStorageAccess::EraseSection(std::string_view sPath) {
  FIniFile->EraseSection(sPath);
}

std::string TzuvINIDataStorageAccess::FindValueNameByID(std::string_view /*sPath*/,
                                                        std::string_view sID) {
  for (const auto& section : FIniFile->ReadSections())
    if (FIniFile->ReadString(section, "ID", "") == sID) return section;
  return {};
}

const std::vector<std::string>& TzuvINIDataStorageAccess::GetProcessingInstructions() {
  if (!FPILoaded) {
    FPIList.clear();
    for (const auto& [key, value] : FIniFile->ReadSectionValues("ProcessingInstructions"))
      FPIList.push_back(key + "=<" + value + ">");
    FPILoaded = true;
  }
  return FPIList;
}

}  // namespace zuv
