#include "foundation/settings.h"

#include <fmt/format.h>

#include <exception>
#include <string>
#include <vector>

#include "foundation/data_storage.h"
#include "foundation/scrambler.h"
#include "foundation/str_utils.h"
#include "foundation/win_ui_gen.h"
#include "foundation/xml_paths.h"
#include "platform/date_time.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

constexpr TeSettingScope kLayerOrder[] = {ssDefault, ssApplication, ssUser};
constexpr std::string_view kDefaultRoot = "ZUVSettings";

// "CannotParse" + yyyymmdd + hhnnsszzz of the local time.
std::string CannotParseSuffix() {
  const platform::DateTime now = platform::Now();
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  platform::DecodeDate(now, year, month, day);
  platform::DecodeTime(now, hour, minute, second, ms);
  return fmt::format("CannotParse{:04}{:02}{:02}{:02}{:02}{:02}{:03}", year, month, day, hour,
                     minute, second, ms);
}

bool IsParserError(const std::exception& e) {
  return platform::utf8::AsciiUpperCase(e.what()).find("PARSER ERROR") != std::string::npos;
}

// Two stored texts of one value: equal, or two scrambled forms of the same secret (each save
// of an encrypted setting scrambles it with a new random header).
bool SameValue(std::string_view first, std::string_view second) {
  return first == second || SameEncryptedText(first, second);
}

}  // namespace

TSettingsObj::TSettingsObj()
    : FTempDir(platform::TempFolder()), FLocalDir(GetMakerDataFolder()) {
  SetFileNameBase(platform::ProgramPath());
}

TSettingsObj::~TSettingsObj() = default;

void TSettingsObj::CloseLayers() {
  FDefData.reset();
  FAppData.reset();
  FUsrData.reset();
  FUnwritten = {};
}

void TSettingsObj::SetFileNameBase(std::string_view value) {
  std::string folder = platform::ExtractFilePath(value);
  if (folder.empty()) {
    folder = platform::ProgramFolder();
  } else if (folder.size() >= 2 && folder[0] == '.' && platform::IsPathSeparator(folder[1])) {
    folder = platform::IncludeTrailingPathDelimiter(platform::ProgramFolder()) + folder.substr(2);
  }
  std::string name = platform::ExtractFileName(value);
  name = name.substr(0, name.size() - platform::ExtractFileExt(name).size());
  name = platform::utf8::SubstrChars(name, 0, 7);
  FFileNameBase = platform::IncludeTrailingPathDelimiter(folder) + name;
  CloseLayers();
}

void TSettingsObj::SetStorageType(TeSettingsStorageType value) {
  if (value == FStorageType) return;
  FStorageType = value;
  CloseLayers();
}

void TSettingsObj::SetSettingsLevel(TeSettingScopes value) {
  FSettingsLevel = value;
  CloseLayers();
}

std::string TSettingsObj::LayerFileName(TeSettingScope eScope) const {
  const std::string_view ext = FStorageType == stINI ? ".ini" : ".xml";
  switch (eScope) {
    case ssDefault:
      return FFileNameBase + "d" + std::string(ext);
    case ssApplication:
      return FFileNameBase + "a" + std::string(ext);
    case ssUser:
      return platform::IncludeTrailingPathDelimiter(FLocalDir) +
             platform::ExtractFileName(FFileNameBase) + "u" + std::string(ext);
    default:
      return {};
  }
}

TzuvDataStorage* TSettingsObj::Layer(TeSettingScope eScope) const {
  switch (eScope) {
    case ssDefault:
      return FDefData.get();
    case ssApplication:
      return FAppData.get();
    case ssUser:
      return FUsrData.get();
    default:
      return nullptr;
  }
}

void TSettingsObj::OpenLayers() {
  if (FStorageType == stNone) FStorageType = stXML;
  try {
    for (TeSettingScope scope : kLayerOrder) {
      if (!InUse(scope) || Layer(scope)) continue;
      auto storage = std::make_unique<TzuvDataStorage>();
      storage->SetStorageType(FStorageType == stINI ? dstINI : dstXML);
      storage->SetStorageName(LayerFileName(scope));
      std::unique_ptr<TzuvDataStorage>& slot =
          scope == ssDefault ? FDefData : (scope == ssApplication ? FAppData : FUsrData);
      slot = std::move(storage);
      // The default layer ships with the program and is never prepared or written.
      if (scope != ssDefault) PrepareLayerFile(*slot, scope);
    }
  } catch (...) {
    FAppData.reset();
    FUsrData.reset();
    FUnwritten = {};
    throw;
  }
}

