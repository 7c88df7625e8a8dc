// Starting programs and documents.
#pragma once

#include <sys/types.h>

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

// A program started from a command line, which its owner can watch: poll for its end, or
// wait for it. A child still running when the handle goes is reaped in the background, so
// it never stays a zombie; the handle does not end it.
class ChildProcess {
 public:
  // Splits the command line, finds the program (FindProgram) and starts it with the caller's
  // environment and current folder, only the standard streams open, no blocked signals and
  // SIGPIPE at its default. Started() tells whether anything was started.
  explicit ChildProcess(std::string_view commandLine);
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return started_; }
  // True once the child has ended (looked at without blocking), or when none was started.
  bool HasEnded();
  // Returns when the child has ended, calling the event pump every 10 ms meanwhile. Its exit
  // code (128 + the signal when a signal ended it), or -1 when it cannot be known: nothing
  // was started, or the child could not be waited for (the system reaped it itself).
  int Wait();
  // The exit code once HasEnded or Wait has seen the end, as Wait gives it.
  std::optional<int> ExitCode() const;

 private:
  void Release();

  pid_t pid_ = -1;  // the child not yet waited for, -1 when none
  bool started_ = false;
  bool ended_ = false;
  int exitCode_ = -1;
};

// Starts the command line as ChildProcess does. False when nothing was started. With `wait`,
// returns after the program has ended, calling the event pump every 10 ms meanwhile;
// `exitCode` receives its exit code.
bool StartProcess(std::string_view commandLine, bool wait, int* exitCode = nullptr);

// Opens a document or starts a program through the desktop's opener (xdg-open), or directly
// when `file` is an executable program. Returns a value above 32 on success, as the Windows
// shell does: 2 when the file does not exist, 31 when no opener could be started.
int ShellOpen(std::string_view file, std::string_view parameters, std::string_view directory,
              int showCommand);

}  // namespace platform
