// Starting programs and documents.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Called every 10 ms while a start waits, so that the window toolkit can process pending
// events. Empty by default.
void SetEventPump(std::function<void()> pump);
void ProcessPendingEvents();

// The program a command line names, as Windows finds it. A bare name (no folder part): the
// running program's folder, then the current folder, then PATH. A name with a folder part: as
// written (mapped with HostPath), and a relative one then also under the program's folder.
// Empty when not found or not executable.
std::optional<std::string> FindProgram(std::string_view program);

// Splits the command line, finds the program and starts it with the caller's environment and
// current folder. False when nothing was started. With `wait`, returns after the program has
// ended, calling the event pump every 10 ms meanwhile; `exitCode` receives its exit code.
bool StartProcess(std::string_view commandLine, bool wait, int* exitCode = nullptr);

// Opens a document or starts a program through the desktop's opener (xdg-open), or directly
// when `file` is an executable program. Returns a value above 32 on success, as the Windows
// shell does: 2 when the file does not exist, 31 when no opener could be started.
int ShellOpen(std::string_view file, std::string_view parameters, std::string_view directory,
              int showCommand);

}  // namespace platform
