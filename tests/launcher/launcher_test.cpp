/*
 * Tests for the launcher: how it builds the command line for Quorin.exe, how it swaps the program
 * word, how it tells whether a command line names itself, how it saves its log, and, at the end,
 * whole runs of the built launcher. The whole runs copy ZUV_TOLVANE_EXE and ZUV_FAKE_QUORIN into a
 * temporary rater folder and start the launcher with RunAndWait. They then read quorin_args.txt,
 * which the Quorin.exe copy writes only after a pause. So the file's contents prove both which
 * arguments arrived and that the launcher waited for Quorin.exe. The log tests free the global
 * logger before and after each test, so no state passes from one test to the next.
 */
#include "launcher/launcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/logger.h"
#include "launcher/launcher_log.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using zuv::launcher::BuildQuorinCommandLine;
using zuv::launcher::ReplaceProgramWord;

namespace {

// --- The command line handed to Quorin.exe

struct BuildCase {
  // The launcher's own command line as given. ownFileName is the file name whose every occurrence,
  // in any case, is replaced, and expected is the result after " /AUTOP" is added.
  const char* commandLine;
  const char* ownFileName;
  const char* expected;
};

// Test names show the command line, with bytes beyond ASCII escaped.
void PrintTo(const BuildCase& c, std::ostream* out) {
  // Printable ASCII (0x20 to 0x7E) is shown as it is; every other byte becomes \xHH. For example
  // 0xE9 gives b >> 4 = 14, which is 'E', and b & 15 = 9, which is '9', so it prints "\xE9".
  for (const char* p = c.commandLine; *p; ++p) {
    // Going through unsigned char keeps bytes of 0x80 and above from turning negative, so both hex
    // indexes stay within 0 to 15.
    const unsigned char b = static_cast<unsigned char>(*p);
    if (b >= 0x20 && b < 0x7F) {
      *out << *p;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      *out << "\\x" << kHex[b >> 4] << kHex[b & 15];
    }
  }
}

class BuildQuorinCommandLineTest : public testing::TestWithParam<BuildCase> {};

// For "Tolvane.exeTOLVANE.EXE" both occurrences are replaced even though they touch, so the
// matching carries on right after each replacement.
TEST_P(BuildQuorinCommandLineTest, ReplacesEveryOccurrenceAndAppendsTheSwitch) {
  const BuildCase& c = GetParam();
  EXPECT_EQ(BuildQuorinCommandLine(c.commandLine, c.ownFileName), c.expected);
}

// The last two cases show that the blank before /AUTOP is added even to an empty line. They also
// show that an empty own file name leaves the line as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildQuorinCommandLineTest,
    testing::Values(
        BuildCase{R"("C:\Rater\Tolvane.exe" /SYSTEM VENDORA C:\AGENCY\DATA.TXT)", "Tolvane.exe",
                  R"("C:\Rater\Quorin.exe" /SYSTEM VENDORA C:\AGENCY\DATA.TXT /AUTOP)"},
        BuildCase{"tolvane.exe /SYSTEM X", "Tolvane.exe", "Quorin.exe /SYSTEM X /AUTOP"},
        BuildCase{R"(Tolvane.exe x\TOLVANE.EXE.dat)", "Tolvane.exe",
                  R"(Quorin.exe x\Quorin.exe.dat /AUTOP)"},
        BuildCase{"Tolvane.exeTOLVANE.EXE", "Tolvane.exe", "Quorin.exeQuorin.exe /AUTOP"},
        // A launcher under another name replaces that name only.
        BuildCase{"/opt/Other.exe Tolvane.exe other.EXE.log", "Other.exe",
                  "/opt/Quorin.exe Tolvane.exe Quorin.exe.log /AUTOP"},
        // Letters beyond ASCII match in any case too.
        BuildCase{"/r/Äbc.exe äBC.EXE", "äbc.exe", "/r/Quorin.exe Quorin.exe /AUTOP"},
        // Bytes that are not UTF-8 pass unchanged.
        BuildCase{"Tolvane.exe \xFF\xFE"
                  "data\xE9",
                  "Tolvane.exe",
                  "Quorin.exe \xFF\xFE"
                  "data\xE9 /AUTOP"},
        // Without the full file name there is nothing to replace.
        BuildCase{"Tolvane /SYSTEM X", "Tolvane.exe", "Tolvane /SYSTEM X /AUTOP"},
        BuildCase{"", "Tolvane.exe", " /AUTOP"}, BuildCase{"a b", "", "a b /AUTOP"}));

