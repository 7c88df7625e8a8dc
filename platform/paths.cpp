#include "platform/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/command_line.h"
#include "platform/dir_handle.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace platform {

namespace {

constexpr std::string_view kDelimiters = "\\/:";

// The position of the last of `delimiters` in `path`, or npos.
std::size_t LastDelimiter(std::string_view path, std::string_view delimiters) {
  return path.find_last_of(delimiters);
}

bool NameExists(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.empty() ? "." : hostPath.c_str(), &info) == 0;
}

// The entry of `folder` that stands for `name` when no entry is called exactly that: one whose
// name equals it without regard to ASCII case (the first found, as always); and, since the
// command line reads a name that is not UTF-8 as Windows-1252 characters, an entry whose bytes
// are not UTF-8 and read so as `name`. Read that way, two names can give the same text, so such
// an entry counts only when it is the only one: the exact reading first, then without regard
// to ASCII case. Empty when nothing stands for the name.
std::string FindStandIn(const std::string& folder, std::string_view name) {
  DirHandle dir(opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return {};
  // Only a name with characters beyond ASCII can be the reading of bytes that are not UTF-8.
  const bool mayBeDecoded = !utf8::IsAscii(name);
  std::string sameCase;
  std::string decoded;
  int decodedCount = 0;
  std::string decodedAnyCase;
  int decodedAnyCaseCount = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view entryName = entry->d_name;
    if (sameCase.empty() && utf8::SameTextAscii(entryName, name)) sameCase = entryName;
    if (!mayBeDecoded || utf8::IsValid(entryName)) continue;
    const std::string reading = ArgumentText(entryName);
    if (reading == name) {
      decoded = entryName;
      ++decodedCount;
    } else if (utf8::SameTextAscii(reading, name)) {
      decodedAnyCase = entryName;
      ++decodedAnyCaseCount;
    }
  }
  if (decodedCount == 1) return decoded;
  if (!sameCase.empty()) return sameCase;
  if (decodedCount == 0 && decodedAnyCaseCount == 1) return decodedAnyCase;
  return {};
}

// `path` with each run of "/" made one, as the step-by-step resolution writes it.
std::string SingleSlashes(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  return out;
}

// The common miss, cheaply: when the folder of the last step exists as written, only that
// step needs looking up. None when the folder is missing too (the caller then resolves the
// path step by step).
std::optional<std::string> LastStepStandIn(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
  if (end == 0 || slash == std::string::npos) return std::nullopt;
  const std::string folder = SingleSlashes(std::string_view(path).substr(0, slash + 1));
  if (!NameExists(folder)) return std::nullopt;
  const std::string_view name = std::string_view(path).substr(slash + 1, end - slash - 1);
  // A step that exists under its exact name is that entry, whatever follows it: a file "d"
  // named as "d/" is no folder, and never its look-alike "D".
  const std::string match = (name == "." || name == ".." || NameExists(folder + std::string(name)))
                                ? std::string()
                                : FindStandIn(folder, name);
  return folder + (match.empty() ? std::string(name) : match) + (end < path.size() ? "/" : "");
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// `path` without trailing slashes, made absolute against the current folder.
std::string AbsoluteHostPath(std::string_view path) {
  std::string out(path);
  if (out.empty() || out[0] != '/') out = WithSlash(GetCurrentDir()) + out;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

bool IsSameOrBelow(const std::string& path, const std::string& folder) {
  return !path.empty() && !folder.empty() &&
         (path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                             path[folder.size()] == '/'));
}

bool IsSameFolder(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::mutex programPathMutex;
std::string programPath;

// Removes "." and ".." steps and empty steps from the part of a path after its root,
// keeping each remaining step's own separator.
std::string NormaliseSteps(std::string_view rest) {
  struct Step {
    std::string_view name;
    std::string_view separator;
  };
  std::vector<Step> steps;
  bool endsWithDotStep = false;
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t end = pos;
    while (end < rest.size() && !IsPathSeparator(rest[end])) ++end;
    const std::string_view name = rest.substr(pos, end - pos);
    const std::string_view separator = rest.substr(end, end < rest.size() ? 1 : 0);
    pos = end + separator.size();
    endsWithDotStep = false;
    if (name.empty()) continue;
    if (name == "." || name == "..") {
      if (name == ".." && !steps.empty()) steps.pop_back();
      endsWithDotStep = true;
      continue;
    }
    steps.push_back({name, separator});
  }
  std::string out;
  for (const Step& step : steps) {
    out += step.name;
    out += step.separator;
  }
  if (endsWithDotStep && !out.empty() && IsPathSeparator(out.back())) out.pop_back();
  return out;
}

}  // namespace

