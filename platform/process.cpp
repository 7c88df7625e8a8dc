#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/command_line.h"
#include "platform/paths.h"

extern char** environ;

namespace platform {
namespace {

// Values the Windows shell gives back: above 32 means success.
constexpr int kShellSuccess = 42;
constexpr int kShellFileNotFound = 2;
constexpr int kShellPathNotFound = 3;
constexpr int kShellNoAssociation = 31;

std::mutex& PumpMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}

bool IsExecutableFile(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(hostPath.c_str(), X_OK) == 0;
}

// Children may start in another folder, so the path they are started by must not be relative.
std::string Absolute(const std::string& hostPath) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(hostPath, ec);
  return ec ? hostPath : full.lexically_normal().string();
}

std::optional<std::string> ExecutableAt(std::string_view pathText) {
  std::string host = HostPath(pathText);
  if (IsExecutableFile(host)) return Absolute(host);
  return std::nullopt;
}

std::optional<std::string> SearchPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    std::size_t end = dirs.find(':');
    std::string dir(dirs.substr(0, end));
    if (dir.empty()) dir = ".";
    if (auto found = ExecutableAt(dir + "/" + std::string(name))) return found;
    if (end == std::string_view::npos) break;
    dirs.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// The spawn's file actions and attributes, released whatever happens.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* Actions() { return &actions_; }
  posix_spawnattr_t* Attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// Starts `program` with `arguments` (arguments[0] included), the caller's environment and,
