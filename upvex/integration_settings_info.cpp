/*
 * Reads a vendor's integration settings from one of two sources in the rater's Data folder: the
 * old settings INI file when it exists, otherwise the integration definitions. The constructor
 * picks the source once, and each getter branches on which pointer was set. ReadIniValue is a free
 * helper that reads one key from an INI file. It looks for the file under the given name first,
 * then in the Harwelt Software folder under LocalAppData, then in the Windows folder.
 */
#include "upvex/integration_settings_info.h"

#include "platform/convert.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/ini_text.h"
#include "platform/paths.h"
#include "platform/text_trim.h"
#include "upvex/integration_definitions.h"
#include "upvex/integration_run.h"

namespace zuv {

TIntegrationSettingsInfo::TIntegrationSettingsInfo(std::string_view raterFolder,
                                                   std::string_view vendor)
    : FVendor(vendor), FDataPath(DataPathOf(raterFolder)) {
  // The old file takes precedence and the vendor is not checked against it. A vendor it does not
  // list reads as not in use, not waiting and with ID 0.
  const std::string oldFile = FDataPath + TIntegrations::GetOldSettingsFileName();
  if (platform::FileExists(oldFile)) {
    FSettingsIni = std::make_unique<platform::MemIniFile>(oldFile);
    return;
  }
  FIntegrations = std::make_unique<TIntegrations>(FDataPath);
  FIntItem = FIntegrations->GetItemByName(vendor);
  // A vendor without a definition raises ECallRate here, so FIntItem is set whenever FSettingsIni
  // is not.
  if (!FIntItem) RaiseVendorNotRecognized(vendor, raterFolder);
}

TIntegrationSettingsInfo::~TIntegrationSettingsInfo() = default;

std::string TIntegrationSettingsInfo::DataPathOf(std::string_view raterFolder) {
  return platform::IncludeTrailingPathDelimiter(std::string(raterFolder) + "Data");
}

std::string TIntegrationSettingsInfo::GetQualifiedFileName(std::string_view raterFolder) {
  const std::string dataPath = DataPathOf(raterFolder);
  const std::string oldFile = dataPath + TIntegrations::GetOldSettingsFileName();
  return platform::FileExists(oldFile) ? oldFile : dataPath + TIntegrations::GetSettingsFileName();
}

// As the INI file's ReadBool: a whole number other than 0 is true; no number reads as false.
bool TIntegrationSettingsInfo::OldFileBool(std::string_view key) const {
  std::int32_t value = 0;
  return platform::TryStrToInt(FSettingsIni->ReadString(FVendor, key, "0"), value) && value != 0;
}

bool TIntegrationSettingsInfo::getIsInUse() const {
  return FSettingsIni ? OldFileBool("InUse") : FIntItem->InUse;
}

bool TIntegrationSettingsInfo::getQuorinWait() const {
  return FSettingsIni ? OldFileBool("QuorinWait") : FIntItem->QuorinWait;
}

std::int32_t TIntegrationSettingsInfo::getID() const {
  if (!FSettingsIni) return FIntItem->ID;
  // In section "Type Sections" each key is an ID and each value a vendor name. The first name that
  // matches the vendor under INI name comparison gives the ID; no match gives 0.
  for (const auto& [id, name] : FSettingsIni->ReadSectionValues("Type Sections"))
    if (platform::SameIniName(name, FVendor)) return platform::StrToInt(id);
  return 0;
}

std::string ReadIniValue(std::string_view fileName, std::string_view section,
                         std::string_view key) {
  std::string path;
  if (platform::FileExists(fileName)) {
    path = platform::ExpandFileName(fileName);
  } else {
    std::string folder = platform::IncludeTrailingPathDelimiter(
        platform::IncludeTrailingPathDelimiter(platform::GetEnvVar("LocalAppData").value_or("")) +
        "Harwelt Software");
    // An existing local folder wins over the Windows folder. A blank result raises ECallRate
    // before any path is built.
    if (!platform::DirectoryExists(folder)) folder = platform::WindowsFolder();
    if (platform::TrimView(folder).empty()) RaiseCallRateError("Couldn't get Windows directory.");
    path = platform::IncludeTrailingPathDelimiter(folder) + std::string(fileName);
  }
  // A key or file that cannot be found reads as an empty string.
  return platform::ProfileReadString(path, section, key, "");
}

}  // namespace zuv
