// Whole upload runs of the program with the shipped Data folder against the sample carrier
// service on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <filesystem>
#include <string_view>

#include "carrier_service.h"
#include "rater_settings.h"
#include "toolkit/control.h"
#include "upvex/gui/main_window.h"
#include "upvex/gui/program.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using upvextest::PixelsOf;
using upvextest::ReadText;
using upvextest::UpvexFixture;

class UploadRunTest : public UpvexFixture {
 protected:
  UploadRunTest() {
    fs::remove_all(rater_.Path("DATA"));
    fs::copy(upvextest::ShippedDataFolder(), rater_.Path("Data"), fs::copy_options::recursive);
  }

  void UseService(sample::TCarrierService& service) {
    const int port = service.Start(0);
    rater_.Write("Data/Upvexa.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZUVSettings><Carriers><SAMPLE><ServiceHost>127.0.0.1:" +
                     std::to_string(port) + "</ServiceHost></SAMPLE></Carriers></ZUVSettings>\n");
  }

  sample::TCarrierServiceOptions Options(std::string key = {}) {
    sample::TCarrierServiceOptions options;
    options.signingKey = key.empty() ? sample::ReadRaterSigningKey(rater_.Path()) : key;
    return options;
  }

  int Run(const std::vector<std::string>& arguments) { return RunProgram("Upvex.exe", arguments); }

  // Closes the program's window once it waits modally, remembering its status line and the
  // text of the response page once that has loaded.
  void CloseTheWindowWhenShown() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<TfrmMain*>(tk::ControlOfWidget(widget));
        if (!window || !window->Modal() || !window->Visible()) continue;
        timer->deleteLater();
        timer->stop();
        status_ = window->lblStatus->Caption();
        upvextest::WaitUntil([window] { return !window->wbResponse->Busy(); });
        responsePage_ = window->wbResponse->EngineStarted() ? window->wbResponse->PageText() : std::string();
        window->Close();
        return;
      }
    });
    timer->start(20);
  }

  std::string status_;
  std::string responsePage_;
};

TEST_F(UploadRunTest, SilentUploadSendsTheSignedQuoteAndShowsTheAnswerPage) {
  sample::TCarrierService service(Options());
  UseService(service);
  const std::string picture = temp_.Path("window.png");
  testsupport::ScopedEnv screenshot("ZUV_SCREENSHOT", picture.c_str());

  EXPECT_EQ(Run({"carrierid=SAMPLE", "silent=1"}), 0);
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  EXPECT_EQ(service.RefusedRequests(), 0);
  // The quote number is remembered in the user's layer.
  EXPECT_NE(UserSettings("Upvexu.xml").find("SMQ-"), std::string::npos) << UserSettings("Upvexu.xml");
  // The picture shows the rendered page: the answer's green notice and the heading's blue.
  const QImage image(QString::fromStdString(picture));
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(PixelsOf(image, qRgb(225, 242, 225)), 2000);
}

TEST_F(UploadRunTest, ServiceFailuresAreShownAndTheWindowTellsTheStatus) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<sample::TCarrierService>()> service;
    const char* message;
  };
  const Case cases[] = {
      {"wrong key",
       [&] { return std::make_unique<sample::TCarrierService>(Options("ffffffffffffffffffffffffffffffff")); },
       "refused the request's signature"},
      {"garbage",
       [&] {
         auto options = Options();
         options.answerGarbage = true;
         return std::make_unique<sample::TCarrierService>(options);
       },
       "carrier service"},
      {"down", [] { return std::unique_ptr<sample::TCarrierService>(); },
       "did not complete.\r\nCouldn't connect to server: Connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->messages.clear();
    std::unique_ptr<sample::TCarrierService> service = c.service();
    if (service) {
      UseService(*service);
    } else {
      sample::TCarrierService closed(Options());
      UseService(closed);  // a port that nobody listens on once this one has stopped
    }
    CloseTheWindowWhenShown();
    EXPECT_EQ(Run({"carrierid=SAMPLE", "silent=1"}), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find(c.message), std::string::npos) << Messages()[0];
    if (!service) {
      // Each thing said once: the address in the script's sentence, then the reason alone.
      EXPECT_TRUE(std::string_view(Messages()[0]).ends_with(c.message)) << Messages()[0];
      EXPECT_EQ(Messages()[0].find("127.0.0.1"), Messages()[0].rfind("127.0.0.1")) << Messages()[0];
    }
    EXPECT_EQ(status_, "Communication not complete.");
    EXPECT_EQ(UserSettings("Upvexu.xml").find("SMQ-"), std::string::npos);
  }
}

// The carrier has issued the quote when its number cannot be saved (the per-user folder cannot
// be made): the quote's page stays in the window, whatever a question about a navigation
// under way is answered, and the failed save is reported.
TEST_F(UploadRunTest, AnIssuedQuoteStaysShownWhenItsNumberCannotBeSaved) {
  sample::TCarrierService service(Options());
  UseService(service);
  fs::remove_all(home_.Path("Harwelt Software"));
  home_.Write("Harwelt Software", "not a folder");
  dialogs_->messageAnswers.assign(8, platform::ModalResult::OK);
  CloseTheWindowWhenShown();
  EXPECT_EQ(Run({"carrierid=SAMPLE", "silent=1"}), 0);
  EXPECT_EQ(status_, "Communication not complete.");
  EXPECT_NE(responsePage_.find("Quote SMQ-00001 received."), std::string::npos) << responsePage_;
  ASSERT_FALSE(Messages().empty());
  EXPECT_NE(Messages()[0].find("Harwelt Software"), std::string::npos) << Messages()[0];
  for (const std::string& message : Messages())
    EXPECT_EQ(message.find("already communication in progress"), std::string::npos);
}

}  // namespace
}  // namespace zuv
