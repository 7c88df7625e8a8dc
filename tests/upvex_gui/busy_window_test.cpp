// The window while a Connect waits for a carrier service that accepts the request and does
// not answer: it paints, takes the user's input, refuses a second operation with a word, and
// can be closed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
#include "toolkit/keys.h"
#include "upvex/gui/request_bridge.h"
#include "person_input.h"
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
      if (window_.Modal()) {
        // What the test changed stays unsaved: closing asks nothing then.
        window_.btnApply->SetEnabled(false);
        window_.Close();
      }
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
  const std::string refusal = "Default ignored: please wait until the running operation has ended.";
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
           upvextest::PostClick(*window_.btnDefault);
         }},
        {"the refusal is shown", [&] { return window_.lblStatus->Caption() == refusal; },
         [&] { refusedOnStderr = testing::internal::GetCapturedStderr(); }},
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
            "Upvex: Default ignored: another operation is running; try again when it has ended.\n");
}

// Inputs of the person while an operation runs, each with the note the status line shows for
// it; the steps post them one after the other, each once the note of the one before shows,
// and check that every note shows whole.
struct RefusedInput {
  std::string name;
  std::function<void()> post;
  std::string note;
};

std::string RefusalNote(const std::string& what) {
  return what + " ignored: please wait until the running operation has ended.";
}

// The status line shows its note whole, at the window's size, also in a picture of the window.
void ExpectNoteShownWhole(const TfrmMain& window, const std::string& name) {
  EXPECT_EQ(window.Width(), 500);
  EXPECT_EQ(window.Height(), 380);
  EXPECT_TRUE(upvextest::ShowsWholeText(*window.lblStatus)) << name;
  const QWidget* label = window.lblStatus->Widget();
  const QImage picture = window.Grab();
  const QRect area(label->mapTo(window.Widget(), QPoint(0, 0)), label->size());
  EXPECT_GE(upvextest::InkRows(picture.copy(area)).first, 0) << name << ": no note in the window's picture";
}

std::vector<EventSteps::Step> RefusalSteps(TfrmMain& window, std::function<bool()> start,
                                           std::vector<RefusedInput> inputs, std::function<void()> then,
                                           std::vector<std::string>& checked) {
  std::vector<EventSteps::Step> steps;
  for (std::size_t i = 0; i <= inputs.size(); ++i) {
    const bool last = i == inputs.size();
    std::function<bool()> ready = start;
    if (i > 0) ready = [&window, note = inputs[i - 1].note] { return window.lblStatus->Caption() == note; };
    steps.push_back({last ? std::string("the last note shows") : inputs[i].name, ready,
                     [&window, &checked, inputs, i, last, then] {
                       if (i > 0) {
                         ExpectNoteShownWhole(window, inputs[i - 1].name);
                         checked.push_back(inputs[i - 1].name);
                       }
                       if (last) {
                         then();
                         return;
                       }
                       window.lblStatus->SetCaption("");
                       inputs[i].post();
                     }});
  }
  return steps;
}