std::string RealHostPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
  if (!real) return {};
  std::string out = real.get();
  if (out != "/") out += '/';
  return out + path.substr(slash + 1);
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool IsAbsolutePath(std::string_view path) {
  return (!path.empty() && IsPathSeparator(path[0])) || HasDriveLetter(path);
}

char PreferredSeparator(std::string_view path) {
  return (HasDriveLetter(path) || path.find('\\') != std::string_view::npos) ? '\\' : '/';
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (out.empty() || !IsPathSeparator(out.back())) out += PreferredSeparator(path);
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (!out.empty() && IsPathSeparator(out.back())) out.pop_back();
  return out;
}

std::string ExtractFilePath(std::string_view path) {
  const std::size_t i = LastDelimiter(path, kDelimiters);
  return i == std::string_view::npos ? std::string() : std::string(path.substr(0, i + 1));
}

std::string ExtractFileDir(std::string_view path) {
  std::size_t i = LastDelimiter(path, kDelimiters);
  if (i == std::string_view::npos) return {};
  // Keep a root's separator ("C:\", "\"), drop any other trailing one.
  if (i > 0 && IsPathSeparator(path[i]) && kDelimiters.find(path[i - 1]) == std::string_view::npos) {
    return std::string(path.substr(0, i));
  }
  return std::string(path.substr(0, i + 1));
}

std::string ExtractFileName(std::string_view path) {
  const std::size_t i = LastDelimiter(path, kDelimiters);
  return std::string(i == std::string_view::npos ? path : path.substr(i + 1));
}

std::string ExtractFileExt(std::string_view path) {
  const std::size_t i = LastDelimiter(path, ".\\/:");
  if (i == std::string_view::npos || path[i] != '.') return {};
  return std::string(path.substr(i));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  std::size_t i = LastDelimiter(path, ".\\/:");
  if (i == std::string_view::npos || path[i] != '.') i = path.size();
  std::string out(path.substr(0, i));
  out += extension;
  return out;
}

std::string ExpandFileName(std::string_view path) {
  if (path.empty()) return {};
  std::string root;
  std::string_view rest;
  if (HasDriveLetter(path)) {
    // "C:x" counts from the drive's root; there is no per-drive current folder here.
    const std::string_view afterDrive = path.substr(2);
    const bool hasSeparator = !afterDrive.empty() && IsPathSeparator(afterDrive[0]);
    root = std::string(path.substr(0, 2)) + (hasSeparator ? afterDrive[0] : '\\');
    rest = hasSeparator ? afterDrive.substr(1) : afterDrive;
  } else if (IsPathSeparator(path[0])) {
    root = std::string(1, path[0]);
    rest = path.substr(1);
  } else {
    // Relative: the current folder (a host path) joined with the name as written.
    const std::string base = GetCurrentDir();
    const std::string full = WithSlash(base) + std::string(path);
    return ExpandFileName(full);
  }
  return root + NormaliseSteps(rest);
}

