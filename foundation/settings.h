// TSettingsObj: settings kept in up to three layer files over TzuvDataStorage: the default
// layer beside the program ("d", never written), the application layer beside it ("a") and
// the user layer in the maker's data folder ("u"). A read takes the highest layer that holds
// the key; a write keeps a value at a layer only when it differs from what the layers below
// give. Changes reach the disk only through UpdateFile.
//
// An application or user layer file that does not parse is moved aside (its name followed by
// "CannotParse" and the date and time) and replaced by a fresh file; the operation then raises
// ESettingsObj to tell the caller. A missing layer file that cannot be created (a read-only
// folder) reads as empty; UpdateFile writes only layers whose values changed, so only a save
// that has something to write reports the file, or the user's folder, that it could not make.
// A save that cannot write a layer fails every time it is tried (the layer keeps its changes
// in memory); it still writes the other layer. A failure that repeats the last one of its
// layer (the same file or folder, the same reason) is an ESettingsSaveFailedAgain, so that
// whoever shows failures to a person need not show it twice.
// A scrambled value written again as a new scrambled form of the same text is no change.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/values_list.h"
#include "platform/exception.h"

namespace zuv {

class TzuvDataStorage;

enum TeSettingScope { ssNone, ssDefault, ssApplication, ssUser };

// A set of layers.
class TeSettingScopes {
 public:
  constexpr TeSettingScopes() = default;
  constexpr TeSettingScopes(std::initializer_list<TeSettingScope> scopes) {
    for (TeSettingScope s : scopes) Include(s);
  }
  constexpr bool Contains(TeSettingScope s) const { return (bits_ & Bit(s)) != 0; }
  constexpr void Include(TeSettingScope s) { bits_ |= Bit(s); }
  constexpr void Exclude(TeSettingScope s) { bits_ &= static_cast<std::uint8_t>(~Bit(s)); }
  constexpr bool Empty() const { return bits_ == 0; }
  friend constexpr bool operator==(TeSettingScopes a, TeSettingScopes b) {
    return a.bits_ == b.bits_;
  }

 private:
  static constexpr std::uint8_t Bit(TeSettingScope s) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(s));
  }
  std::uint8_t bits_ = 0;
};

enum TeSettingsStorageType { stNone, stINI, stXML };

class ESettingsObj : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// A save that failed as the last save of the same layer failed: a failure all the same.
class ESettingsSaveFailedAgain : public platform::FileError {
 public:
  using platform::FileError::FileError;
};

class TSettingsObj {
 public:
  // LocalDir is the maker's data folder (created when missing), FileNameBase the program's
  // folder and the first 7 characters of its name, all three layers in use. No file is touched.
  TSettingsObj();
  // Frees the layers without writing them.
  virtual ~TSettingsObj();
  TSettingsObj(const TSettingsObj&) = delete;
  TSettingsObj& operator=(const TSettingsObj&) = delete;

  const std::string& TempDir() const { return FTempDir; }
  const std::string& LocalDir() const { return FLocalDir; }
  const std::string& FileNameBase() const { return FFileNameBase; }
  // Folder (the program's when none; ".\" means below the program's folder) and the file
  // name without extension cut to 7 characters. Closes the layers.
  void SetFileNameBase(std::string_view value);
  TeSettingsStorageType StorageType() const { return FStorageType; }
  void SetStorageType(TeSettingsStorageType value);  // a different type closes the layers
  TeSettingScopes SettingsLevel() const { return FSettingsLevel; }
  void SetSettingsLevel(TeSettingScopes value);  // always closes the layers
  const std::string& RootSection() const { return FRootSection; }
  void SetRootSection(std::string_view value) { FRootSection = std::string(value); }

  // The file of a layer (empty text for ssNone).
  std::string LayerFileName(TeSettingScope eScope) const;

  void LoadFile();
  // Writes the application and the user layer; the default layer is never written.
  void UpdateFile();

  std::string ReadString(std::string_view sSection, std::string_view sItem);
  std::string ReadString(std::string_view sSection, std::string_view sItem,
                         std::string_view sDefault);
  bool ReadBool(std::string_view sSection, std::string_view sItem);
  bool ReadBool(std::string_view sSection, std::string_view sItem, bool Default);
  std::int32_t ReadInteger(std::string_view sSection, std::string_view sItem);
  std::int32_t ReadInteger(std::string_view sSection, std::string_view sItem,
                           std::int32_t Default);

  void WriteString(std::string_view sSection, std::string_view sItem, std::string_view sValue,
                   TeSettingScope eScope);
  void WriteCDATA(std::string_view sSection, std::string_view sItem, std::string_view sValue,
                  TeSettingScope eScope);
  void WriteBool(std::string_view sSection, std::string_view sItem, bool bValue,
                 TeSettingScope eScope);
  void WriteInteger(std::string_view sSection, std::string_view sItem, std::int32_t nValue,
                    TeSettingScope eScope);

  void EraseSection(std::string_view sSection);
  void EraseSectionByScope(std::string_view sSection, TeSettingScope eScope);

  void ReadSections(std::vector<std::string>& oStrings);
  void ReadSections(std::string_view sPath, bool bInclValues, std::vector<std::string>& oStrings);
  void ReadSectionsByScope(TeSettingScope eScope, std::vector<std::string>& oStrings);
  void ReadSectionsByScope(std::string_view sPath, TeSettingScope eScope, bool bInclValues,
                           std::vector<std::string>& oStrings);
  // Clears oValues, then adds each layer's nested values under sPath one after another.
  void ReadSectionValues(std::string_view sPath, TzuvValuesList& oValues);

 private:
  void CloseLayers();
  void OpenLayers();
  void PrepareLayerFile(TzuvDataStorage& storage, TeSettingScope eScope);
  std::string FreshLayerText();
  void WriteLayerFile(const std::string& fileName, TeSettingScope eScope, std::string_view bytes);
  // Makes the user layer's folder; raises platform::FileError naming it with the reason.
  void MakeLocalDir() const;
  TzuvDataStorage* Layer(TeSettingScope eScope) const;
  bool InUse(TeSettingScope eScope) const { return FSettingsLevel.Contains(eScope); }
  std::string DoReadString(std::string_view sSection, std::string_view sItem);
  void DoWriteString(std::string_view sSection, std::string_view sItem, bool bCDATA,
                     TeSettingScope eScope, std::string_view sValue);
  void DoEraseSection(std::string_view sSection, TeSettingScope eScope);
  void DoReadSections(std::string_view sPath, TeSettingScope eScope,
                      std::vector<std::string>& oStrings, bool bInclValues);
  void DoReadSectionValues(std::string_view sPath, TeSettingScope eScope,
                           TzuvValuesList& oValues);
  void CheckScopeInLevel(TeSettingScope eScope, std::string_view operation) const;

  std::string FTempDir;
  std::string FLocalDir;
  std::string FFileNameBase;
  std::unique_ptr<TzuvDataStorage> FDefData;
  std::unique_ptr<TzuvDataStorage> FAppData;
  std::unique_ptr<TzuvDataStorage> FUsrData;
  TeSettingsStorageType FStorageType = stNone;
  TeSettingScopes FSettingsLevel{ssDefault, ssApplication, ssUser};
  std::string FRootSection;
  // Layers open in memory only: their file could not be created.
  TeSettingScopes FUnwritten;
  // The write failure last raised for the application and the user layer (kept while the
  // layers are closed and opened again), until the layer is written.
  std::string FReportedWriteFailure[2];
};

}  // namespace zuv