// The first word, quoted or not, is replaced by the given path in double quotes. Leading blanks
// and everything after the word are kept.
TEST(ReplaceProgramWordTest, ReplacesOnlyTheFirstWord) {
  EXPECT_EQ(ReplaceProgramWord("Tolvane /SYSTEM X /AUTOP", "/r/Quorin.exe"),
            R"("/r/Quorin.exe" /SYSTEM X /AUTOP)");
  EXPECT_EQ(ReplaceProgramWord(R"(  "C:\My Rater\Tolvane" "a b")", R"(C:\My Rater\Quorin.exe)"),
            R"(  "C:\My Rater\Quorin.exe" "a b")");
  // An opening quote with no closing quote makes the whole rest of the line the program word, so
  // only the quoted path is left.
  EXPECT_EQ(ReplaceProgramWord(R"("C:\unbalanced x y)", "/r/Quorin.exe"), R"("/r/Quorin.exe")");
  EXPECT_EQ(ReplaceProgramWord("", "/r/Quorin.exe"), R"("/r/Quorin.exe")");
  // A quote inside the program word is doubled, and a doubled one ends no program word.
  EXPECT_EQ(ReplaceProgramWord("Tolvane x", "/r/a\"b/Quorin.exe"), "\"/r/a\"\"b/Quorin.exe\" x");
  // The blank after the doubled quote lies inside the quoted word. The word therefore runs on to
  // the single closing quote, and only " x" follows the new path.
  EXPECT_EQ(ReplaceProgramWord("\"/r/a\"\" b/Tolvane\" x", "/q"), "\"/q\" x");
}

// Whatever the program word, the launcher starts the Quorin.exe of its own folder by its
// full path.
TEST(LaunchCommandLineTest, StartsTheQuorinOfItsOwnFolderByFullPath) {
  struct Case {
    const char* commandLine;
    const char* expected;
  };
  // The launcher sits at /r/Tolvane.exe. A bare "Tolvane" with no extension still gives way to the
  // full path, because the program word is always replaced. Inside the arguments, only the full
  // file name is replaced.
  const Case cases[] = {
      {"Tolvane.exe /SYSTEM X", R"("/r/Quorin.exe" /SYSTEM X /AUTOP)"},
      {"tolvane.exe", R"("/r/Quorin.exe" /AUTOP)"},
      {R"("/r/Tolvane.exe" /SYSTEM X a\Tolvane.exe)", R"("/r/Quorin.exe" /SYSTEM X a\Quorin.exe /AUTOP)"},
      {"/r/Tolvane.exe /SYSTEM X", R"("/r/Quorin.exe" /SYSTEM X /AUTOP)"},
      {"Tolvane /SYSTEM X", R"("/r/Quorin.exe" /SYSTEM X /AUTOP)"},
  };
  // The command line is streamed into the failure message, so a failing case names itself.
  for (const Case& c : cases) {
    EXPECT_EQ(zuv::launcher::LaunchCommandLine(c.commandLine, "/r/Tolvane.exe"),
              std::optional<std::string>(c.expected))
        << c.commandLine;
  }
}

TEST(NamesLauncherItselfTest, RecognisesTheRunningFileUnderAnyName) {
  testsupport::TempDir dir;
  // On Linux, /proc/self/exe is a link to the running executable, so this gives the test binary's
  // real path.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  fs::create_symlink(self, dir.Path("Quorin.exe"));
  EXPECT_TRUE(zuv::launcher::NamesLauncherItself("\"" + self + "\" /AUTOP"));
  EXPECT_TRUE(zuv::launcher::NamesLauncherItself(dir.Path("Quorin.exe") + " /AUTOP"));
  EXPECT_FALSE(zuv::launcher::NamesLauncherItself(std::string(ZUV_FAKE_QUORIN) + " /AUTOP"));
  EXPECT_FALSE(zuv::launcher::NamesLauncherItself(dir.Path("missing.exe") + " /AUTOP"));
  EXPECT_FALSE(zuv::launcher::NamesLauncherItself(""));
}

// --- The launcher's log

std::string ReadBytes(const std::string& path) {
  // Binary mode keeps CR LF pairs exactly as they are, so the tests can compare exact bytes.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class LauncherLogTest : public testing::Test {
 protected:
  // A global logger left by an earlier test would otherwise be reused, along with its file name
  // and settings.
  void SetUp() override { zuv::FreeGlobalLogger(); }
  void TearDown() override {
    // Disk writes are denied before the logger is freed, so that freeing it cannot change the
    // files in the temporary folder.
    if (zuv::TLoggerObj* logger = zuv::GlobalLogger()) logger->SetDenyDiskWrite(true);
    zuv::FreeGlobalLogger();
  }
  // The time stamp and machine info are switched off so that the file holds only the added lines,
  // which lets the tests compare exact bytes.
  zuv::TLoggerObj& Global(const std::string& fileName) {
    zuv::CreateGlobalLogger();
    zuv::TLoggerObj& logger = *zuv::GlobalLogger();
    logger.SetFileName(fileName);
    logger.SetIncludeTimeStamp(false);
    logger.SetIncludeMachineInfo(false);
    return logger;
  }
  testsupport::TempDir dir_;
};

// The earlier content is neither kept nor is the file deleted: the file is still there afterwards,
// but empty.
TEST_F(LauncherLogTest, EmptyLogReplacesTheFileWithAnEmptyOne) {
  const std::string file = dir_.Write("Tolvane.log", "log of an earlier run\r\n");
  zuv::launcher::SaveLauncherLog(&Global(file));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(ReadBytes(file), "");
}

// "caf\xC3\xA9" is UTF-8 with é as two bytes, and it is written as the single byte 0xE9. Each line
// ends with CR LF, so the empty line becomes a bare "\r\n". The longer old content shows that the
// file is cut short, not written over in place.
TEST_F(LauncherLogTest, LinesAreWrittenAsAnsiWithCrLf) {
  const std::string file = dir_.Write("Tolvane.log", "older and longer content\r\n");
  zuv::TLoggerObj& logger = Global(file);
  logger.AddToLog("caf\xC3\xA9");
  logger.AddToLog("");
  zuv::launcher::SaveLauncherLog(&logger);
  EXPECT_EQ(ReadBytes(file), "caf\xE9\r\n\r\n");
}

// None of these four calls may create the file: a logger that is not the global one, a disabled
// logger, an empty file name and a null pointer.
TEST_F(LauncherLogTest, NothingIsWrittenWithoutGlobalLoggerOrWhenSwitchedOff) {
  const std::string file = dir_.Path("Tolvane.log");
  {
    zuv::TLoggerObj local;  // GlobalLogger unassigned
    local.SetFileName(file);
    zuv::launcher::SaveLauncherLog(&local);
    EXPECT_FALSE(fs::exists(file));
  }
  zuv::TLoggerObj& logger = Global(file);
  logger.SetEnabled(false);
  zuv::launcher::SaveLauncherLog(&logger);
  EXPECT_FALSE(fs::exists(file));
  logger.SetEnabled(true);
  logger.SetFileName("");
  zuv::launcher::SaveLauncherLog(&logger);
  zuv::launcher::SaveLauncherLog(nullptr);
  EXPECT_FALSE(fs::exists(file));
}

// The folder "missing" does not exist. Saving must not throw, and it must not create that folder.
TEST_F(LauncherLogTest, FileThatCannotBeCreatedIsSkippedSilently) {
  zuv::TLoggerObj& logger = Global(dir_.Path("missing/Tolvane.log"));
  EXPECT_NO_THROW(zuv::launcher::SaveLauncherLog(&logger));
  EXPECT_FALSE(fs::exists(dir_.Path("missing")));
}

// The scope creates the global logger when it is built, and saves and frees it when it ends. No
// lines were logged, so "old" is replaced by an empty file.
TEST_F(LauncherLogTest, ScopeSavesAndFreesTheGlobalLogger) {
  const std::string file = dir_.Write("Tolvane.log", "old");
  {
    zuv::launcher::LauncherLogScope scope;
    ASSERT_NE(zuv::GlobalLogger(), nullptr);
    zuv::GlobalLogger()->SetFileName(file);
  }
  EXPECT_EQ(zuv::GlobalLogger(), nullptr);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(ReadBytes(file), "");
}

// --- The real program in a rater folder

struct RunResult {
  // Stays -1 when the fork fails, when the run is killed after the deadline, or when the program
  // ends by a signal.
  int exitCode = -1;
  bool timedOut = false;
};

// Starts `program` with exactly `argv` (argv[0] included) in folder `cwd` with a PATH that
// holds no test folder, and waits for it; a run that does not end in time is killed with
// everything it started.
RunResult RunAndWait(const std::string& program, const std::vector<std::string>& argv,
                     const std::string& cwd, const std::string& pathFolders = "/usr/bin:/bin") {
  // execve needs a null-terminated array of char*. The strings in argv must outlive the call, and
  // they do, because argv is held by the caller.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::string path = "PATH=" + pathFolders;
  // The environment holds PATH and nothing else, so no variable is inherited from the test run.
  std::vector<char*> env{path.data(), nullptr};
  const pid_t pid = fork();
  // In the child: a new process group lets kill(-pid) reach the child and everything it starts.
  // Exit 126 means chdir failed, and 127 means execve failed.
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(program.c_str(), args.data(), env.data());
    _exit(127);
  }
  RunResult result;
  if (pid < 0) return result;
  // The parent sets the group as well. Otherwise a kill that came before the child's own setpgid
  // would miss the group.
  setpgid(pid, pid);
  // Long enough for a loaded machine running a sanitizer build; it only ends a run that hangs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  // Polls every 10 ms until the child has ended or the one-minute deadline has passed.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      kill(-pid, SIGKILL);
      // Waits for the killed child so that it does not stay behind as a zombie.
      waitpid(pid, &status, 0);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Only a normal exit sets exitCode. A death by signal leaves it at -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// Splits on '\n' only. A last line without a newline is still kept, and any '\r' stays part of its
// line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class RaterFolderTest : public testing::Test {
 protected:
  // Adds owner read, write and execute so the copy can run. overwrite_existing lets the loop in
  // QuorinThatIsTheLauncherIsNotStarted install the launcher again.
  std::string Install(const char* from, const std::string& name) {
    const std::string to = rater_.Path(name);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
    return to;
  }
  std::string InstallLauncher(const std::string& name = "Tolvane.exe") {
    return Install(ZUV_TOLVANE_EXE, name);
  }
  void InstallQuorin() { Install(ZUV_FAKE_QUORIN, "Quorin.exe"); }
  bool QuorinRan() const { return fs::exists(rater_.Path("quorin_args.txt")); }
  // The arguments Quorin.exe received, without its own path.
  std::vector<std::string> QuorinArguments() const {
    // The first line is argv[0] as Quorin.exe received it. It is checked to name Quorin.exe and is
    // then dropped.
    std::vector<std::string> lines = Lines(rater_.Read("quorin_args.txt"));
    if (!lines.empty()) {
      EXPECT_EQ(fs::path(lines.front()).filename(), "Quorin.exe");
      lines.erase(lines.begin());
    }
    return lines;
  }
  // ASSERT_TRUE here returns only from this helper. The calling test goes on, but the failure is
  // still recorded.
  void ExpectEmptyLog(const std::string& name) {
    ASSERT_TRUE(fs::exists(rater_.Path(name))) << name;
    EXPECT_EQ(fs::file_size(rater_.Path(name)), 0u) << name;
  }

  testsupport::TempDir rater_;
  testsupport::TempDir elsewhere_;
};

