// The browser control on real pages: lazy engine start, navigation to local files and local
// HTTP peers (redirects too), the cancellable before-navigate event, document complete, busy
// and stop, links that only lead to web addresses, local pages that reach nothing by script,
// page text read late, and a screenshot of a rendered page.
#include "toolkit/web_browser.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include <unistd.h>

#include "platform/exception.h"
#include "support/http_peer.h"
#include "support/loopback_listener.h"
#include "support/privileges.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "toolkit/form.h"

namespace {

using namespace tk;
using tktest::HttpPeer;

// A wait for the engine ends as soon as it has done its part; the limit only ends a test that
// fails, long enough for a loaded machine running a sanitizer build.
constexpr int kLoadTimeoutMs = 60000;

class WebBrowserTest : public ::testing::Test {
 protected:
  WebBrowserTest() {
    form.SetClientWidth(400);
    form.SetClientHeight(300);
    browser = Make<TWebBrowser>(&form, &form, "wbResponse");
    browser->SetAlign(alClient);
    browser->OnDocumentComplete = [this](TComponent* sender, const std::string& url) {
      EXPECT_EQ(sender, browser);
      completed.push_back(url);
    };
  }
  ~WebBrowserTest() override { form.Hide(); }

  bool WaitForDocuments(std::size_t count) {
    return tktest::WaitUntil([&] { return completed.size() >= count; }, kLoadTimeoutMs);
  }

