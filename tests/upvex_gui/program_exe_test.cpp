// The built program as a person's desktop or an agency system starts it: Upvex.exe and its
// copy Quorin.exe (and the launcher) run as child processes from a laid-out temporary rater
// folder, without a display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "upvex_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using upvextest::ReadText;

#ifndef ZUV_RATER_DIR
TEST(ProgramExe, NeedsTheLaidOutRaterFolder) { GTEST_SKIP() << "no rater folder in this build"; }
#else

struct ChildRun {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// Starts the program with the arguments, waits up to `timeout` (then kills it).
ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& outputFile, std::chrono::seconds timeout = std::chrono::seconds(60)) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ChildRun run;
  if (started != 0) return run;
  const auto until = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.output = ReadText(outputFile) + "\n(killed after the time-out)";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = ReadText(outputFile);
  return run;
}

class ProgramExe : public ::testing::Test {
 protected:
  // A rater folder with the built programs and the tests' small instruction file.
  ProgramExe() {
    for (const char* program : {"Upvex.exe", "Quorin.exe", "Tolvane.exe", "zuv_browser_engine.so"})
      fs::copy_file(fs::path(ZUV_RATER_DIR) / program, rater_.Path(program));
  }

  ChildRun Run(const std::string& program, const std::vector<std::string>& arguments) {
    return RunChild(rater_.Path(program), arguments, output_.Path("output.txt"));
  }

  upvextest::RaterFolder rater_;
  TempDir output_;
  TempDir home_;
  TempDir temp_;
  ScopedEnv xdg_{"XDG_DATA_HOME", home_.Path().c_str()};
  ScopedEnv tmp_{"TMPDIR", temp_.Path().c_str()};
  ScopedEnv display_{"DISPLAY", nullptr};
  ScopedEnv wayland_{"WAYLAND_DISPLAY", nullptr};
  ScopedEnv platform_{"QT_QPA_PLATFORM", "offscreen"};
};

TEST_F(ProgramExe, BothNamesEndWithExitCodeOneAndTheReasonWithoutTheInstructionFile) {
  fs::remove(rater_.Path("DATA/Upvex.xml"));
  for (const char* program : {"Upvex.exe", "Quorin.exe"}) {
    const ChildRun run = Run(program, {"carrierid=acme"});
    EXPECT_EQ(run.exitCode, 1) << program << "\n" << run.output;
    EXPECT_NE(run.output.find("Instruction file \"" + rater_.Path("DATA/Upvex.xml") + "\" not found."),
              std::string::npos)
        << run.output;
  }
}

// The tests' integration operation hands the run an error text, which the run shows: without
// a display nobody saw it, so the run ends with exit code 1.
TEST_F(ProgramExe, QuorinRunsTheIntegrationOperation) {
  const ChildRun run = Run("Quorin.exe", {"/SYSTEM", "X"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("Integration reached for 12345."), std::string::npos) << run.output;
}

TEST_F(ProgramExe, TolvaneStartsQuorinFromItsFolder) {
  const ChildRun run = Run("Tolvane.exe", {"/SYSTEM", "X"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Integration reached for 12345."), std::string::npos) << run.output;
}

TEST_F(ProgramExe, SilentUploadEndsByItselfAndKeepsItsLog) {
  const ChildRun run = Run("Upvex.exe", {"carrierid=acme", "silent=1"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(ReadText(rater_.Path("Upvex.log")).find("CommandLine:"), std::string::npos);
}

// The main job's run: silent, without a display, with a picture of the window asked for. The
// picture is taken, and the platform's missing features (it stacks no windows) go unsaid:
// nobody can do anything about them.
TEST_F(ProgramExe, ASilentRunThatTakesThePictureSaysNothingOfThePlatform) {
  ScopedEnv picture{"ZUV_SCREENSHOT", output_.Path("window.png").c_str()};
  const ChildRun run = Run("Upvex.exe", {"carrierid=acme", "silent=1"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_TRUE(fs::exists(output_.Path("window.png")));
  EXPECT_GT(fs::file_size(output_.Path("window.png")), 0u);
  EXPECT_EQ(run.output.find("does not support"), std::string::npos) << run.output;
}

TEST_F(ProgramExe, AFailedUploadWithoutADisplaySaysSoAndEndsWithExitCodeOne) {
  const ChildRun run = Run("Upvex.exe", {"carrierid=broken", "silent=1"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("The carrier service is down."), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("The window was not shown"), std::string::npos) << run.output;
  EXPECT_NE(ReadText(rater_.Path("Upvex.log")).find("The carrier service is down."), std::string::npos);
}

#endif  // ZUV_RATER_DIR

}  // namespace
