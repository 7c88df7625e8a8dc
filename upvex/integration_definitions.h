// Integration definitions: the agency management systems the rater can hand quotes to, read
// from the two layered INI files of a Data folder (CvIntgrd.ini, the shipped defaults, and
// CvIntgra.ini, the local changes), and the start of an item's export or integration program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/exception.h"

namespace zuv {

class TSettingsObj;

enum TExportType : std::uint8_t {
  etUnknown,
  etAcord,
  etPrintToFile,
  etClipboard,
  etAfw,
  etAL3,
  etSpecialAgent,
  etInsoft,
  etAct,
  etSRF,
  etApplied,
  etASI,
  etVBMaAuto,
  etZUVAcord,
  etHTML,
  etXML,
  etPDF,
};

// One definition; a new item holds zeros, false and empty texts.
class TIntegrationItem {
 public:
  std::int32_t ID = 0;
  TExportType IntegrationType = etUnknown;
  bool InUse = false;
  bool TwoWay = false;
  std::int32_t LOBIndicator = 0;
  bool DirectAccessOnly = false;
  std::string Section;
  std::string Description;
  std::string ExportFilePath;
  std::string ExportFileName;
  std::string ImportFilePath;
  std::string ImportFileName;
  bool TwoWayWriteSpecifiedFile = false;
  bool CallExportProgram = false;
  bool CallIntegrationProgram = false;
  std::string InfoIniName;
  std::string IniSection;
  std::string IniIdentifier;
  std::string ExportProgramName;
  std::string ExportProgramParams;
  std::string ExportProgramParamsForTwoWay;
  std::string ExportProgramParamsRunTime;
  std::string CallCVDesktopProgramName;
  std::string CallCVDesktopParameters;
  std::string DesktopLinkName;
  bool ShowExportLocationDialog = false;
  std::string RegRoot;
  std::string RegKey;
  std::string RegValue;
  bool RegValueIsFileName = false;
  bool ExportFileNameNoEdit = false;
  bool ExportFilePathNoEdit = false;
  bool UserSettings = false;
  std::string SettingsApp;
  std::string SettingsParams;
  bool QuorinWait = false;

  void SetExportFilePath(std::string value) { ExportFilePath = std::move(value); }

  // Copies everything but CallCVDesktopParameters and DesktopLinkName.
  void Assign(const TIntegrationItem& oSource);
  std::string GetFullExportFileName() const { return ExportFilePath + ExportFileName; }
  std::string GetFullImportFileName() const { return ImportFilePath + ImportFileName; }

  // Starts the item's program with the placeholders (name, value) filled into its parameters.
  // Raises platform::Exception when the program cannot be found; the start itself is not
  // checked. ExportProgramName keeps its resolved form afterwards.
  void DoLaunchExportProgram(const std::vector<std::pair<std::string, std::string>>& list);
};

// Builds the layered settings over <DataPath>CvIntgrd.ini and <DataPath>CvIntgra.ini.
class TIntegrationSettingsBuilder {
 public:
  static std::unique_ptr<TSettingsObj> BuildSettings(std::string_view DataPath);
};

class TIntegrations {
 public:
  // With a non-empty DataPath loads the definitions of that folder; a folder without
  // CvIntgrd.ini raises the storage error.
  explicit TIntegrations(std::string_view DataPath = {});
  virtual ~TIntegrations();
  TIntegrations(const TIntegrations&) = delete;
  TIntegrations& operator=(const TIntegrations&) = delete;

  static std::string GetSettingsFileName() { return "CvIntgrd.ini"; }
  static std::string GetOldSettingsFileName() { return "CvIntgr8.Ini"; }

  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& DataPath() const { return FDataPath; }
  // A different path (compared exactly) drops the items and loads the new folder.
  void SetDataPath(std::string_view value);

  TIntegrationItem* GetItemByIndex(int Index) const;
  TIntegrationItem* GetItemByType(TExportType eType) const;
  TIntegrationItem* GetItemByID(std::int32_t nID) const;
  // Section name compared without regard to case.
  TIntegrationItem* GetItemByName(std::string_view Name) const;

  // Stores the item's export path and name in CvIntgra.ini, removes its other keys there so
  // that the defaults show through, and writes CvIntgra.ini back.
  void UpdateItem(const TIntegrationItem& oItem);

 private:
  void Load();

  std::unique_ptr<TSettingsObj> FSettings;
  std::vector<std::unique_ptr<TIntegrationItem>> FItems;
  std::string FDataPath;
};

// Starts the integration program (twoWay and CallIntegrationProgram) or the export program
// (one-way and CallExportProgram) of the item with %FILENAME%, %EXPORTFILEPATH% and
// %RESULTFILE% filled in; otherwise does nothing.
void LaunchIntegrationProgram(bool twoWay, TIntegrationItem& item, std::string_view exportFile,
                              std::string_view resultFile);

template <class... Args>
[[noreturn]] void RaiseFmtError(fmt::format_string<Args...> format, Args&&... args) {
  throw platform::Exception(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace zuv
