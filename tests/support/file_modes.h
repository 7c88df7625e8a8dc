// File modes in tests: a file's permission bits and inode, and a umask held for a scope.
#pragma once

#include <sys/stat.h>

#include <string>

namespace testsupport {

// The permission bits of a host path, 0 when it cannot be read.
inline mode_t ModeOf(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The inode of a host path, 0 when it cannot be read: an atomic rewrite puts a new one in place.
inline ino_t InodeOf(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The file mode mask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

}  // namespace testsupport
