#include "upvex/gui/program_settings.h"

#include <fmt/format.h>

#include <exception>

#include "engine/request_signing.h"
#include "foundation/scrambler.h"
#include "foundation/settings.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zuv {

namespace {

std::string ReadScrambledKey(TSettingsObj& settings) {
  return settings.ReadString(kProgramSection, kRequestSigningKeyItem);
}

}  // namespace

std::string ApplyRequestSigningKey(std::string_view programFolder) {
  SetRequestSigningKey("");
  TSettingsObj settings;
  settings.SetStorageType(stXML);
  settings.SetFileNameBase(platform::IncludeTrailingPathDelimiter(programFolder) +
                           std::string(kProgramSettingsBase));
  if (!platform::FileExists(settings.LayerFileName(ssDefault))) return {};

  std::string notice;
  std::string scrambled;
  try {
    try {
      scrambled = ReadScrambledKey(settings);
    } catch (const ESettingsObj& e) {
      // A layer that did not parse has been moved aside and replaced; the others still count.
      notice = fmt::format("The program's settings could not be read completely.\r\n{}", e.what());
      scrambled = ReadScrambledKey(settings);
    }
  } catch (const std::exception& e) {
    return fmt::format("The program's settings could not be read; requests are not signed "
                       "with a key of the program.\r\n{}",
                       e.what());
  }
  if (scrambled.empty()) return notice;

  try {
    SetRequestSigningKey(DecryptText(scrambled));
  } catch (const std::exception&) {
    // The engine's message is not passed on: nothing of the key may reach the user or a log.
    if (!notice.empty()) notice += "\r\n\r\n";
    notice += fmt::format(
        "The request-signing key in the program's settings (section {}, item {}) is not a "
        "valid key; requests are not signed with it.",
        kProgramSection, kRequestSigningKeyItem);
  }
  return notice;
}

}  // namespace zuv
