/*
 * TzuvDataStorage is a façade that opens an access object for an XML or INI file only when an
 * operation first needs it. Filer() builds that object from FStorageType and FStorageName once the
 * file is known to exist; StartUnwritten builds it from given text instead. Public operations
 * check their path and item, forward to the access object and set FModified only when the stored
 * content really changes. Writes, deletes and erases first test whether they would change
 * anything, so Flush writes nothing after no-op calls. Changing the name or the type drops the
 * access object together with its unwritten changes.
 */
#include "foundation/data_storage.h"

#include <fmt/format.h>

#include "foundation/data_storage_access.h"
#include "foundation/str_utils.h"
#include "foundation/xml_document.h"
#include "foundation/xml_paths.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/ini_text.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

// --- Access objects: shared parts

TzuvDataStorageAccess::~TzuvDataStorageAccess() = default;

// Any type other than INI or XML yields nullptr; Filer and StartUnwritten reject such types before
// calling, so they never receive it.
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

// The number is looked up as its decimal text, so 42 searches for "42" through the virtual string
// form.
std::string TzuvDataStorageAccess::FindValueNameByID(std::string_view sPath, std::int32_t nID) {
  return FindValueNameByID(sPath, std::string_view(std::to_string(nID)));
}

// Kept here beside the façade that alone calls it: the XML form's file is read on demand
// elsewhere, and this is its one way in without a file.
void TzuvXMLDataStorageAccess::StartFromText(std::string_view sFileText) {
  // The document's text form holds one character per byte.
  FXmlDoc->StringToDOM(platform::AnsiToUtf8(sFileText));
  // Marks the document as already holding content, which the file-less start depends on.
  FLoaded = true;
  FPIList.clear();
}

// --- The storage

TzuvDataStorage::TzuvDataStorage() = default;
TzuvDataStorage::~TzuvDataStorage() = default;

// Destroys the access object without flushing, so unwritten changes are lost; nothing is left to
// write, hence FModified is cleared.
void TzuvDataStorage::DropFiler() {
  FFiler.reset();
  FModified = false;
}

void TzuvDataStorage::SetStorageName(std::string_view name) {
  // Names differing only in ASCII case count as the same and keep the open access object.
  if (platform::utf8::SameTextAscii(name, FStorageName)) return;
  FStorageName = std::string(name);
  DropFiler();
}

void TzuvDataStorage::SetStorageType(TeDataStorageType type) {
  if (type == FStorageType) return;
  FStorageType = type;
  DropFiler();
}

// Checks run in order: type, then name, then the file's existence. Each failure throws and leaves
// FFiler empty, so the next call tries again. The existence check is why the storage never creates
// its own file.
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

// Skips only the file-existence check of Filer.
void TzuvDataStorage::StartUnwritten(std::string_view sFileText) {
  if (FStorageType != dstINI && FStorageType != dstXML)
    throw EzuvDataStorageError(
        "Storage type not implemented.  Cannot create storage access object.");
  if (FStorageName.empty())
    throw EzuvDataStorageError("Storage name undefined.  Cannot create storage access.");
  // Earlier unwritten changes are dropped, so the new content starts unmodified.
  DropFiler();
  auto filer = TzuvDataStorageAccess::Create(FStorageType, FStorageName);
  filer->StartFromText(sFileText);
  // The access object is kept only after StartFromText returns, so a throw there leaves no
  // half-started access object.
  FFiler = std::move(filer);
}