std::string DriveFolder(char letter) {
  const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  const char lower = static_cast<char>(upper >= 'A' && upper <= 'Z' ? upper + 32 : upper);
  const std::string variable = std::string("ZUV_DRIVE_") + upper;
  if (const char* value = std::getenv(variable.c_str()); value && *value) {
    std::string folder(value);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  return MakerDataFolder() + "drive_" + lower;
}

std::string HostPath(std::string_view pathText) {
  if (pathText.empty()) return {};
  // A file the command line named stays that file (by its own bytes).
  if (std::optional<std::string> file = FileArgumentHostPath(pathText)) return *std::move(file);
  std::string path;
  if (HasDriveLetter(pathText)) {
    std::string_view rest = pathText.substr(2);
    while (!rest.empty() && IsPathSeparator(rest.front())) rest.remove_prefix(1);
    path = DriveFolder(pathText[0]);
    if (!rest.empty()) {
      path += '/';
      path += rest;
    } else if (pathText.size() > 2) {
      path += '/';
    }
  } else {
    path = std::string(pathText);
  }
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (NameExists(path)) return path;
  if (std::optional<std::string> found = LastStepStandIn(path)) return *found;

  // Resolve step by step; a step missing under its exact name is looked up once more without
  // regard to case. Once a folder is missing, the rest is kept as written.
  std::string resolved = path[0] == '/' ? "/" : "";
  bool parentExists = true;
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string_view name = std::string_view(path).substr(pos, end - pos);
    const bool hasSlash = end < path.size();
    pos = end + 1;
    if (name.empty()) continue;
    std::string candidate = resolved + std::string(name);
    if (parentExists && !NameExists(candidate)) {
      const std::string match =
          (name == "." || name == "..") ? std::string() : FindStandIn(resolved, name);
      if (match.empty()) {
        parentExists = false;
      } else {
        candidate = resolved + match;
      }
    }
    resolved = std::move(candidate);
    if (hasSlash) resolved += '/';
  }
  return resolved;
}

std::string WindowsFolder() { return "C:\\Windows\\"; }

std::string LocalAppDataFolder() {
  if (const char* value = std::getenv("XDG_DATA_HOME"); value && *value == '/') {
    return WithSlash(value);
  }
  return WithSlash(HomeFolder()) + ".local/share/";
}

std::string MakerDataFolderPath() { return LocalAppDataFolder() + "Harwelt Software/"; }

std::string MakerDataFolder() {
  const std::string folder = MakerDataFolderPath();
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) (void)ForceDirectories(folder);
  return folder;
}

bool IsPrivateLocation(std::string_view hostPath) {
  if (hostPath.empty()) return false;
  const std::string path = AbsoluteHostPath(hostPath);
  const std::string maker = AbsoluteHostPath(MakerDataFolderPath());
  if (IsSameOrBelow(path, maker)) return true;
  // Through links, or a data folder given with "..": compare the real folders.
  const std::string realPath = RealHostPath(path);
  if (IsSameOrBelow(realPath, RealHostPath(maker))) return true;
  const std::size_t slash = path.rfind('/');
  return IsSameFolder(slash == 0 ? "/" : path.substr(0, slash), TempFolder());
}

std::string TempFolder() {
  if (const char* value = std::getenv("TMPDIR"); value && *value) return WithSlash(value);
  return "/tmp/";
}

std::string ProgramPath() {
  {
    std::lock_guard<std::mutex> lock(programPathMutex);
    if (!programPath.empty()) return programPath;
  }
  std::string buffer(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  buffer.resize(static_cast<std::size_t>(length));
  return buffer;
}

std::string ProgramFolder() { return ExtractFilePath(ProgramPath()); }

void SetProgramPath(std::string path) {
  std::lock_guard<std::mutex> lock(programPathMutex);
  programPath = std::move(path);
}

std::string GetCurrentDir() {
  std::string buffer(4096, '\0');
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

bool SetCurrentDir(std::string_view pathText) {
  const std::string host = HostPath(pathText);
  return !host.empty() && chdir(host.c_str()) == 0;
}

}  // namespace platform
