// Standard error through the mask, in copies of this test program laid out in folders of
// their own, with the built relay beside them, with none (a copy of the program relays), or
// with a file in the relay's place that cannot serve. Each copy runs a script of steps
// (MaskedStandardErrorChild.RunsTheScript below) with its standard error on a file or a pipe
// of the test's.
#include "platform/masked_stderr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/secret_mask.h"
#include "support/file_placement.h"
#include "support/privileges.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kScriptVariable[] = "ZUV_STDERR_SCRIPT";
constexpr char kRelayName[] = "zuv_stderr_mask";
constexpr char kSecret[] = "Kx9-relay-Tr0ub4dor";

// --- The copy's side: the steps of a script, one a line, "verb argument".

void WriteRaw(const std::string& text) {
  for (std::string_view rest = text; !rest.empty();) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(6);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

// This process's children: the relay, before the script starts others.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    for (pid_t pid = 0; in >> pid;) children.push_back(pid);
  }
  return children;
}

void KillTheRelay() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<pid_t> relays;
  while ((relays = Children()).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (relays.empty()) ::_exit(5);
  for (pid_t relay : relays) {
    ::kill(relay, SIGKILL);
    ::waitpid(relay, nullptr, 0);
  }
}

void RunShell(const std::string& command) {
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) ::_exit(7);
  ::waitpid(pid, nullptr, 0);
}

// A line written while the static objects are destroyed, after main.
struct LastWords {
  std::string text;
  ~LastWords() {
    if (!text.empty()) WriteRaw(text + "\n");
  }
};

[[noreturn]] void RunScript(const std::string& script) {
  static LastWords lastWords;
  std::istringstream steps(script);
  for (std::string step; std::getline(steps, step);) {
    const std::size_t blank = step.find(' ');
    const std::string verb = step.substr(0, blank);
    const std::string argument = blank == std::string::npos ? "" : step.substr(blank + 1);
    if (verb == "route") {
      if (!platform::RouteStandardErrorThroughMask()) ::_exit(3);
    } else if (verb == "route-if-possible") {
      std::printf("routed: %s\n", platform::RouteStandardErrorThroughMask() ? "yes" : "no");
    } else if (verb == "no-processes") {  // the soft limit only, so that it can be raised again
      rlimit limit{};
      ::getrlimit(RLIMIT_NPROC, &limit);
      limit.rlim_cur = 0;
      ::setrlimit(RLIMIT_NPROC, &limit);
    } else if (verb == "processes-again") {
      rlimit limit{};
      ::getrlimit(RLIMIT_NPROC, &limit);
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_NPROC, &limit);
    } else if (verb == "secret") {
      platform::RegisterSecret(argument);
    } else if (verb == "line") {
      WriteRaw(argument + "\n");
    } else if (verb == "lines") {  // "lines N text": N numbered lines
      const std::size_t space = argument.find(' ');
      const int count = std::atoi(argument.c_str());
      for (int i = 0; i < count; ++i) WriteRaw(argument.substr(space + 1) + " " + std::to_string(i) + "\n");
    } else if (verb == "long-line") {  // one line of N letters
      WriteRaw(std::string(static_cast<std::size_t>(std::atol(argument.c_str())), 'x') + "\n");
    } else if (verb == "started") {
      RunShell("echo '" + argument + "' >&2");
    } else if (verb == "outliving") {  // a program that writes after this one has ended
      RunShell("(sleep 0.5; echo '" + argument + "' >&2) &");
    } else if (verb == "kill-relay") {
      KillTheRelay();
    } else if (verb == "at-exit") {
      lastWords.text = argument;
    } else if (verb == "exit") {
      std::exit(std::atoi(argument.c_str()));
    } else {
      ::_exit(4);
    }
  }
  std::exit(0);
}

TEST(MaskedStandardErrorChild, RunsTheScript) {
  const char* script = std::getenv(kScriptVariable);
  if (!script) GTEST_SKIP() << "runs in the copies of this program that the tests below start";
  std::fflush(stdout);
  RunScript(script);
}

// --- The test's side

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The relay the build made: <build>/platform/, this program being in <build>/tests/.
std::string BuiltRelay() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "platform" / kRelayName).string();
}

enum class Beside { Relay, Nothing };

// A copy of this test program in a folder of its own, the built relay beside it or not.
class ProgramCopy {
 public:
  explicit ProgramCopy(Beside beside) : folder_(dir_.Path()) {
    CopyProgram();
    if (beside == Beside::Relay) {
      EXPECT_TRUE(fs::exists(BuiltRelay())) << "build the relay (target zuv_stderr_mask) first";
      fs::copy_file(BuiltRelay(), Relay());
    }
  }
  // In `folder` (ending with "/"), which must exist.
  explicit ProgramCopy(std::string folder) : folder_(std::move(folder)) { CopyProgram(); }
  ~ProgramCopy() {
    std::error_code error;
    if (folder_ != dir_.Path()) fs::remove_all(folder_, error);
  }

