#include "platform/file_arguments.h"

#include <sys/stat.h>

#include <unordered_map>
#include <unordered_set>

#include "platform/command_line.h"
#include "platform/dir_handle.h"
#include "platform/paths.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// The host path when the path text names an existing entry that is no folder.
std::optional<std::string> ExistingFile(std::string_view pathText) {
  std::string host = HostPath(pathText);
  struct stat info;
  if (host.empty() || stat(host.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  return host;
}

// The entries of one folder as the path mapping can find a name among them: exactly, without
// regard to ASCII case, or by the Windows-1252 reading of a name that is not UTF-8. Each entry
// is kept as the upper-cased text of its reading, so a name whose upper case is none of them
// names no entry there.
class FolderNames {
 public:
  explicit FolderNames(std::string_view folderText) {
    const std::string host = folderText.empty() ? std::string(".") : HostPath(folderText);
    DirHandle dir(opendir(host.empty() ? "." : host.c_str()));
    listed_ = static_cast<bool>(dir);
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get()))
      names_.insert(utf8::AsciiUpperCase(ArgumentText(entry->d_name)));
  }
  // False only when the folder was listed and holds nothing the name could stand for.
  bool MayHold(std::string_view name) const {
    return !listed_ || names_.contains(utf8::AsciiUpperCase(name));
  }

 private:
  bool listed_ = false;
  std::unordered_set<std::string> names_;
};

}  // namespace

std::vector<std::optional<std::string>> FileArgumentHostPaths(const std::vector<std::string>& bytes,
                                                              const std::vector<std::string>& texts) {
  std::vector<std::optional<std::string>> files(texts.size());
  std::unordered_map<std::string, FolderNames> folders;
  for (std::size_t i = 1; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    if (text.empty()) continue;
    // Bytes that are not UTF-8 read as other text: the file they name comes first.
    if (i < bytes.size() && bytes[i] != text) {
      files[i] = ExistingFile(CommandLinePath(bytes[i]));
      if (files[i]) continue;
    }
    const std::string path = CommandLinePath(text);
    const std::string name = ExtractFileName(path);
    if (!name.empty() && name != "." && name != "..") {
      const std::string folder = ExtractFilePath(path);
      auto listed = folders.find(folder);
      if (listed == folders.end()) listed = folders.try_emplace(folder, folder).first;
      if (!listed->second.MayHold(name)) continue;
    }
    files[i] = ExistingFile(path);
  }
  return files;
}

std::optional<PairValueFile> PairValueBytesFile(std::string_view bytes, std::string_view text) {
  // "=" is a byte of its own in both forms, so the values stand after the first of each.
  const std::size_t bytesEquals = bytes.find('=');
  const std::size_t textEquals = text.find('=');
  if (bytesEquals == std::string_view::npos || textEquals == std::string_view::npos) return std::nullopt;
  const std::string_view valueBytes = bytes.substr(bytesEquals + 1);
  const std::string_view valueText = text.substr(textEquals + 1);
  if (valueBytes.empty() || valueBytes == valueText) return std::nullopt;
  std::optional<std::string> file = ExistingFile(CommandLinePath(valueBytes));
  if (!file) return std::nullopt;
  return PairValueFile{std::string(valueText), std::move(*file)};
}

}  // namespace platform