namespace {

// Whether an XML document holds the text as it is: a character that XML cannot hold (an
// invalid UTF-8 sequence, a control character other than TAB, LF and CR, U+FFFE, U+FFFF) is
// stored as U+FFFD, and the item then reads back otherwise.
bool XmlKeepsText(std::string_view text) {
  // Invalid UTF-8 is rejected before decoding into code points.
  if (!platform::utf8::IsValid(text)) return false;
  for (const char32_t c : platform::utf8::ToCodePoints(text)) {
    if ((c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') || c == 0xFFFE || c == 0xFFFF)
      return false;
  }
  return true;
}

}  // namespace

bool TzuvDataStorage::HoldsValue(std::string_view sPath, std::string_view sItem,
                                 std::string_view sValue) {
  TzuvDataStorageAccess& filer = Filer();
  if (!filer.ValueExists(sPath, sItem)) return false;
  // An INI key must read back exactly as given.
  if (FStorageType != dstXML) return filer.ReadData(sPath, sItem) == sValue;
  // XML items read back without their surrounding blanks.
  return XmlKeepsText(sValue) && filer.ReadData(sPath, sItem) == platform::TrimView(sValue);
}

// For INI, sections are listed with an empty path instead of being tested with PathExists.
bool TzuvDataStorage::SectionPresent(std::string_view sPath) {
  TzuvDataStorageAccess& filer = Filer();
  if (FStorageType != dstINI) return filer.PathExists(sPath);
  // An INI section without keys is still a line of the file.
  std::vector<std::string> sections;
  filer.GetValueNames("", sections);
  // Names compared as the INI file compares them.
  for (const std::string& name : sections)
    if (platform::SameIniName(name, sPath)) return true;
  return false;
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

// The list belongs to the access object and is valid only until that object is dropped by a name
// or type change or by StartUnwritten.
const std::vector<std::string>& TzuvDataStorage::ProcessingInstructions() {
  return Filer().GetProcessingInstructions();
}

void TzuvDataStorage::Flush() {
  // Opening comes before the FModified test, so a storage that cannot be opened throws even when
  // there is nothing to write.
  TzuvDataStorageAccess& filer = Filer();
  if (!FModified) return;
  filer.Flush();
  // Cleared only after the write returns, so a failed write leaves the changes pending.
  FModified = false;
}

void TzuvDataStorage::Load() {
  Filer().Load();
  // Whatever the access object held before is replaced by the reread, so no change is pending.
  FModified = false;
}

void TzuvDataStorage::EraseSection(std::string_view sPath) {
  CheckPath(sPath, "EraseSection");
  // Erasing an absent section leaves FModified untouched.
  if (!SectionPresent(sPath)) return;
  Filer().EraseSection(sPath);
  FModified = true;
}

void TzuvDataStorage::ReadValueNames(std::string_view sPath,
                                     std::vector<std::string>& oStrings) {
  // The empty-path listing of INI section names is the one SectionPresent relies on.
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
  // Deleting a missing key is a no-op that does not mark the storage modified.
  if (!Filer().ValueExists(sPath, sItem)) return;
  Filer().DeleteKey(sPath, sItem);
  FModified = true;
}

std::string TzuvDataStorage::ReadData(std::string_view sPath, std::string_view sItem) {
  CheckPathAndItem(sPath, sItem, "ReadData");
  return Filer().ReadData(sPath, sItem);
}

void TzuvDataStorage::WriteData(std::string_view sPath, std::string_view sItem,
                                std::string_view sValue) {
  CheckPathAndItem(sPath, sItem, "WriteData");
  TzuvDataStorageAccess& filer = Filer();
  if (FStorageType != dstXML) {
    // Non-XML storage compares the value directly, because a write replaces the whole key.
    if (HoldsValue(sPath, sItem, sValue)) return;
    filer.WriteData(sPath, sItem, sValue, false);
    FModified = true;
    return;
  }
  // An XML write sets the element's first text and keeps the rest of its content (other
  // texts, CDATA sections, child elements), so the item may read otherwise than the value
  // given: what counts is whether it reads otherwise than before.
  const bool existed = filer.ValueExists(sPath, sItem);
  const std::string before = existed ? filer.ReadData(sPath, sItem) : std::string();
  filer.WriteData(sPath, sItem, sValue, false);
  if (!existed || filer.ReadData(sPath, sItem) != before) FModified = true;
}

void TzuvDataStorage::WriteCDATA(std::string_view sPath, std::string_view sItem,
                                 std::string_view sValue) {
  // Errors name the WriteData operation, not WriteCDATA.
  CheckPathAndItem(sPath, sItem, "WriteData");
  // A CDATA write makes the element anew: one with child elements would lose them.
  std::vector<std::string> children;
  if (FStorageType == dstXML) Filer().GetValueNames(PathAddSlash(sPath) + std::string(sItem), children);
  // With child elements present, the write always happens, even over an equal text.
  if (children.empty() && HoldsValue(sPath, sItem, sValue)) return;
  Filer().WriteData(sPath, sItem, sValue, true);
  FModified = true;
}

std::string TzuvDataStorage::ReadAttribute(std::string_view sPath, std::string_view sItem) {
  CheckPathAndItem(sPath, sItem, "ReadAttribute");
  return Filer().ReadAttribute(sPath, sItem);
}

void TzuvDataStorage::WriteAttribute(std::string_view sPath, std::string_view sItem,
                                     std::string_view sValue) {
  CheckPathAndItem(sPath, sItem, "WriteAttribute");
  TzuvDataStorageAccess& filer = Filer();
  // INI storage compares through HoldsValue, the same test its data writes use.
  if (FStorageType == dstINI) {
    if (HoldsValue(sPath, sItem, sValue)) return;
  } else if (!filer.PathExists(sPath) || filer.ReadAttribute(sPath, sItem) == sValue) {
    return;  // no element to carry it, or the attribute already holds it
  }
  filer.WriteAttribute(sPath, sItem, sValue);
  FModified = true;
}

bool TzuvDataStorage::ReadAsBool(std::string_view sPath, std::string_view sItem) {
  const std::string value = platform::utf8::AsciiUpperCase(ReadData(sPath, sItem));
  // Anything else, empty text included, reads as false.
  return value == "1" || value == "T" || value == "TRUE" || value == "Y" || value == "YES";
}

std::int32_t TzuvDataStorage::ReadAsInteger(std::string_view sPath, std::string_view sItem) {
  const std::string value = ReadData(sPath, sItem);
  // Text that IsIntegerText rejects gives 0 without trying to convert it.
  if (!IsIntegerText(value)) return 0;
  try {
    return StrToIntOrZero(value);
  } catch (const platform::ConvertError&) {
    return 0;
  }
}

void TzuvDataStorage::WriteAsBool(std::string_view sPath, std::string_view sItem, bool bValue) {
  // Stored as "1" or "0", which ReadAsBool reads back as true and false.
  WriteData(sPath, sItem, bValue ? "1" : "0");
}

void TzuvDataStorage::WriteAsInteger(std::string_view sPath, std::string_view sItem,
                                     std::int32_t nValue) {
  WriteData(sPath, sItem, std::to_string(nValue));
}

std::string TzuvDataStorage::FindValueNameByID(std::string_view sPath, std::int32_t nID) {
  // INI storage skips the path check, matching its search over every section.
  if (FStorageType != dstINI) CheckPath(sPath, "FindValueNameByID");
  return Filer().FindValueNameByID(sPath, nID);
}

std::string TzuvDataStorage::FindValueNameByID(std::string_view sPath, std::string_view sID) {
  if (FStorageType != dstINI) CheckPath(sPath, "FindValueNameByID");
  return Filer().FindValueNameByID(sPath, sID);
}

}  // namespace zuv
