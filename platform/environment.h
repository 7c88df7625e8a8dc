// Environment variables, compared without regard to case, and the host names a Windows
// program would read from the system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of the variable whose name equals `name` without regard to case. LocalAppData,
// TEMP, TMP, WinDir, UserName and ComputerName are answered from the host when missing.
std::optional<std::string> GetEnvVar(std::string_view name);
// Sets (or, with an empty value, keeps empty) a variable; an existing variable whose name
// differs only in case is replaced.
void SetEnvVar(std::string_view name, std::string_view value);
void UnsetEnvVar(std::string_view name);

std::string HostUserName();
std::string HostComputerName();
// The domain of the host, or the computer name when it has none (as a stand-alone Windows
// workstation reports).
std::string HostDomainName();

}  // namespace platform
