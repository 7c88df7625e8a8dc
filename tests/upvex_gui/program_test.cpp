/*
 * Runs the whole program through RunProgram with a program name and arguments inside the fixture's
 * rater folder. Each test then checks the exit code, the recorded messages and the log file, and
 * that the request bridge's processor is gone. The program name alone can choose integration mode.
 * A missing instruction file ends either mode with code 1 and one error box. Headless tests
 * install a dialog service without a display, where a failure nobody could see must still end with
 * code 1 and reach the log.
 */
#include "upvex/gui/program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dialogs.h"
#include "upvex/gui/request_bridge.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

using upvextest::ReadText;
using upvextest::UpvexFixture;

class ProgramTest : public UpvexFixture {
 protected:
  int Run(const std::string& program, const std::vector<std::string>& arguments) {
    return RunProgram(program, arguments);
  }
};

TEST_F(ProgramTest, SilentUploadEndsWithExitCodeZeroAndWritesTheLog) {
  EXPECT_EQ(Run("Upvex.exe", {"carrierid=acme", "silent=1"}), 0);
  EXPECT_TRUE(Messages().empty());
  // The bridge's processor must be gone after the run, whatever its outcome.
  EXPECT_EQ(TransformerProcessor(), nullptr);
  EXPECT_NE(ReadText(rater_.Path("Upvex.log")).find("CommandLine:"), std::string::npos);
}

TEST_F(ProgramTest, TheProgramsNameChoosesIntegrationMode) {
  EXPECT_EQ(Run("QUORIN.EXE", {}), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Integration reached for 12345."});

  // The program runs from this folder, so it gets its own copy of DATA.
  std::filesystem::create_directory(rater_.Path("my quorin files"));
  std::filesystem::copy(rater_.Path("DATA"), rater_.Path("my quorin files/DATA"),
                        std::filesystem::copy_options::recursive);
  // Clears the first run's message so that only the second run's message is checked.
  dialogs_->messages.clear();
  EXPECT_EQ(Run("my quorin files/Upvex.exe", {}), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Integration reached for 12345."});
}

TEST_F(ProgramTest, MissingInstructionFileEndsWithExitCodeOneAndAReport) {
  std::filesystem::remove(rater_.Path("DATA/Upvex.xml"));
  for (const char* program : {"Upvex.exe", "Quorin.exe"}) {
    dialogs_->messages.clear();
    EXPECT_EQ(Run(program, {}), 1) << program;
    ASSERT_EQ(dialogs_->messages.size(), 1u) << program;
    EXPECT_EQ(dialogs_->messages[0].text,
              "Instruction file \"" + rater_.Path("DATA/Upvex.xml") + "\" not found.");
    EXPECT_EQ(dialogs_->messages[0].type, platform::MsgDlgType::Error);
  }
}

TEST_F(ProgramTest, AnErrorAtTheEndOfTheRunStillStopsTheBridgeAndWritesTheLog) {
  // An unrecognised value for a global flag fails the run late; the message shows the value
  // upper-cased, and cleanup and the log must still happen.
  rater_.Write("DATA/Carriera.xml",
               "<ZUVSettings><System><GLOBALS><APPVAR_DeleteTempFilesOnClose>maybe</APPVAR_DeleteTempFilesOnClose>"
               "</GLOBALS></System></ZUVSettings>");
  EXPECT_EQ(Run("Upvex.exe", {"carrierid=acme", "silent=1"}), 1);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("MAYBE' not recognized"), std::string::npos) << Messages()[0];
  EXPECT_EQ(TransformerProcessor(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(rater_.Path("Upvex.log")));
}

TEST_F(ProgramTest, WithoutADisplayMessagesGoToTheLogAndTheWindowIsNotWaitedFor) {
  platform::SetDialogService(std::make_unique<platform::HeadlessDialogService>());
  // A failing silent run would show the window; headless, nobody could close it.
  EXPECT_EQ(Run("Upvex.exe", {"carrierid=broken", "silent=1"}), 1);
  const std::string log = ReadText(rater_.Path("Upvex.log"));
  EXPECT_NE(log.find("The carrier service is down."), std::string::npos) << log;
  EXPECT_NE(log.find("The window was not shown"), std::string::npos) << log;
}

TEST_F(ProgramTest, WithoutADisplayAFailureThatNobodySawEndsWithExitCodeOne) {
  platform::SetDialogService(std::make_unique<platform::HeadlessDialogService>());
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
  };
  // Exit code 1 only where something failed. A window shown without a failure ends with 0, and a
  // carrier that could not load counts as a failure.
  const Case cases[] = {
      {{"carrierid=acme", "silent=1"}, 0},                   // the upload got through
      {{"carrierid=broken", "silent=1"}, 1},                 // Connect failed
      {{"carrierid=broken", "autoconnect=1"}, 1},            // the same with the window
      {{"carrierid=broken"}, 0},                             // a window without a failure
      {{"carrierid=nobody"}, 1},                             // a window whose carrier failed to load
      {{temp_.Write("job.zuvx", "<Action>vnintegration</Action>")}, 0},  // an action file that got through
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run("Upvex.exe", c.arguments), c.exitCode) << c.arguments.front();
    EXPECT_EQ(TransformerProcessor(), nullptr);
  }
}

TEST_F(ProgramTest, WithoutADisplayAnActionFileWhoseUploadFailedEndsWithExitCodeOne) {
  platform::SetDialogService(std::make_unique<platform::HeadlessDialogService>());
  // Makes the ACME entry's connect fail, so the action file's upload fails too.
  rater_.Write("DATA/Carriera.xml", "<ZUVSettings><Carriers><ACME><ConnectMode>Fail</ConnectMode></ACME></Carriers></ZUVSettings>");
  EXPECT_EQ(Run("Upvex.exe", {temp_.Write("job.zuvx", "<Action>vnintegration</Action>")}), 1);
}

}  // namespace
}  // namespace zuv