  const std::string& Folder() const { return folder_; }
  std::string Program() const { return folder_ + "platform_tests"; }
  std::string Relay() const { return folder_ + kRelayName; }
  // Puts `bytes` in the relay's place, with the permission bits `mode`.
  void PutRelay(const std::string& bytes, mode_t mode) const {
    std::ofstream(Relay(), std::ios::binary) << bytes;
    fs::permissions(Relay(), static_cast<fs::perms>(mode));
  }

  // Runs the script with standard error on `standardError`; the wait status.
  int Run(const std::vector<std::string>& script, int standardError) const {
    std::string text;
    for (const std::string& step : script) text += step + "\n";
    testsupport::ScopedEnv variable(kScriptVariable, text.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder_ + "stdout.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, standardError, STDERR_FILENO);
    std::string program = Program();
    std::string filter = "--gtest_filter=MaskedStandardErrorChild.RunsTheScript";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  // Runs the script with standard error on a file, which is read as soon as the program has
  // ended.
  std::string RunToFile(const std::vector<std::string>& script, int& status) const {
    const std::string file = folder_ + "stderr.txt";
    const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    status = Run(script, out);
    ::close(out);
    return ReadFile(file);
  }

  std::string Printed() const { return ReadFile(folder_ + "stdout.txt"); }

 private:
  void CopyProgram() const { fs::copy_file(fs::read_symlink("/proc/self/exe"), Program()); }

  testsupport::TempDir dir_;
  std::string folder_;
};

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

struct RelayKind {
  const char* name;
  Beside beside;
};
constexpr RelayKind kRelayKinds[] = {{"the relay program", Beside::Relay}, {"a copy of the program", Beside::Nothing}};

// A relay that is killed leaves the program running: from then on the program relays itself,
// masking the secrets registered before and after, and loses no line, also none written while
// nobody read the pipe (more than it holds) and none of a program it starts.
TEST(MaskedStandardError, TheRelaysEndNeverEndsTheProgram) {
  for (const RelayKind& kind : kRelayKinds) {
    const ProgramCopy copy(kind.beside);
    int status = 0;
    const std::string output = copy.RunToFile({"secret " + std::string(kSecret), "route", "kill-relay",
                                               "lines 3000 after the relay " + std::string(kSecret),
                                               "secret later-Zq7-secret", "line later-Zq7-secret written",
                                               "started started " + std::string(kSecret), "exit 0"},
                                              status);
    EXPECT_EQ(Describe(status), "exit 0") << kind.name;
    EXPECT_EQ(output.find(kSecret), std::string::npos) << kind.name;
    EXPECT_EQ(output.find("Zq7"), std::string::npos) << kind.name;
    EXPECT_EQ(Count(output, "after the relay ******** "), 3000u) << kind.name;
    for (const char* line : {"after the relay ******** 2999\n", "******** written\n", "started ********\n"})
      EXPECT_NE(output.find(line), std::string::npos) << kind.name << ": " << line;
  }
}

// A file in the relay's place that the system cannot run, or a program that ends at once:
// the program notices and relays another way, every line masked, also that of a program it
// started right away.
TEST(MaskedStandardError, ARelayThatCannotServeGivesWayWithNoLineLost) {
  const std::string relay = ReadFile(BuiltRelay());
  ASSERT_GT(relay.size(), 4096u);
  std::string otherMachine = relay;
  otherMachine[18] = static_cast<char>(0xB7);  // e_machine: AArch64 (this build is for x86-64)
  otherMachine[19] = 0;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"a copy cut short", relay.substr(0, 4096)},
      {"a program for another machine", otherMachine},
      {"a script whose interpreter is missing", "#!/nonexistent/zuv-interpreter\n"},
      {"an empty file", ""},
      {"a program that ends at once", ReadFile("/bin/true")},
  };
  for (const Case& c : cases) {
    const ProgramCopy copy(Beside::Nothing);
    copy.PutRelay(c.bytes, 0755);
    int status = 0;
    const std::string output =
        copy.RunToFile({"secret " + std::string(kSecret), "route", "started at once " + std::string(kSecret),
                        "lines 100 a line " + std::string(kSecret), "exit 0"},
                       status);
    EXPECT_EQ(Describe(status), "exit 0") << c.name;
    EXPECT_EQ(output.find(kSecret), std::string::npos) << c.name << ":\n" << output;
    EXPECT_NE(output.find("at once ********\n"), std::string::npos) << c.name << ":\n" << output;
    EXPECT_EQ(Count(output, "a line ******** "), 100u) << c.name;
  }
}

