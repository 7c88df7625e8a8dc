#include "upvex/gui/wait_dialog.h"

#include <gtest/gtest.h>

#include <chrono>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/dialogs.h"
#include "support/temp_dir.h"
#include "toolkit/keys.h"
#include "toolkit/support/qt_wait.h"
#include "upvex/gui/file_poll_timer.h"
#include "upvex/gui/integration_dialogs_qt.h"
#include "upvex/integration_rater_folder.h"
#include "upvex/integration_run.h"

namespace zuv {
namespace {

using platform::ModalResult;
using testsupport::TempDir;

constexpr const char* kConfirmation =
    "The updated data from Rating will not appear in your Management System.  Are you sure you "
    "want to Cancel?";

using tktest::Later;

TfrmIntegrationPoll* ShownDialog() {
  return dynamic_cast<TfrmIntegrationPoll*>(tk::ControlOfWidget(QApplication::activeModalWidget()));
}

// Runs `action` from the event loop once `ready` holds, looking every 5 ms; after a minute it
// runs it all the same, so that a test whose condition never comes ends and says so.
class WhenReady {
 public:
  WhenReady(std::function<bool()> ready, std::function<void()> action) {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this, ready = std::move(ready), action = std::move(action)] {
      if (!ready() && clock_.elapsed() < 60000) return;
      timer_.stop();
      action();
    });
    timer_.start(5);
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
};

// Confirmations answered from a queue, and a fresh folder for the awaited file.
class WaitDialogTest : public ::testing::Test {
 protected:
  WaitDialogTest() {
    auto scripted = std::make_unique<platform::ScriptedDialogService>();
    answers_ = scripted.get();
    saved_ = platform::SetDialogService(std::move(scripted));
  }
  ~WaitDialogTest() override { platform::SetDialogService(std::move(saved_)); }

  std::string ResultFile() const { return dir_.Path("APPLIEDQZT.dat"); }
  void CreateResult() const { dir_.Write("APPLIEDQZT.dat", "a|b\r\n"); }
  std::vector<std::string> Confirmations() const {
    std::vector<std::string> texts;
    for (const auto& message : answers_->messages) texts.push_back(message.text);
    return texts;
  }

  TempDir dir_;
  platform::ScriptedDialogService* answers_;
  std::unique_ptr<platform::DialogService> saved_;
};

TEST_F(WaitDialogTest, ShowsWhatItWaitsFor) {
  TfrmIntegrationPoll dialog;
  EXPECT_EQ(dialog.Caption(), "Vantora Integration");
  EXPECT_EQ(dialog.ClientWidth(), 581);
  EXPECT_EQ(dialog.ClientHeight(), 303);
  EXPECT_EQ(dialog.BorderIcons(), tk::TBorderIcons());  // no close box
  EXPECT_EQ(dialog.lblFilename->Caption(), "Waiting for...");
  EXPECT_EQ(dialog.XiButton1->Caption(), "&Cancel Round Trip Integration");
  EXPECT_EQ(dialog.Image1->Picture().size(), QSize(579, 81));
  EXPECT_EQ(dialog.Image2->Picture().size(), QSize(521, 42));
  EXPECT_EQ(dialog.Timer(), nullptr);

  dialog.SetFileName(ResultFile());
  QImage shown;
  std::string waitingFor;
  Later([&] {
    waitingFor = dialog.lblFilename->Caption();
    shown = dialog.Grab();
    CreateResult();
  });
  dialog.SetPollInterval(20);
  EXPECT_EQ(dialog.ShowModal(), ModalResult::OK);
  EXPECT_EQ(waitingFor, "Waiting for " + ResultFile() + " from Vantora");
  ASSERT_FALSE(shown.isNull());
  // A white dialog: the banner, the picture, the text and the button draw on it.
  const int drawn = tktest::PixelsUnlike(shown, Qt::white);
  EXPECT_GT(drawn, 20000) << drawn;
  // The banner's blue fills the top left corner.
  const QColor corner = shown.pixelColor(10, 20);
  EXPECT_GT(corner.blue(), corner.red() + 40) << corner.name().toStdString();
}

TEST_F(WaitDialogTest, ClosesWithOkOnceTheFileIsThere) {
  TfrmIntegrationPoll dialog;
  dialog.SetFileName(ResultFile());
  dialog.SetPollInterval(20);
  TFilePollTimer* timer = nullptr;
  QElapsedTimer clock;
  clock.start();
  Later([&] { timer = dialog.Timer(); });
  Later([&] { CreateResult(); }, 200);
  EXPECT_EQ(dialog.ShowModal(), ModalResult::OK);
  EXPECT_GE(clock.elapsed(), 200);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->TimeOut(), 3600u);
  EXPECT_EQ(timer->FileName(), ResultFile());
  EXPECT_FALSE(timer->Enabled());
  EXPECT_TRUE(Confirmations().empty());
}

TEST_F(WaitDialogTest, GivingUpAsksFirst) {
  answers_->messageAnswers = {ModalResult::No, ModalResult::Yes};
  TfrmIntegrationPoll dialog;
  dialog.SetFileName(ResultFile());
  dialog.SetPollInterval(20);
  bool stillPolling = false;
  Later([&] {
    dialog.XiButton1->Click();  // No: the dialog and the polling go on
    stillPolling = dialog.Timer()->Armed();
    tk::SendKey(dialog.XiButton1, tk::VK_ESCAPE);  // Esc acts like the button: Yes
  });
  EXPECT_EQ(dialog.ShowModal(), ModalResult::Cancel);
  EXPECT_TRUE(stillPolling);
  EXPECT_EQ(Confirmations(), (std::vector<std::string>{kConfirmation, kConfirmation}));
  EXPECT_EQ(answers_->messages[0].buttons, platform::mbYes | platform::mbNo);
}

