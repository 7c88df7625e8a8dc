// How a start of Upvex is classified: the mode by the program's own path, and whether the
// command line hands over an integration action file (a ".ZUVX" file that the desktop opens
// with the program).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuv {

// True when the upper-cased full path of the program contains "QUORIN": integration mode.
bool IsIntegrationProgramPath(std::string_view programPath);

// True when `parameters` (the command line without the program) is exactly one existing
// file whose upper-cased name contains ".ZUVX" and whose text contains
// "<Action>vnintegration</Action>" in exactly that letter case. A file that cannot be read
// is no action file.
bool IsIntegrationActionFile(const std::vector<std::string>& parameters);
// The same for the process command line.
bool IsIntegrationActionFile();

// The upload mode's parameters with their paths made absolute from the folder the program was
// started in: the value of file= and a relative parameter that names an existing file (the
// action file). The scripts' file routines work from the program's folder, so a relative path
// left as it was would name a file there.
std::vector<std::string> UploadParametersFromStartFolder(const std::vector<std::string>& parameters);
// Applies that to the process command line. Call before anything reads it.
void AnchorUploadPathsToStartFolder();

// True when no person can see the run: there is no display and the headless dialog service
// answers every question as Cancel. A modal window would wait for ever, and a failure is
// known only from the log and the exit code.
bool NobodySeesTheRun();

}  // namespace zuv