// While a Connect waits, the person can read the pages and close the window; the settings,
// the operations' buttons, the carrier box, the keys that save and the menu take nothing, and
// each says so whole in the status line. Afterwards everything is as it was, and a setting
// typed then is taken and saved.
TEST_F(BusyWindowTest, WhileARequestWaitsOnlyReadingAndClosingReachTheWindowAndEachRefusalSaysSo) {
  UseCommandLine();
  std::vector<std::string> rowsBefore;
  std::vector<std::string> checked;
  bool shown = StartWindow([&] {
    rowsBefore = upvextest::GridRows(window_);
    const std::string layerBefore = UserSettings();
    const int carrierIndex = window_.cbDescription->ItemIndex();
    window_.pcPages->SetActivePage(window_.tsSettings);
    const std::pair<QWidget*, QPoint> userNameValue = upvextest::GridValueCell(*window_.vleSettings, 2);
    QWidget* gridView = userNameValue.first;
    const QPoint userNameCell = userNameValue.second;
    QWidget* combo = window_.cbDescription->Widget();
    QWidget* closeButton = window_.btnClose->Widget();
    EventSteps steps(RefusalSteps(
        window_, [&] { return peer_.Received() == 1; },
        {
            {"a double click on a setting", [=] { upvextest::PostDoubleClick(gridView, userNameCell); },
             RefusalNote("Setting change")},
            {"typing into a setting",
             [&] {
               window_.vleSettings->SetFocus();
               upvextest::PostKey(gridView->parentWidget(), Qt::Key_X, "x");
             },
             RefusalNote("Setting change")},
            {"Ctrl+S", [&] { tk::SendKey(window_.vleSettings, 'S', tk::ssCtrl); }, RefusalNote("Apply")},
            {"Default", [&] { upvextest::PostClick(*window_.btnDefault); }, RefusalNote("Default")},
            {"the carrier box's wheel and arrow key",
             [=] {
               upvextest::PostWheelNotch(combo);
               upvextest::PostKey(combo, Qt::Key_Down);
             },
             RefusalNote("Carrier choice")},
            {"the Debug menu",
             [&, closeButton] {
               // The menu opens (the window can be closed), but takes no choice.
               upvextest::PostClick(closeButton, QPoint(5, 5), Qt::RightButton,
                                    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
               QTimer::singleShot(100, [&] {
                 QMenu* menu = window_.pmPages->Menu();
                 EXPECT_TRUE(menu->isVisible());
                 upvextest::PostKey(menu, Qt::Key_Down);
                 upvextest::PostKey(menu, Qt::Key_Return, "\r");
               });
             },
             RefusalNote("Menu choice")},
        },
        [&] {
          window_.pmPages->Menu()->close();
          peer_.Release();
        },
        checked));
    window_.btnConnect->Click();

    EXPECT_TRUE(steps.AllRan());
    EXPECT_TRUE(steps.RanWhenIdle().empty()) << steps.RanWhenIdle().front();
    EXPECT_EQ(Var("Connects"), "1");
    EXPECT_EQ(upvextest::GridRows(window_), rowsBefore);
    EXPECT_FALSE(window_.btnApply->Enabled());
    EXPECT_EQ(window_.CarrierID(), "ACME");
    EXPECT_EQ(window_.cbDescription->ItemIndex(), carrierIndex);
    EXPECT_FALSE(window_.DebugMode());
    EXPECT_FALSE(window_.miDebug->Checked());
    EXPECT_EQ(UserSettings(), layerBefore);
    EXPECT_TRUE(Messages().empty());

    // Once the operation has ended, a setting typed in is taken, and Apply saves it.
    upvextest::PostDoubleClick(gridView, userNameCell);
    ASSERT_TRUE(upvextest::WaitUntil([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    upvextest::TypeIntoFocus("asmith");
    ASSERT_TRUE(upvextest::WaitUntil([&] { return window_.btnApply->Enabled(); }));
    EXPECT_EQ(upvextest::GridRows(window_)[2], "User name=asmith");
    upvextest::PostClick(*window_.btnApply);
    ASSERT_TRUE(upvextest::WaitUntil([&] { return UserSettings().find("asmith") != std::string::npos; }));
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(checked.size(), 6u);
}

// A setting left unsaved while an operation runs (Default waits for the service): closing the
// window, by its close box or its Close button, is refused, since the setting cannot be saved
// now; the other operations are refused too. Once the operation has ended, closing the window
// by the window system asks to save first, as Close does.
TEST_F(BusyWindowTest, AnUnsavedSettingIsNeitherDroppedByClosingWhileBusyNorAfterwards) {
  UseCommandLine({"defaults=post"});
  std::vector<std::string> checked;
  std::vector<EventSteps::Step> steps{
      {"Default is clicked with a setting changed", [&] { return window_.Modal() && window_.Visible(); },
       [&] {
         window_.vleSettings->SetCells(1, 2, "asmith");
         dialogs_->messageAnswers = {platform::ModalResult::OK};
         upvextest::PostClick(*window_.btnDefault);
       }}};
  std::vector<EventSteps::Step> refusals = RefusalSteps(
      window_, [&] { return peer_.Received() == 1; },
      {
          {"the window's close box", [&] { window_.Widget()->close(); }, RefusalNote("Close")},
          {"Close", [&] { upvextest::PostClick(*window_.btnClose); }, RefusalNote("Close")},
          {"Connect", [&] { upvextest::PostClick(*window_.btnConnect); }, RefusalNote("Connect")},
          {"Apply", [&] { upvextest::PostClick(*window_.btnApply); }, RefusalNote("Apply")},
      },
      [&] {
        EXPECT_TRUE(window_.Visible());
        EXPECT_EQ(window_.ModalResult(), 0);
        peer_.Release();
      },
      checked);
  steps.insert(steps.end(), refusals.begin(), refusals.end());
  steps.push_back({"the defaults are loaded; the setting is changed again and the window closed",
                   [&] { return !TransformerBusy() && window_.lblStatus->Caption() == "Answered."; },
                   [&] {
                     EXPECT_EQ(Var("sent"), "1");
                     EXPECT_EQ(upvextest::GridRows(window_)[2], "User name=jdoe");
                     EXPECT_TRUE(window_.btnApply->Enabled());
                     window_.vleSettings->SetCells(1, 2, "asmith");
                     dialogs_->messageAnswers = {platform::ModalResult::Cancel};
                     window_.Widget()->close();
                   }});
  steps.push_back({"the question was answered Cancel: the window stays; then OK",
                   [&] { return dialogs_->messages.size() == 2; },
                   [&] {
                     EXPECT_EQ(dialogs_->messages.back().text, "Changes will be saved before proceeding.");
                     dialogs_->messageAnswers = {platform::ModalResult::OK};
                     window_.Widget()->close();
                   }});
  EventSteps run(steps);
  window_.Start();

  EXPECT_TRUE(run.AllRan());
  EXPECT_FALSE(window_.Visible());
  EXPECT_EQ(checked.size(), 4u);
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[0], "Default settings will be loaded. Continue?");
  EXPECT_EQ(Messages()[2], "Changes will be saved before proceeding.");
  EXPECT_NE(UserSettings().find("<UserName>asmith</UserName>"), std::string::npos) << UserSettings();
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
