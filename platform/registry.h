// A small registry store of our own: one INI-form file per root key in the maker's data
// folder ("HKEY_LOCAL_MACHINE.reg" and so on); key paths are sections, value names are keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

std::string RegistryRootName(RegistryRoot root);  // "HKEY_LOCAL_MACHINE", ...
std::string RegistryFilePath(RegistryRoot root);

class RegistryKey {
 public:
  // Opens the key; with `create`, makes it when missing. False when it cannot be opened.
  bool Open(RegistryRoot root, std::string_view keyPath, bool create);
  bool IsOpen() const { return open_; }
  std::optional<std::string> ReadString(std::string_view valueName) const;
  bool WriteString(std::string_view valueName, std::string_view value);

 private:
  RegistryRoot root_ = RegistryRoot::CurrentUser;
  std::string keyPath_;
  bool open_ = false;
};

}  // namespace platform
