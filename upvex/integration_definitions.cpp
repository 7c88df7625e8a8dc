/*
 * Reads the integration definitions from layered INI settings and writes one back. Load walks the
 * numbered keys of the Available section, takes each ID's low byte as the type, and looks up that
 * type's section under Type Sections. It then fills the item from that section through the kKeys
 * table. UpdateItem writes the same table's keys back, each at the scope its row names, so one
 * table fixes the key names for both directions. DoLaunchExportProgram finds an item's program
 * folder, checks that the program exists, fills the placeholders and starts it.
 */
#include "upvex/integration_definitions.h"

#include <array>
#include <variant>

#include "engine/routine_registry.h"
#include "foundation/settings.h"
#include "foundation/str_utils.h"
#include "foundation/win_ui_gen.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

// Lists the definitions by position under the keys "1", "2", ..., each value an integration ID.
constexpr std::string_view kAvailable = "Available";
// Maps a type's decimal number (the ID's low byte) to the name of the section holding that
// definition.
constexpr std::string_view kTypeSections = "Type Sections";
constexpr std::string_view kIntegrationTypeKey = "IntegrationType";

// What UpdateItem does with a key: drop it from the application layer, or store the value.
enum class TUpdate { Reset, Application };

using TField = std::variant<bool TIntegrationItem::*, std::int32_t TIntegrationItem::*,
                            std::string TIntegrationItem::*>;

// One row of kKeys: the INI key name, the member it fills, and how UpdateItem and ReadKey treat
// it.
struct TKey {
  std::string_view name;
  TField field;
  TUpdate update = TUpdate::Reset;
  bool expand = false;      // environment names expanded when read
  bool emptyIsTrue = false;  // a flag the file leaves empty reads as set
};

using I = TIntegrationItem;

// Every key of a definition's section but IntegrationType, in the order of the item.
const std::array<TKey, 33> kKeys{{
    {"InUse", &I::InUse},
    {"TwoWay", &I::TwoWay},
    {"LOBIndicator", &I::LOBIndicator},
    {"DirectAccessOnly", &I::DirectAccessOnly},
    {"Description", &I::Description},
    {"ExportFilePath", &I::ExportFilePath, TUpdate::Application, true},
    {"ExportFileName", &I::ExportFileName, TUpdate::Application},
    {"ImportFilePath", &I::ImportFilePath, TUpdate::Reset, true},
    {"ImportFileName", &I::ImportFileName},
    {"TwoWayWriteSpecific", &I::TwoWayWriteSpecifiedFile},
    {"CallExportProgram", &I::CallExportProgram},
    {"CallIntegrationProgram", &I::CallIntegrationProgram},
    {"CallProgInfoIni", &I::InfoIniName},
    {"CallProgInfoIniSection", &I::IniSection},
    {"CallProgInfoIniIdentifier", &I::IniIdentifier},
    {"CallProgName", &I::ExportProgramName, TUpdate::Reset, true},
    {"CallProgParameters", &I::ExportProgramParams, TUpdate::Reset, true},
    {"CallProgParametersTwoWay", &I::ExportProgramParamsForTwoWay},
    {"CallProgParametersRunTime", &I::ExportProgramParamsRunTime},
    {"CallCVDesktopProgramName", &I::CallCVDesktopProgramName},
    {"CallCVDesktopParameters", &I::CallCVDesktopParameters},
    {"DesktopLinkName", &I::DesktopLinkName},
    {"ShowExportLocationDialog", &I::ShowExportLocationDialog},
    {"CallProgInfoRegRoot", &I::RegRoot},
    {"CallProgInfoRegKey", &I::RegKey},
    {"CallProgInfoRegValue", &I::RegValue},
    {"CallProgInfoRegValueIsFileName", &I::RegValueIsFileName, TUpdate::Reset, false, true},
    {"ExportFileNameNoEdit", &I::ExportFileNameNoEdit},
    {"ExportFilePathNoEdit", &I::ExportFilePathNoEdit},
    {"UserSettings", &I::UserSettings},
    {"SettingsApp", &I::SettingsApp},
    {"SettingsParams", &I::SettingsParams},
    {"QuorinWait", &I::QuorinWait},
}};

// Picks the reader by the member pointer's alternative, so a key is read as bool, integer or text
// purely from the type of the member it fills.
void ReadKey(TSettingsObj& settings, const std::string& section, const TKey& key,
             TIntegrationItem& item) {
  if (auto* b = std::get_if<bool I::*>(&key.field)) {
    // emptyIsTrue is passed as ReadBool's third argument; only CallProgInfoRegValueIsFileName sets
    // it.
    item.*(*b) = settings.ReadBool(section, key.name, key.emptyIsTrue);
  } else if (auto* n = std::get_if<std::int32_t I::*>(&key.field)) {
    item.*(*n) = settings.ReadInteger(section, key.name);
  } else {
    auto* s = std::get_if<std::string I::*>(&key.field);
    std::string value = settings.ReadString(section, key.name);
    // Only ExportFilePath, ImportFilePath, CallProgName and CallProgParameters have expand set.
    item.*(*s) = key.expand ? ExpandEnvironmentText(value) : std::move(value);
  }
}