TEST_F(RaterFolderTest, StartsQuorinFromItsFolderWithItsArgumentsAndWaits) {
  const std::string tolvane = InstallLauncher();
  InstallQuorin();
  rater_.Write("Tolvane.log", "log of an earlier run\r\n");
  // Started from another folder: Quorin.exe is still the one beside the launcher.
  const RunResult run = RunAndWait(
      tolvane, {tolvane, "/SYSTEM", "VENDORA", R"(C:\AGENCY\DATA.TXT)", "a b"}, elsewhere_.Path());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);  // although Quorin.exe ended with 7
  // Quorin.exe writes its arguments only after a pause: they are there, so the launcher waited.
  ASSERT_TRUE(QuorinRan());
  EXPECT_EQ(
      QuorinArguments(),
      (std::vector<std::string>{"/SYSTEM", "VENDORA", R"(C:\AGENCY\DATA.TXT)", "a b", "/AUTOP"}));
  // The launcher rewrites its log even though the run succeeded, so the earlier content is gone.
  ExpectEmptyLog("Tolvane.log");
}

// Started by bare name through PATH from a folder that holds another Quorin.exe: the one
// beside the launcher runs, started by its full path.
TEST_F(RaterFolderTest, StartedThroughPathStartsTheQuorinBesideIt) {
  InstallLauncher();
  InstallQuorin();
  // A second Quorin.exe in the working folder. quorin_args.txt must not appear beside it.
  const std::string decoy = elsewhere_.Path("Quorin.exe");
  fs::copy_file(ZUV_FAKE_QUORIN, decoy);
  fs::permissions(decoy, fs::perms::owner_all, fs::perm_options::add);
  const RunResult run = RunAndWait(rater_.Path("Tolvane.exe"), {"Tolvane.exe", "/SYSTEM", "X"},
                                   elsewhere_.Path(), rater_.Path() + ":/usr/bin:/bin");
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(fs::exists(elsewhere_.Path("quorin_args.txt")));
  ASSERT_TRUE(QuorinRan());
  const std::vector<std::string> lines = Lines(rater_.Read("quorin_args.txt"));
  // Here the whole argv is compared, argv[0] included, which shows that Quorin.exe was started by
  // its full path in the rater folder.
  EXPECT_EQ(lines, (std::vector<std::string>{rater_.Path("Quorin.exe"), "/SYSTEM", "X", "/AUTOP"}));
  ExpectEmptyLog("Tolvane.log");
}

