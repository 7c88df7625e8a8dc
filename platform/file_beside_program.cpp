/*
 * Opens a named file from the running executable's own folder and keeps it only when its owner and
 * permissions pass Untrusted. The executable is found through /proc/self/exe. The folder is then
 * opened as a descriptor, and the file is opened relative to it with openat. Both checks therefore
 * apply to the objects actually opened, not to a path looked up again. The file is checked first,
 * then the folder; the descriptor is kept only when both pass.
 */
#include "platform/file_beside_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

// Empty when `info` may be trusted; else why not. `what` names it in the text.
std::string Untrusted(const struct stat& info, const char* what) {
  // The owner must be the effective user or root; owner 65534 gives "it belongs to user 65534".
  if (info.st_uid != ::geteuid() && info.st_uid != 0)
    return std::string(what) + " belongs to user " + std::to_string(info.st_uid);
  // Owner aside, any group or other write bit is refused.
  if (info.st_mode & (S_IWGRP | S_IWOTH)) return std::string(what) + " may be written by other users";
  return {};
}

}  // namespace

FileBesideProgram OpenFileBesideProgram(std::string_view name) {
  FileBesideProgram file;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.has_parent_path()) {
    file.missing = true;
    file.refusal = "the program's own folder is unknown";
    return file;
  }
  const std::filesystem::path folderPath = program.parent_path();
  file.path = (folderPath / name).string();
  // O_PATH gives a descriptor usable only for openat and fstat, needing no read right on the
  // folder.
  const UniqueFd folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat folderInfo {};
  if (!folder.Valid() || ::fstat(folder.Get(), &folderInfo) != 0) {
    file.missing = true;
    file.refusal = "the program's own folder cannot be opened";
    return file;
  }
  // Not following a link, and not waiting on a pipe that someone named so.
  UniqueFd opened(::openat(folder.Get(), std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!opened.Valid()) {
    // Only ENOENT counts as missing; any other failure keeps missing false and reports the
    // system's message.
    file.missing = errno == ENOENT;
    file.refusal = errno == ELOOP ? "it is a link" : std::error_code(errno, std::generic_category()).message();
    return file;
  }
  struct stat info {};
  if (::fstat(opened.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    file.refusal = "it is not a regular file";
    return file;
  }
  file.refusal = Untrusted(info, "it");
  // The folder is checked only after the file passes, so the refusal names the first failure.
  if (file.refusal.empty()) file.refusal = Untrusted(folderInfo, "its folder");
  if (file.refusal.empty()) file.fd = std::move(opened);
  return file;
}

// The /proc/self/fd entry reaches the file already opened and checked.
std::string PathOfOpenFile(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace platform
