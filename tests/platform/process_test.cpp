/*
 * Tests starting child processes, both with StartProcess and with ChildProcess handles that can be
 * polled, waited on and moved. It also covers FindProgram's search order and ShellOpen's return
 * codes. Children are either the ChildProgram helper or small shell scripts, and they leave files
 * that the tests poll for. Scanning /proc detects ended children that nobody has waited for. Tests
 * that change PATH, the program path, the current folder, the event pump or the SIGCHLD handler
 * set them back afterwards.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/command_line.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using testsupport::ChildProgram;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Waits for a file a child writes; false after `seconds` without it.
bool WaitForFile(const std::string& path, int seconds = 10) {
  // Only a file with content counts, so a file still being created is not taken as written.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Children of this process that have ended but were never waited for.
int ZombieChildren() {
  int zombies = 0;
  std::string parent = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name in parentheses may itself contain spaces, so parsing starts after the last
    // ')'. Skipping ") " leaves the state field followed by the parent pid. Entries in /proc
    // without a readable stat file are skipped.
    std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (state == "Z" && ppid == parent) ++zombies;
  }
  return zombies;
}

// Waits until no ended child of this process is left unwaited, for at most 10 s.
bool NoZombieChildrenSoon() {
  // Reaping can happen a moment after the child ends, so the check polls rather than looking once.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ZombieChildren() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return ZombieChildren() == 0;
}

// The helper program goes in as the first argument, and JoinCommandLine quotes each argument as
// needed.
std::string ChildLine(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ChildProgram());
  return JoinCommandLine(arguments);
}

// The shebang line is prepended and the file made executable; chmod's result is not checked.
std::string ExecutableScript(const TempDir& dir, const std::string& name, const std::string& body) {
  std::string path = dir.Write(name, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

// When waiting, the file is already complete right after the return, and the child's exit status
// is stored through the pointer.
TEST(StartProcess, WaitReturnsAfterTheChildEndedWithItsExitCode) {
  TempDir dir;
  std::string file = dir.Path("done.txt");
  int exitCode = -5;
  ASSERT_TRUE(StartProcess(ChildLine({"sleep", "300", "write", file, "finished", "exit", "7"}), true,
                           &exitCode));
  EXPECT_EQ(dir.Read("done.txt"), "finished");
  EXPECT_EQ(exitCode, 7);
}

// The event pump is called repeatedly during the wait, not just once.
TEST(StartProcess, CallsTheEventPumpWhileWaiting) {
  int calls = 0;
  SetEventPump([&calls] { ++calls; });
  int exitCode = -1;
  EXPECT_TRUE(StartProcess(ChildLine({"sleep", "200"}), true, &exitCode));
  SetEventPump(nullptr);
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(calls, 2);
}

// The file must still be missing right after the call returns, which proves StartProcess did not
// wait. The child must still be reaped later.
TEST(StartProcess, WithoutWaitReturnsAtOnceAndLeavesNoZombie) {
  TempDir dir;
  std::string file = dir.Path("late.txt");
  ASSERT_TRUE(StartProcess(ChildLine({"sleep", "500", "write", file, "x"}), false));
  struct stat st {};
  EXPECT_NE(::stat(file.c_str(), &st), 0) << "returned only after the child wrote its file";
  ASSERT_TRUE(WaitForFile(file));
  EXPECT_TRUE(NoZombieChildrenSoon());
}

// Leading blanks are skipped. Arguments with spaces, quotes, a trailing backslash, empty text,
// backslashes before a quote and a tab come back one per line, after the program path, "args" and
// the file name.
TEST(StartProcess, ArgumentsReachTheChildUnchanged) {
  TempDir dir;
  std::string file = dir.Path("my args.txt");
  std::vector<std::string> extra = {"a b", R"(say "hi")", R"(C:\dir\)", "", R"(x\\"y)", "tab\tin"};
  std::vector<std::string> arguments = {"args", file};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  ASSERT_TRUE(StartProcess("  " + ChildLine(arguments), true));

  std::string expected = ChildProgram() + "\nargs\n" + file + "\n";
  for (const auto& argument : extra) expected += argument + "\n";
  EXPECT_EQ(dir.Read("my args.txt"), expected);
}

// A missing program, blank or empty lines, a file that is not executable and a folder all fail to
// start.
TEST(StartProcess, FailsWhenNothingCanBeStarted) {
  TempDir dir;
  std::string plain = dir.Write("plain.txt", "not a program");
  EXPECT_FALSE(StartProcess("/no/such/program arg", true));
  EXPECT_FALSE(StartProcess("", true));
  EXPECT_FALSE(StartProcess("   ", false));
  EXPECT_FALSE(StartProcess(QuoteArgument(plain), true));
  EXPECT_FALSE(StartProcess(QuoteArgument(dir.Path()), true));
}

// The child does start, but with the wait failing the reported code is -1; the old handler is
// restored before the checks.
TEST(StartProcess, AFailedWaitEndsTheLoop) {
  // With SIGCHLD ignored the system reaps the child itself and waitpid fails.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &previous);
  int exitCode = 0;
  bool started = StartProcess(ChildLine({"sleep", "100", "exit", "3"}), true, &exitCode);
  sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_TRUE(started);
  EXPECT_EQ(exitCode, -1);
}

// While the child runs, ExitCode is empty; the loop polls HasEnded for at most 10 s.
TEST(ChildProcess, IsStillRunningUntilItEndsThenGivesItsExitCode) {
  TempDir dir;
  const std::string file = dir.Path("done.txt");
  ChildProcess child(ChildLine({"sleep", "400", "write", file, "finished", "exit", "7"}));
  ASSERT_TRUE(child.Started());
  EXPECT_FALSE(child.HasEnded());
  EXPECT_EQ(child.ExitCode(), std::nullopt);
  ASSERT_TRUE(WaitForFile(file));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!child.HasEnded() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(child.HasEnded());
  EXPECT_EQ(child.ExitCode(), 7);
  // Once seen ended it stays ended, and waiting returns at once with the same code.
  EXPECT_TRUE(child.HasEnded());
  EXPECT_EQ(child.Wait(), 7);
}

// The script kills its own shell with SIGKILL; a death by signal is reported as 128 plus the
// signal number.
TEST(ChildProcess, WaitPumpsEventsAndGivesTheExitCodeOrTheSignal) {
  TempDir dir;
  int calls = 0;
  SetEventPump([&calls] { ++calls; });
  ChildProcess sleeper(ChildLine({"sleep", "200", "exit", "3"}));
  const int code = sleeper.Wait();
  SetEventPump(nullptr);
  EXPECT_EQ(code, 3);
  EXPECT_GT(calls, 2);
  EXPECT_TRUE(sleeper.HasEnded());

  const std::string killer = ExecutableScript(dir, "killed.sh", "kill -9 $$\n");
  ChildProcess killed(QuoteArgument(killer));
  ASSERT_TRUE(killed.Started());
  EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
  EXPECT_EQ(killed.ExitCode(), 128 + SIGKILL);
}

// A handle that started nothing counts as ended, with no exit code, and Wait gives -1.
TEST(ChildProcess, NothingStartedCountsAsEndedWithoutAnExitCode) {
  for (const std::string line : {"", "   ", "/no/such/program arg"}) {
    ChildProcess child(line);
    EXPECT_FALSE(child.Started()) << line;
    EXPECT_TRUE(child.HasEnded()) << line;
    EXPECT_EQ(child.ExitCode(), std::nullopt) << line;
    EXPECT_EQ(child.Wait(), -1) << line;
  }
}

// Both children outlive their handles: one is moved twice and the other is replaced by an
// assignment. Each still writes its file and gets reaped.
TEST(ChildProcess, AChildStillRunningWhenTheHandleGoesLeavesNoZombie) {
  TempDir dir;
  const std::string first = dir.Path("first.txt");
  const std::string second = dir.Path("second.txt");
  {
    ChildProcess child(ChildLine({"sleep", "300", "write", first, "x"}));
    ASSERT_TRUE(child.Started());
    // A handle moved on keeps watching the same child; the one moved from watches none.
    ChildProcess moved(std::move(child));
    EXPECT_FALSE(moved.HasEnded());
    ChildProcess other(ChildLine({"sleep", "300", "write", second, "y"}));
    other = std::move(moved);  // the child `other` held is let go, and reaped
    EXPECT_FALSE(other.HasEnded());
  }
  ASSERT_TRUE(WaitForFile(first));
  ASSERT_TRUE(WaitForFile(second));
  EXPECT_TRUE(NoZombieChildrenSoon());
}

// A bare name is searched in PATH with letter case forgiven and non-executable files skipped. A
// name containing a folder part is not searched there. A full path to an executable comes back as
// it is, and a folder is never a program.
TEST(FindProgram, FindsBareNamesInPathAndTheProgramFolder) {
  TempDir bin;
  std::string tool = ExecutableScript(bin, "zuvtool", "exit 0\n");
  bin.Write("zuvdata", "data");
  {
    ScopedEnv path("PATH", bin.Path().c_str());
    EXPECT_EQ(FindProgram("zuvtool"), tool);
    EXPECT_EQ(FindProgram("ZUVTOOL"), tool);  // the letter case of the file system is forgiven
    EXPECT_EQ(FindProgram("zuvdata"), std::nullopt);  // not executable
    EXPECT_EQ(FindProgram("missing"), std::nullopt);
    EXPECT_EQ(FindProgram("sub/zuvtool"), std::nullopt);  // a path is not looked for in PATH
    EXPECT_EQ(FindProgram(""), std::nullopt);
  }
  EXPECT_EQ(FindProgram(tool), tool);
  EXPECT_EQ(FindProgram(bin.Path()), std::nullopt);

  // A bare name is found in the program's folder from any current folder.
  std::string saved = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(bin.Path()));
  std::string self = ExtractFileName(ProgramPath());
  auto found = FindProgram(self);
  SetCurrentDir(saved);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(std::filesystem::path(*found).filename(), self);
}

// A bare name is looked up as Windows does: the running program's folder, then the current
// folder, then PATH. A started child proves which one ran.
TEST(FindProgram, BareNameTriesTheProgramFolderThenTheCurrentFolderThenPath) {
  // Each place holds a script that writes its own tag. After each check the script just found is
  // deleted, so the next place in the order is the one found and run.
  TempDir program, current, path, out;
  const std::pair<const TempDir*, const char*> places[] = {
      {&program, "program"}, {&current, "current"}, {&path, "path"}};
  for (const auto& [dir, tag] : places)
    ExecutableScript(*dir, "zuvorder", std::string("printf ") + tag + " > \"$1\"\n");

  const std::string savedProgram = ProgramPath();
  const std::string savedDir = GetCurrentDir();
  SetProgramPath(program.Path("Upvex.exe"));
  ASSERT_TRUE(SetCurrentDir(current.Path()));
  {
    ScopedEnv env("PATH", path.Path().c_str());
    for (const auto& [dir, tag] : places) {
      SCOPED_TRACE(tag);
      EXPECT_EQ(FindProgram("zuvorder"), dir->Path("zuvorder"));
      const std::string file = out.Path(std::string(tag) + ".txt");
      EXPECT_TRUE(StartProcess("zuvorder " + QuoteArgument(file), true));
      EXPECT_EQ(out.Read(std::string(tag) + ".txt"), tag);
      std::filesystem::remove(dir->Path("zuvorder"));
    }
    EXPECT_EQ(FindProgram("zuvorder"), std::nullopt);
    // A name with a folder part is taken as written, relative to the current folder.
    const std::string sub = ExecutableScript(current, "sub/zuvorder", "exit 0\n");
    ExecutableScript(program, "sub/zuvorder", "exit 0\n");
    EXPECT_EQ(FindProgram("sub/zuvorder"), sub);
  }
  SetCurrentDir(savedDir);
  SetProgramPath(savedProgram);
}

// A missing or empty file gives 2; a missing working folder gives 3.
TEST(ShellOpen, ReportsAMissingFile) {
  TempDir dir;
  EXPECT_EQ(ShellOpen(dir.Path("missing.doc"), "", "", 5), 2);
  EXPECT_EQ(ShellOpen("", "", "", 5), 2);
  EXPECT_EQ(ShellOpen(ChildProgram(), "", dir.Path("no-folder"), 5), 3);
}

// A value above 32 means success. The parameter text is split like a command line and run in the
// given folder.
TEST(ShellOpen, StartsAProgramWithItsParametersInTheFolder) {
  TempDir dir;
  EXPECT_GT(ShellOpen(ChildProgram(), R"(write "out file.txt" "two words")", dir.Path(), 1), 32);
  ASSERT_TRUE(WaitForFile(dir.Path("out file.txt")));
  EXPECT_EQ(dir.Read("out file.txt"), "two words");
}

TEST(ShellOpen, OpensDocumentsAndAddressesWithTheDesktopOpener) {
  TempDir bin;
  TempDir docs;
  std::string record = bin.Path("opened.txt");
  ExecutableScript(bin, "xdg-open", "printf '%s' \"$1\" > '" + record + "'\n");
  std::string document = docs.Write("letter.txt", "hello");
  ScopedEnv path("PATH", bin.Path().c_str());

  EXPECT_EQ(ShellOpen(document, "ignored", "", 1), 42);
  ASSERT_TRUE(WaitForFile(record));
  EXPECT_EQ(bin.Read("opened.txt"), document);
  ::unlink(record.c_str());

  EXPECT_EQ(ShellOpen("https://example.com/a?b=c", "", "", 1), 42);
  ASSERT_TRUE(WaitForFile(record));
  EXPECT_EQ(bin.Read("opened.txt"), "https://example.com/a?b=c");
  ::unlink(record.c_str());

  // A document with the executable bit but no program inside.
  std::string marked = docs.Write("marked.txt", "just text");
  ::chmod(marked.c_str(), 0755);
  EXPECT_EQ(ShellOpen(marked, "", "", 1), 42);
  ASSERT_TRUE(WaitForFile(record));
  EXPECT_EQ(bin.Read("opened.txt"), marked);
}

// Without an opener anywhere in PATH, both a document and an address give 31.
TEST(ShellOpen, WithoutAnOpenerGives31) {
  TempDir empty;
  TempDir docs;
  std::string document = docs.Write("letter.txt", "hello");
  ScopedEnv path("PATH", empty.Path().c_str());
  EXPECT_EQ(ShellOpen(document, "", "", 1), 31);
  EXPECT_EQ(ShellOpen("mailto:someone@example.com", "", "", 1), 31);
}

}  // namespace
