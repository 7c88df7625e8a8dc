#include "rater_settings.h"

#include <openssl/crypto.h>

#include <stdexcept>

#include "foundation/scrambler.h"
#include "foundation/settings.h"
#include "platform/files.h"

namespace sample {

namespace {

std::string ReadSetting(const std::string& raterFolder, const char* base, const char* section,
                        const char* item) {
  std::string folder = raterFolder.empty() ? "./" : raterFolder;
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  const std::string defaults = folder + "Data/" + base + "d.xml";
  if (!platform::FileExists(defaults))
    throw std::runtime_error("The rater folder " + raterFolder + " has no " + defaults.substr(folder.size()) +
                             " (is it a laid-out rater folder?).");
  zuv::TSettingsObj settings;
  settings.SetStorageType(zuv::stXML);
  settings.SetFileNameBase(folder + "Data/" + base);
  return settings.ReadString(section, item);
}

}  // namespace

std::string ReadRaterSigningKey(const std::string& raterFolder) {
  std::string scrambled = ReadSetting(raterFolder, "Upvex", "Program", "RequestSigningKey");
  std::string key = zuv::DecryptText(scrambled);
  OPENSSL_cleanse(scrambled.data(), scrambled.size());
  if (key.size() != 32 || key.find_first_not_of("0123456789abcdef") != std::string::npos) {
    OPENSSL_cleanse(key.data(), key.size());
    throw std::runtime_error("The rater folder's settings (Data/Upvexd.xml and its layers, section Program, "
                             "RequestSigningKey) hold no request-signing key of 32 lower-case "
                             "hexadecimal characters.");
  }
  return key;
}

std::string ReadRaterAgencyPassword(const std::string& raterFolder) {
  return zuv::DecryptText(ReadSetting(raterFolder, "Upvex", "Carriers/SAMPLE", "AgencyPassword"));
}

std::string ReadRaterActivityPassword(const std::string& raterFolder) {
  return zuv::DecryptText(ReadSetting(raterFolder, "Quorin", "Quorin", "ActivityPassword"));
}

std::string ReadSecretFile(const std::string& path) {
  std::string text;
  try {
    text = platform::ReadFileBytes(path);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Cannot read the secret file: ") + e.what());
  }
  std::string secret = text.substr(0, text.find_first_of("\r\n"));
  OPENSSL_cleanse(text.data(), text.size());
  if (secret.empty()) throw std::runtime_error("The secret file " + path + " holds nothing on its first line.");
  return secret;
}

}  // namespace sample
