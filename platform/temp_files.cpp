#include "platform/temp_files.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace platform {
namespace {

// Sixteen hexadecimal digits from the system's random source.
std::string RandomHexDigits() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof value - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
    else if (errno != EINTR) break;
  }
  if (filled < sizeof value) {
    // No random source: the clock and the process make a name that is at least fresh; the
    // exclusive create still refuses any file that is there.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    value ^= (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
             (static_cast<std::uint64_t>(::getpid()) << 44);
  }
  return fmt::format("{:016X}", value);
}

// The short name of the next new file: one counter per process, started from the clock and the
// process id, 1 to FFFF.
std::string CounterHexDigits() {
  static std::atomic<unsigned> counter(static_cast<unsigned>(std::time(nullptr)) ^
                                       (static_cast<unsigned>(::getpid()) << 4));
  return fmt::format("{:X}", counter.fetch_add(1) % 0xFFFF + 1);
}

bool WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace

NewFile WriteNewFile(std::string_view folder, std::string_view prefix, std::string_view extension,
                     std::string_view bytes) {
  const std::string base = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
  // A taken name (by chance or planted) is followed by fresh random names; a few of them
  // cannot all be taken unless something is badly wrong.
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = fmt::format("{}{}{}", prefix, attempt == 0 ? CounterHexDigits() : RandomHexDigits(),
                                         extension);
    const std::string pathText = base + name;
    const std::string host = HostPath(pathText);
    const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {{}, ErrorText(errno)};
    }
    // The mode is the file's own whatever the file mode mask says.
    bool written = ::fchmod(fd, 0600) == 0 && WriteWhole(fd, bytes);
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
      written = false;
      error = errno;
    }
    if (!written) {
      ::unlink(host.c_str());
      return {{}, ErrorText(error)};
    }
    return {pathText, {}};
  }
  return {{}, ErrorText(EEXIST)};
}

}  // namespace platform
