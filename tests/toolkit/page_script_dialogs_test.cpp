// A page's script dialogs (alert, confirm, prompt, the question before a page is left) go
// to the program's dialog service and their answers back to the page: a scripted service
// answers from its queues, the headless one as Cancel or empty, and nothing waits for a
// person. A dialog of the engine's own would wait for ever without a display: any that
// appears is closed again and fails the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "toolkit/form.h"
#include "toolkit/web_browser.h"

namespace {

using namespace tk;

// Waits for the engine end as soon as it has done its part; the limit only ends a test that
// fails, long enough for a loaded machine running a sanitizer build.
constexpr int kDialogPageTimeoutMs = 60000;

class PageScriptDialogsTest : public ::testing::Test {
 protected:
  PageScriptDialogsTest() {
    auto scripted = std::make_unique<platform::ScriptedDialogService>();
    dialogs = scripted.get();
    previous_ = platform::SetDialogService(std::move(scripted));
    form.SetClientWidth(400);
    form.SetClientHeight(300);
    browser = Make<TWebBrowser>(&form, &form, "wbResponse");
    browser->SetAlign(alClient);
    browser->OnDocumentComplete = [this](TComponent*, const std::string& url) { completed.push_back(url); };
    // Closes any modal dialog that is not the service's (the service here shows none).
    watchdog_.setInterval(200);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        engineDialogs.push_back(modal->windowTitle().toStdString() + ": " +
                                modal->property("text").toString().toStdString());
        modal->close();
      }
    });
    watchdog_.start();
  }
  ~PageScriptDialogsTest() override {
    watchdog_.stop();
    form.Hide();
    platform::SetDialogService(std::move(previous_));
  }

  std::string Title() const {
    QWidget* view = browser->View();
    return view ? view->property("title").toString().toStdString() : std::string();
  }
  // Waits until the page's title starts with `start`.
  bool WaitForTitle(const std::string& start) {
    return tktest::WaitUntil([&] { return Title().rfind(start, 0) == 0; }, kDialogPageTimeoutMs);
  }
  // A click into the page, which the engine asks for before a page may ask to be kept.
  void ClickThePage() {
    QWidget* target = browser->View()->focusProxy();
    ASSERT_NE(target, nullptr);
    const QPointF at(20, 20);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &event);
    }
  }

  platform::ScriptedDialogService* dialogs = nullptr;
  testsupport::TempDir dir;
  TForm form;
  TWebBrowser* browser = nullptr;
  std::vector<std::string> completed;
  std::vector<std::string> engineDialogs;

 private:
  std::unique_ptr<platform::DialogService> previous_;
  QTimer watchdog_;
};

const char kAskingPage[] = R"(<html><head><title>asking</title></head><body><script>
alert('Quote SMQ-00001 is ready.');
var said = ['confirm:' + confirm('Keep the quote?'), 'prompt:' + prompt('Your initials?', 'JM'),
            'again:' + confirm('Really?'), 'prompt-again:' + prompt('Once more?', 'x')];
document.title = 'answered ' + said.join(' ');
</script></body></html>)";

TEST_F(PageScriptDialogsTest, AlertConfirmAndPromptReachTheServiceAndTheAnswersThePage) {
  dialogs->messageAnswers = {platform::ModalResult::OK, platform::ModalResult::OK, platform::ModalResult::Cancel};
  dialogs->inputAnswers = {{true, "KL"}, {false, ""}};
  browser->Navigate(dir.Write("ZUV1.htm", kAskingPage));
  ASSERT_TRUE(WaitForTitle("answered")) << Title();
  EXPECT_EQ(Title(), "answered confirm:true prompt:KL again:false prompt-again:null");
  ASSERT_EQ(dialogs->messages.size(), 3u);
  EXPECT_EQ(dialogs->messages[0].text, "Quote SMQ-00001 is ready.");
  EXPECT_EQ(dialogs->messages[0].buttons, platform::mbOK);
  EXPECT_EQ(dialogs->messages[1].text, "Keep the quote?");
  EXPECT_EQ(dialogs->messages[1].type, platform::MsgDlgType::Confirmation);
  EXPECT_EQ(dialogs->messages[1].buttons, platform::mbOK | platform::mbCancel);
  EXPECT_EQ(dialogs->messages[2].text, "Really?");
  ASSERT_EQ(dialogs->inputs.size(), 2u);
  EXPECT_EQ(dialogs->inputs[0].second, "Your initials?");
  EXPECT_EQ(dialogs->inputs[1].second, "Once more?");
  ASSERT_TRUE(tktest::WaitUntil([&] { return completed.size() == 1; }, kDialogPageTimeoutMs));
  EXPECT_TRUE(engineDialogs.empty()) << engineDialogs.front();
}

