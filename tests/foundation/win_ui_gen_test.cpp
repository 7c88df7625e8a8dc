/*
 * Exercises ConfirmDialog over a swappable dialog service, ExpandEnvironmentText, the per-user
 * data folders and the shell-execute wrappers. Before each test, ConfirmDialogTest installs a
 * CursorCheckingService; afterwards it puts back the previous service and cursor, so the
 * process-wide state is left as found. The hourglass set in SetUp shows two things: the box is
 * shown with the default cursor, and the hourglass returns afterwards, even when the service
 * throws.
 */
#include "foundation/win_ui_gen.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace zuv {
namespace {

using platform::ModalResult;
using platform::ScreenCursor;

// Records the cursor shown while the box is up; optionally raises instead of answering.
class CursorCheckingService : public platform::ScriptedDialogService {
 public:
  // When set, ShowMessage throws after recording the cursor, to check that the cursor is restored
  // on failure.
  bool raise = false;
  std::vector<ScreenCursor> cursorsSeen;

  ModalResult ShowMessage(const platform::MessageRequest& request) override {
    // The cursor is recorded before the raise check, so failed calls are seen too.
    cursorsSeen.push_back(platform::GetScreenCursor());
    if (raise) throw std::runtime_error("dialog failed");
    return ScriptedDialogService::ShowMessage(request);
  }
};

class ConfirmDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto service = std::make_unique<CursorCheckingService>();
    // The raw pointer is kept before ownership moves to the platform; it stays valid until
    // TearDown swaps the service out.
    service_ = service.get();
    // SetDialogService hands back the service it replaces, which TearDown installs again.
    previous_ = platform::SetDialogService(std::move(service));
    savedCursor_ = platform::GetScreenCursor();
    // The hourglass differs from the cursor the box should show, so a missed switch or restore is
    // visible.
    platform::SetScreenCursor(ScreenCursor::HourGlass);
  }
  void TearDown() override {
    platform::SetDialogService(std::move(previous_));
    platform::SetScreenCursor(savedCursor_);
  }

  CursorCheckingService* service_ = nullptr;
  std::unique_ptr<platform::DialogService> previous_;
  ScreenCursor savedCursor_ = ScreenCursor::Default;
};

TEST_F(ConfirmDialogTest, OnlyYesConfirms) {
  // Answers are taken in order, one per call.
  service_->messageAnswers = {ModalResult::Yes, ModalResult::No, ModalResult::Cancel};
  EXPECT_TRUE(ConfirmDialog("Go on?"));
  EXPECT_FALSE(ConfirmDialog("Go on?"));
  EXPECT_FALSE(ConfirmDialog("Go on?"));
  EXPECT_FALSE(ConfirmDialog("Go on?"));  // empty queue: answered as headless (No)
  ASSERT_EQ(service_->messages.size(), 4u);
  const platform::MessageRequest& request = service_->messages[0];
  EXPECT_EQ(request.text, "Go on?");
  EXPECT_EQ(request.type, platform::MsgDlgType::Confirmation);
  // The box offers only Yes and No.
  EXPECT_EQ(request.buttons, platform::mbYes | platform::mbNo);
}

// The service gets the text the person reads: no accelerator form.
TEST_F(ConfirmDialogTest, AmpersandsReachTheServiceAsWrittenAndCursorRestored) {
  service_->messageAnswers = {ModalResult::No};
  EXPECT_FALSE(ConfirmDialog("Save & exit? A&&B"));
  EXPECT_EQ(service_->messages.at(0).text, "Save & exit? A&&B");
  // Exactly one box was shown, with the default cursor.
  EXPECT_EQ(service_->cursorsSeen, std::vector<ScreenCursor>{ScreenCursor::Default});
  EXPECT_EQ(platform::GetScreenCursor(), ScreenCursor::HourGlass);
}