// unless `folder` is given, its current folder. Returns the errno of a failed start as a
// negative value.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& folder) {
  SpawnSetup setup;
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(setup.Actions(), folder.c_str());
  // As a Windows start with handles not inherited: the child gets only the standard streams.
  posix_spawn_file_actions_addclosefrom_np(setup.Actions(), 3);

  sigset_t noSignals;
  sigemptyset(&noSignals);
  posix_spawnattr_setsigmask(setup.Attributes(), &noSignals);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(setup.Attributes(), &defaults);
  posix_spawnattr_setflags(setup.Attributes(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int error = posix_spawn(&pid, program.c_str(), setup.Actions(), setup.Attributes(), argv.data(),
                          environ);
  return error == 0 ? pid : -error;
}

// A child nobody waits for is reaped in the background so that it leaves no zombie.
void ReapInBackground(pid_t pid) {
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child stays a zombie until we end; nothing else is lost.
  }
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

enum class WaitOutcome { Running, Ended, Lost };

// One look at the child without blocking. A child that cannot be waited for any more (the
// system reaped it itself) is lost: gone, with no exit code.
WaitOutcome PollChild(pid_t pid, int& exitCode) {
  while (true) {
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    if (result == pid) {
      exitCode = ExitCodeOf(status);
      return WaitOutcome::Ended;
    }
    if (result == 0) return WaitOutcome::Running;
    if (errno != EINTR) return WaitOutcome::Lost;
  }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsUrl(std::string_view file) {
  return StartsWithNoCase(file, "http://") || StartsWithNoCase(file, "https://") ||
         StartsWithNoCase(file, "file://") || StartsWithNoCase(file, "mailto:");
}

int OpenWithDesktop(const std::string& target, const std::string& folder) {
  // Only PATH: an opener lying in the current folder must not be picked up.
  std::optional<std::string> opener = SearchPath("xdg-open");
  if (!opener) return kShellNoAssociation;
  pid_t pid = Spawn(*opener, {*opener, target}, folder);
  if (pid <= 0) return kShellNoAssociation;
  ReapInBackground(pid);
  return kShellSuccess;
}

}  // namespace

void SetEventPump(std::function<void()> pump) {
  std::lock_guard lock(PumpMutex());
  Pump() = std::move(pump);
}

void ProcessPendingEvents() {
  std::function<void()> pump;
  {
    // A copy, so that the pump may replace itself while it runs.
    std::lock_guard lock(PumpMutex());
    pump = Pump();
  }
  if (pump) pump();
}

std::optional<std::string> FindProgram(std::string_view program) {
  if (program.empty()) return std::nullopt;
  const bool bare = program.find_first_of("/\\") == std::string_view::npos && !HasDriveLetter(program);
  if (bare) {
    // As Windows looks a bare name up: the running program's folder comes before the current
    // folder, so a file of that name lying in the current folder cannot stand in for ours.
    if (auto found = ExecutableAt(ProgramFolder() + std::string(program))) return found;
    if (auto found = ExecutableAt(program)) return found;
    return SearchPath(program);
  }
  if (auto found = ExecutableAt(program)) return found;
  if (!IsAbsolutePath(program)) return ExecutableAt(ProgramFolder() + std::string(program));
  return std::nullopt;
}

ChildProcess::ChildProcess(std::string_view commandLine) {
  const std::size_t start = commandLine.find_first_not_of(" \t");
  if (start == std::string_view::npos) return;
  std::vector<std::string> words = SplitCommandLine(commandLine.substr(start));
  if (words.empty() || words[0].empty()) return;
  const std::optional<std::string> program = FindProgram(words[0]);
  if (!program) return;
  // The child sees its full path as argv[0], as a Windows program sees its module name.
  words[0] = *program;
  const pid_t pid = Spawn(*program, words, std::string());
  if (pid <= 0) return;
  pid_ = pid;
  started_ = true;
}

ChildProcess::~ChildProcess() { Release(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      started_(std::exchange(other.started_, false)),
      ended_(std::exchange(other.ended_, false)),
      exitCode_(std::exchange(other.exitCode_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Release();
    pid_ = std::exchange(other.pid_, -1);
    started_ = std::exchange(other.started_, false);
    ended_ = std::exchange(other.ended_, false);
    exitCode_ = std::exchange(other.exitCode_, -1);
  }
  return *this;
}

void ChildProcess::Release() {
  if (!HasEnded()) ReapInBackground(pid_);
  pid_ = -1;
}

bool ChildProcess::HasEnded() {
  if (!started_ || ended_) return true;
  if (PollChild(pid_, exitCode_) == WaitOutcome::Running) return false;
  ended_ = true;
  pid_ = -1;
  return true;
}

// Polls every 10 ms, letting the window toolkit work between polls.
int ChildProcess::Wait() {
  while (!HasEnded()) {
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ProcessPendingEvents();
  return exitCode_;
}

std::optional<int> ChildProcess::ExitCode() const {
  if (!started_ || !ended_) return std::nullopt;
  return exitCode_;
}

bool StartProcess(std::string_view commandLine, bool wait, int* exitCode) {
  ChildProcess child(commandLine);
  if (!child.Started()) return false;
  if (wait) {
    const int code = child.Wait();
    if (exitCode) *exitCode = code;
  }
  return true;
}

int ShellOpen(std::string_view file, std::string_view parameters, std::string_view directory,
              int showCommand) {
  (void)showCommand;  // windows are shown as the desktop decides
  std::string folder;
  if (!directory.empty()) {
    folder = Absolute(HostPath(directory));
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kShellPathNotFound;
  }
  if (IsUrl(file)) return OpenWithDesktop(std::string(file), folder);
  if (file.empty()) return kShellFileNotFound;

  std::string host;
  struct stat st {};
  if (!folder.empty() && !IsAbsolutePath(file)) {
    std::string inFolder = HostPath(IncludeTrailingPathDelimiter(directory) + std::string(file));
    if (::stat(inFolder.c_str(), &st) == 0) host = inFolder;
  }
  if (host.empty()) {
    host = HostPath(file);
    if (::stat(host.c_str(), &st) != 0) {
      // As the shell does, a program name is also looked for where programs are found.
      std::optional<std::string> program = FindProgram(file);
      if (!program) return kShellFileNotFound;
      host = *program;
    }
  }
  host = Absolute(host);

  if (IsExecutableFile(host)) {
    std::vector<std::string> words = SplitCommandLine("program " + std::string(parameters));
    words[0] = host;
    pid_t pid = Spawn(host, words, folder);
    if (pid > 0) {
      ReapInBackground(pid);
      return kShellSuccess;
    }
    // A document that merely carries the executable bit (as every file on some mounted
    // Windows shares does) goes to the opener instead.
    if (-pid != ENOEXEC && -pid != EACCES) return kShellNoAssociation;
  }
  return OpenWithDesktop(host, folder);
}

}  // namespace platform
