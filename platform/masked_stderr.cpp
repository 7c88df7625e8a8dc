#include "platform/masked_stderr.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>  // explicit_bzero
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/files.h"
#include "platform/secret_mask.h"

extern char** environ;

namespace platform {
namespace {

constexpr const char kRelayProgram[] = "zuv_stderr_mask";
// Where the relay program takes its channels.
constexpr int kLinesFd = 3;
constexpr int kSecretsFd = 4;

// Past this much text without a line break the relay writes what it holds, masked, but for
// the last kHeldTail bytes, in which a secret may still be unfinished.
constexpr std::size_t kLongestHeldLine = std::size_t{1} << 20;
constexpr std::size_t kHeldTail = std::size_t{64} << 10;

// A secret on its way to the relay: its length in 4 bytes, then its bytes, in one piece.
// MSG_NOSIGNAL: a relay that was killed must not take the program with it.
void SendSecret(int socket, std::string_view value) {
  const auto length = static_cast<std::uint32_t>(value.size());
  std::string frame(sizeof length, '\0');
  std::memcpy(frame.data(), &length, sizeof length);
  frame += value;
  for (std::string_view rest = frame; !rest.empty();) {
    const ssize_t n = ::send(socket, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  explicit_bzero(frame.data(), frame.size());
}

// Writes the lines it reads to standard error, masked. A failed write (WriteAll) is not acted
// on: a reader that is gone takes the rest as dropped.
class Relay {
 public:
  Relay(int lines, int secrets) : lines_(lines), secrets_(secrets) {}
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;
  ~Relay() {
    explicit_bzero(buffer_, sizeof buffer_);
    explicit_bzero(frames_.data(), frames_.size());
    explicit_bzero(pending_.data(), pending_.size());
  }

  void Run() {
    for (;;) {
      pollfd fds[2] = {{lines_, POLLIN, 0}, {secrets_, POLLIN, 0}};
      if (::poll(fds, secrets_ >= 0 ? 2 : 1, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (secrets_ >= 0 && fds[1].revents != 0) ReadSecrets();
      if (fds[0].revents == 0) continue;
      const ssize_t n = ::read(lines_, buffer_, sizeof buffer_);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;  // every writer is gone
      pending_.append(buffer_, static_cast<std::size_t>(n));
      // A secret registered before these bytes were written is on its socket by now.
      ReadSecrets();
      WriteWhatIsWhole();
    }
    ReadSecrets();
    WriteAll(STDERR_FILENO, MaskSecrets(pending_));
  }

 private:
  void ReadSecrets() {
    while (secrets_ >= 0) {
      const ssize_t n = ::read(secrets_, buffer_, sizeof buffer_);
      if (n > 0) {
        frames_.append(buffer_, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) {  // the program is gone; its lines may still come from its children
        ::close(secrets_);
        secrets_ = -1;
      }
      break;
    }
    std::size_t used = 0;
    for (;;) {
      std::uint32_t length = 0;
      if (frames_.size() - used < sizeof length) break;
      std::memcpy(&length, frames_.data() + used, sizeof length);
      if (frames_.size() - used - sizeof length < length) break;
      RegisterSecret(std::string_view(frames_).substr(used + sizeof length, length));
      used += sizeof length + length;
    }
    explicit_bzero(frames_.data(), used);
    frames_.erase(0, used);
  }

  void WriteWhatIsWhole() {
    const std::size_t lastBreak = pending_.rfind('\n');
    if (lastBreak != std::string::npos) {
      WriteAll(STDERR_FILENO, MaskSecrets(std::string_view(pending_).substr(0, lastBreak + 1)));
      explicit_bzero(pending_.data(), lastBreak + 1);
      pending_.erase(0, lastBreak + 1);
    }
    if (pending_.size() > kLongestHeldLine) {
      std::string masked = MaskSecrets(pending_);
      const std::size_t written = masked.size() - std::min(masked.size(), kHeldTail);
      WriteAll(STDERR_FILENO, std::string_view(masked).substr(0, written));
      explicit_bzero(pending_.data(), pending_.size());
      pending_ = masked.substr(written);
    }
  }

  int lines_;
  int secrets_;
  char buffer_[65536];
  std::string frames_;
  std::string pending_;
};

// The relay's whole life: it outlasts signals meant for the program so that it can write the
// program's last lines, and ends when every writer is gone.
void RunRelay(int lines, int secrets) {
  ::fcntl(secrets, F_SETFL, ::fcntl(secrets, F_GETFL) | O_NONBLOCK);
  for (int ignored : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(ignored, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  {
    Relay relay(lines, secrets);
    relay.Run();
  }
  ForgetSecrets();
}

// The relay program beside the running program (and nowhere else: a program found elsewhere
// would be handed every secret); empty when it is not there.
std::string RelayProgram() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path relay = program.parent_path() / kRelayProgram;
  return ::access(relay.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(relay, error) ? relay.string()
                                                                                              : std::string();
}

// The descriptors a relay is started with: the read ends of its two channels and the real
// standard error, all above kSecretsFd and close-on-exec.
struct RelayChannels {
  int lines = -1;
  int secrets = -1;
  int standardError = -1;
};

// Starts the relay program with the channels as kLinesFd and kSecretsFd and the real standard
// error as its own, nothing on standard input and output and no other descriptor of this
// process. -1 when it cannot be started.
pid_t SpawnRelay(const std::string& program, const RelayChannels& channels) {
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
  ::posix_spawn_file_actions_adddup2(&actions, channels.lines, kLinesFd);
  ::posix_spawn_file_actions_adddup2(&actions, channels.secrets, kSecretsFd);
  ::posix_spawn_file_actions_adddup2(&actions, channels.standardError, STDERR_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, kSecretsFd + 1);
  std::string name = kRelayProgram;
  char* argv[] = {name.data(), nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

void CloseChannels(const RelayChannels& channels) {
  for (int fd : {channels.lines, channels.secrets, channels.standardError})
    if (fd >= 0) ::close(fd);
}

// Without the relay program, the relay is a copy of this process (slower to make: the page
// tables of a program that has mapped its toolkit are copied, and every page it writes after
// is copied again). -1 when it cannot be made.
pid_t ForkRelay(const RelayChannels& channels) {
  const pid_t pid = ForkKeepingSecrets();
  if (pid != 0) return pid;
  // The child keeps the two channels and the real standard error, and nothing else.
  const int nothing = ::open("/dev/null", O_RDWR);
  if (::dup2(channels.lines, kLinesFd) < 0 || ::dup2(channels.secrets, kSecretsFd) < 0 ||
      ::dup2(channels.standardError, STDERR_FILENO) < 0 || nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 ||
      ::dup2(nothing, STDOUT_FILENO) < 0)
    ::_exit(1);
  ::close_range(kSecretsFd + 1, ~0U, 0);
  ::prctl(PR_SET_NAME, kRelayProgram, 0, 0, 0);
  RunRelay(kLinesFd, kSecretsFd);
  ::_exit(0);
}

// Starts the relay program on a thread of its own, so that the program goes on at once
// (starting a process takes milliseconds here); the lines and the secrets wait in their
// channels meanwhile. Where it cannot be started, standard error goes back to the real one,
// with what waited in the pipe masked. The start is awaited at exit.
class RelayStarter {
 public:
  RelayStarter() = default;
  RelayStarter(const RelayStarter&) = delete;
  RelayStarter& operator=(const RelayStarter&) = delete;
  ~RelayStarter() {
    if (thread_.joinable()) thread_.join();
  }

  void Start(std::string program, RelayChannels channels) {
    thread_ = std::thread([program = std::move(program), channels] {
      if (SpawnRelay(program, channels) < 0) TakeBackStandardError(channels);
      CloseChannels(channels);
    });
  }

 private:
  static void TakeBackStandardError(const RelayChannels& channels) {
    ::dup2(channels.standardError, STDERR_FILENO);
    ::fcntl(channels.lines, F_SETFL, ::fcntl(channels.lines, F_GETFL) | O_NONBLOCK);
    std::string waiting;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channels.lines, buffer, sizeof buffer)) > 0;)
      waiting.append(buffer, static_cast<std::size_t>(n));
    WriteAll(STDERR_FILENO, MaskSecrets(waiting));
  }

  std::thread thread_;
};

// A descriptor moved above kSecretsFd (close-on-exec), the old one closed when asked; -1 on
// failure.
int MovedAbove(int fd, bool closeOld) {
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kSecretsFd + 1);
  if (closeOld) ::close(fd);
  return moved;
}

}  // namespace

bool RouteStandardErrorThroughMask() {
  static bool routed = false;
  if (routed) return true;
  RelayChannels channels;
  channels.standardError = MovedAbove(STDERR_FILENO, false);
  if (channels.standardError < 0) return false;
  int lines[2];
  int secrets[2];
  if (::pipe2(lines, O_CLOEXEC) != 0) {
    ::close(channels.standardError);
    return false;
  }
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, secrets) != 0) {
    for (int fd : {lines[0], lines[1], channels.standardError}) ::close(fd);
    return false;
  }
  channels.lines = MovedAbove(lines[0], true);
  channels.secrets = MovedAbove(secrets[0], true);
  std::string program = channels.lines < 0 || channels.secrets < 0 ? std::string() : RelayProgram();
  // Without the relay program the copy is made here, before this process starts threads.
  const bool forked = channels.lines >= 0 && channels.secrets >= 0 && program.empty() && ForkRelay(channels) > 0;
  if (program.empty()) {
    CloseChannels(channels);
    if (!forked) {
      ::close(lines[1]);
      ::close(secrets[1]);
      return false;
    }
  }
  const int secretsOut = secrets[1];
  ForwardSecrets([secretsOut](std::string_view value) { SendSecret(secretsOut, value); });
  // Descriptor 2 is inherited (dup2 leaves close-on-exec off), so that the programs this one
  // starts write through the mask too; the socket for secrets is not.
  while (::dup2(lines[1], STDERR_FILENO) < 0 && errno == EINTR) {
  }
  ::close(lines[1]);
  if (!program.empty()) {
    static RelayStarter starter;
    starter.Start(std::move(program), channels);
  }
  routed = true;
  return true;
}

int RunStandardErrorRelay() {
  struct stat lines {};
  struct stat secrets {};
  if (::fstat(kLinesFd, &lines) != 0 || !S_ISFIFO(lines.st_mode) || ::fstat(kSecretsFd, &secrets) != 0 ||
      !S_ISSOCK(secrets.st_mode)) {
    static constexpr std::string_view kUsage =
        "zuv_stderr_mask: the programs beside it start it to mask secrets on their standard error.\n";
    WriteAll(STDERR_FILENO, kUsage);
    return 2;
  }
  RunRelay(kLinesFd, kSecretsFd);
  return 0;
}

}  // namespace platform