  testsupport::TempDir dir;
  TForm form;
  TWebBrowser* browser;
  std::vector<std::string> completed;
};

TEST_F(WebBrowserTest, TheEngineStartsAtTheFirstNavigationNotAtConstruction) {
  EXPECT_FALSE(browser->EngineStarted());
  EXPECT_EQ(browser->View(), nullptr);
  EXPECT_FALSE(browser->Busy());
  const std::string page = dir.Write("ZUV1.htm", "<html><body><p>Response received</p></body></html>");
  browser->Navigate(page);
  EXPECT_TRUE(browser->EngineStarted());
  EXPECT_TRUE(browser->Busy());
  ASSERT_TRUE(WaitForDocuments(1));
  EXPECT_FALSE(browser->Busy());
  EXPECT_EQ(completed[0], "file://" + page);
  EXPECT_EQ(browser->LocationURL(), "file://" + page);
  EXPECT_EQ(browser->PageText(), "Response received");
}

TEST_F(WebBrowserTest, ShowingTheControlStartsTheEngine) {
  EXPECT_FALSE(browser->EngineStarted());
  form.Show();
  EXPECT_TRUE(browser->EngineStarted());
}

TEST_F(WebBrowserTest, AnEmptyAddressShowsABlankPage) {
  browser->Navigate("");
  ASSERT_TRUE(WaitForDocuments(1));
  EXPECT_EQ(browser->LocationURL(), "about:blank");
  EXPECT_EQ(browser->PageText(), "");
}

TEST_F(WebBrowserTest, BeforeNavigateCanCancelNavigateAndThePagesOwnNavigations) {
  dir.Write("second.htm", "<html><body>second</body></html>");
  dir.Write("third.htm", "<html><body>third</body></html>");
  const std::string first = dir.Write(
      "first.htm",
      "<html><body>first<script>window.onload = function() {"
      " setTimeout(function() { location.href = 'second.htm'; }, 10); };</script></body></html>");
  std::vector<std::string> asked;
  browser->OnBeforeNavigate2 = [&](TComponent*, const std::string& url, bool& cancel) {
    asked.push_back(url);
    cancel = url.find("second") != std::string::npos || url.find("blocked") != std::string::npos;
  };
  browser->Navigate(dir.Path("blocked.htm"));
  EXPECT_FALSE(browser->EngineStarted());
  EXPECT_FALSE(browser->Busy());

  browser->Navigate(first);
  ASSERT_TRUE(WaitForDocuments(1));
  ASSERT_TRUE(tktest::WaitUntil([&] { return asked.size() >= 3; }, kLoadTimeoutMs));
  EXPECT_EQ(asked[1], first);
  EXPECT_EQ(asked[2], "file://" + dir.Path("second.htm"));
  tktest::Pump(200);
  EXPECT_EQ(browser->LocationURL(), "file://" + first);
  EXPECT_EQ(completed.size(), 1u);

  // A navigation the handler lets through loads.
  browser->Navigate(dir.Path("third.htm"));
  ASSERT_TRUE(WaitForDocuments(2));
  EXPECT_EQ(browser->PageText(), "third");
}

TEST_F(WebBrowserTest, RequestHeadersReachTheServer) {
  HttpPeer peer;
  peer.Page("/page", "from peer");
  peer.Start();
  browser->Navigate(peer.Address("/page"), "X-Carrier: ABC\r\nX-Attempt: 2\r\n");
  ASSERT_TRUE(WaitForDocuments(1));
  EXPECT_NE(peer.Headers().find("X-Carrier: ABC\n"), std::string::npos) << peer.Headers();
  EXPECT_NE(peer.Headers().find("X-Attempt: 2\n"), std::string::npos);
  EXPECT_EQ(browser->PageText(), "from peer");
}

TEST(WebBrowserAsRoot, WithItsSandboxOnTheEngineIsNotStartedAndNavigateSaysWhy) {
  ZUV_SKIP_UNLESS_ROOT("only root meets the sandbox's refusal");
  testsupport::ScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", nullptr);
  testsupport::ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", "--no-first-run");
  TForm form;
  auto* browser = Make<TWebBrowser>(&form, &form, "wbResponse");
  form.Show();
  browser->Navigate("");
  EXPECT_FALSE(browser->EngineStarted());
  try {
    browser->Navigate("about:blank");
    FAIL() << "no error";
  } catch (const platform::Exception& error) {
    EXPECT_NE(std::string(error.what()).find("QTWEBENGINE_DISABLE_SANDBOX"), std::string::npos);
  }
  EXPECT_FALSE(browser->EngineStarted());
}

TEST_F(WebBrowserTest, StopEndsABusyNavigation) {
  HttpPeer silent;
  silent.Silent("/page");
  silent.Start();
  browser->Navigate(silent.Address("/page"));
  ASSERT_TRUE(tktest::WaitUntil([&] { return !silent.Asked().empty(); }, kLoadTimeoutMs));
  EXPECT_TRUE(browser->Busy());
  browser->Stop();
  EXPECT_FALSE(browser->Busy());
}

TEST_F(WebBrowserTest, AScreenshotShowsTheRenderedPage) {
  const std::string page = dir.Write(
      "red.htm", "<html><body style='margin:0;background:#ff0000'><h1 style='color:#fff'>Upload</h1></body></html>");
  form.Show();
  browser->Navigate(page);
  ASSERT_TRUE(WaitForDocuments(1));
  // The page reaches the screen a little after it has loaded, the background first and the
  // heading in a later frame.
  QImage image;
  EXPECT_TRUE(tktest::WaitUntil(
      [&] {
        image = browser->Grab();
        return tktest::PixelsOf(image, Qt::red) > 400 * 300 / 2 &&
               tktest::PixelsUnlike(image, Qt::red) > 50;  // the heading
      },
      kLoadTimeoutMs));
  EXPECT_EQ(image.size(), QSize(400, 300));
  EXPECT_GT(tktest::PixelsOf(image, Qt::red), 400 * 300 / 2);
  EXPECT_GT(tktest::PixelsUnlike(image, Qt::red), 50);
}

TEST_F(WebBrowserTest, OpenInNewWindowShowsTheSamePageInAWindowOfItsOwn) {
  browser->Navigate(dir.Write("page.htm", "<html><body>shared</body></html>"));
  ASSERT_TRUE(WaitForDocuments(1));
  browser->OpenInNewWindow();
  EXPECT_EQ(TWebBrowser::OpenWindowCount(), 1);
  TWebBrowser::CloseBrowserWindows();
  EXPECT_EQ(TWebBrowser::OpenWindowCount(), 0);
}

}  // namespace

