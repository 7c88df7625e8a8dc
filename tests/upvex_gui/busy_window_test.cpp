// The window while a Connect waits for a carrier service that accepts the request and does
// not answer: it paints, takes the user's input, refuses a second operation with a word, and
// can be closed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QPointer>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/http_client.h"
#include "upvex/gui/main_window.h"
#include "upvex/gui/request_bridge.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

using upvextest::UpvexFixture;
using upvextest::WhenModal;

constexpr const char* kSending = "Sending the quote request...";

// A carrier service that takes quote requests and answers each only once released (or
// after 60 s, so that a test never waits on it for ever).
class HoldingPeer {
 public:
  HoldingPeer() {
    server_.Post("/quote", [this](const httplib::Request&, httplib::Response& res) {
      ++received_;
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(60), [this] { return release_; });
      res.set_content("accepted", "text/plain");
    });
    server_.Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~HoldingPeer() {
    Release();
    server_.stop();
    thread_.join();
  }
  HoldingPeer(const HoldingPeer&) = delete;
  HoldingPeer& operator=(const HoldingPeer&) = delete;

  std::string Url(const std::string& path = "/quote") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Received() const { return received_; }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> received_{0};
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

// Steps that run one after the other from the event loop, each once its condition holds.
// Only a wait that processes events lets them run, so each notes whether an operation was
// running then.
class EventSteps {
 public:
  struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> action;
  };

  explicit EventSteps(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(20);
  }

  // The steps that ran while no operation was running.
  const std::vector<std::string>& RanWhenIdle() const { return ranWhenIdle_; }
  bool AllRan() const { return next_ == steps_.size(); }

 private:
  void Tick() {
    if (running_ || next_ == steps_.size() || !steps_[next_].ready()) return;
    running_ = true;  // an action's own waits must not run the next step
    const Step& step = steps_[next_];
    if (!TransformerBusy()) ranWhenIdle_.push_back(step.name);
    step.action();
    ++next_;
    running_ = false;
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool running_ = false;
  std::vector<std::string> ranWhenIdle_;
  QTimer timer_;
};

// The texts a label was painted with while an operation ran.
class PaintedWhileBusy : public QObject {
 public:
  explicit PaintedWhileBusy(tk::TLabel& label) : label_(static_cast<QLabel*>(label.Widget())) {
    label_->installEventFilter(this);
  }
  ~PaintedWhileBusy() override {
    if (label_) label_->removeEventFilter(this);
  }
  bool Saw(const std::string& text) const {
    return std::find(texts_.begin(), texts_.end(), text) != texts_.end();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint && TransformerBusy())
      texts_.push_back(label_->text().toStdString());
    return false;
  }

 private:
  QPointer<QLabel> label_;
  std::vector<std::string> texts_;
};

// A click of the user on a page's tab, delivered by the event loop.
void PostTabClick(tk::TPageControl& pages, tk::TTabSheet& page) {
  auto* tabs = static_cast<QTabWidget*>(pages.Widget());
  QTabBar* bar = tabs->tabBar();
  const QPointF at = bar->tabRect(tabs->indexOf(page.Widget())).center();
  const QPointF global = bar->mapToGlobal(at);
  QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                   Qt::NoButton, Qt::NoModifier));
}

class BusyWindowTest : public UpvexFixture {
 protected:
  BusyWindowTest() {
    // ACME's Connect posts to the peer; the receive time-out is far beyond every step.
    rater_.Write("DATA/Carriera.xml",
                 "<ZUVSettings><Carriers><ACME><ConnectMode>Post</ConnectMode></ACME></Carriers></ZUVSettings>");
  }

