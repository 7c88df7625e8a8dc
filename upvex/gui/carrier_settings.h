// The carrier list and a carrier's settings as the upload routines read them from the
// layered settings files, and how settings are published to the scripts and written back.
//
// File layout for a section format f (a path with one "%s" for the carrier): the carriers
// are the sections under f cut before its "%s"; a carrier's settings are the items of
// section f(carrier), each with a SCOPE ("DEF", "APP", "USR") and an OPTIONS item under
// f(carrier)/name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "upvex/upload_setting.h"

namespace zuv {

class TSettingsObj;
class Tzuv_cpI;

struct TCarrierEntry {
  std::string id;
  std::string description;
};
using TCarrierList = std::vector<TCarrierEntry>;
using TSettingsList = std::vector<std::unique_ptr<TUploadSetting>>;

// The section of a carrier: the format's "%s" replaced by the carrier and "%%" by "%". A
// format without "%s" is the section itself; a second "%s" raises platform::ConvertError.
std::string CarrierSection(std::string_view format, std::string_view carrier);
// The path whose sections are the carriers: the format cut from the character before its
// "%s" on; the whole format when it has none.
std::string CarrierListPath(std::string_view format);

// The carriers under the format's list path, default layer and then application layer,
// sorted and without duplicates (ASCII case ignored); a carrier without a description item
// is left out. The storage type becomes XML and the file base `base`.
TCarrierList ReadCarrierList(TSettingsObj& settings, std::string_view base,
                             std::string_view format, std::string_view item);

// The names under `section`: the default layer's in file order, then those of the
// application layer that are new (when the settings level includes it).
std::vector<std::string> ReadSettingNames(TSettingsObj& settings, std::string_view section);

// Appends one item per name that is a setting (a SCOPE of DEF, APP or USR), with its layered
// value, options and caption; an encrypted value is decrypted, a resolved one resolved by the
// engine; each value is published as a run variable. A failure frees the item being built
// and passes on; items appended before it stay.
void AppendSettings(TSettingsObj& settings, Tzuv_cpI& engine, std::string_view section,
                    const std::vector<std::string>& names, TSettingsList& list);

// Publishes the setting's value as the run variable of its name. A markup value loses one
// leading and then one trailing double quote, as the CacheVar construct stores it. The value
// goes into the parser directly, so no character of it can run a routine or upset the
// parser's bracket counting.
void PublishSetting(Tzuv_cpI& engine, const TUploadSetting& setting);

// Writes every item at its scope (markup as CDATA, encrypted scrambled) and updates the
// files. With the mode "VARS" (any case) each item first takes the current value of its run
// variable. Each value is published again.
void WriteSettingsList(TSettingsObj& settings, Tzuv_cpI& engine, std::string_view base,
                       std::string_view format, std::string_view carrier,
                       const TSettingsList& list, std::string_view mode);

}  // namespace zuv
