// Selection values: the fixed choice lists of forms, kept in an XML file and addressed by
// numeric IDs. The values path names a container element; each child of it is one list,
// found by its "id" attribute (element names are free); each child of a list is one item
// with a Data element (the text shown) and a Code element.
//
// Six IDs carry integer codes (1000, 1001, 1100, 2000, 2001, 2100): their items are the Data
// text with the code as attached number. Every other ID gives the texts Data=Code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace zuv {

class TzuvDataStorage;

// "ValuesPath not specified on GetValues".
class EzuvValuesLoaderError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// One item of a list: its text and its attached number (0 when it has none).
struct TzuvValueItem {
  std::string Text;
  std::int32_t Number = 0;

  bool operator==(const TzuvValueItem&) const = default;
};
using TzuvValueItems = std::vector<TzuvValueItem>;

class TzuvValuesLoader {
 public:
  // Nothing is read until the first GetValues; the values path starts empty.
  explicit TzuvValuesLoader(std::string_view sDefFile);
  ~TzuvValuesLoader();
  TzuvValuesLoader(const TzuvValuesLoader&) = delete;
  TzuvValuesLoader& operator=(const TzuvValuesLoader&) = delete;

  // Replaces the contents of oLoadList with the items of list nID, in document order. An ID
  // that no list carries gives no items. The file is read once and kept until another
  // definition file is named.
  void GetValues(std::int32_t nID, TzuvValueItems& oLoadList);

  const std::string& DefinitionFile() const { return FDefinitionFile; }
  // Another name (compared without regard to ASCII case) makes the next read load that file.
  void SetDefinitionFile(std::string_view value);
  const std::string& ValuesPath() const { return FValuesPath; }
  // Another path is stored with a trailing "/" (an empty text becomes "/").
  void SetValuesPath(std::string_view value);

  // True for the IDs whose items carry integer codes.
  static bool HasIntegerCodes(std::int32_t nID);

 private:
  std::unique_ptr<TzuvDataStorage> FDataStore;
  std::string FDefinitionFile;
  std::string FValuesPath;
};

}  // namespace zuv
