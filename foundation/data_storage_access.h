// The access objects behind TzuvDataStorage: one abstract interface and its XML and INI
// forms. Internal to the data storage; callers use TzuvDataStorage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data_storage.h"
#include "foundation/values_list.h"

namespace platform {
// Declared ahead only: the members that hold it through unique_ptr need the full type just where
// their destructors are defined, which is why those destructors are declared here rather than
// defaulted.
class MemIniFile;
}

namespace zuv {

class TzuvXMLDocument;

// Abstract interface that TzuvDataStorage owns one instance of, created through Create. Copying is
// deleted, so each loaded document or INI content has exactly one owner.
class TzuvDataStorageAccess {
 public:
  virtual ~TzuvDataStorageAccess();
  TzuvDataStorageAccess(const TzuvDataStorageAccess&) = delete;
  TzuvDataStorageAccess& operator=(const TzuvDataStorageAccess&) = delete;

  // The access object of the storage type's class; nullptr for a type without one.
  static std::unique_ptr<TzuvDataStorageAccess> Create(TeDataStorageType type,
                                                       const std::string& sStorageName);

  // TzuvDataStorage calls this only when it has recorded a change.
  virtual void Flush() = 0;
  // TzuvDataStorage clears its modified flag after this returns.
  virtual void Load() = 0;
  // Takes sFileText as the file's content without reading the file (see
  // TzuvDataStorage::StartUnwritten).
  virtual void StartFromText(std::string_view sFileText) = 0;
  virtual bool PathExists(std::string_view sPath) = 0;
  virtual bool ValueExists(std::string_view sPath, std::string_view sItem) = 0;
  virtual void DeleteKey(std::string_view sPath, std::string_view sItem) = 0;
  virtual std::string ReadData(std::string_view sPath, std::string_view sItem) = 0;
  // bCDATA is true only from TzuvDataStorage::WriteCDATA.
  virtual void WriteData(std::string_view sPath, std::string_view sItem,
                         std::string_view sValue, bool bCDATA) = 0;
  virtual std::string ReadAttribute(std::string_view sPath, std::string_view sItem) = 0;
  virtual void WriteAttribute(std::string_view sPath, std::string_view sItem,
                              std::string_view sValue) = 0;
  // TzuvDataStorage passes an empty path here for INI storage to list section names.
  virtual void GetValueNames(std::string_view sPath, std::vector<std::string>& oNames) = 0;
  virtual void GetValueNameDataPairs(std::string_view sPath,
                                     std::vector<std::string>& oNames) = 0;
  virtual void GetValues(std::string_view sPath, std::vector<std::string>& oNames) = 0;
  virtual void GetNestedValues(std::string_view sPath, TzuvValuesList& oValues) = 0;
  virtual void EraseSection(std::string_view sPath) = 0;
  // The integer form looks the decimal text up.
  std::string FindValueNameByID(std::string_view sPath, std::int32_t nID);
  // The only virtual lookup; the integer overload forwards to it. Derived classes re-expose that
  // overload with a using-declaration, because overriding this form would otherwise hide it.
  virtual std::string FindValueNameByID(std::string_view sPath, std::string_view sID) = 0;
  // The returned list stays owned by the access object.
  virtual const std::vector<std::string>& GetProcessingInstructions() = 0;

 protected:
  // Protected so that only the derived classes can be instantiated, through Create.
  TzuvDataStorageAccess() = default;
};

// XML form; the document is read on demand.
class TzuvXMLDataStorageAccess final : public TzuvDataStorageAccess {
 public:
  // Reads nothing yet: the document is read by the first operation that needs it.
  explicit TzuvXMLDataStorageAccess(const std::string& sStorageName);
  ~TzuvXMLDataStorageAccess() override;

