#include "foundation/data_storage.h"

#include <fmt/format.h>

#include "foundation/data_storage_access.h"
#include "foundation/str_utils.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace zuv {

// --- Access objects: shared parts

TzuvDataStorageAccess::~TzuvDataStorageAccess() = default;

std::unique_ptr<TzuvDataStorageAccess> TzuvDataStorageAccess::Create(
    TeDataStorageType type, const std::string& sStorageName) {
  switch (type) {
    case dstINI:
      return std::make_unique<TzuvINIDataStorageAccess>(sStorageName);
    case dstXML:
      return std::make_unique<TzuvXMLDataStorageAccess>(sStorageName);
    default:
      return nullptr;
  }
}

std::string TzuvDataStorageAccess::FindValueNameByID(std::string_view sPath, std::int32_t nID) {
  return FindValueNameByID(sPath, std::string_view(std::to_string(nID)));
}

// --- The storage

TzuvDataStorage::TzuvDataStorage() = default;
TzuvDataStorage::~TzuvDataStorage() = default;

void TzuvDataStorage::SetStorageName(std::string_view name) {
  if (platform::utf8::SameTextAscii(name, FStorageName)) return;
  FStorageName = std::string(name);
  FFiler.reset();
}

void TzuvDataStorage::SetStorageType(TeDataStorageType type) {
  if (type == FStorageType) return;
  FStorageType = type;
  FFiler.reset();
}

TzuvDataStorageAccess& TzuvDataStorage::Filer() {
  if (FFiler) return *FFiler;
  if (FStorageType != dstINI && FStorageType != dstXML)
    throw EzuvDataStorageError(
        "Storage type not implemented.  Cannot create storage access object.");
  if (FStorageName.empty())
    throw EzuvDataStorageError("Storage name undefined.  Cannot create storage access.");
  if (!platform::FileExists(FStorageName))
    throw EzuvDataStorageError(
        fmt::format("Storage name invalid ({}).  Cannot load storage data.", FStorageName));
  FFiler = TzuvDataStorageAccess::Create(FStorageType, FStorageName);
  return *FFiler;
}

void TzuvDataStorage::CheckPath(std::string_view sPath, std::string_view operation) const {
  if (sPath.empty())
    throw EzuvDataStorageError(fmt::format("Data path location not specified on {}", operation));
}

void TzuvDataStorage::CheckPathAndItem(std::string_view sPath, std::string_view sItem,
                                       std::string_view operation) const {
  CheckPath(sPath, operation);
  if (sItem.empty())
    throw EzuvDataStorageError(fmt::format("Data item not specified on {}", operation));
}

const std::vector<std::string>& TzuvDataStorage::ProcessingInstructions() {
  return Filer().GetProcessingInstructions();
}

void TzuvDataStorage::Flush() { Filer().Flush(); }

void TzuvDataStorage::Load() { Filer().Load(); }

void TzuvDataStorage::EraseSection(std::string_view sPath) {
  CheckPath(sPath, "EraseSection");
  Filer().EraseSection(sPath);
}

void TzuvDataStorage::ReadValueNames(std::string_view sPath,
                                     std::vector<std::string>& oStrings) {
  if (FStorageType != dstINI) CheckPath(sPath, "ReadValueNames");
  Filer().GetValueNames(sPath, oStrings);
}

void TzuvDataStorage::ReadValueNameDataPairs(std::string_view sPath,
                                             std::vector<std::string>& oStrings) {
  CheckPath(sPath, "ReadValueNameDataPairs");
  Filer().GetValueNameDataPairs(sPath, oStrings);
}

void TzuvDataStorage::ReadValues(std::string_view sPath, std::vector<std::string>& oStrings) {
  CheckPath(sPath, "ReadValues");
  Filer().GetValues(sPath, oStrings);
}

void TzuvDataStorage::ReadNestedValues(std::string_view sPath, TzuvValuesList& oValues) {
  CheckPath(sPath, "ReadNestedValues");
  Filer().GetNestedValues(sPath, oValues);
}

bool TzuvDataStorage::PathExists(std::string_view sPath) {
  CheckPath(sPath, "PathExists");
  return Filer().PathExists(sPath);
}

bool TzuvDataStorage::ValueExists(std::string_view sPath, std::string_view sItem) {
  CheckPathAndItem(sPath, sItem, "ValueExists");
  return Filer().ValueExists(sPath, sItem);
}

void TzuvDataStorage::DeleteKey(std::string_view sPath, std::string_view sItem) {
  CheckPathAndItem(sPath, sItem, "DeleteKey");
  Filer().DeleteKey(sPath, sItem);
}

std::string TzuvDataStorage::ReadData(std::string_view sPath, std::string_view sItem) {
  CheckPathAndItem(sPath, sItem, "ReadData");
  return Filer().ReadData(sPath, sItem);
}

void TzuvDataStorage::WriteData(std::string_view sPath, std::string_view sItem,
                                std::string_view sValue) {
  CheckPathAndItem(sPath, sItem, "WriteData");
  Filer().WriteData(sPath, sItem, sValue, false);
}

void TzuvDataStorage::WriteCDATA(std::string_view sPath, std::string_view sItem,
                                 std::string_view sValue) {
  CheckPathAndItem(sPath, sItem, "WriteData");
  Filer().WriteData(sPath, sItem, sValue, true);
}

std::string TzuvDataStorage::ReadAttribute(std::string_view sPath, std::string_view sItem) {
  CheckPathAndItem(sPath, sItem, "ReadAttribute");
  return Filer().ReadAttribute(sPath, sItem);
}

void TzuvDataStorage::WriteAttribute(std::string_view sPath, std::string_view sItem,
                                     std::string_view sValue) {
  CheckPathAndItem(sPath, sItem, "WriteAttribute");
  Filer().WriteAttribute(sPath, sItem, sValue);
}

bool TzuvDataStorage::ReadAsBool(std::string_view sPath, std::string_view sItem) {
  const std::string value = platform::utf8::AsciiUpperCase(ReadData(sPath, sItem));
  return value == "1" || value == "T" || value == "TRUE" || value == "Y" || value == "YES";
}

std::int32_t TzuvDataStorage::ReadAsInteger(std::string_view sPath, std::string_view sItem) {
  const std::string value = ReadData(sPath, sItem);
  if (!IsIntegerText(value)) return 0;
  try {
    return StrToIntOrZero(value);
  } catch (const platform::ConvertError&) {
    return 0;
  }
}

void TzuvDataStorage::WriteAsBool(std::string_view sPath, std::string_view sItem, bool bValue) {
  WriteData(sPath, sItem, bValue ? "1" : "0");
}

void TzuvDataStorage::WriteAsInteger(std::string_view sPath, std::string_view sItem,
                                     std::int32_t nValue) {
  WriteData(sPath, sItem, std::to_string(nValue));
}

std::string TzuvDataStorage::FindValueNameByID(std::string_view sPath, std::int32_t nID) {
  if (FStorageType != dstINI) CheckPath(sPath, "FindValueNameByID");
  return Filer().FindValueNameByID(sPath, nID);
}

std::string TzuvDataStorage::FindValueNameByID(std::string_view sPath, std::string_view sID) {
  if (FStorageType != dstINI) CheckPath(sPath, "FindValueNameByID");
  return Filer().FindValueNameByID(sPath, sID);
}

}  // namespace zuv
