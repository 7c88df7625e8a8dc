// TzuvDataStorage: one interface over two kinds of configuration file, an XML document and an
// INI file. Values are addressed by a path (an element path below the document element, or an
// INI section) and an item (a child element or attribute, or an INI key).
//
// The file is opened on the first operation (XML documents are read on demand, INI files
// whole); the storage never creates its file, unless its owner started it unwritten. Changes
// reach the disk only through Flush, and the file is then rewritten atomically; a Flush after
// which no value would differ writes nothing, so an unchanged file in a read-only folder is
// never touched. Lists are filled as the file kind does it: INI replaces the list's contents,
// XML appends to them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/values_list.h"
#include "platform/exception.h"

namespace zuv {

enum TeDataStorageType { dstNone, dstINI, dstXML };

// Argument and creation errors of the storage. Messages:
//   "Data path location not specified on %s" / "Data item not specified on %s" (operation)
//   "Storage type not implemented.  Cannot create storage access object."
//   "Storage name undefined.  Cannot create storage access."
//   "Storage name invalid (%s).  Cannot load storage data." (the file name)
// File errors of the XML document layer and of the INI file pass through unchanged.
class EzuvDataStorageError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

class TzuvDataStorageAccess;

class TzuvDataStorage {
 public:
  TzuvDataStorage();
  // Frees the access object without writing it.
  virtual ~TzuvDataStorage();
  TzuvDataStorage(const TzuvDataStorage&) = delete;
  TzuvDataStorage& operator=(const TzuvDataStorage&) = delete;

  const std::string& StorageName() const { return FStorageName; }
  // A name equal to the current one without regard to case changes nothing; any other name
  // drops the access object and its unwritten changes.
  void SetStorageName(std::string_view name);
  TeDataStorageType StorageType() const { return FStorageType; }
  // A different type drops the access object and its unwritten changes.
  void SetStorageType(TeDataStorageType type);
  // target=<data> lines, owned by the access object.
  const std::vector<std::string>& ProcessingInstructions();

  // Writes the file when a write, delete or erase changed something since it was read or last
  // written; otherwise only makes sure the storage can be opened.
  void Flush();
  void Load();
  // Whether there are changes that Flush has not written yet.
  bool Modified() const { return FModified; }
  // Opens the storage on sFileText (a whole file as it would be stored) in place of its file,
  // which does not exist yet, for an owner that could not create it: reads see that text, and
  // the first Flush with changes creates the file. Load reads from disk again.
  void StartUnwritten(std::string_view sFileText);

  // Writes, deletes and erases that would leave the value, key or section as it is change
  // nothing (a CDATA write over an equal text, or an item of the same value, keeps its form).
  //
  // Removes the first element of the path (XML; never the document element, so the file
  // stays readable) or the INI section with its keys.
  void EraseSection(std::string_view sPath);
  // INI storage accepts an empty path here: the names of all sections.
  void ReadValueNames(std::string_view sPath, std::vector<std::string>& oStrings);
  void ReadValueNameDataPairs(std::string_view sPath, std::vector<std::string>& oStrings);
  // INI storage has no list of bare values: it gives the values of the section's keys.
  void ReadValues(std::string_view sPath, std::vector<std::string>& oStrings);
  // Names oValues after the path and adds children to it without clearing it first: XML
  // child elements to any depth; INI keys (key, value), where a value naming a section brings
  // that section's keys in below it, unless the section is already on the way down (it then
  // stays a leaf). An INI read beyond 1000000 entries or 256 levels raises
  // EzuvDataStorageError.
  void ReadNestedValues(std::string_view sPath, TzuvValuesList& oValues);
  bool PathExists(std::string_view sPath);
  bool ValueExists(std::string_view sPath, std::string_view sItem);
  void DeleteKey(std::string_view sPath, std::string_view sItem);
  std::string ReadData(std::string_view sPath, std::string_view sItem);
  void WriteData(std::string_view sPath, std::string_view sItem, std::string_view sValue);
  void WriteCDATA(std::string_view sPath, std::string_view sItem, std::string_view sValue);
  std::string ReadAttribute(std::string_view sPath, std::string_view sItem);
  void WriteAttribute(std::string_view sPath, std::string_view sItem, std::string_view sValue);
  // True for "1", "T", "TRUE", "Y" and "YES" in any case.
  bool ReadAsBool(std::string_view sPath, std::string_view sItem);
  // 0 for a value that is not an integer.
  std::int32_t ReadAsInteger(std::string_view sPath, std::string_view sItem);
  void WriteAsBool(std::string_view sPath, std::string_view sItem, bool bValue);
  void WriteAsInteger(std::string_view sPath, std::string_view sItem, std::int32_t nValue);
  // INI storage ignores the path (and accepts an empty one) and searches every section.
  std::string FindValueNameByID(std::string_view sPath, std::int32_t nID);
  std::string FindValueNameByID(std::string_view sPath, std::string_view sID);

 private:
  TzuvDataStorageAccess& Filer();
  void CheckPath(std::string_view sPath, std::string_view operation) const;
  void CheckPathAndItem(std::string_view sPath, std::string_view sItem,
                        std::string_view operation) const;
  // Whether the item exists and reads as sValue would read once the item holds nothing else
  // (an INI key, an XML item made anew by a CDATA write).
  bool HoldsValue(std::string_view sPath, std::string_view sItem, std::string_view sValue);
  bool SectionPresent(std::string_view sPath);
  void DropFiler();

  std::unique_ptr<TzuvDataStorageAccess> FFiler;
  std::string FStorageName;
  TeDataStorageType FStorageType = dstXML;
  bool FModified = false;
};

}  // namespace zuv