void TSettingsObj::PrepareLayerFile(TzuvDataStorage& storage, TeSettingScope eScope) {
  const std::string fileName = storage.StorageName();
  FUnwritten.Exclude(eScope);
  bool movedAside = false;
  if (platform::FileExistsForRewrite(fileName)) {
    try {
      storage.Load();
      return;
    } catch (const std::exception& e) {
      if (!IsParserError(e)) throw;
    }
    // Keep the unreadable file for whoever wants to repair it. When it cannot be moved it
    // must not be overwritten either, so the layer stays closed and the caller is told.
    const std::string asideName = fileName + CannotParseSuffix();
    if (platform::FileExists(asideName) || !platform::RenameFile(fileName, asideName))
      throw ESettingsObj(fmt::format(
          "The setting file {} was unreadable and could not be moved aside; it was left "
          "unchanged",
          fileName));
    movedAside = true;
  }
  const std::string fresh = FreshLayerText();
  if (!movedAside && !platform::PathExists(fileName)) {
    // A layer that cannot be created (a read-only installation or home folder) reads as
    // empty; only a save that has something to write to it reports the failure.
    try {
      WriteLayerFile(fileName, eScope, fresh);
    } catch (const platform::FileError&) {
      storage.StartUnwritten(fresh);
      FUnwritten.Include(eScope);
    }
    return;
  }
  WriteLayerFile(fileName, eScope, fresh);
  if (movedAside)
    throw ESettingsObj(fmt::format(
        "The setting file {} was unreadable and had to be replaced with a new file", fileName));
}

std::string TSettingsObj::FreshLayerText() {
  if (FStorageType == stINI) return {};
  if (FRootSection.empty()) FRootSection = std::string(kDefaultRoot);
  return MakeXMLShell(kUtf8XmlHeader, FRootSection);
}

void TSettingsObj::WriteLayerFile(const std::string& fileName, TeSettingScope eScope,
                                  std::string_view bytes) {
  if (eScope == ssUser) MakeLocalDir();
  platform::WriteFileAtomically(fileName, bytes);
}

void TSettingsObj::MakeLocalDir() const {
  // Named with its reason: the settings file's own error would only say that it is missing.
  platform::ForceDirectoriesOrRaise(FLocalDir);
}

void TSettingsObj::LoadFile() {
  // A layer that has no file yet is prepared again: its file may be creatable by now.
  if (FUnwritten.Contains(ssApplication)) FAppData.reset();
  if (FUnwritten.Contains(ssUser)) FUsrData.reset();
  FUnwritten = {};
  OpenLayers();
  for (TeSettingScope scope : kLayerOrder)
    if (TzuvDataStorage* layer = Layer(scope)) layer->Load();
}

void TSettingsObj::UpdateFile() {
  OpenLayers();
  // A layer is written only when one of its values changed: an unchanged layer in a
  // read-only folder is no failure. A layer that cannot be written keeps its changes for the
  // next save, the other layer still gets its chance, and every such save fails.
  struct Failure {
    std::string* reported;  // what was raised last for the layer
    std::string message;
    std::exception_ptr error;
  };
  std::vector<Failure> failures;
  for (TeSettingScope scope : {ssApplication, ssUser}) {
    TzuvDataStorage* layer = Layer(scope);
    if (!layer || !layer->Modified()) continue;
    std::string& reported = FReportedWriteFailure[scope == ssUser];
    try {
      if (scope == ssUser) MakeLocalDir();
      layer->Flush();
    } catch (const platform::FileError& e) {
      failures.push_back({&reported, e.what(), std::current_exception()});
      continue;
    }
    reported.clear();
    FUnwritten.Exclude(scope);
  }
  if (failures.empty()) return;
  // A failure not raised before goes first; one that repeats the last failure of its layer
  // says so by its kind, so that it need not be shown to the person again.
  for (const Failure& failure : failures) {
    if (*failure.reported == failure.message) continue;
    *failure.reported = failure.message;
    std::rethrow_exception(failure.error);
  }
  throw ESettingsSaveFailedAgain(failures.front().message);
}

// --- Reads

std::string TSettingsObj::DoReadString(std::string_view sSection, std::string_view sItem) {
  std::string result;
  if (InUse(ssDefault)) {
    result = FDefData->ReadData(sSection, sItem);
    if (result.empty()) result = FDefData->ReadAttribute(sSection, sItem);
  }
  if (InUse(ssApplication) && FAppData->ValueExists(sSection, sItem))
    result = FAppData->ReadData(sSection, sItem);
  if (InUse(ssUser) && FUsrData->ValueExists(sSection, sItem))
    result = FUsrData->ReadData(sSection, sItem);
  return result;
}