namespace {

// A navigation ends when its load ends, at whatever address a redirect sent it to.
TEST_F(WebBrowserTest, ANavigationThatIsRedirectedCompletesAtItsFinalAddress) {
  HttpPeer peer;
  peer.Page("/final", "arrived");
  peer.Redirect("/moved", "/final", 301);
  peer.Redirect("/start", "/moved", 302);
  peer.Redirect("/see-other", "/final", 303);
  peer.Redirect("/temporary", "/final", 307);
  peer.Start();
  const std::vector<std::string> starts = {"/start", "/see-other", "/temporary"};
  for (std::size_t i = 0; i < starts.size(); ++i) {
    SCOPED_TRACE(starts[i]);
    browser->Navigate(peer.Address(starts[i]));
    ASSERT_TRUE(WaitForDocuments(i + 1));
    EXPECT_FALSE(browser->Busy());
    EXPECT_EQ(completed[i], peer.Address("/final"));
    EXPECT_EQ(browser->LocationURL(), peer.Address("/final"));
    EXPECT_EQ(browser->PageText(), "arrived");
  }
  tktest::Pump(200);
  EXPECT_EQ(completed.size(), starts.size());
}

// Reads the page's text through the body, as the browser shows it.
std::string Shown(TWebBrowser& browser) { return browser.PageText(); }

// Pages whose links are blocks one under the other, 40 pixels high, clicked with the mouse.
class LinkTest : public WebBrowserTest {
 protected:
  std::string PageWithLinks(const std::vector<std::string>& hrefs) {
    std::string links;
    for (const std::string& href : hrefs)
      links += "<a style='display:block;height:40px;margin:0' href='" + href + "'>link</a>";
    // The page says in its title when a press of the mouse reached it.
    return dir.Write("links.htm", "<html><body style='margin:0'>" + links +
                                      "<p id='said'>unchanged</p><script>document.addEventListener('mousedown', "
                                      "function () { document.title = 'pressed'; }, true);</script></body></html>");
  }
  // Clicks the link as a person does. A press that comes before the engine has drawn the
  // page is lost, and on a loaded machine that can take a while: the link is pressed until the
  // page has felt it, and then released once, so that it is followed once at most.
  bool Click(int index) {
    int round = 0;
    const bool pressed = tktest::WaitUntil(
        [&] {
          if (tktest::PageTitle(*browser) == "pressed") return true;
          if (round++ % 10 == 0) Send(QEvent::MouseButtonPress, index);
          return false;
        },
        kLoadTimeoutMs);
    Send(QEvent::MouseButtonRelease, index);
    return pressed;
  }
  void Send(QEvent::Type type, int index) {
    QWidget* target = browser->View()->focusProxy();
    ASSERT_NE(target, nullptr);
    const QPointF at(20, 40 * index + 20);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
  }
};

TEST_F(LinkTest, LinksToOtherThanWebAddressesDoNothing) {
  const std::string other = dir.Write("other.htm", "<html><body>other page</body></html>");
  const std::vector<std::string> hrefs = {
      "javascript:document.getElementById('said').textContent='script ran'",
      "JavaScript:void(document.getElementById('said').textContent='script ran')",
      " javascript:document.getElementById('said').textContent='script ran'",
      "file://" + other,
      "other.htm",
      "data:text/html,<p>data page</p>",
      "about:blank",
      "mailto:agent@example.com",
  };
  std::vector<std::string> asked;
  browser->OnBeforeNavigate2 = [&](TComponent*, const std::string& url, bool&) { asked.push_back(url); };
  form.Show();
  for (std::size_t i = 0; i < hrefs.size(); ++i) {
    SCOPED_TRACE(hrefs[i]);
    const std::string page = PageWithLinks({hrefs[i]});
    browser->Navigate(page);
    ASSERT_TRUE(WaitForDocuments(i + 1));
    ASSERT_TRUE(Click(0));
    tktest::Pump(300);
    EXPECT_EQ(browser->LocationURL(), "file://" + page);
    EXPECT_NE(Shown(*browser).find("unchanged"), std::string::npos);
    EXPECT_FALSE(browser->Busy());
    EXPECT_EQ(asked.size(), i + 1);  // the page itself only
    EXPECT_EQ(completed.size(), i + 1);
  }
}

TEST_F(LinkTest, ALinkToAWebAddressIsFollowed) {
  HttpPeer peer;
  peer.Page("/quote", "the full quote");
  peer.Start();
  form.Show();
  browser->Navigate(PageWithLinks({peer.Address("/quote")}));
  ASSERT_TRUE(WaitForDocuments(1));
  ASSERT_TRUE(Click(0));
  ASSERT_TRUE(WaitForDocuments(2));
  EXPECT_EQ(completed[1], peer.Address("/quote"));
  EXPECT_EQ(browser->PageText(), "the full quote");
}

// A page from a local file reads no other local file and reaches no address by script.
TEST_F(WebBrowserTest, ALocalPageReadsNoOtherLocalFileAndReachesNoAddressByScript) {
  HttpPeer peer;
  peer.Start();
  const std::string secret = dir.Write("secret.txt", "the agency password");
  const std::string page = dir.Write("page.htm", R"(<html><body><p id='said'>waiting</p>
<script>
var said = [];
function tell(what) { said.push(what); document.getElementById('said').textContent = said.sort().join(' '); }
fetch('file://)" + secret + R"(').then(function (r) { return r.text(); })
  .then(function (t) { tell('fetch-file:' + t); }, function () { tell('fetch-file-refused'); });
var xhr = new XMLHttpRequest();
xhr.onload = function () { tell('xhr-file:' + xhr.responseText); };
xhr.onerror = function () { tell('xhr-file-refused'); };
try { xhr.open('GET', 'file://)" + secret + R"('); xhr.send(); } catch (e) { tell('xhr-file-refused'); }
fetch(')" + peer.Address("/fetch") + R"(', {mode: 'no-cors'})
  .then(function () { tell('fetch-remote-sent'); }, function () { tell('fetch-remote-refused'); });
navigator.sendBeacon(')" + peer.Address("/beacon") + R"(', 'data');
try { new WebSocket(')" + peer.Address("/socket", "ws") + R"('); } catch (e) {}
</script></body></html>)");
  browser->Navigate(page);
  ASSERT_TRUE(WaitForDocuments(1));
  std::string shown;
  ASSERT_TRUE(tktest::WaitUntil(
      [&] {
        shown = browser->PageText();
        return shown.find("fetch-file") != std::string::npos && shown.find("xhr-file") != std::string::npos &&
               shown.find("fetch-remote") != std::string::npos;
      },
      kLoadTimeoutMs))
      << shown;
  EXPECT_EQ(shown, "fetch-file-refused fetch-remote-refused xhr-file-refused");
  EXPECT_EQ(shown.find("password"), std::string::npos);
  tktest::Pump(300);
  for (const std::string& path : peer.Asked()) ADD_FAILURE() << "reached " << path;
}

// The engine answers after the reading gave up: the answer finds nothing to write to. A zero
// time-out is over before the engine answers, nearly always; an answer that still comes first
// must be the whole page.
TEST_F(WebBrowserTest, AnAnswerAfterTheTimeOutDoesNoHarm) {
  browser->Navigate(dir.Write("page.htm", "<html><body>late text</body></html>"));
  ASSERT_TRUE(WaitForDocuments(1));
  int gaveUp = 0;
  for (int i = 0; i < 5; ++i) {
    const std::string text = browser->PageText(0);
    const std::string html = browser->PageHtml(0);
    if (text.empty()) ++gaveUp;
    else EXPECT_EQ(text, "late text");
    if (html.empty()) ++gaveUp;
    else EXPECT_EQ(html, "<html><head></head><body>late text</body></html>");
  }
  ASSERT_GT(gaveUp, 0) << "every reading had its answer within no time at all";
  // Calls that reuse the stack the readings had, while their answers arrive.
  for (int i = 0; i < 20; ++i) {
    volatile char scratch[4096];
    for (char& c : const_cast<char(&)[4096]>(scratch)) c = static_cast<char>(i);
    tktest::Pump(20);
  }
  EXPECT_EQ(browser->PageText(), "late text");
}

}  // namespace
