/*
 * Keeps registry keys as sections of an INI-form file per root, loading the whole file on every
 * call and rewriting it after each change. Open normalizes and checks the key path, and records
 * the root and path only once the section exists or has just been made. ReadString and WriteString
 * then load the file again by that root. An Exception from the INI layer becomes false or an empty
 * result; other exceptions pass through.
 */
#include "platform/registry.h"

#include "platform/exception.h"
#include "platform/ini_file.h"
#include "platform/ini_text.h"
#include "platform/paths.h"
#include "platform/text_trim.h"

namespace platform {
namespace {

// Key paths are written with "\"; "/" is taken for it, and separators at either end are
// dropped, so that "Software\Maker\" and "/software/maker" name one key.
std::string NormalizeKeyPath(std::string_view keyPath) {
  // Example: "/Software/Maker\" becomes "\Software\Maker\", so first is 1 and the result is
  // "Software\Maker". A path of only separators gives an empty string.
  std::string path;
  for (char c : keyPath) path += c == '/' ? '\\' : c;
  std::size_t first = path.find_first_not_of('\\');
  if (first == std::string::npos) return std::string();
  std::size_t last = path.find_last_not_of('\\');
  return path.substr(first, last - first + 1);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A name the INI form would read back as something else.
bool IsStorableValueName(std::string_view name) {
  // An empty name passes, since it has nothing to trim and no first character to test.
  std::string_view trimmed = TrimView(name);
  return trimmed.size() == name.size() && name.find('=') == std::string_view::npos &&
         !HasLineBreak(name) && (name.empty() || (name.front() != ';' && name.front() != '['));
}

bool HasSection(const MemIniFile& ini, std::string_view section) {
  for (const std::string& name : ini.ReadSections())
    if (SameIniName(name, section)) return true;
  return false;
}

}  // namespace

std::string RegistryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser: return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::Users: return "HKEY_USERS";
    case RegistryRoot::CurrentConfig: return "HKEY_CURRENT_CONFIG";
  }
  // Reached only for a value outside the enum's five members.
  return "HKEY_CURRENT_USER";
}

std::string RegistryFilePath(RegistryRoot root) {
  return MakerDataFolder() + RegistryRootName(root) + ".reg";
}

bool RegistryKey::Open(RegistryRoot root, std::string_view keyPath, bool create) {
  // Cleared first, so a failed Open leaves the key closed even if it was open before.
  open_ = false;
  std::string path = NormalizeKeyPath(keyPath);
  if (HasLineBreak(path) || TrimView(path).size() != path.size()) return false;
  try {
    MemIniFile ini(RegistryFilePath(root));
    if (!HasSection(ini, path)) {
      if (!create) return false;
      ini.AddSection(path);
      // The file is rewritten only when a section was added.
      ini.UpdateFile();
    }
  } catch (const Exception&) {
    return false;
  }
  root_ = root;
  keyPath_ = std::move(path);
  open_ = true;
  return true;
}

std::optional<std::string> RegistryKey::ReadString(std::string_view valueName) const {
  if (!open_) return std::nullopt;
  try {
    MemIniFile ini(RegistryFilePath(root_));
    // Checked first, so a missing value gives nullopt rather than the "" default, unlike a stored
    // empty value.
    if (!ini.ValueExists(keyPath_, valueName)) return std::nullopt;
    return ini.ReadString(keyPath_, valueName, "");
  } catch (const Exception&) {
    return std::nullopt;
  }
}

bool RegistryKey::WriteString(std::string_view valueName, std::string_view value) {
  if (!open_ || !IsStorableValueName(valueName) || HasLineBreak(value)) return false;
  try {
    MemIniFile ini(RegistryFilePath(root_));
    ini.WriteString(keyPath_, valueName, value);
    ini.UpdateFile();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace platform