std::string TSettingsObj::ReadString(std::string_view sSection, std::string_view sItem) {
  OpenLayers();
  return DoReadString(sSection, sItem);
}

std::string TSettingsObj::ReadString(std::string_view sSection, std::string_view sItem,
                                     std::string_view sDefault) {
  std::string value = ReadString(sSection, sItem);
  return value.empty() ? std::string(sDefault) : value;
}

bool TSettingsObj::ReadBool(std::string_view sSection, std::string_view sItem) {
  return ReadString(sSection, sItem) == "1";
}

bool TSettingsObj::ReadBool(std::string_view sSection, std::string_view sItem, bool Default) {
  const std::string value = ReadString(sSection, sItem);
  return value.empty() ? Default : value == "1";
}

std::int32_t TSettingsObj::ReadInteger(std::string_view sSection, std::string_view sItem) {
  const std::string value = ReadString(sSection, sItem);
  try {
    return StrToIntOrZero(value);
  } catch (const platform::ConvertError&) {
    return 0;
  }
}

std::int32_t TSettingsObj::ReadInteger(std::string_view sSection, std::string_view sItem,
                                       std::int32_t Default) {
  const std::string value = ReadString(sSection, sItem);
  if (platform::TrimView(value).empty()) return Default;
  try {
    return StrToIntOrZero(value);
  } catch (const platform::ConvertError&) {
    return Default;
  }
}

// --- Writes

void TSettingsObj::DoWriteString(std::string_view sSection, std::string_view sItem, bool bCDATA,
                                 TeSettingScope eScope, std::string_view sValue) {
  bool appExists = InUse(ssApplication) && FAppData->ValueExists(sSection, sItem);
  bool usrExists = InUse(ssUser) && FUsrData->ValueExists(sSection, sItem);
  const std::string defValue = InUse(ssDefault) ? FDefData->ReadData(sSection, sItem) : "";
  std::string appValue = InUse(ssApplication) ? FAppData->ReadData(sSection, sItem) : "";
  std::string usrValue = InUse(ssUser) ? FUsrData->ReadData(sSection, sItem) : "";
  // What the aimed-at layer holds now: a value it already holds keeps its stored form.
  const bool heldBefore = eScope == ssApplication ? appExists : usrExists;
  const std::string storedBefore = eScope == ssApplication ? appValue : usrValue;

  switch (eScope) {
    case ssNone:
      throw ESettingsObj(
          fmt::format("No scope specified in {}\r\nSection: {}\r\nItem: {}\r\nValue: {}",
                      "DoWriteString", sSection, sItem, sValue));
    case ssDefault:
      appExists = false;
      usrExists = false;
      break;
    case ssApplication:
      appExists = true;
      appValue = std::string(sValue);
      break;
    case ssUser:
      usrExists = true;
      usrValue = std::string(sValue);
      break;
  }

  // Only the layer the write is aimed at gets a new value; a layer that keeps its own
  // override is left as it is (writing its value back could only lose its form).
  auto store = [&](TzuvDataStorage& layer) {
    if (heldBefore && SameValue(storedBefore, sValue)) return;
    if (bCDATA) {
      layer.WriteCDATA(sSection, sItem, sValue);
      return;
    }
    layer.WriteData(sSection, sItem, sValue);
    // A plain write sets only the element's first text; an XML item that held a CDATA
    // section keeps it beside the new text and would read back as both. Such an item (one
    // without child elements, so nothing else is lost) is made anew.
    if (FStorageType == stINI || layer.ReadData(sSection, sItem) == platform::TrimView(sValue)) return;
    std::vector<std::string> children;
    layer.ReadValueNames(PathAddSlash(sSection) + std::string(sItem), children);
    if (!children.empty()) return;
    layer.DeleteKey(sSection, sItem);
    layer.WriteData(sSection, sItem, sValue);
  };

  // A value equal to what the layers below give is no override (a secret scrambled anew
  // counts as equal to its earlier form).
  if (InUse(ssApplication)) {
    if (!appExists || SameValue(appValue, defValue)) {
      FAppData->DeleteKey(sSection, sItem);
      appExists = FAppData->ValueExists(sSection, sItem);
    } else if (eScope == ssApplication) {
      store(*FAppData);
    }
  }
  if (InUse(ssUser)) {
    const std::string& below = appExists ? appValue : defValue;
    if (!usrExists || SameValue(usrValue, below))
      FUsrData->DeleteKey(sSection, sItem);
    else if (eScope == ssUser)
      store(*FUsrData);
  }
}