  void Flush() override;
  void Load() override;
  void StartFromText(std::string_view sFileText) override;
  bool PathExists(std::string_view sPath) override;
  bool ValueExists(std::string_view sPath, std::string_view sItem) override;
  void DeleteKey(std::string_view sPath, std::string_view sItem) override;
  std::string ReadData(std::string_view sPath, std::string_view sItem) override;
  void WriteData(std::string_view sPath, std::string_view sItem, std::string_view sValue,
                 bool bCDATA) override;
  std::string ReadAttribute(std::string_view sPath, std::string_view sItem) override;
  void WriteAttribute(std::string_view sPath, std::string_view sItem,
                      std::string_view sValue) override;
  void GetValueNames(std::string_view sPath, std::vector<std::string>& oNames) override;
  void GetValueNameDataPairs(std::string_view sPath, std::vector<std::string>& oNames) override;
  void GetValues(std::string_view sPath, std::vector<std::string>& oNames) override;
  void GetNestedValues(std::string_view sPath, TzuvValuesList& oValues) override;
  void EraseSection(std::string_view sPath) override;
  using TzuvDataStorageAccess::FindValueNameByID;
  std::string FindValueNameByID(std::string_view sPath, std::string_view sID) override;
  const std::vector<std::string>& GetProcessingInstructions() override;

 private:
  // Selects which list form ListChildren builds.
  enum class ChildText { Name, Pair, Value };
  void EnsureLoaded();
  void ListChildren(std::string_view sPath, std::vector<std::string>& oNames, ChildText form);

  // Set by StartFromText, so that content given as text counts as loaded.
  bool FLoaded = false;
  // StartFromText fills this document straight from text, converted from one byte per character to
  // UTF-8.
  std::unique_ptr<TzuvXMLDocument> FXmlDoc;
  // Cleared by StartFromText.
  std::vector<std::string> FPIList;
};

// INI form, backed by an in-memory INI file.
class TzuvINIDataStorageAccess final : public TzuvDataStorageAccess {
 public:
  // Reads the whole file at once (a missing file gives an empty INI).
  explicit TzuvINIDataStorageAccess(const std::string& sStorageName);
  ~TzuvINIDataStorageAccess() override;

  void Flush() override;
  void Load() override;
  void StartFromText(std::string_view sFileText) override;
  bool PathExists(std::string_view sPath) override;
  bool ValueExists(std::string_view sPath, std::string_view sItem) override;
  void DeleteKey(std::string_view sPath, std::string_view sItem) override;
  std::string ReadData(std::string_view sPath, std::string_view sItem) override;
  void WriteData(std::string_view sPath, std::string_view sItem, std::string_view sValue,
                 bool bCDATA) override;
  std::string ReadAttribute(std::string_view sPath, std::string_view sItem) override;
  void WriteAttribute(std::string_view sPath, std::string_view sItem,
                      std::string_view sValue) override;
  void GetValueNames(std::string_view sPath, std::vector<std::string>& oNames) override;
  void GetValueNameDataPairs(std::string_view sPath, std::vector<std::string>& oNames) override;
  void GetValues(std::string_view sPath, std::vector<std::string>& oNames) override;
  void GetNestedValues(std::string_view sPath, TzuvValuesList& oValues) override;
  void EraseSection(std::string_view sPath) override;
  using TzuvDataStorageAccess::FindValueNameByID;
  std::string FindValueNameByID(std::string_view sPath, std::string_view sID) override;
  const std::vector<std::string>& GetProcessingInstructions() override;

 private:
  // The entry budget of a nested INI read; the read raises EzuvDataStorageError when it runs out.
  static constexpr std::size_t kMaxNestedValues = 1000000;
  // The deepest chain of sections a nested INI read follows before raising EzuvDataStorageError.
  static constexpr std::size_t kMaxNestedDepth = 256;
  // False when the budget of entries ran out.
  bool AddNestedValues(std::string_view sSection, TzuvValuesList& oValues,
                       std::vector<std::string>& chain, std::size_t& budget);

  bool FPILoaded = false;
  std::string FStorageName;
  // Forward-declared at the top, so this header does not need the INI file's full definition.
  std::unique_ptr<platform::MemIniFile> FIniFile;
  std::vector<std::string> FPIList;
};

}  // namespace zuv
