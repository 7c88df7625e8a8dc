#include "engine/values_loader.h"

#include <fmt/format.h>

#include <array>
#include <algorithm>

#include "foundation/data_storage.h"
#include "foundation/str_supp.h"
#include "foundation/str_utils.h"
#include "foundation/values_list.h"
#include "platform/utf8.h"

namespace zuv {

TzuvValuesLoader::TzuvValuesLoader(std::string_view sDefFile)
    : FDataStore(std::make_unique<TzuvDataStorage>()), FDefinitionFile(sDefFile) {
  FDataStore->SetStorageType(dstXML);
  FDataStore->SetStorageName(FDefinitionFile);
}

TzuvValuesLoader::~TzuvValuesLoader() = default;

bool TzuvValuesLoader::HasIntegerCodes(std::int32_t nID) {
  static constexpr std::array<std::int32_t, 6> kIDs{1000, 1001, 1100, 2000, 2001, 2100};
  return std::find(kIDs.begin(), kIDs.end(), nID) != kIDs.end();
}

void TzuvValuesLoader::SetDefinitionFile(std::string_view value) {
  if (platform::utf8::SameTextAscii(value, FDefinitionFile)) return;
  FDefinitionFile = std::string(value);
  FDataStore->SetStorageName(FDefinitionFile);
}

void TzuvValuesLoader::SetValuesPath(std::string_view value) {
  if (platform::utf8::SameTextAscii(value, FValuesPath)) return;
  FValuesPath = AddTrailingChar(value, U'/');
}

void TzuvValuesLoader::GetValues(std::int32_t nID, TzuvValueItems& oLoadList) {
  if (FValuesPath.empty()) throw EzuvValuesLoaderError("ValuesPath not specified on GetValues");
  oLoadList.clear();
  const std::string listName = FDataStore->FindValueNameByID(FValuesPath, nID);
  // No list carries the ID: it has no items (reading the container itself would turn every
  // list into one blank item).
  if (listName.empty()) return;
  const std::string listPath = FValuesPath + listName;
  // Element paths reach only the first element of a name; a later list of the same name
  // cannot be read, and the earlier one's items would be the wrong ones.
  if (!platform::utf8::SameTextAscii(FDataStore->ReadAttribute(listPath, "id"),
                                     std::to_string(nID)))
    throw EzuvValuesLoaderError(fmt::format(
        "Selection values list {} cannot be read: an earlier list has its element name {}", nID,
        listName));
  TzuvValuesList tree;
  FDataStore->ReadNestedValues(listPath, tree);
  const bool integerCodes = HasIntegerCodes(nID);
  oLoadList.reserve(static_cast<std::size_t>(tree.Count()));
  for (int i = 0; i < tree.Count(); ++i) {
    const TzuvValuesList& item = *tree.Values(i);
    std::string data = item.GetValueData("Data");
    std::string code = item.GetValueData("Code");
    if (integerCodes) {
      if (!IsIntegerText(code)) code = "0";
      oLoadList.push_back({std::move(data), StrToIntOrZero(code)});
    } else {
      oLoadList.push_back({data + "=" + code, 0});
    }
  }
}

}  // namespace zuv