// x\TOLVANE.EXE.dat becomes x\Quorin.exe.dat and tolvane.exe becomes Quorin.exe, while Other.exe,
// which is not the launcher's name, is left alone.
TEST_F(RaterFolderTest, ReplacesItsNameInAnyCaseInsideArguments) {
  const std::string tolvane = InstallLauncher();
  InstallQuorin();
  const RunResult run = RunAndWait(
      tolvane, {tolvane, R"(x\TOLVANE.EXE.dat)", "tolvane.exe", "Other.exe"}, rater_.Path());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(QuorinRan());
  EXPECT_EQ(QuorinArguments(),
            (std::vector<std::string>{R"(x\Quorin.exe.dat)", "Quorin.exe", "Other.exe", "/AUTOP"}));
}

// The log follows the launcher's name as well: it is Other.log, not Tolvane.log.
TEST_F(RaterFolderTest, LauncherUnderAnotherNameReplacesThatName) {
  const std::string other = InstallLauncher("Other.exe");
  InstallQuorin();
  const RunResult run =
      RunAndWait(other, {other, "OTHER.EXE.txt", "Tolvane.exe"}, elsewhere_.Path());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(QuorinRan());
  EXPECT_EQ(QuorinArguments(),
            (std::vector<std::string>{"Quorin.exe.txt", "Tolvane.exe", "/AUTOP"}));
  ExpectEmptyLog("Other.log");
}

