// What the integration run needs to know of one vendor, from the old single definitions file
// CvIntgr8.Ini when the rater's Data folder still holds it, else from the layered integration
// definitions; and the reading of single values from the rater's own INI files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class MemIniFile;
}

namespace zuv {

class TIntegrations;
class TIntegrationItem;

class TIntegrationSettingsInfo {
 public:
  // A vendor without a definition (and no old file) raises ECallRate "Integration vendor %s
  // is not recognized. ..."; a Data folder without either file raises the storage error.
  TIntegrationSettingsInfo(std::string_view raterFolder, std::string_view vendor);
  ~TIntegrationSettingsInfo();
  TIntegrationSettingsInfo(const TIntegrationSettingsInfo&) = delete;
  TIntegrationSettingsInfo& operator=(const TIntegrationSettingsInfo&) = delete;

  // <rater>Data\CvIntgr8.Ini when it exists, else <rater>Data\CvIntgrd.ini.
  static std::string GetQualifiedFileName(std::string_view raterFolder);
  // The Data folder of a rater folder, ending with a separator.
  static std::string DataPathOf(std::string_view raterFolder);

  bool getIsInUse() const;
  bool getQuorinWait() const;
  // With the old file: the id whose [Type Sections] name is the vendor (any case), else 0.
  std::int32_t getID() const;

 private:
  bool OldFileBool(std::string_view key) const;

  std::unique_ptr<platform::MemIniFile> FSettingsIni;
  std::unique_ptr<TIntegrations> FIntegrations;
  TIntegrationItem* FIntItem = nullptr;
  std::string FVendor;
  std::string FDataPath;
};

// One value of an INI file, empty when absent. A file that does not exist under its name (a
// bare name is sought in the current folder) is read from the maker's data folder
// (%LocalAppData%\Harwelt Software\) when that folder exists, else from the Windows folder.
std::string ReadIniValue(std::string_view fileName, std::string_view section,
                         std::string_view key);

}  // namespace zuv
