// The application object: central exception handler, the platform's event pump and cursor
// hooks, the dialog service it installs, the screen.
#include "toolkit/application.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWindow>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/process.h"
#include "support/qt_wait.h"
#include "toolkit/form.h"
#include "toolkit/screen.h"
#include "toolkit/timer.h"

namespace {

using namespace tk;

// Swaps in a scripted dialog service for each test, so shown messages can be inspected, and puts
// the previous service back afterwards.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Initialized before the swap, so the service the application installs is the one `previous`
    // captures, which the headless test checks.
    Application().Initialize();
    auto scripted = std::make_unique<platform::ScriptedDialogService>();
    // The raw pointer is taken before the move; the installed service keeps it valid until
    // `TearDown`.
    dialogs = scripted.get();
    previous = platform::SetDialogService(std::move(scripted));
  }
  void TearDown() override {
    platform::SetDialogService(std::move(previous));
    // Cleared so a handler capturing a finished test's locals is never called again.
    Application().OnException = nullptr;
  }
  platform::ScriptedDialogService* dialogs = nullptr;
  std::unique_ptr<platform::DialogService> previous;
};

TEST_F(ApplicationTest, WithoutADisplayTheHeadlessServiceIsInstalled) {
  // Under the offscreen platform set up by the test main (no display), the application reports
  // headless.
  ASSERT_TRUE(Application().IsHeadless());
  EXPECT_NE(dynamic_cast<platform::HeadlessDialogService*>(previous.get()), nullptr);
}

TEST_F(ApplicationTest, HandleExceptionShowsTheMessageAsAnErrorWithTheTitle) {
  Application().SetTitle("Corvana Web Services Upload");
  Application().HandleException(std::runtime_error("CarrierID 'X' is not in the carrier list"));
  Application().HandleException(std::runtime_error("Ends with a stop."));
  Application().HandleException(std::runtime_error("Stop!"));
  // Each call shows one error box with the application title as caption and only an OK button.
  ASSERT_EQ(dialogs->messages.size(), 3u);
  // A message not ending in "." or "!" gets a period added.
  EXPECT_EQ(dialogs->messages[0].text, "CarrierID 'X' is not in the carrier list.");
  EXPECT_EQ(dialogs->messages[0].caption, "Corvana Web Services Upload");
  EXPECT_EQ(dialogs->messages[0].type, platform::MsgDlgType::Error);
  EXPECT_EQ(dialogs->messages[0].buttons, platform::mbOK);
  EXPECT_EQ(dialogs->messages[1].text, "Ends with a stop.");
  EXPECT_EQ(dialogs->messages[2].text, "Stop!");  // "!" sorts before "."
  // The title is reset so later tests start with an empty one.
  Application().SetTitle("");
}

// The window system shows a window's title with the application's display name appended
// (" — name"), so the title must not become that name.
TEST_F(ApplicationTest, AWindowsTitleIsItsCaptionWithNothingAdded) {
  // Saved to prove that setting the title leaves the display name unchanged.
  const QString displayName = QGuiApplication::applicationDisplayName();
  Application().SetTitle("Corvana Web Services Upload");
  TForm dialog;
  dialog.SetCaption("Integration");
  dialog.Show();
  EXPECT_EQ(dialog.Widget()->windowTitle().toStdString(), "Integration");
  // The native window exists only once the form has been shown.
  ASSERT_NE(dialog.Widget()->windowHandle(), nullptr);
  EXPECT_EQ(dialog.Widget()->windowHandle()->title().toStdString(), "Integration");
  EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), displayName.toStdString());
  EXPECT_EQ(Application().Title(), "Corvana Web Services Upload");
  dialog.Hide();
  Application().SetTitle("");
}

TEST_F(ApplicationTest, AnExceptionInAnEventHandlerReachesTheHandlerAndTheProgramGoesOn) {
  TTimer timer;
  timer.SetInterval(5);
  int ticks = 0;
  std::string seen;
  // With `OnException` set, the exception goes to it instead of an error box, hence the empty
  // message list below.
  Application().OnException = [&](TComponent*, const std::exception& error) { seen = error.what(); };
  timer.OnTimer = [&](TComponent*) {
    // Only the first tick throws; reaching three ticks shows the timer kept running afterwards.
    if (++ticks == 1) throw std::runtime_error("tick failed");
  };
  EXPECT_TRUE(tktest::WaitUntil([&] { return ticks >= 3; }));
  EXPECT_EQ(seen, "tick failed");
  EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(ApplicationTest, ThePlatformsWaitsProcessPendingEvents) {
  bool fired = false;
  // A zero-delay single shot is only queued; `ProcessPendingEvents` must run it without entering
  // an event loop.
  QTimer::singleShot(0, [&] { fired = true; });
  platform::ProcessPendingEvents();
  EXPECT_TRUE(fired);
}

TEST_F(ApplicationTest, TheScreenCursorFollowsThePlatformAndBack) {
  // Setting the platform cursor shows up both as the screen's cursor and as Qt's override cursor.
  platform::SetScreenCursor(platform::ScreenCursor::HourGlass);
  EXPECT_EQ(Screen().Cursor(), crHourGlass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen().SetCursor(crArrow);
  EXPECT_EQ(platform::GetScreenCursor(), platform::ScreenCursor::Arrow);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  // `crDefault` removes the override cursor rather than setting one.
  Screen().SetCursor(crDefault);
  EXPECT_EQ(platform::GetScreenCursor(), platform::ScreenCursor::Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ApplicationTest, ScreenAndRunWithoutAMainForm) {
  const TRect area = Screen().WorkAreaRect();
  EXPECT_GT(area.Width(), 0);
  EXPECT_GT(area.Height(), 0);
  EXPECT_LE(Screen().WorkAreaWidth(), Screen().Width());
  EXPECT_LE(Screen().WorkAreaHeight(), Screen().Height());
  Application().Run();  // returns at once
}

TEST_F(ApplicationTest, TimersTickWhileEnabledAndRestartOnChange) {
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](TComponent* sender) {
    EXPECT_EQ(sender, &timer);
    ++ticks;
  };
  timer.SetInterval(5);
  EXPECT_TRUE(tktest::WaitUntil([&] { return ticks >= 2; }));
  timer.SetEnabled(false);
  const int stopped = ticks;
  // At a 5 ms interval, several ticks would arrive during this pump if the timer were still
  // running.
  tktest::Pump(30);
  EXPECT_EQ(ticks, stopped);
  // A zero interval keeps the timer from ticking even while enabled.
  timer.SetInterval(0);
  timer.SetEnabled(true);
  tktest::Pump(30);
  EXPECT_EQ(ticks, stopped);
}

}  // namespace