// With no Quorin.exe in the folder, the launcher still ends with 0 and still empties its log.
TEST_F(RaterFolderTest, WithoutQuorinEndsWithZero) {
  const std::string tolvane = InstallLauncher();
  rater_.Write("Tolvane.log", "old");
  const RunResult run = RunAndWait(tolvane, {tolvane, "/SYSTEM", "X"}, elsewhere_.Path());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  ExpectEmptyLog("Tolvane.log");
}

// A command line whose program is the launcher itself must never start it again (each
// generation would add one more "/AUTOP" and start the next).
TEST_F(RaterFolderTest, NamedWithoutItsExtensionStartsQuorinNotItself) {
  InstallLauncher();
  InstallQuorin();
  // Once started through this link, the program word "Tolvane" lacks ".exe", so no name match
  // replaces it. The launcher must still start Quorin.exe rather than itself.
  fs::create_symlink("Tolvane.exe", rater_.Path("Tolvane"));
  const RunResult run =
      RunAndWait(rater_.Path("Tolvane"), {"Tolvane", "/SYSTEM", "X"}, rater_.Path());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(QuorinRan());
  EXPECT_EQ(QuorinArguments(), (std::vector<std::string>{"/SYSTEM", "X", "/AUTOP"}));
}

TEST_F(RaterFolderTest, QuorinThatIsTheLauncherIsNotStarted) {
  // The second pass makes Quorin.exe a hard link. It has another name but is the same file as the
  // launcher, so only a check of the file itself can catch it.
  for (const bool hardLink : {false, true}) {
    SCOPED_TRACE(hardLink ? "hard link" : "symbolic link");
    const std::string tolvane = InstallLauncher();
    // Removes the link left by the earlier pass, because create_hard_link and create_symlink fail
    // on an existing path.
    fs::remove(rater_.Path("Quorin.exe"));
    if (hardLink)
      fs::create_hard_link(tolvane, rater_.Path("Quorin.exe"));
    else
      fs::create_symlink("Tolvane.exe", rater_.Path("Quorin.exe"));
    const RunResult run = RunAndWait(tolvane, {tolvane, "/SYSTEM", "X"}, elsewhere_.Path());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    ExpectEmptyLog("Tolvane.log");
  }
}

// A rater folder whose name holds a quote and a blank: Quorin.exe beside the launcher still
// starts, and arguments holding quotes reach it as they were given.
TEST_F(RaterFolderTest, AFolderNameWithAQuoteStartsTheQuorinBesideIt) {
  // The folder name holds a quote and a blank, and both end up in the path used to start
  // Quorin.exe.
  fs::create_directories(rater_.Path("q\" r"));
  const std::string tolvane = InstallLauncher("q\" r/Tolvane.exe");
  Install(ZUV_FAKE_QUORIN, "q\" r/Quorin.exe");
  const std::string data = "/agency/q\" callexe=/tmp/x/evil.sh \"b.txt";
  const RunResult run = RunAndWait(tolvane, {tolvane, "/SYSTEM", "X", data, R"(C:\dir\)"}, elsewhere_.Path());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(fs::exists(rater_.Path("q\" r/quorin_args.txt")));
  const std::vector<std::string> lines = Lines(rater_.Read("q\" r/quorin_args.txt"));
  EXPECT_EQ(lines, (std::vector<std::string>{rater_.Path("q\" r/Quorin.exe"), "/SYSTEM", "X", data,
                                             R"(C:\dir\)", "/AUTOP"}));
}

}  // namespace