TEST(ConfirmDialogHeadless, ShowsOneAmpersand) {
  auto previous = platform::SetDialogService(std::make_unique<platform::HeadlessDialogService>());
  std::vector<std::string> logged;
  // The headless service reports the text both to this sink and to stderr.
  platform::SetDialogLogSink([&logged](const std::string& line) { logged.push_back(line); });
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ConfirmDialog("Save & exit?"));
  const std::string err = testing::internal::GetCapturedStderr();
  // The sink and service are restored before any assertion, so a failing ASSERT cannot leave them
  // pointing at this test's locals.
  platform::SetDialogLogSink(nullptr);
  platform::SetDialogService(std::move(previous));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].ends_with(": Save & exit?")) << logged[0];
  // Stderr gets the same line as the sink, plus a newline.
  EXPECT_EQ(err, logged[0] + "\n");
}

TEST_F(ConfirmDialogTest, CursorRestoredWhenTheBoxFails) {
  service_->raise = true;
  EXPECT_THROW(ConfirmDialog("x"), std::runtime_error);
  EXPECT_EQ(platform::GetScreenCursor(), ScreenCursor::HourGlass);
}

TEST(ExpandEnvironmentText, ExpandsKnownNamesOnly) {
  testsupport::ScopedEnv temp("TEMP", "C:\\Tmp");
  // nullptr unsets FILENAME, so "%FILENAME%" has no value and stays as written.
  testsupport::ScopedEnv missing("FILENAME", nullptr);
  // This value contains percent signs; expanded text is not scanned again, so "x%ZUV_PCT_TEST%y"
  // gives "x50%x%y".
  testsupport::ScopedEnv percent("ZUV_PCT_TEST", "50%x%");
  testsupport::ScopedEnv empty("ZUV_EMPTY_TEST", "");
  struct Case {
    const char* text;
    const char* expected;
  };
  // Names match in any case, unknown or unterminated names are kept as written, and a set but
  // empty value expands to nothing.
  const Case cases[] = {
      {"%TEMP%\\out.xml", "C:\\Tmp\\out.xml"},
      {"%temp%\\out.xml", "C:\\Tmp\\out.xml"},
      {"%FILENAME%", "%FILENAME%"},
      {"%TEMP%%TEMP%", "C:\\TmpC:\\Tmp"},
      {"50% off", "50% off"},
      {"%TEMP", "%TEMP"},
      {"%%", "%%"},
      {"a%%b%TEMP%", "a%%bC:\\Tmp"},  // "%%" is an empty name, kept; then TEMP
      {"x%ZUV_PCT_TEST%y", "x50%x%y"},
      {"[%ZUV_EMPTY_TEST%]", "[]"},
      {"plain <&> \"text\" \u00e9", "plain <&> \"text\" \u00e9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandEnvironmentText(c.text), c.expected) << c.text;
}

TEST(DataFolders, EndWithOneSeparatorAndMakerFolderIsCreated) {
  testsupport::TempDir dir;
  // Pointing XDG_DATA_HOME into the temp folder keeps the created folder inside it.
  testsupport::ScopedEnv home("XDG_DATA_HOME", (dir.Path() + "share").c_str());
  EXPECT_EQ(GetLocalAppDataFolder(), dir.Path() + "share/");
  const std::string maker = GetMakerDataFolder();
  EXPECT_EQ(maker, dir.Path() + "share/Harwelt Software/");
  EXPECT_TRUE(platform::DirectoryExists(maker));
  // A second call gives the same path once the folder exists.
  EXPECT_EQ(GetMakerDataFolder(), maker);
}

TEST(ShellExecute, StartsAProgramAndReportsAMissingFile) {
  testsupport::TempDir dir;
  const std::string out = dir.Path("out.txt");
  // A result above 32 counts as success; the child writes "done" into out.txt.
  EXPECT_GT(ShellExecuteSimple(testsupport::ChildProgram(), "write \"" + out + "\" done", 5), 32);
  // The child runs on its own, so the test waits for its output.
  EXPECT_TRUE(testsupport::WaitFor([&] { return dir.Read("out.txt") == "done"; })) << dir.Read("out.txt");
  EXPECT_LE(ShellExecuteFile(dir.Path("missing.doc"), "", "", 5), 32);
  // A working folder that does not exist also makes the start fail.
  EXPECT_LE(ShellExecuteFile(testsupport::ChildProgram(), "", dir.Path("no-such-folder"), 5), 32);
}

}  // namespace
}  // namespace zuv
