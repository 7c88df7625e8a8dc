#include "platform/files.h"
#include "platform/write_all.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/exception.h"
#include "platform/paths.h"
#include "platform/dir_handle.h"
#include "platform/unique_fd.h"
#include "platform/utf8.h"
#include "platform/write_place.h"

namespace platform {

namespace {

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

[[noreturn]] void ThrowOpenError(std::string_view path, std::string_view reason) {
  throw FileError(fmt::format("Cannot open file \"{}\". {}", path, reason));
}

[[noreturn]] void ThrowOpenError(std::string_view path, int error) {
  ThrowOpenError(path, ErrorText(error));
}

// Why the entry `info` describes is no file to read or write: a folder, a pipe, a socket or a
// device (a device could give or take bytes without end, a pipe waits for its other end).
std::string NotAFileReason(const struct stat& info) {
  return S_ISDIR(info.st_mode) ? ErrorText(EISDIR) : "Not a regular file";
}

// A regular file opened for reading, or why there is none.
struct ReadOpen {
  UniqueFd fd;
  int error = 0;       // the open's errno; 0 when something that is no file stands there
  std::string reason;  // the system's words
};

// Opens the regular file `name` of `folder` (a descriptor or AT_FDCWD) for reading, through a
// final link unless `followLink` is false. A pipe is opened without waiting for a writer, and
// anything but a regular file is refused before a byte is read.
ReadOpen OpenRegularFile(int folder, const char* name, bool followLink = true) {
  ReadOpen result;
  result.fd = UniqueFd(
      openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
  struct stat info;
  if (!result.fd.Valid() || fstat(result.fd.Get(), &info) != 0) {
    result.error = errno;
    result.reason = ErrorText(result.error);
    result.fd.Reset();
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.reason = NotAFileReason(info);
    result.fd.Reset();
    return result;
  }
  // Regular files never block; later reads need no special handling.
  (void)fcntl(result.fd.Get(), F_SETFL, fcntl(result.fd.Get(), F_GETFL) & ~O_NONBLOCK);
  return result;
}

// Every byte from where `fd` stands; `path` names the file in errors.
std::string ReadAll(int fd, std::string_view path) {
  std::string bytes;
  struct stat info;
  if (fstat(fd, &info) == 0 && info.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowOpenError(path, errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

[[noreturn]] void ThrowCreateError(std::string_view path, std::string_view reason) {
  throw FileError(fmt::format("Cannot create file \"{}\". {}", path, reason));
}

[[noreturn]] void ThrowCreateError(std::string_view path, int error) {
  ThrowCreateError(path, ErrorText(error));
}

bool StatPath(std::string_view path, struct stat& info) {
  const std::string host = HostPath(path);
  return !host.empty() && stat(host.c_str(), &info) == 0;
}

// The permission bits a newly created file gets from the process's file mode mask.
mode_t DefaultFileMode() {
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return 0666 & ~mask;
}

mode_t NewFileMode(const std::string& hostPath) {
  return IsPrivateLocation(hostPath) ? 0600 : 0666;
}

mode_t NewFolderMode(const std::string& hostPath) {
  return IsPrivateLocation(hostPath) ? 0700 : 0777;
}

// The folder a path names, with its missing parents made.
WritePlace MakeFolders(const std::string& hostPath) {
  return FindFolder(hostPath, NewFolderMode(hostPath));
}

// The number in the name of the next temporary file, 1 to FFFF: one counter per process,
// started from the clock and the process id, so that names of successive calls and of
// programs started together rarely meet.
unsigned NextTempNumber() {
  static std::atomic<unsigned> counter(static_cast<unsigned>(std::time(nullptr)) ^
                                       (static_cast<unsigned>(getpid()) << 4));
  return counter.fetch_add(1) % 0xFFFF + 1;
}

// Sixteen hexadecimal digits from the system's random source (or, without one, from the
// clock and the process: a name that is at least fresh, which an exclusive create still
// checks).
std::string RandomHexDigits() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    const ssize_t got = getrandom(bytes + filled, sizeof value - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
    else if (errno != EINTR) break;
  }
  if (filled < sizeof value) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    value ^= (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
             (static_cast<std::uint64_t>(getpid()) << 44);
  }
  return fmt::format("{:016X}", value);
}

// The contents of `in` to `out`, from where `in` stands; false with errno set on failure.
bool CopyBytes(int in, int out) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
  }
}

bool OwnedByUs(const struct stat& info) { return info.st_uid == geteuid(); }

// The entry a path names itself, a link too, as a delete, a rename or a new folder takes it
// ("x/" names the entry x).
WritePlace EntryPlace(std::string hostPath) {
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.pop_back();
  return FindWritePlace(hostPath, FinalLink::kAsIs);
}

// Where a write at `hostPath` lands. Every link on the way, the last step's included, is
// followed only when it and its folder are ours (or root's); a link that someone else planted
// in a shared folder never sends our file elsewhere. The last step's other links are replaced
// by the write; one on the way stops it.
WritePlace RewritePlace(const std::string& hostPath) {
  return FindWritePlace(hostPath, FinalLink::kFollowOwn);
}

// Where a write of the file `path` lands; FileError 'Cannot create file' when nowhere.
WritePlace PlaceToWrite(std::string_view path) {
  const std::string host = HostPath(path);
  if (host.empty()) ThrowCreateError(path, ENOENT);
  WritePlace place = RewritePlace(host);
  if (!place.Reached()) ThrowCreateError(path, place.Reason());
  return place;
}

// Another user's regular file in a folder that others may add to, each keeping to their own
// entries (sticky): not ours to add to or write over, unless it is the folder owner's, as the
// kernel's protected_regular has it. They could read, or forge, what we add.
bool OthersFileInStickyFolder(const WritePlace& place, const struct stat& file) {
  if (!S_ISREG(file.st_mode) || OwnedByUs(file)) return false;
  struct stat folder;
  if (fstat(place.folder.Get(), &folder) != 0) return true;
  return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
         file.st_uid != folder.st_uid;
}

constexpr std::string_view kOthersFileReason =
    "It is another user's file in a shared folder with the sticky bit";

// One spelling for the place of an entry: its folder's real path (links and "." and ".."
// resolved) and its own name, which may be a link itself.
std::string PlaceOf(const std::string& hostPath) {
  if (std::string real = RealHostPath(hostPath); !real.empty()) return real;
  // No such folder: the path made absolute as written, a trailing slash kept.
  return ExpandFileName(hostPath[0] == '/' ? hostPath : GetCurrentDir() + "/" + hostPath);
}

// The file a whole-file write at `host` would rewrite, opened for reading as that write finds
// it: our own links followed (RewritePlace), then no further link.
struct RewriteRead {
  ReadOpen open;
  WritePlace place;
  bool replacedLink = false;  // a link stands there that the write replaces
  bool refusedLink = false;   // a link on the way stops the write
};

RewriteRead OpenForRewrite(const std::string& host) {
  RewriteRead read;
  read.place = RewritePlace(host);
  if (!read.place.Reached()) {
    read.open.error = read.place.error;
    read.open.reason = read.place.Reason();
    read.refusedLink = !read.place.refusedLink.empty();
    return read;
  }
  read.open = OpenRegularFile(read.place.folder.Get(), read.place.name.c_str(), false);
  struct stat entry;
  read.replacedLink = !read.open.fd.Valid() && read.open.error == ELOOP &&
                      fstatat(read.place.folder.Get(), read.place.name.c_str(), &entry,
                              AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(entry.st_mode);
  return read;
}

// The mode a file written whole gets, set before it takes its name.
struct RewriteMode {
  mode_t mode = 0;
  std::optional<gid_t> group;  // the previous file's group, kept with its mode
};

// A regular file of ours passes its mode and group on (without group and other bits in a
// private location); anything else there (another user's file, a link that is not followed)
// passes nothing on, and the new file has a new file's mode.
RewriteMode ModeForRewrite(const WritePlace& place) {
  const bool privateFile = IsPrivateLocation(place.Path());
  struct stat previous;
  if (fstatat(place.folder.Get(), place.name.c_str(), &previous, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(previous.st_mode) && OwnedByUs(previous))
    return {static_cast<mode_t>(previous.st_mode & (privateFile ? 07700 : 07777)), previous.st_gid};
  return {privateFile ? mode_t{0600} : DefaultFileMode(), std::nullopt};
}

// A new file of ours (0600) in the place's folder, named after its entry: ".", the name and
// random digits. The name it got goes to `tempName`.
UniqueFd CreateBeside(const WritePlace& place, std::string& tempName) {
  const std::string name = place.name.substr(0, 100);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = "." + name + "." + RandomHexDigits();
    UniqueFd fd(openat(place.folder.Get(), tempName.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Valid() || errno != EEXIST) return fd;
  }
  return UniqueFd();
}

// Writes a new file beside the place's entry through `fill` (false with errno set on failure)
// and renames it over whatever has that name, so a failed write leaves the previous file whole
// and the name never leads anywhere but to the new file. `path` names the file in errors.
template <class Fill>
void ReplaceWhole(std::string_view path, const WritePlace& place, const RewriteMode& mode,
                  Fill fill) {
  const int folder = place.folder.Get();
  // A folder, a pipe or a device keeps its name: none is a file to be written over.
  struct stat entry;
  if (fstatat(folder, place.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode))
      ThrowCreateError(path, NotAFileReason(entry));
    if (OthersFileInStickyFolder(place, entry)) ThrowCreateError(path, kOthersFileReason);
  }
  std::string tempName;
  UniqueFd fd = CreateBeside(place, tempName);
  if (!fd.Valid()) ThrowCreateError(path, errno);
  int error = 0;
  if (!fill(fd.Get()) || fsync(fd.Get()) != 0) error = errno;
  // The mode is set before the rename, so the file is never readable by more people than
  // it should be.
  if (error == 0 && mode.group) (void)fchown(fd.Get(), static_cast<uid_t>(-1), *mode.group);
  if (error == 0 && fchmod(fd.Get(), mode.mode) != 0) error = errno;
  if (!fd.Close() && error == 0) error = errno;
  if (error == 0 && renameat(folder, tempName.c_str(), folder, place.name.c_str()) != 0)
    error = errno;
  if (error != 0) {
    unlinkat(folder, tempName.c_str(), 0);
    ThrowCreateError(path, error);
  }
  // Make the rename itself durable; a failure here leaves a complete file either way.
  UniqueFd folderFd(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.Valid()) (void)fsync(folderFd.Get());
}

// What ReplaceWhole fills a new file with: these bytes.
auto WritingOf(std::string_view bytes) {
  return [bytes](int fd) { return WriteAll(fd, bytes); };
}

// Whether an entry is written in place: a regular file, or, when `devices` is set, a device as
// it is. A folder, a pipe or a socket never is (a pipe would wait for a reader, or hand the
// bytes to whoever reads it).
bool WrittenInPlace(const struct stat& info, bool devices) {
  return S_ISREG(info.st_mode) || (devices && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)));
}

// The place's entry opened for writing in place with `flags` (O_WRONLY and any of O_CREAT,
// O_APPEND; `mode` for a file it creates), without following a final link: a regular file, or
// a device as it is when `devices` is set. A pipe is never waited on, and nothing else is
// opened; nor is another user's file in a sticky shared folder.
struct InPlaceOpen {
  UniqueFd fd;
  bool existed = false;    // something stood there before the open
  bool link = false;       // that was a link, which is not followed (nothing was opened)
  int openError = 0;       // the open's errno when the open itself failed
  std::string reason;      // why nothing was opened, in the system's words; empty for a link
  struct stat info = {};   // the entry opened
};

InPlaceOpen OpenInPlace(const WritePlace& place, int flags, mode_t mode, bool devices) {
  InPlaceOpen result;
  const int folder = place.folder.Get();
  const char* name = place.name.c_str();
  struct stat entry;
  result.existed = fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) == 0;
  if (result.existed && S_ISLNK(entry.st_mode)) {
    result.link = true;
    return result;
  }
  if (result.existed && !WrittenInPlace(entry, devices)) {
    result.reason = NotAFileReason(entry);
    return result;
  }
  result.fd = UniqueFd(openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
  if (!result.fd.Valid()) {
    result.openError = errno;
    // ENXIO: a pipe that appeared meanwhile, without a reader.
    result.reason = errno == ENXIO ? std::string("Not a regular file") : ErrorText(errno);
    return result;
  }
  if (fstat(result.fd.Get(), &result.info) != 0) {
    result.reason = ErrorText(errno);
    result.fd.Reset();
    return result;
  }
  if (!WrittenInPlace(result.info, devices)) {
    result.reason = NotAFileReason(result.info);
    result.fd.Reset();
    return result;
  }
  // Checked on the file opened: one planted after the look above counts too.
  if (OthersFileInStickyFolder(place, result.info)) {
    result.reason = kOthersFileReason;
    result.fd.Reset();
    return result;
  }
  // Regular files and devices are written as usual from here on.
  (void)fcntl(result.fd.Get(), F_SETFL, fcntl(result.fd.Get(), F_GETFL) & ~O_NONBLOCK);
  return result;
}

// The place's entry opened to be written whole, without following a final link: our own file
// (emptied), a missing file created, a device as it is when `devices` is set. A link that is
// not followed and another user's file are to be replaced by a new file instead (but not one
// in a sticky shared folder); anything else is no file to write, and a pipe is never waited on.
struct RewriteOpen {
  UniqueFd fd;
  bool created = false;
  bool replace = false;
  std::string reason;  // when there is neither a file to write nor one to replace
};

RewriteOpen OpenToRewrite(const WritePlace& place, mode_t newMode, bool devices) {
  RewriteOpen result;
  InPlaceOpen opened = OpenInPlace(place, O_WRONLY, 0, devices);
  if (opened.link || opened.openError == ELOOP) {
    result.replace = true;
    return result;
  }
  if (opened.openError == ENOENT) {
    result.fd = UniqueFd(openat(place.folder.Get(), place.name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newMode));
    result.created = result.fd.Valid();
    // One that appeared meanwhile is not ours to write into.
    if (!result.created && errno == EEXIST) result.replace = true;
    else if (!result.created) result.reason = ErrorText(errno);
    return result;
  }
  if (!opened.fd.Valid()) {
    result.reason = std::move(opened.reason);
    return result;
  }
  if (S_ISREG(opened.info.st_mode) && !OwnedByUs(opened.info)) {
    result.replace = true;
    return result;
  }
  result.fd = std::move(opened.fd);
  if (S_ISREG(opened.info.st_mode) && ftruncate(result.fd.Get(), 0) != 0) {
    result.reason = ErrorText(errno);
    result.fd.Reset();
  }
  return result;
}

// The mode a copy gets: its source's, but set-user-ID, set-group-ID and sticky bits only from
// a source of our own (a copy of another user's program must not run with our rights), and
// without group and other bits in a private location, as every file written there.
mode_t CopyMode(const struct stat& source, const std::string& target) {
  mode_t mode = source.st_mode & (OwnedByUs(source) ? 07777 : 0777);
  if (IsPrivateLocation(target)) mode &= 07700;
  return mode;
}

// The file opened as `in` copied to the place's entry: a new entry only when `failIfExists` is
// set (the place's last step then taken as it is), else written by the rules of a whole-file
// write.
bool CopyHostFile(const ReadOpen& in, const WritePlace& place, bool failIfExists) {
  if (!in.fd.Valid() || !place.Reached()) return false;
  struct stat sourceInfo;
  if (fstat(in.fd.Get(), &sourceInfo) != 0) return false;
  const int folder = place.folder.Get();
  const char* name = place.name.c_str();
  struct stat targetInfo;
  // Copying a file onto itself would empty it first.
  if (fstatat(folder, name, &targetInfo, 0) == 0 && targetInfo.st_dev == sourceInfo.st_dev &&
      targetInfo.st_ino == sourceInfo.st_ino) {
    return false;
  }
  const mode_t mode = CopyMode(sourceInfo, place.Path());
  // Like the Windows copy: same attributes and last-write time as the source.
  const timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
  RewriteOpen out;
  if (failIfExists) {
    // O_EXCL never follows a link: whatever stands there makes the copy fail.
    out.fd = UniqueFd(openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    out.created = out.fd.Valid();
  } else {
    out = OpenToRewrite(place, mode, false);
  }
  if (out.replace) {
    try {
      ReplaceWhole(place.Path(), place, RewriteMode{mode, std::nullopt}, [&](int fd) {
        return CopyBytes(in.fd.Get(), fd) && futimens(fd, times) == 0;
      });
      return true;
    } catch (const FileError&) {
      return false;
    }
  }
  if (!out.fd.Valid()) return false;
  bool ok = CopyBytes(in.fd.Get(), out.fd.Get());
  if (ok) {
    (void)fchmod(out.fd.Get(), mode);
    (void)futimens(out.fd.Get(), times);
  }
  ok = out.fd.Close() && ok;
  if (!ok && out.created) unlinkat(folder, name, 0);
  return ok;
}

std::u32string FoldCase(std::string_view text) {
  std::u32string chars = utf8::ToCodePoints(text);
  for (char32_t& c : chars) c = utf8::ToUpper(c);
  return chars;
}

// "*" any run of characters, "?" one character; iterative with one backtrack point.
bool WildcardMatch(std::u32string_view name, std::u32string_view mask) {
  std::size_t n = 0;
  std::size_t m = 0;
  std::size_t starMask = std::u32string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == U'*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::u32string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

}  // namespace

std::string ReadFileBytes(std::string_view path) {
  const std::string host = HostPath(path);
  if (host.empty()) ThrowOpenError(path, ENOENT);
  const ReadOpen in = OpenRegularFile(AT_FDCWD, host.c_str());
  if (!in.fd.Valid()) ThrowOpenError(path, in.reason);
  return ReadAll(in.fd.Get(), path);
}

std::optional<std::string> ReadFileForRewrite(std::string_view path) {
  const std::string host = HostPath(path);
  if (host.empty()) return std::nullopt;
  const RewriteRead read = OpenForRewrite(host);
  if (read.open.fd.Valid()) return ReadAll(read.open.fd.Get(), path);
  // A link on the way leaves nothing to read: the write stops there.
  if (read.replacedLink || read.refusedLink || read.open.error == ENOENT ||
      read.open.error == ENOTDIR)
    return std::nullopt;
  ThrowOpenError(path, read.open.reason);
}

FileRead ReadFileNotingLink(std::string_view path) {
  const std::string host = HostPath(path);
  if (host.empty()) ThrowOpenError(path, ENOENT);
  const RewriteRead read = OpenForRewrite(host);
  if (read.open.fd.Valid()) return {ReadAll(read.open.fd.Get(), path), {}};
  // Read as every file is read; a write back stops at the link on the way.
  if (read.refusedLink) return {ReadFileBytes(path), {}};
  if (!read.replacedLink) ThrowOpenError(path, read.open.reason);
  return {ReadFileBytes(path), PlaceOf(read.place.Path())};
}

void CheckWriteBack(std::string_view path, std::string_view replacedLinkAt) {
  if (replacedLinkAt.empty()) return;
  const std::string host = HostPath(path);
  if (host.empty()) return;
  const WritePlace place = RewritePlace(host);
  if (!place.Reached() || PlaceOf(place.Path()) != replacedLinkAt) return;
  ThrowCreateError(path, "It was read through a link that this write replaces instead of "
                         "following: another user's link, or one in another user's folder");
}

bool FileExistsForRewrite(std::string_view path) {
  const std::string host = HostPath(path);
  if (host.empty()) return false;
  const WritePlace place = RewritePlace(host);
  struct stat entry;
  return place.Reached() &&
         fstatat(place.folder.Get(), place.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         !S_ISLNK(entry.st_mode) && !S_ISDIR(entry.st_mode);
}

void WriteFileBytes(std::string_view path, std::string_view bytes) {
  const WritePlace place = PlaceToWrite(path);
  RewriteOpen out = OpenToRewrite(place, NewFileMode(place.Path()), true);
  if (out.replace) {
    ReplaceWhole(path, place, ModeForRewrite(place), WritingOf(bytes));
    return;
  }
  if (!out.fd.Valid()) ThrowCreateError(path, out.reason);
  if (!WriteAll(out.fd.Get(), bytes) || !out.fd.Close()) ThrowCreateError(path, errno);
}

void AppendFileBytes(std::string_view path, std::string_view bytes) {
  const WritePlace place = PlaceToWrite(path);
  InPlaceOpen opened =
      OpenInPlace(place, O_WRONLY | O_CREAT | O_APPEND, NewFileMode(place.Path()), false);
  // A link that is not followed leads to no file of ours to add to: a new one takes its place.
  if (opened.link) {
    ReplaceWhole(path, place, ModeForRewrite(place), WritingOf(bytes));
    return;
  }
  if (!opened.fd.Valid()) {
    // Only a file that was missing and could not be made is one not created.
    if (opened.openError == 0 || opened.openError == ENXIO || opened.existed)
      ThrowOpenError(path, opened.reason);
    ThrowCreateError(path, opened.reason);
  }
  if (!WriteAll(opened.fd.Get(), bytes) || !opened.fd.Close()) ThrowOpenError(path, errno);
}

void WriteFileAtomically(std::string_view path, std::string_view bytes) {
  const WritePlace place = PlaceToWrite(path);
  ReplaceWhole(path, place, ModeForRewrite(place), WritingOf(bytes));
}

bool FileExists(std::string_view path) {
  struct stat info;
  return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat info;
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool PathExists(std::string_view path) {
  struct stat info;
  return StatPath(path, info);
}

std::optional<std::int64_t> FileSize(std::string_view path) {
  struct stat info;
  if (!StatPath(path, info) || S_ISDIR(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

std::optional<DateTime> FileAge(std::string_view path) {
  struct stat info;
  if (!StatPath(path, info)) return std::nullopt;
  const auto since = std::chrono::seconds(info.st_mtim.tv_sec) +
                     std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  const std::chrono::system_clock::time_point when(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
  return FromSystemTime(when);
}

bool DeleteFile(std::string_view path) {
  const WritePlace place = EntryPlace(HostPath(path));
  return place.Reached() && unlinkat(place.folder.Get(), place.name.c_str(), 0) == 0;
}

bool RenameFile(std::string_view from, std::string_view to) {
  const std::string source = HostPath(from);
  std::string target = HostPath(to);
  if (source.empty() || target.empty()) return false;
  const WritePlace src = EntryPlace(source);
  if (!src.Reached()) return false;
  const int srcFolder = src.folder.Get();
  const char* srcName = src.name.c_str();
  struct stat info;
  if (fstatat(srcFolder, srcName, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (source == target) {
    // Only the letter case of the name changes (the target matched the source's own name).
    const std::string literal =
        ExtractFilePath(target) + ExtractFileName(ExcludeTrailingPathDelimiter(std::string(to)));
    const std::string newName = literal.substr(literal.rfind('/') + 1);
    return literal == target || renameat(srcFolder, srcName, srcFolder, newName.c_str()) == 0;
  }
  const WritePlace dst = EntryPlace(target);
  if (!dst.Reached()) return false;
  const int dstFolder = dst.folder.Get();
  const char* dstName = dst.name.c_str();
  // Like the Windows move: never replace an existing file.
  if (renameat2(srcFolder, srcName, dstFolder, dstName, RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    struct stat existing;
    if (fstatat(dstFolder, dstName, &existing, AT_SYMLINK_NOFOLLOW) == 0) return false;
    if (renameat(srcFolder, srcName, dstFolder, dstName) == 0) return true;
  }
  // Files move across file systems by copy and delete.
  if (errno == EXDEV && S_ISREG(info.st_mode)) {
    if (!CopyHostFile(OpenRegularFile(srcFolder, srcName, false), dst, true)) return false;
    if (unlinkat(srcFolder, srcName, 0) == 0) return true;
    unlinkat(dstFolder, dstName, 0);
  }
  return false;
}

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  const std::string source = HostPath(from);
  const std::string target = HostPath(to);
  if (source.empty() || target.empty()) return false;
  // An exclusive create takes whatever has the name as taken, a link too.
  const WritePlace place =
      failIfExists ? FindWritePlace(target, FinalLink::kAsIs) : RewritePlace(target);
  return CopyHostFile(OpenRegularFile(AT_FDCWD, source.c_str()), place, failIfExists);
}

bool CreateDir(std::string_view path) {
  const std::string host = HostPath(path);
  const WritePlace place = EntryPlace(host);
  return place.Reached() &&
         mkdirat(place.folder.Get(), place.name.c_str(), NewFolderMode(host)) == 0;
}

bool ForceDirectories(std::string_view path) {
  const std::string trimmed = ExcludeTrailingPathDelimiter(path);
  if (trimmed.empty()) throw FileError("Unable to create directory");
  // The folder made or found is the answer: the path is not looked up anew.
  return MakeFolders(HostPath(trimmed)).Reached();
}

void ForceDirectoriesOrRaise(std::string_view path) {
  const std::string trimmed = ExcludeTrailingPathDelimiter(path);
  if (trimmed.empty())
    throw FileError(fmt::format("Cannot create folder \"{}\". {}", path, ErrorText(ENOENT)));
  const WritePlace folder = MakeFolders(HostPath(trimmed));
  if (!folder.Reached())
    throw FileError(fmt::format("Cannot create folder \"{}\". {}", path, folder.Reason()));
}

bool RemoveDir(std::string_view path) {
  const WritePlace place = EntryPlace(HostPath(path));
  return place.Reached() && unlinkat(place.folder.Get(), place.name.c_str(), AT_REMOVEDIR) == 0;
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*" || mask == "*") return true;
  const std::u32string foldedName = FoldCase(name);
  if (WildcardMatch(foldedName, FoldCase(mask))) return true;
  // As on Windows, a final ".*" also matches a name without an extension: "ZUV*.*" takes
  // "ZUVA" too.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*") {
    return WildcardMatch(foldedName, FoldCase(mask.substr(0, mask.size() - 2)));
  }
  return false;
}

std::vector<FolderEntry> ListFolder(std::string_view folder, std::string_view mask) {
  std::vector<FolderEntry> entries;
  std::string host = HostPath(folder.empty() ? std::string_view(".") : folder);
  DirHandle dir(opendir(host.c_str()));
  if (!dir) return entries;
  if (host.back() != '/') host += '/';
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !MatchesMask(name, mask)) continue;
    bool isDirectory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info;
      isDirectory = stat((host + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back({std::string(name), isDirectory});
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

std::string CreateTempFile(std::string_view folder, std::string_view prefix) {
  const std::string base = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
  const WritePlace place = FindFolder(base.empty() ? std::string(".") : HostPath(base));
  if (!place.Reached()) return {};
  for (unsigned attempt = 0; attempt < 0xFFFF; ++attempt) {
    const std::string name = fmt::format("{}{:X}.TMP", prefix, NextTempNumber());
    UniqueFd fd(openat(place.folder.Get(), name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Valid()) return base + name;
    if (errno != EEXIST) return {};
  }
  return {};
}

NewFile WriteNewFile(std::string_view folder, std::string_view prefix, std::string_view extension,
                     std::string_view bytes) {
  const std::string base = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
  const WritePlace place = FindFolder(base.empty() ? std::string(".") : HostPath(base));
  if (!place.Reached()) return {{}, place.Reason()};
  // A taken name (by chance or planted) is followed by fresh random names; a few of them
  // cannot all be taken unless something is badly wrong.
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name =
        attempt == 0 ? fmt::format("{}{:X}{}", prefix, NextTempNumber(), extension)
                     : fmt::format("{}{}{}", prefix, RandomHexDigits(), extension);
    UniqueFd fd(openat(place.folder.Get(), name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
      if (errno == EEXIST) continue;
      return {{}, ErrorText(errno)};
    }
    // The mode is the file's own whatever the file mode mask says.
    int error = fchmod(fd.Get(), 0600) == 0 && WriteAll(fd.Get(), bytes) ? 0 : errno;
    if (!fd.Close() && error == 0) error = errno;
    if (error != 0) {
      unlinkat(place.folder.Get(), name.c_str(), 0);
      return {{}, ErrorText(error)};
    }
    return {base + name, {}};
  }
  return {{}, ErrorText(EEXIST)};
}

}  // namespace platform
