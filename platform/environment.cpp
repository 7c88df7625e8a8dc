/*
 * Looks up, sets and removes environment variables by a name matched without regard to ASCII case,
 * and reports the host's user, computer and domain names. MatchingNames scans the process
 * environment once per call; GetEnvVar reads the exactly spelled match first and otherwise asks
 * HostFallback, which answers a few Windows names from the host. SetEnvVar and UnsetEnvVar first
 * remove every spelling of the name, so at most one spelling stays afterwards.
 */
#include "platform/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/utf8.h"

extern char** environ;

namespace platform {

namespace {

// Names in the environment that equal `name` without regard to case, the exact one first.
std::vector<std::string> MatchingNames(std::string_view name) {
  std::vector<std::string> names;
  // The environment pointer may be null, and an entry without "=" has no name to compare, so
  // neither ends the scan with an error.
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view entryName = text.substr(0, eq);
    if (!utf8::SameTextAscii(entryName, name)) continue;
    if (entryName == name) {
      // Putting the exact spelling at the front lets GetEnvVar prefer it: for "Temp" with both
      // "TEMP" and "Temp" set, "Temp" is read.
      names.insert(names.begin(), std::string(entryName));
    } else {
      names.emplace_back(entryName);
    }
  }
  return names;
}

std::optional<std::string> HostFallback(std::string_view name) {
  if (utf8::SameTextAscii(name, "LocalAppData")) {
    return ExcludeTrailingPathDelimiter(LocalAppDataFolder());
  }
  if (utf8::SameTextAscii(name, "TEMP") || utf8::SameTextAscii(name, "TMP")) {
    const std::string folder = ExcludeTrailingPathDelimiter(TempFolder());
    // When trimming the delimiter leaves nothing, the answer is "/".
    return folder.empty() ? std::string("/") : folder;
  }
  if (utf8::SameTextAscii(name, "WinDir")) return std::string("C:\\Windows");
  if (utf8::SameTextAscii(name, "UserName")) return HostUserName();
  if (utf8::SameTextAscii(name, "ComputerName")) return HostComputerName();
  return std::nullopt;
}

std::string NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<std::string> GetEnvVar(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  const std::vector<std::string> names = MatchingNames(name);
  if (!names.empty()) {
    if (const char* value = std::getenv(names.front().c_str())) return std::string(value);
  }
  return HostFallback(name);
}

void SetEnvVar(std::string_view name, std::string_view value) {
  if (name.empty() || name.find('=') != std::string_view::npos) return;
  // Every case variant goes first: with "Path" set, SetEnvVar("PATH", v) leaves only "PATH".
  for (const std::string& existing : MatchingNames(name)) unsetenv(existing.c_str());
  setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void UnsetEnvVar(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return;
  for (const std::string& existing : MatchingNames(name)) unsetenv(existing.c_str());
}

std::string HostUserName() {
  // The effective user's password entry comes first; LOGNAME and then USER answer only when it has
  // no name.
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name) {
    return entry->pw_name;
  }
  std::string name = NonEmptyEnv("LOGNAME");
  if (name.empty()) name = NonEmptyEnv("USER");
  return name;
}

std::string HostComputerName() {
  char buffer[256] = {};
  // One byte is held back and the buffer starts zeroed, so a truncated name still ends in a zero
  // byte.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
  std::string name(buffer);
  // Windows names the computer by its NetBIOS name: no domain part, upper case.
  if (const std::size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  return utf8::AsciiUpperCase(name);
}

std::string HostDomainName() {
  char buffer[256] = {};
  if (getdomainname(buffer, sizeof buffer - 1) == 0) {
    const std::string domain(buffer);
    // "(none)" is what the system reports for an unset domain, so it falls through to the computer
    // name.
    if (!domain.empty() && domain != "(none)") return domain;
  }
  return HostComputerName();
}

}  // namespace platform
