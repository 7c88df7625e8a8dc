// Tolvane: restarts the integration mode (Quorin.exe in the launcher's own folder) with the
// launcher's own command line plus "/AUTOP", waits for it and ends with exit code 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuv::launcher {

inline constexpr std::string_view kQuorinFileName = "Quorin.exe";
inline constexpr std::string_view kAutoQuoteSwitch = "/AUTOP";

// The command line with every occurrence of ownFileName, in any case and also inside an
// argument, replaced by "Quorin.exe", followed by " /AUTOP".
std::string BuildQuorinCommandLine(std::string_view commandLine, std::string_view ownFileName);

// The command line with its program word (the first word, quoted or not) replaced by
// programPath in quotes (a quote inside doubled, so any folder name splits back).
std::string ReplaceProgramWord(std::string_view commandLine, std::string_view programPath);

// True when the program that commandLine names is the running launcher's own file.
bool NamesLauncherItself(std::string_view commandLine);

// The command line the launcher starts: BuildQuorinCommandLine with its program word replaced
// by the full path of the Quorin.exe in the folder of programPath (so that a launcher started
// by bare name through PATH, or named without its full file name, still starts the Quorin.exe
// beside it). None when that Quorin.exe is the launcher itself (a link to it).
std::optional<std::string> LaunchCommandLine(std::string_view processCommandLine,
                                             std::string_view programPath);

// The whole program after InitProcess: log scope, start and wait. Always 0.
int RunLauncher();

}  // namespace zuv::launcher
