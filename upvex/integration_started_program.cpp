#include "upvex/integration_started_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/general.h"
#include "platform/command_line.h"
#include "platform/process.h"

extern char** environ;

namespace zuv {
namespace {

// As every program start: the caller's environment and folder, only the standard streams,
// no blocked signals and SIGPIPE at its default.
pid_t SpawnWatched(const std::string& program, std::vector<std::string> words) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  words[0] = program;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

}  // namespace

TStartedProgram::TStartedProgram(std::string_view commandLine) {
  const std::vector<std::string> words = platform::SplitCommandLine(commandLine);
  if (!words.empty()) {
    if (const auto program = platform::FindProgram(words[0])) pid_ = SpawnWatched(*program, words);
  }
  started_ = pid_ > 0 || RunProgram(commandLine, false);
  ended_ = !started_;
}

TStartedProgram::~TStartedProgram() {
  if (pid_ <= 0 || HasEnded()) return;
  try {
    std::thread([pid = pid_] {
      while (::waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child stays a zombie until we end; nothing else is lost.
  }
}

bool TStartedProgram::HasEnded() {
  if (ended_ || pid_ <= 0) return ended_;
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid_, &status, WNOHANG);
  } while (result == -1 && errno == EINTR);
  // A child that cannot be waited for any more is gone as far as we can tell.
  if (result == pid_ || result == -1) ended_ = true;
  return ended_;
}

}  // namespace zuv