// The inverse of ReadKey for writing: bools become "1" or "0", integers their decimal text, and
// strings are written as held in the item.
std::string KeyText(const TKey& key, const TIntegrationItem& item) {
  if (auto* b = std::get_if<bool I::*>(&key.field)) return item.*(*b) ? "1" : "0";
  if (auto* n = std::get_if<std::int32_t I::*>(&key.field)) return std::to_string(item.*(*n));
  return item.*(*std::get_if<std::string I::*>(&key.field));
}

// Replaces every occurrence of name in text by value; false when name does not occur.
bool ReplacePlaceholder(std::string& text, std::string_view name, std::string_view value) {
  // The empty-name check matters because find of an empty string always succeeds.
  if (name.empty() || text.find(name) == std::string::npos) return false;
  text = ReplaceAllText(value, name, text);
  return true;
}

}  // namespace

// --- TIntegrationItem

void TIntegrationItem::Assign(const TIntegrationItem& oSource) {
  // Saves the two desktop fields before the whole-object copy and restores them after, so the
  // target keeps its own values of those two.
  const std::string desktopParameters = CallCVDesktopParameters;
  const std::string desktopLink = DesktopLinkName;
  *this = oSource;
  CallCVDesktopParameters = desktopParameters;
  DesktopLinkName = desktopLink;
}

void TIntegrationItem::DoLaunchExportProgram(
    const std::vector<std::pair<std::string, std::string>>& list) {
  std::string location;
  // The info INI gives the location first; a configured registry source below overwrites it when
  // its key opens.
  if (!InfoIniName.empty()) location = platform::ProfileReadString(InfoIniName, IniSection, IniIdentifier, "");
  if (!RegRoot.empty()) {
    // Any root text other than HKEY_LOCAL_MACHINE (ASCII case ignored) selects the current user's
    // hive.
    const platform::RegistryRoot root = platform::utf8::SameTextAscii(RegRoot, "HKEY_LOCAL_MACHINE")
                                            ? platform::RegistryRoot::LocalMachine
                                            : platform::RegistryRoot::CurrentUser;
    platform::RegistryKey key;
    if (key.Open(root, RegKey, false)) {
      location = key.ReadString(RegValue).value_or("");
      // With RegValueIsFileName the value names a file, so only its folder part is kept.
      if (RegValueIsFileName) location = platform::ExtractFilePath(location);
    }
  }
  // The missing-info error is raised only when a lookup source is configured. With neither source,
  // location stays empty and the program is found from ExportProgramName alone.
  if ((!InfoIniName.empty() || !RegRoot.empty()) && (location.empty() || ExportProgramName.empty())) {
    RaiseFmtError(
        "Cannot launch export program for {}. Launch program info missing.{}{} Loc = {}{}Prog = {}",
        Description, "\r\n", "\r\n", location, "\r\n", ExportProgramName);
  }
  // Overwrites the member itself, so the resolved name stays in the item after the call.
  ExportProgramName = ResolveRelativePath(ExportProgramName, platform::ProgramFolder());
  AddTrailingBackslash(location);
  const std::string program = location + ExportProgramName;
  if (!platform::FileExists(program)) {
    RaiseFmtError("Cannot launch export program for {}. Program not found.{}{}Program = {}{}",
                  Description, "\r\n", "\r\n", location, ExportProgramName);
  }

  std::string params = ExportProgramParams;
  // A two-way item uses its two-way parameters when they are non-empty; otherwise it keeps the
  // normal ones.
  if (TwoWay && !ExportProgramParamsForTwoWay.empty()) params = ExportProgramParamsForTwoWay;
  // ID 13 alone gets a built-in parameter line when none is configured.
  if (params.empty() && ID == 13) params = "file=%FILENAME%, title=SIS Import of Corvana Quote, /dc, /del";
  std::string runTime = ExportProgramParamsRunTime;
  bool runTimeUsed = false;
  // A placeholder goes into the run-time text only when params lacks it. Example: params
  // "file=%FILENAME%", runTime "/r %RESULTFILE%": %FILENAME% fills params, %RESULTFILE% fills
  // runTime, and the result is "file=x /r y".
  for (const auto& [name, value] : list) {
    if (!ReplacePlaceholder(params, name, value) && ReplacePlaceholder(runTime, name, value))
      runTimeUsed = true;
  }
  // The run-time text is appended only when at least one placeholder was placed in it.
  if (runTimeUsed) params += " " + runTime;
  ShellExecuteSimple(program, params, 5);
}

// --- TIntegrationSettingsBuilder

