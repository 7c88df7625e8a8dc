#include "platform/masked_stderr.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>  // explicit_bzero
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/file_beside_program.h"
#include "platform/write_all.h"
#include "platform/secret_mask.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace platform {
namespace {

constexpr const char kRelayProgram[] = "zuv_stderr_mask";
// Where the relay program takes its channels, and its own file while it is started.
constexpr int kLinesFd = 3;
constexpr int kSecretsFd = 4;
constexpr int kRelayFileFd = 5;
// The program keeps its ends of the channels from here up, clear of the numbers above.
constexpr int kFirstKeptFd = 6;

// Past this much text without a line break the relay writes what it holds, masked, but for
// the last kHeldTail bytes, in which a secret may still be unfinished.
constexpr std::size_t kLongestHeldLine = std::size_t{1} << 20;
constexpr std::size_t kHeldTail = std::size_t{64} << 10;

// How long a program that exits waits for the relay to write what the program wrote.
constexpr std::chrono::seconds kExitWait{2};

// The channel from the program to a relay carries frames: a head of 4 bytes, then a body. A
// head below kHeldText is the length of a secret that follows.
constexpr std::uint32_t kHeldText = 0x80000000u;  // | length: the start of a line an earlier relay held
constexpr std::uint32_t kCatchUp = 0;             // write every whole line written before; answer a byte
constexpr std::uint32_t kBegin = 0xFFFFFFFFu;     // a relay process starts relaying after this
constexpr std::uint32_t kHandOver = 0xFFFFFFFEu;  // to the program's own relay: hand over to a relay process

std::string Frame(std::uint32_t head, std::string_view body = {}) {
  std::string frame(sizeof head, '\0');
  std::memcpy(frame.data(), &head, sizeof head);
  frame += body;
  return frame;
}

// MSG_NOSIGNAL: a relay that was killed must not take the program with it.
bool SendAll(int socket, std::string_view bytes, int flags = 0) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(socket, bytes.data(), bytes.size(), flags | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes the lines it reads to `out`, masked, and answers the frames on its channel. A failed
// write (WriteAll) is not acted on: a reader that is gone takes the rest as dropped.
class Relay {
 public:
  enum class End { WritersGone, HandOver };

  // `ownThread`: the program's own relay, which hands over when asked. `held`: the start of
  // a line that an earlier relay held.
  Relay(int lines, int channel, int out, bool ownThread, std::string held = {})
      : lines_(lines), channel_(channel), out_(out), ownThread_(ownThread), pending_(std::move(held)) {}
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;
  ~Relay() {
    explicit_bzero(buffer_, sizeof buffer_);
    explicit_bzero(frames_.data(), frames_.size());
    explicit_bzero(pending_.data(), pending_.size());
  }

  // A relay process: the secrets and the held text come first.
  void AwaitBegin() {
    while (!begun_ && channel_ >= 0) {
      pollfd fds{channel_, POLLIN, 0};
      if (::poll(&fds, 1, -1) < 0 && errno != EINTR) break;
      ReadFrames();
    }
  }

  // Until every writer is gone or, for the program's own relay, it is asked to hand over.
  End Run() {
    ReadFrames();
    AnswerRequests();
    for (;;) {
      if (stop_ != End::WritersGone) return stop_;
      pollfd fds[2] = {{lines_, POLLIN, 0}, {channel_, POLLIN, 0}};
      if (::poll(fds, channel_ >= 0 ? 2 : 1, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (channel_ >= 0 && fds[1].revents != 0) {
        ReadFrames();
        AnswerRequests();
        continue;  // an answer may have read the lines that were waiting
      }
      if (fds[0].revents == 0) continue;
      const ssize_t n = ::read(lines_, buffer_, sizeof buffer_);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;  // every writer is gone
      pending_.append(buffer_, static_cast<std::size_t>(n));
      // A secret registered before these bytes were written is on its channel by now.
      ReadFrames();
      WriteWhatIsWhole();
      AnswerRequests();
    }
    ReadFrames();
    WriteAll(out_, MaskSecrets(pending_));
    explicit_bzero(pending_.data(), pending_.size());
    pending_.clear();
    return End::WritersGone;
  }

  // What it holds of a line not yet ended, for the relay that takes over.
  std::string TakeHeld() {
    std::string held = std::move(pending_);
    pending_.clear();
    return held;
  }

 private:
  void ReadFrames() {
    while (channel_ >= 0) {
      const ssize_t n = ::recv(channel_, buffer_, sizeof buffer_, MSG_DONTWAIT);
      if (n > 0) {
        frames_.append(buffer_, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) {  // the program is gone; its lines may still come from its children
        ::close(channel_);
        channel_ = -1;
        begun_ = true;
      }
      break;
    }
    std::size_t used = 0;
    for (;;) {
      std::uint32_t head = 0;
      if (frames_.size() - used < sizeof head) break;
      std::memcpy(&head, frames_.data() + used, sizeof head);
      const std::size_t length = head >= kHandOver ? 0 : head & ~kHeldText;
      if (frames_.size() - used - sizeof head < length) break;
      const std::string_view body = std::string_view(frames_).substr(used + sizeof head, length);
      if (head == kCatchUp) {
        ++requests_;
      } else if (head == kBegin) {
        begun_ = true;
      } else if (head == kHandOver) {
        if (ownThread_) stop_ = End::HandOver;
      } else if (head & kHeldText) {
        pending_.append(body);
      } else {
        RegisterSecret(body);
      }
      used += sizeof head + length;
    }
    explicit_bzero(frames_.data(), used);
    frames_.erase(0, used);
  }

  void AnswerRequests() {
    while (requests_ > 0) {
      const std::size_t answered = requests_;
      requests_ = 0;
      CatchUp();
      if (channel_ >= 0) SendAll(channel_, std::string(answered, '\1'), MSG_DONTWAIT);
    }
  }

  // Writes the whole lines of what is in the pipe now (written before the request came).
  void CatchUp() {
    int waiting = 0;
    if (::ioctl(lines_, FIONREAD, &waiting) != 0) waiting = 0;
    while (waiting > 0) {
      const ssize_t n = ::read(lines_, buffer_, std::min(sizeof buffer_, static_cast<std::size_t>(waiting)));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending_.append(buffer_, static_cast<std::size_t>(n));
      waiting -= static_cast<int>(n);
    }
    ReadFrames();
    WriteWhatIsWhole();
  }

  void WriteWhatIsWhole() {
    const std::size_t lastBreak = pending_.rfind('\n');
    if (lastBreak != std::string::npos) {
      WriteAll(out_, MaskSecrets(std::string_view(pending_).substr(0, lastBreak + 1)));
      explicit_bzero(pending_.data(), lastBreak + 1);
      pending_.erase(0, lastBreak + 1);
    }
    if (pending_.size() > kLongestHeldLine) {
      std::string masked = MaskSecrets(pending_);
      const std::size_t written = masked.size() - std::min(masked.size(), kHeldTail);
      WriteAll(out_, std::string_view(masked).substr(0, written));
      explicit_bzero(pending_.data(), pending_.size());
      pending_ = masked.substr(written);
    }
  }

  int lines_;
  int channel_;
  int out_;
  bool ownThread_;
  bool begun_ = false;
  End stop_ = End::WritersGone;
  std::size_t requests_ = 0;
  char buffer_[65536];
  std::string frames_;
  std::string pending_;
};

// A relay process's whole life: it outlasts signals meant for the program so that it can
// write the program's last lines, and ends when every writer is gone.
void RunRelay(int lines, int channel) {
  for (int ignored : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(ignored, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  {
    Relay relay(lines, channel, STDERR_FILENO, false);
    relay.AwaitBegin();
    relay.Run();
  }
  ForgetSecrets();
}

// A descriptor moved to kFirstKeptFd or above (close-on-exec), the old one closed when
// asked; -1 on failure.
int MovedUp(int fd, bool closeOld) {
  const int moved = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstKeptFd);
  if (closeOld && fd >= 0) ::close(fd);
  return moved;
}

// A channel between the program and a relay: a socket pair with both ends moved up.
struct Channel {
  int programEnd = -1;
  int relayEnd = -1;
};

// Both ends -1 when it cannot be made.
Channel MakeChannel() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {};
  Channel channel{MovedUp(ends[0], true), MovedUp(ends[1], true)};
  if (channel.programEnd >= 0 && channel.relayEnd >= 0) return channel;
  for (int fd : {channel.programEnd, channel.relayEnd})
    if (fd >= 0) ::close(fd);
  return {};
}

// The descriptors a relay process is started with: the read end of the lines pipe, the
// relay's end of the channel and the real standard error.
struct RelayChannels {
  int lines = -1;
  int channel = -1;
  int standardError = -1;
};

// Starts the relay program (open as `file`) with the channels as kLinesFd and kSecretsFd and
// the real standard error as its own, nothing on standard input and output and no other
// descriptor of this process. The exec's own result tells whether it started: a file that the
// system cannot run fails here. -1 then.
pid_t SpawnRelay(int file, const RelayChannels& channels) {
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
  ::posix_spawn_file_actions_adddup2(&actions, channels.lines, kLinesFd);
  ::posix_spawn_file_actions_adddup2(&actions, channels.channel, kSecretsFd);
  ::posix_spawn_file_actions_adddup2(&actions, channels.standardError, STDERR_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The file that was checked is the file run: the exec goes through its descriptor.
  ::posix_spawn_file_actions_adddup2(&actions, file, kRelayFileFd);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, kRelayFileFd + 1);
  std::string name = kRelayProgram;
  char* argv[] = {name.data(), nullptr};
  pid_t pid = -1;
  const int failed =
      ::posix_spawn(&pid, PathOfOpenFile(kRelayFileFd).c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// Without a relay program that may be trusted, the relay is a copy of this process (slower to
// make: the page tables of a program that has mapped its toolkit are copied, and every page
// it writes after is copied again). Made only before the process starts threads. -1 when it
// cannot be made.
pid_t ForkRelay(const RelayChannels& channels) {
  const pid_t pid = ForkKeepingSecrets();
  if (pid != 0) return pid;
  // The child keeps the two channels and the real standard error, and nothing else.
  const int nothing = ::open("/dev/null", O_RDWR);
  if (::dup2(channels.lines, kLinesFd) < 0 || ::dup2(channels.channel, kSecretsFd) < 0 ||
      ::dup2(channels.standardError, STDERR_FILENO) < 0 || nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 ||
      ::dup2(nothing, STDOUT_FILENO) < 0)
    ::_exit(1);
  ::close_range(kSecretsFd + 1, ~0U, 0);
  ::prctl(PR_SET_NAME, kRelayProgram, 0, 0, 0);
  RunRelay(kLinesFd, kSecretsFd);
  ::_exit(0);
}

// Descriptor 2 of this process through a relay process: the relay program beside this one
// when it may be trusted and runs, else a copy of this process. The program keeps the read
// end of the lines pipe, so that a write to descriptor 2 never finds the pipe broken, and a
// thread of its own (the keeper) watches the relay: when the relay ends (killed, or a program
// that is not the relay), the keeper relays from then on, masking with the process's own
// secrets. At exit the program asks the relay to write what the program wrote, and waits for
// it a bounded time; a keeper that relays hands over to a new relay process first, so that
// programs this one started keep a reader after its end.
class Route {
 public:
  // Never destroyed: the keeper and the exit's wait use it to the end.
  static Route& The() {
    if (!made_) made_ = new Route;
    return *made_;
  }
  static Route* Made() { return made_; }

  bool Routed() const { return owner_ != 0; }

  bool Open() {
    standardError_ = MovedUp(STDERR_FILENO, false);
    if (standardError_ < 0) return false;
    int lines[2];
    if (::pipe2(lines, O_CLOEXEC) != 0) return Abandon({});
    linesRead_ = MovedUp(lines[0], true);
    if (linesRead_ < 0) return Abandon({lines[1]});
    FileBesideProgram program = OpenFileBesideProgram(kRelayProgram);
    if (program.fd.Valid()) relayFile_ = UniqueFd(MovedUp(program.fd.Get(), false));
    const Channel channel = MakeChannel();
    if (channel.programEnd < 0) return Abandon({lines[1]});
    control_ = channel.programEnd;
    // The copy, when it is needed, is made here, before this process starts threads.
    const RelayChannels relay{linesRead_, channel.relayEnd, standardError_};
    const bool started = (relayFile_.Valid() && SpawnRelay(relayFile_.Get(), relay) > 0) || ForkRelay(relay) > 0;
    ::close(channel.relayEnd);
    if (!started) return Abandon({lines[1]});
    ForwardSecrets([this, control = control_](std::string_view value) { SendSecret(control, value); });
    Send(control_, Frame(kBegin));
    if (!StartKeeper()) {
      // Without a keeper a relay that ended would leave descriptor 2 blocked: no route.
      ForwardSecrets(nullptr);
      return Abandon({lines[1]});  // the relay sees both its channels end, and ends
    }
    owner_ = ::getpid();
    // Registered after the secrets' own exit handler, so run before it wipes them: a relay
    // of this process masks with them.
    std::atexit(CatchUpAtExit);
    // Descriptor 2 is inherited (dup2 leaves close-on-exec off), so that the programs this
    // one starts write through the mask too; the program's end of the channel is not.
    while (::dup2(lines[1], STDERR_FILENO) < 0 && errno == EINTR) {
    }
    ::close(lines[1]);
    return true;
  }

  // Waits until the relay has written every whole line written before this call, or until
  // kExitWait has passed; not again once a relay has let that pass. Only in the process that
  // made the route: a copy of it made by fork() has no keeper.
  void AwaitRelay() {
    if (owner_ != ::getpid() || unanswered_) return;
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    for (;;) {
      int control = -1;
      std::uint64_t relay = 0;
      {
        std::lock_guard lock(mutex_);
        control = control_;
        relay = relays_;
      }
      if (control < 0) return;
      if (Send(control, Frame(kCatchUp), MSG_DONTWAIT) && AwaitAnswer(control, deadline)) return;
      // That relay was replaced before it answered: its successor is asked.
      std::unique_lock lock(mutex_);
      if (!relayChanged_.wait_until(lock, deadline, [&] { return relays_ != relay; })) {
        unanswered_ = true;
        return;
      }
    }
  }

 private:
  Route() = default;

  bool Abandon(std::initializer_list<int> fds) {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
    for (int* fd : {&standardError_, &linesRead_, &control_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    relayFile_.Reset();
    return false;
  }

  bool Send(int control, std::string_view frame, int flags = 0) {
    std::lock_guard lock(sending_);
    return SendAll(control, frame, flags);
  }

  void SendSecret(int control, std::string_view value) {
    std::string frame = Frame(static_cast<std::uint32_t>(value.size()), value);
    Send(control, frame);
    explicit_bzero(frame.data(), frame.size());
  }

  // True when the relay on `control` answered; false when it ended or time ran out.
  static bool AwaitAnswer(int control, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd answer{control, POLLIN, 0};
      const int ready = ::poll(&answer, 1, static_cast<int>(left.count()) + 1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char byte = 0;
      const ssize_t n = ::recv(control, &byte, 1, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return n > 0;
    }
  }

  // The keeper takes no signal meant for the process, and a write of its to a standard
  // error whose reader is gone fails instead of ending the program.
  bool StartKeeper() {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = true;
    try {
      std::thread([this] { Keep(); }).detach();
    } catch (const std::system_error&) {
      started = false;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
  }

  void Keep() {
    std::string held;
    for (;;) {
      int control = -1;
      int ownChannel = -1;
      {
        std::lock_guard lock(mutex_);
        if (!ownRelay_) control = control_;
        ownChannel = ownChannel_;
      }
      if (control >= 0) {
        AwaitEnd(control);
        // (The channel to the relay that ended stays open: a wait at exit may be using it.)
        ownChannel = RelayHere();
      }
      Relay relay(linesRead_, ownChannel, standardError_, true, std::move(held));
      const Relay::End end = relay.Run();
      held = relay.TakeHeld();
      if (end == Relay::End::WritersGone) break;
      const bool handedOver = StartRelayProcess(held);
      if (handedOver) held.clear();
      {
        std::lock_guard lock(mutex_);
        ++handOvers_;
      }
      relayChanged_.notify_all();
      // A wait for an answer on that channel ends, and asks the new relay.
      if (handedOver) CloseOwnChannel();
    }
    // Every writer is gone.
    {
      std::lock_guard lock(mutex_);
      control_ = -1;
      ++relays_;
    }
    relayChanged_.notify_all();
    CloseOwnChannel();
  }

  // Until the relay process on `control` ends.
  static void AwaitEnd(int control) {
    for (;;) {
      pollfd ended{control, POLLRDHUP, 0};
      if (::poll(&ended, 1, -1) < 0 && errno == EINTR) continue;
      if (ended.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return;
    }
  }

  // The keeper relays from here on, masking with the process's own secrets; its channel.
  int RelayHere() {
    ForwardSecrets(nullptr);
    const Channel channel = MakeChannel();
    {
      std::lock_guard lock(mutex_);
      control_ = channel.programEnd;
      ownChannel_ = channel.relayEnd;
      ownRelay_ = true;
      ++relays_;
    }
    relayChanged_.notify_all();
    return channel.relayEnd;
  }

  void CloseOwnChannel() {
    std::lock_guard lock(mutex_);
    if (ownChannel_ >= 0) ::close(ownChannel_);
    ownChannel_ = -1;
  }

  // Hands the pipe to a new relay process, with the secrets and the line held so far.
  bool StartRelayProcess(const std::string& held) {
    if (!relayFile_.Valid()) return false;
    const Channel channel = MakeChannel();
    if (channel.programEnd < 0) return false;
    const bool started = SpawnRelay(relayFile_.Get(), {linesRead_, channel.relayEnd, standardError_}) > 0;
    ::close(channel.relayEnd);
    if (!started) {
      ::close(channel.programEnd);
      return false;
    }
    const int control = channel.programEnd;
    ForwardSecrets([this, control](std::string_view value) { SendSecret(control, value); });
    if (!held.empty()) {
      std::string frame = Frame(kHeldText | static_cast<std::uint32_t>(held.size()), held);
      Send(control, frame);
      explicit_bzero(frame.data(), frame.size());
    }
    Send(control, Frame(kBegin));
    {
      std::lock_guard lock(mutex_);
      control_ = control;
      ownRelay_ = false;
      ++relays_;
    }
    relayChanged_.notify_all();
    return true;
  }

  // A keeper that relays (its relay ended) hands over to a new relay process first, while
  // the secrets are still here to hand: programs this one started may write past its end.
  static void CatchUpAtExit() {
    Route& route = The();
    if (route.owner_ != ::getpid()) return;
    std::unique_lock lock(route.mutex_);
    const std::uint64_t handOvers = route.handOvers_;
    if (route.ownRelay_ && route.relayFile_.Valid() && route.control_ >= 0 &&
        route.Send(route.control_, Frame(kHandOver), MSG_DONTWAIT))
      route.relayChanged_.wait_until(lock, std::chrono::steady_clock::now() + kExitWait,
                                     [&] { return route.handOvers_ != handOvers; });
    lock.unlock();
    route.AwaitRelay();
  }

  static inline Route* made_ = nullptr;
  pid_t owner_ = 0;
  int standardError_ = -1;  // the real one
  int linesRead_ = -1;
  UniqueFd relayFile_;      // the relay program, as checked
  std::mutex mutex_;
  std::condition_variable relayChanged_;
  int control_ = -1;     // this process's end of the channel to the relay
  int ownChannel_ = -1;  // the keeper's end of it while the keeper relays
  bool ownRelay_ = false;
  std::uint64_t relays_ = 0;     // how many times the relay changed
  std::uint64_t handOvers_ = 0;  // how many times the keeper tried to hand over
  bool unanswered_ = false;
  std::mutex sending_;
};

// Once more after the exit handlers and the destructors of static objects, for their lines.
[[gnu::destructor]] void AwaitRelayAtTheEnd() {
  if (Route* route = Route::Made(); route && route->Routed()) route->AwaitRelay();
}

}  // namespace

bool RouteStandardErrorThroughMask() {
  Route& route = Route::The();
  return route.Routed() || route.Open();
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
  // Not the descriptor it was started through, nor anything else of the program's; and its
  // own name rather than that descriptor's number.
  ::close_range(kSecretsFd + 1, ~0U, 0);
  ::prctl(PR_SET_NAME, kRelayProgram, 0, 0, 0);
  RunRelay(kLinesFd, kSecretsFd);
  return 0;
}

}  // namespace platform