// With no process left to start (the user's limit), there is no relay: the program says so
// and goes on with standard error as it was.
TEST(MaskedStandardError, NoRelayWhereNoProcessCanStart) {
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root is not held to the limit on processes";
  const ProgramCopy copy(Beside::Relay);
  int status = 0;
  const std::string output =
      // The limit is lifted before the end: the leak checker of a sanitizer build starts a
      // thread of its own as the program ends.
      copy.RunToFile({"no-processes", "route-if-possible", "processes-again", "line still written", "exit 0"},
                     status);
  EXPECT_EQ(Describe(status), "exit 0") << output;
  EXPECT_NE(copy.Printed().find("routed: no"), std::string::npos) << copy.Printed();
  EXPECT_EQ(output, "still written\n");
}

// The relay in the program's folder runs only when it and the folder belong to the user or
// root and nobody else may write them; otherwise a copy of the program relays. The relay put
// there records that it ran (and so had the secrets), then serves as the built one.
void ExpectRelayRunsOnlyWhenTrusted(const testsupport::FilePlacement& placement) {
  const testsupport::TempDir base;
  const std::string folder = base.Path("programs/");
  testsupport::MakeProgramFolder(placement, folder);
  const ProgramCopy copy(folder);
  const std::string ran = base.Path("ran");
  copy.PutRelay("#!/bin/sh\necho ran > '" + ran + "'\nexec '" + BuiltRelay() + "'\n", 0755);
  testsupport::Place(placement, copy.Relay(), folder);
  int status = 0;
  const std::string output = copy.RunToFile(
      {"secret " + std::string(kSecret), "route", "line a line " + std::string(kSecret), "exit 0"}, status);
  EXPECT_EQ(Describe(status), "exit 0") << placement.name;
  EXPECT_EQ(fs::exists(ran), *placement.refusal == '\0') << placement.name;
  EXPECT_EQ(output, "a line ********\n") << placement.name;
}

TEST(MaskedStandardError, ARelayThatOthersMayWriteIsNotRun) {
  for (const testsupport::FilePlacement& placement : testsupport::UsersOwnPlacements())
    ExpectRelayRunsOnlyWhenTrusted(placement);
}

TEST(MaskedStandardError, ARelayOfAnotherUserIsNotRun) {
  ZUV_SKIP_UNLESS_ROOT("files that belong to another user");
  for (const testsupport::FilePlacement& placement : testsupport::OtherUsersPlacements())
    ExpectRelayRunsOnlyWhenTrusted(placement);
}

// The real standard error a pipe that someone made non-blocking, read slowly: every byte of
// a long line arrives.
TEST(MaskedStandardError, ANonBlockingStandardErrorReadSlowlyGetsEveryByte) {
  constexpr std::size_t kLength = 3'000'000;
  for (const RelayKind& kind : kRelayKinds) {
    const ProgramCopy copy(kind.beside);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(pipe[1], F_SETFL, ::fcntl(pipe[1], F_GETFL) | O_NONBLOCK), 0);
    std::string output;
    std::thread reader([&] {
      char buffer[4096];
      for (int reads = 0;; ++reads) {
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
        if (reads < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const int status = copy.Run({"route", "long-line " + std::to_string(kLength), "exit 0"}, pipe[1]);
    ::close(pipe[1]);
    reader.join();
    ::close(pipe[0]);
    EXPECT_EQ(Describe(status), "exit 0") << kind.name;
    EXPECT_EQ(output.size(), kLength + 1) << kind.name;
    EXPECT_EQ(output.find_first_not_of('x'), kLength) << kind.name;
  }
}

// A program that writes a line and ends: the line is in the file that its standard error goes
// to when it has ended, every time, also one written while static objects are destroyed.
TEST(MaskedStandardError, TheLastLinesAreWrittenWhenTheProgramHasEnded) {
  const ProgramCopy copies[] = {ProgramCopy(kRelayKinds[0].beside), ProgramCopy(kRelayKinds[1].beside)};
  for (int run = 0; run < 40; ++run) {
    const int kind = run % 2;
    int status = 0;
    const std::string output = copies[kind].RunToFile(
        {"route", "at-exit at the very end", "line the last line " + std::to_string(run), "exit 0"}, status);
    ASSERT_EQ(Describe(status), "exit 0") << kRelayKinds[kind].name;
    ASSERT_EQ(output, "the last line " + std::to_string(run) + "\nat the very end\n")
        << kRelayKinds[kind].name << ", run " << run;
  }
}

// A program that this one started and that writes after this one has ended still has its
// lines relayed, masked, when the program relayed them itself at its end (its relay was
// killed): a new relay takes over at the exit.
TEST(MaskedStandardError, AProgramThatOutlivesTheProgramKeepsARelay) {
  const ProgramCopy copy(Beside::Relay);
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  const int status = copy.Run({"secret " + std::string(kSecret), "route", "kill-relay",
                               "outliving outlived " + std::string(kSecret), "exit 0"},
                              pipe[1]);
  ::close(pipe[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  EXPECT_EQ(Describe(status), "exit 0");
  EXPECT_EQ(output, "outlived ********\n");
}

}  // namespace