std::unique_ptr<TSettingsObj> TIntegrationSettingsBuilder::BuildSettings(std::string_view DataPath) {
  auto settings = std::make_unique<TSettingsObj>();
  settings->SetStorageType(stINI);
  // Two levels: the default layer and the application layer that UpdateItem writes its Application
  // keys to.
  settings->SetSettingsLevel({ssDefault, ssApplication});
  // A folder given without its closing separator still names the files inside it.
  std::string folder(DataPath);
  AddTrailingBackslash(folder);
  // Example: DataPath "C:\Data" gives the base "C:\Data\CvIntgr".
  settings->SetFileNameBase(folder + "CvIntgr");
  return settings;
}

// --- TIntegrations

TIntegrations::TIntegrations(std::string_view DataPath) : FDataPath(DataPath) {
  // With an empty path there are no settings and no items, and UpdateItem raises.
  if (!FDataPath.empty()) {
    FSettings = TIntegrationSettingsBuilder::BuildSettings(FDataPath);
    Load();
  }
}

TIntegrations::~TIntegrations() = default;

void TIntegrations::SetDataPath(std::string_view value) {
  // An identical path returns at once and keeps the loaded items.
  if (value == FDataPath) return;
  // The old settings and items are dropped before the new folder is read, so an empty new path
  // leaves an empty list.
  FSettings.reset();
  FItems.clear();
  FDataPath = std::string(value);
  if (!FDataPath.empty()) {
    FSettings = TIntegrationSettingsBuilder::BuildSettings(FDataPath);
    Load();
  }
}

void TIntegrations::Load() {
  FItems.clear();
  // The first number whose value reads as zero or less ends the list, so later numbers after a gap
  // are never read.
  for (int n = 1;; ++n) {
    const std::int32_t id = FSettings->ReadInteger(kAvailable, std::to_string(n));
    if (id <= 0) break;
    auto item = std::make_unique<TIntegrationItem>();
    item->ID = id;
    // The ID's low byte is the type: ID 269 gives 269 & 0xFF = 13, etZUVAcord, and the Type
    // Sections key "13".
    item->IntegrationType = static_cast<TExportType>(id & 0xFF);
    item->Section = FSettings->ReadString(kTypeSections, std::to_string(item->IntegrationType));
    // An item whose type has no section is still kept, holding only its ID and type.
    if (!item->Section.empty()) {
      const std::int32_t type = FSettings->ReadInteger(item->Section, kIntegrationTypeKey);
      // A positive IntegrationType in the section replaces the type taken from the ID, again by
      // its low byte.
      if (type > 0) item->IntegrationType = static_cast<TExportType>(type & 0xFF);
      for (const TKey& key : kKeys) ReadKey(*FSettings, item->Section, key, *item);
    }
    FItems.push_back(std::move(item));
  }
}

TIntegrationItem* TIntegrations::GetItemByIndex(int Index) const {
  // An empty list raises platform::Exception before the bounds check; a non-empty list with a bad
  // index raises EListError.
  if (FItems.empty()) RaiseFmtError("No integration items in list on GetByIndex");
  if (Index < 0 || Index >= Count())
    throw EListError(fmt::format("List index out of bounds ({})", Index));
  return FItems[static_cast<std::size_t>(Index)].get();
}

TIntegrationItem* TIntegrations::GetItemByType(TExportType eType) const {
  // Each lookup returns the first match in load order and nullptr when none matches.
  for (const auto& item : FItems)
    if (item->IntegrationType == eType) return item.get();
  return nullptr;
}

TIntegrationItem* TIntegrations::GetItemByID(std::int32_t nID) const {
  for (const auto& item : FItems)
    if (item->ID == nID) return item.get();
  return nullptr;
}

TIntegrationItem* TIntegrations::GetItemByName(std::string_view Name) const {
  for (const auto& item : FItems)
    if (platform::utf8::SameTextAscii(item->Section, Name)) return item.get();
  return nullptr;
}

void TIntegrations::UpdateItem(const TIntegrationItem& oItem) {
  if (FDataPath.empty() || !FSettings)
    RaiseFmtError("Data path to integration definition file not specified");
  for (const TKey& key : kKeys) {
    // Only ExportFilePath and ExportFileName are written at application scope; every other key
    // goes to ssDefault. IntegrationType is not in kKeys, so it is never written.
    const TeSettingScope scope = key.update == TUpdate::Application ? ssApplication : ssDefault;
    FSettings->WriteString(oItem.Section, key.name, KeyText(key, oItem), scope);
  }
  // The file is written once, after all keys have been set.
  FSettings->UpdateFile();
}

// --- Program start

void LaunchIntegrationProgram(bool twoWay, TIntegrationItem& item, std::string_view exportFile,
                              std::string_view resultFile) {
  // twoWay selects which flag must be set: CallIntegrationProgram for two-way, CallExportProgram
  // otherwise.
  const bool applies = twoWay ? item.CallIntegrationProgram : item.CallExportProgram;
  if (!applies) return;
  // An empty resultFile still fills %RESULTFILE%, which is then replaced by empty text.
  item.DoLaunchExportProgram({{"%FILENAME%", std::string(exportFile)},
                              {"%EXPORTFILEPATH%", item.ExportFilePath},
                              {"%RESULTFILE%", std::string(resultFile)}});
}

}  // namespace zuv