  void UseCommandLine(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{"carrierid=acme", "peer=" + peer_.Url(), "receive=45"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    SetCommandLine(arguments);
  }

  // Starts the window; `whenShown` runs once it is modal, and the window is closed
  // afterwards unless whenShown closed it. Whether the window was shown modally.
  bool StartWindow(const std::function<void()>& whenShown) {
    bool shown = false;
    WhenModal(window_, [&] {
      shown = true;
      whenShown();
      if (window_.Modal()) window_.Close();
    });
    window_.Start();
    return shown;
  }

  std::string Var(std::string_view name) { return TransformerRunVariable(name); }

  testsupport::ScopedEnv noProxy_{"no_proxy", "127.0.0.1"};  // the peer is always direct
  HoldingPeer peer_;
  TfrmMain window_;
};

TEST_F(BusyWindowTest, WhileARequestWaitsTheWindowPaintsTakesInputAndRefusesASecondOperation) {
  UseCommandLine();
  const std::string refusal = "Connect ignored: please wait until the running operation has ended.";
  std::string refusedOnStderr;
  bool shown = StartWindow([&] {
    ASSERT_EQ(window_.pcPages->ActivePage(), window_.tsResponse);
    PaintedWhileBusy painted(*window_.lblStatus);
    EventSteps steps({
        {"the request reached the peer", [&] { return peer_.Received() == 1; },
         [&] { EXPECT_EQ(window_.lblStatus->Caption(), kSending); }},
        {"the status is painted", [&] { return painted.Saw(kSending); },
         [&] {
           EXPECT_FALSE(window_.btnConnect->Enabled());  // the busy state shows too
           PostTabClick(*window_.pcPages, *window_.tsSettings);
         }},
        {"the tab change took effect", [&] { return window_.pcPages->ActivePage() == window_.tsSettings; },
         [&] {
           testing::internal::CaptureStderr();
           window_.btnConnect->Click();
           refusedOnStderr = testing::internal::GetCapturedStderr();
           EXPECT_EQ(window_.lblStatus->Caption(), refusal);
         }},
        {"the refusal is painted", [&] { return painted.Saw(refusal); }, [] {}},
        {"the running operation's status is back",
         [&] { return window_.lblStatus->Caption() == kSending; }, [&] { peer_.Release(); }},
    });
    window_.btnConnect->Click();

    EXPECT_TRUE(steps.AllRan());
    EXPECT_TRUE(steps.RanWhenIdle().empty()) << steps.RanWhenIdle().front();
    EXPECT_EQ(Var("sent"), "1");
    EXPECT_EQ(window_.lblStatus->Caption(), "Answered.");
    EXPECT_EQ(Var("Connects"), "1");  // the second Connect never ran
    EXPECT_EQ(peer_.Received(), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(window_.btnConnect->Enabled());
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(refusedOnStderr,
            "Upvex: Connect ignored: another operation is running; try again when it has ended.\n");
}

// The user closes the window while the Connect waits: the request ends at once, nothing asks
// for attention, and the window stays closed, also when the Connect was the start-up's.
class ClosingWhileBusyTest : public BusyWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosingWhileBusyTest, CancelsTheRequestAndEndsTheRun) {
  const bool startUp = GetParam();  // the start-up Connect, before the window is modal
  UseCommandLine(startUp ? std::vector<std::string>{"autoconnect=1"} : std::vector<std::string>{});
  bool closedWhileBusy = false;
  EventSteps steps({
      {"the request reached the peer", [&] { return peer_.Received() == 1; },
       [&] {
         closedWhileBusy = TransformerBusy();
         window_.Widget()->close();  // as the window's close button does
       }},
  });
  testing::internal::CaptureStderr();
  const bool shown = StartWindow([&] {
    if (!startUp) window_.btnConnect->Click();
  });
  const std::string stderrText = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(steps.AllRan());
  EXPECT_TRUE(closedWhileBusy);
  EXPECT_EQ(shown, !startUp);  // the start-up's window is not shown again
  EXPECT_FALSE(window_.Visible());
  EXPECT_FALSE(TransformerBusy());
  EXPECT_EQ(Var("sent"), "The request was cancelled.");
  EXPECT_TRUE(Messages().empty());
  EXPECT_NE(stderrText.find("Upvex: APPVAR_UpvexConnect ended after it was cancelled: Not sent: The "
                            "request was cancelled."),
            std::string::npos)
      << stderrText;
  EXPECT_EQ(window_.lblStatus->Caption(), "Communication not complete.");
  // The end of the run still works on the window, and nothing stays cancelled.
  window_.EndRun();
  EXPECT_EQ(TransformerProcessor(), nullptr);
  THttpRequest ping;
  ping.url = peer_.Url("/ping");
  EXPECT_EQ(PerformHttpRequest(ping).body, "pong");
}

INSTANTIATE_TEST_SUITE_P(ConnectClickedOrAtStartUp, ClosingWhileBusyTest, ::testing::Bool());

}  // namespace
}  // namespace zuv
