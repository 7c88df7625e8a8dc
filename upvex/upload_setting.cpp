/*
 * Turns the text of a settings file's SCOPE and OPTIONS items into a scope, an option set and a
 * caption; each function stands alone and compares ASCII letters without regard to case.
 */
#include "upvex/upload_setting.h"

#include "platform/utf8.h"

namespace zuv {

TeSettingScope SettingScopeFromText(std::string_view scope) {
  using platform::utf8::SameTextAscii;
  if (SameTextAscii(scope, "DEF")) return ssDefault;
  if (SameTextAscii(scope, "APP")) return ssApplication;
  if (SameTextAscii(scope, "USR")) return ssUser;
  return ssNone;
}

TeSettingOptions SettingOptionsFromText(std::string_view options) {
  const std::string upper = platform::utf8::AsciiUpperCase(options);
  // Plain substring search, so a word such as "NOTHIDDEN" also sets soHidden.
  const auto has = [&](std::string_view word) { return upper.find(word) != std::string::npos; };
  TeSettingOptions result;
  if (has("READONLY")) result.Include(soReadOnly);
  if (has("HIDDEN")) result.Include(soHidden);
  if (has("MARKUP")) result.Include(soMarkup);
  if (has("ENCRYPTED")) {
    result.Include(soMarkup);
    result.Include(soEncrypted);
  }
  if (has("RESOLVE")) result.Include(soResolve);
  if (has("DIVIDER")) {
    result.Include(soDivider);
    result.Include(soReadOnly);
  }
  return result;
}

std::string SettingCaptionFromText(std::string_view options) {
  constexpr std::string_view kMarker = "CAPTION=";
  // ASCII upper-casing keeps every byte in place, so positions carry over to the original.
  const std::size_t at = platform::utf8::AsciiUpperCase(options).find(kMarker);
  if (at == std::string::npos) return {};
  const std::string_view rest = options.substr(at + kMarker.size());
  // For "Caption=Rate Date;HIDDEN" this yields "Rate Date"; without a ";" the rest of the text to
  // the end is kept.
  return std::string(rest.substr(0, rest.find(';')));
}

}  // namespace zuv