// Without a person the headless service answers: the page goes on as after Cancel, and the
// texts are written where the headless service writes them.
TEST_F(PageScriptDialogsTest, HeadlessTheyAreAnsweredAsCancelOrEmptyAndLogged) {
  std::vector<std::string> logged;
  platform::SetDialogLogSink([&](const std::string& line) { logged.push_back(line); });
  platform::SetDialogService(std::make_unique<platform::HeadlessDialogService>());
  dialogs = nullptr;
  browser->Navigate(dir.Write("ZUV1.htm", kAskingPage));
  ASSERT_TRUE(WaitForTitle("answered")) << Title();
  platform::SetDialogLogSink(nullptr);
  EXPECT_EQ(Title(), "answered confirm:false prompt:null again:false prompt-again:null");
  std::string all;
  for (const std::string& line : logged) all += line + "\n";
  for (const char* text : {"Quote SMQ-00001 is ready.", "Keep the quote?", "Your initials?", "Once more?"})
    EXPECT_NE(all.find(text), std::string::npos) << text << " not in:\n" << all;
  EXPECT_TRUE(engineDialogs.empty()) << engineDialogs.front();
}

// A page that asks to be kept is asked about through the service: Cancel keeps it (the
// control is no longer busy with the navigation that did not happen), OK leaves it.
TEST_F(PageScriptDialogsTest, TheQuestionBeforeLeavingAPageGoesToTheService) {
  form.Show();
  const std::string kept = dir.Write(
      "ZUV1.htm",
      "<html><body style='margin:0;height:300px'>kept<script>"
      "window.addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = 'stay'; });"
      "document.addEventListener('mousedown', function () { document.title = 'pressed'; }, true);"
      "</script></body></html>");
  const std::string next = dir.Write("ZUV2.htm", "<html><body>next page</body></html>");
  browser->Navigate(kept);
  ASSERT_TRUE(tktest::WaitUntil([&] { return completed.size() == 1; }, kDialogPageTimeoutMs));
  // A click that comes before the engine has drawn the page is lost: clicked again until the
  // page says it felt the press.
  int round = 0;
  ASSERT_TRUE(tktest::WaitUntil(
      [&] {
        if (Title() == "pressed") return true;
        if (round++ % 10 == 0) ClickThePage();
        return false;
      },
      kDialogPageTimeoutMs));

  dialogs->messageAnswers = {platform::ModalResult::Cancel};
  browser->Navigate(next);
  ASSERT_TRUE(tktest::WaitUntil([&] { return !dialogs->messages.empty() || !engineDialogs.empty(); }, kDialogPageTimeoutMs));
  ASSERT_TRUE(engineDialogs.empty()) << engineDialogs.front();
  EXPECT_EQ(dialogs->messages[0].type, platform::MsgDlgType::Confirmation);
  EXPECT_EQ(dialogs->messages[0].defaultButton, platform::mbCancel);
  EXPECT_TRUE(tktest::WaitUntil([&] { return !browser->Busy(); }, kDialogPageTimeoutMs));
  EXPECT_EQ(browser->PageText(), "kept");
  EXPECT_EQ(completed.size(), 1u);

  dialogs->messageAnswers = {platform::ModalResult::OK};
  browser->Navigate(next);
  ASSERT_TRUE(tktest::WaitUntil([&] { return completed.size() == 2; }, kDialogPageTimeoutMs));
  EXPECT_EQ(dialogs->messages.size(), 2u);
  EXPECT_EQ(browser->PageText(), "next page");
  EXPECT_TRUE(engineDialogs.empty()) << engineDialogs.front();
}

}  // namespace