void TSettingsObj::WriteString(std::string_view sSection, std::string_view sItem,
                               std::string_view sValue, TeSettingScope eScope) {
  OpenLayers();
  DoWriteString(sSection, sItem, false, eScope, sValue);
}

void TSettingsObj::WriteCDATA(std::string_view sSection, std::string_view sItem,
                              std::string_view sValue, TeSettingScope eScope) {
  OpenLayers();
  DoWriteString(sSection, sItem, true, eScope, sValue);
}

void TSettingsObj::WriteBool(std::string_view sSection, std::string_view sItem, bool bValue,
                             TeSettingScope eScope) {
  WriteString(sSection, sItem, bValue ? "1" : "0", eScope);
}

void TSettingsObj::WriteInteger(std::string_view sSection, std::string_view sItem,
                                std::int32_t nValue, TeSettingScope eScope) {
  WriteString(sSection, sItem, std::to_string(nValue), eScope);
}

// --- Sections

void TSettingsObj::CheckScopeInLevel(TeSettingScope eScope, std::string_view operation) const {
  if (eScope != ssNone && !InUse(eScope))
    throw ESettingsObj(fmt::format("Scope not valid for SettingsLevel in {}", operation));
}

void TSettingsObj::DoEraseSection(std::string_view sSection, TeSettingScope eScope) {
  switch (eScope) {
    case ssNone:
      throw ESettingsObj(fmt::format("No scope specified in {}\r\nSection: {}", "DoEraseSection",
                                     sSection));
    case ssDefault:
      throw ESettingsObj(fmt::format("Delete default not allowed in {}\r\nSection: {}",
                                     "DoEraseSection", sSection));
    case ssApplication:
    case ssUser:
      Layer(eScope)->EraseSection(sSection);
      break;
  }
}

void TSettingsObj::EraseSection(std::string_view sSection) {
  OpenLayers();
  if (InUse(ssApplication)) FAppData->EraseSection(sSection);
  if (InUse(ssUser)) FUsrData->EraseSection(sSection);
}

void TSettingsObj::EraseSectionByScope(std::string_view sSection, TeSettingScope eScope) {
  OpenLayers();
  CheckScopeInLevel(eScope, "EraseSectionByScope");
  DoEraseSection(sSection, eScope);
}

void TSettingsObj::DoReadSections(std::string_view sPath, TeSettingScope eScope,
                                  std::vector<std::string>& oStrings, bool bInclValues) {
  oStrings.clear();
  if (eScope == ssNone)
    throw ESettingsObj(fmt::format("No scope specified in {}", "DoReadSections"));
  TzuvDataStorage* layer = Layer(eScope);
  if (bInclValues)
    layer->ReadValueNameDataPairs(sPath, oStrings);
  else
    layer->ReadValueNames(sPath, oStrings);
}

void TSettingsObj::ReadSections(std::vector<std::string>& oStrings) {
  ReadSections("", false, oStrings);
}

void TSettingsObj::ReadSections(std::string_view sPath, bool bInclValues,
                                std::vector<std::string>& oStrings) {
  OpenLayers();
  oStrings.clear();
  for (TeSettingScope scope : kLayerOrder) {
    if (!InUse(scope)) continue;
    std::vector<std::string> names;
    DoReadSections(sPath, scope, names, bInclValues);
    oStrings.insert(oStrings.end(), std::make_move_iterator(names.begin()),
                    std::make_move_iterator(names.end()));
  }
}

void TSettingsObj::ReadSectionsByScope(TeSettingScope eScope,
                                       std::vector<std::string>& oStrings) {
  ReadSectionsByScope("", eScope, false, oStrings);
}

void TSettingsObj::ReadSectionsByScope(std::string_view sPath, TeSettingScope eScope,
                                       bool bInclValues, std::vector<std::string>& oStrings) {
  OpenLayers();
  oStrings.clear();
  CheckScopeInLevel(eScope, "ReadSectionsByScope");
  DoReadSections(sPath, eScope, oStrings, bInclValues);
}

void TSettingsObj::DoReadSectionValues(std::string_view sPath, TeSettingScope eScope,
                                       TzuvValuesList& oValues) {
  if (eScope == ssNone)
    throw ESettingsObj(fmt::format("No scope specified in {}", "DoReadSectionValues"));
  Layer(eScope)->ReadNestedValues(sPath, oValues);
}

void TSettingsObj::ReadSectionValues(std::string_view sPath, TzuvValuesList& oValues) {
  OpenLayers();
  oValues.Clear();
  for (TeSettingScope scope : kLayerOrder)
    if (InUse(scope)) DoReadSectionValues(sPath, scope, oValues);
}

}  // namespace zuv
