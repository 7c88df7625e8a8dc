/*
 * Reads carriers and their settings from the XML settings layers and writes them back.
 * ReadCarrierList and ReadSettingNames merge the names of the default and application layers,
 * ignoring ASCII case when looking for duplicates. AppendSettings turns each name into a
 * TUploadSetting, and PublishSetting copies a value into the engine's parser as a run variable.
 * WriteSettingsList goes the other way, optionally taking each value from its run variable first.
 * CarrierSection and CarrierListPath turn the one section format into a carrier's section and into
 * the path that lists all carriers.
 */
#include "upvex/gui/carrier_settings.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/parser.h"
#include "foundation/scrambler.h"
#include "foundation/settings.h"
#include "platform/exception.h"
#include "platform/secret_mask.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

using platform::utf8::AsciiUpperCase;
using platform::utf8::SameTextAscii;

constexpr std::string_view kScopeItem = "SCOPE";
constexpr std::string_view kOptionsItem = "OPTIONS";

// Compares upper-cased copies, so "b" and "B" sort alike and the stable sort keeps their input
// order.
bool LessTextAscii(const std::string& a, const std::string& b) {
  return AsciiUpperCase(a) < AsciiUpperCase(b);
}

bool ContainsTextAscii(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return SameTextAscii(n, name); });
}

std::string SettingPath(std::string_view section, std::string_view name) {
  return fmt::format("{}/{}", section, name);
}

}  // namespace

// Walks the format once: "%%" emits one '%', "%s" or "%S" emits the carrier, and any other '%' (a
// last one included) is copied, with its next character handled on the next pass. Example:
// "C/%s/50%%" with carrier X gives "C/X/50%".
std::string CarrierSection(std::string_view format, std::string_view carrier) {
  std::string out;
  bool used = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    const char next = format[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next == 's' || next == 'S') {
      // used makes a second "%s" throw instead of inserting the carrier twice; "%%s" is not a
      // second one, because "%%" is consumed first.
      if (used)
        throw platform::ConvertError(
            fmt::format("Format '{}' invalid or incompatible with argument", format));
      out += carrier;
      used = true;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string CarrierListPath(std::string_view format) {
  const std::size_t at = format.find("%s");
  if (at == std::string_view::npos) return std::string(format);
  // Cuts one character before "%s" to drop the separator: "Carriers/%s" has "%s" at 9, giving
  // substr(0, 8) = "Carriers". A format that starts with "%s" gives the empty path.
  return std::string(format.substr(0, at == 0 ? 0 : at - 1));
}

TCarrierList ReadCarrierList(TSettingsObj& settings, std::string_view base,
                             std::string_view format, std::string_view item) {
  // Storage type and file base are set here, before any read, because every read below goes to the
  // files they select.
  settings.SetStorageType(stXML);
  settings.SetFileNameBase(base);
  const std::string listPath = CarrierListPath(format);

  std::vector<std::string> names;
  for (TeSettingScope scope : {ssDefault, ssApplication}) {
    std::vector<std::string> layerNames;
    settings.ReadSectionsByScope(listPath, scope, false, layerNames);
    for (std::string& name : layerNames)
      if (!ContainsTextAscii(names, name)) names.push_back(std::move(name));
  }
  std::stable_sort(names.begin(), names.end(), LessTextAscii);

  TCarrierList carriers;
  for (const std::string& name : names) {
    std::string description = settings.ReadString(CarrierSection(format, name), item);
    // The description is a layered ReadString, not a per-scope read; a carrier whose item is empty
    // in every layer is dropped.
    if (!description.empty()) carriers.push_back({name, std::move(description)});
  }
  return carriers;
}

std::vector<std::string> ReadSettingNames(TSettingsObj& settings, std::string_view section) {
  std::vector<std::string> names;
  settings.ReadSectionsByScope(section, ssDefault, false, names);
  // Unlike ReadCarrierList, this reads the application layer only when the settings level contains
  // it.
  if (settings.SettingsLevel().Contains(ssApplication)) {
    std::vector<std::string> appNames;
    settings.ReadSectionsByScope(section, ssApplication, false, appNames);
    for (std::string& name : appNames)
      if (!ContainsTextAscii(names, name)) names.push_back(std::move(name));
  }
  return names;
}

void AppendSettings(TSettingsObj& settings, Tzuv_cpI& engine, std::string_view section,
                    const std::vector<std::string>& names, TSettingsList& list) {
  for (const std::string& name : names) {
    auto item = std::make_unique<TUploadSetting>();
    item->SetName(name);
    item->SetValue(settings.ReadString(section, name));
    const std::string path = SettingPath(section, name);
    const TeSettingScope scope = SettingScopeFromText(settings.ReadString(path, kScopeItem));
    // A name whose SCOPE text gives ssNone is skipped with nothing appended, and the unique_ptr
    // frees the item.
    if (scope == ssNone) continue;
    item->SetScope(scope);

    const std::string options = settings.ReadString(path, kOptionsItem);
    item->SetOptions(SettingOptionsFromText(options));
    // Decrypting comes before resolving, so a value that is both is resolved from its plain text.
    if (item->Has(soEncrypted)) item->SetValue(DecryptText(item->Value()));
    if (item->Has(soResolve)) item->SetValue(engine.ResolveStatement(item->Value()));
    item->SetCaption(SettingCaptionFromText(options));

    // Published before it joins the list, so a failure leaves no half-made item behind.
    PublishSetting(engine, *item);
    list.push_back(std::move(item));
  }
}

void PublishSetting(Tzuv_cpI& engine, const TUploadSetting& setting) {
  std::string_view value = setting.Value();
  // An encrypted value is registered with the secret mask before it reaches the parser.
  if (setting.Has(soEncrypted)) platform::RegisterSecret(value);
  if (setting.Has(soMarkup)) {
    // Each end is checked on its own: "\"abc\"" and "\"abc" both give abc, and a value that is one
    // quote mark loses it to the first check and becomes empty.
    if (value.starts_with('"')) value.remove_prefix(1);
    if (value.ends_with('"')) value.remove_suffix(1);
  }
  engine.Parser().SetVariable(setting.Name(), value);
}

void WriteSettingsList(TSettingsObj& settings, Tzuv_cpI& engine, std::string_view base,
                       std::string_view format, std::string_view carrier,
                       const TSettingsList& list, std::string_view mode) {
  settings.SetStorageType(stXML);
  settings.SetFileNameBase(base);
  const std::string section = CarrierSection(format, carrier);
  const bool fromVariables = SameTextAscii(mode, "VARS");
  for (const auto& item : list) {
    // In VARS mode the statement is "{Name}" (the doubled braces are fmt's escape), so a setting
    // Port takes the current value of the run variable Port.
    if (fromVariables) item->SetValue(engine.ResolveStatement(fmt::format("{{{}}}", item->Name())));
    PublishSetting(engine, *item);
    // Only the written text is scrambled; the item keeps and publishes the plain value.
    const std::string text = item->Has(soEncrypted) ? EncryptText(item->Value()) : item->Value();
    if (item->Has(soMarkup))
      settings.WriteCDATA(section, item->Name(), text, item->Scope());
    else
      settings.WriteString(section, item->Name(), text, item->Scope());
  }
  // The files are updated once, after every item has been written.
  settings.UpdateFile();
}

}  // namespace zuv