TEST_F(WaitDialogTest, AfterTheTimeOutTheDialogWaitsForTheUser) {
  answers_->messageAnswers = {ModalResult::Yes};
  TfrmIntegrationPoll dialog;
  dialog.SetFileName(ResultFile());
  dialog.SetPollInterval(20);
  Later([&] { dialog.Timer()->SetTimeOut(1); });
  // A second of polls (fifty of 20 ms) stops the timer, however long they take here.
  bool stopped = false;
  bool open = false;
  const WhenReady timedOut([&] { return dialog.Timer() && dialog.Timer()->Elapsed() >= 1000; }, [&] {
    stopped = !dialog.Timer()->Armed();
    open = dialog.Visible();
    CreateResult();  // too late for the timer
    Later([&] { dialog.XiButton1->Click(); }, 200);
  });
  EXPECT_EQ(dialog.ShowModal(), ModalResult::Cancel);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(open);
}

TEST_F(WaitDialogTest, WaitForIntegrationFileLooksOnceMoreAfterTheDialog) {
  // Found while waiting.
  Later([&] { CreateResult(); }, 100);
  EXPECT_TRUE(WaitForIntegrationFile(ResultFile(), 20));

  // Given up, with the file there by then: it still counts.
  std::filesystem::remove(ResultFile());
  answers_->messageAnswers = {ModalResult::Yes, ModalResult::Yes};
  Later([&] {
    ASSERT_NE(ShownDialog(), nullptr);
    ShownDialog()->Timer()->SetEnabled(false);
    CreateResult();
    ShownDialog()->XiButton1->Click();
  }, 50);
  EXPECT_TRUE(WaitForIntegrationFile(ResultFile(), 20));

  // Given up without it.
  std::filesystem::remove(ResultFile());
  Later([&] { ShownDialog()->XiButton1->Click(); }, 50);
  EXPECT_FALSE(TQtIntegrationDialogs(20).WaitForIntegrationFile(ResultFile()));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A resident online run of the APPLIED vendor waits in the dialog until the stand-in second
// Upvex has written the result.
TEST(WaitDialogRunTest, ResidentRoundTripWaitsInTheDialog) {
  integration_test::ActivityService service;
  integration_test::RaterFolder rater(service.Address());
  auto previous = SetIntegrationDialogs(std::make_unique<TQtIntegrationDialogs>(20));
  const std::string result = rater.Base("drive_c/zuvrate/APPLIEDQZT.dat");
  rater.SetEnv("ZUV_STAND_IN_UPVEX_RESULT", result.c_str());
  rater.SetEnv("ZUV_STAND_IN_UPVEX_RESULT_TEXT", "a|b\r\nrest\r\n");
  rater.SetEnv("ZUV_STAND_IN_UPVEX_DELAY_MS", "300");
  rater.Write("../agency/data.txt", "DATA\r\n");
  rater.SetCommandLine({rater.Base("agency/data.txt"), "OPT", "5", "/SR"});
  std::string waitingFor;
  const WhenReady shown([] { return ShownDialog() != nullptr; }, [&] {
    if (TfrmIntegrationPoll* dialog = ShownDialog()) waitingFor = dialog->lblFilename->Caption();
  });
  StartIntegration("QZT", "");
  SetIntegrationDialogs(std::move(previous));
  // The file on this machine that c:\zuvrate\APPLIEDQZT.dat stands for.
  EXPECT_EQ(waitingFor, "Waiting for " + result + " from Vantora");
  EXPECT_EQ(rater.Read("../drive_c/zuvrate/APPLIEDQZT.dat"), "a\xFE" "b\r\n");
  ASSERT_EQ(service.Reports().size(), 1u);
  EXPECT_EQ(service.Reports()[0].data1, "APPLIED");
}

// The dialog closes by itself once told that the file will not come (the sender has ended).
TEST_F(WaitDialogTest, ClosesWhenTheFileWillNotCome) {
  int asked = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitForIntegrationFile(ResultFile(), 20, [&asked] { return ++asked == 3; }));
  EXPECT_EQ(asked, 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));  // not the hour
  EXPECT_TRUE(Confirmations().empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A resident round trip whose sender ends without the result: the dialog closes a short grace
// later and the run shows why.
TEST(WaitDialogRunTest, ASenderThatEndedWithoutTheResultEndsTheWait) {
  integration_test::ActivityService service;
  integration_test::RaterFolder rater(service.Address());
  auto previous = SetIntegrationDialogs(std::make_unique<TQtIntegrationDialogs>(50));
  rater.SetEnv("ZUV_STAND_IN_UPVEX_EXIT_CODE", "1");
  rater.Write("../agency/data.txt", "DATA\r\n");
  rater.SetCommandLine({rater.Base("agency/data.txt"), "OPT", "5", "/SR"});
  const auto start = std::chrono::steady_clock::now();
  StartIntegration("QZT", "");
  const auto waited = std::chrono::steady_clock::now() - start;
  SetIntegrationDialogs(std::move(previous));
  EXPECT_LT(waited, std::chrono::seconds(30));
  ASSERT_EQ(rater.MessageTexts().size(), 1u);
  EXPECT_NE(rater.MessageTexts()[0].find("ended without writing it."), std::string::npos);
  ASSERT_EQ(service.Reports().size(), 1u);
  EXPECT_EQ(service.Reports()[0].data1, "EXCEPTION");
}

}  // namespace
}  // namespace zuv
