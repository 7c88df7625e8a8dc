// The browser control on real pages: lazy engine start, navigation to local files and a
// local HTTP peer, the cancellable before-navigate event, document complete, busy and stop,
// and a screenshot of a rendered page.
#include "toolkit/web_browser.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

#include "platform/exception.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "toolkit/form.h"

namespace {

using namespace tk;

constexpr int kLoadTimeoutMs = 30000;

// Accepts connections on 127.0.0.1, keeps what the browser sent, and answers with a small
// page unless told to stay silent.
class LocalPeer {
 public:
  explicit LocalPeer(bool answer = true) : answer_(answer) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
          request_ += socket->readAll();
          if (!answer_ || !request_.contains("\r\n\r\n")) return;
          const QByteArray body = "<html><body>from peer</body></html>";
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/page"; }
  const QByteArray& Request() const { return request_; }

 private:
  bool answer_;
  QTcpServer server_;
  QByteArray request_;
};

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
  LocalPeer peer;
  browser->Navigate(peer.Address(), "X-Carrier: ABC\r\nX-Attempt: 2\r\n");
  ASSERT_TRUE(WaitForDocuments(1));
  EXPECT_TRUE(peer.Request().contains("X-Carrier: ABC\r\n")) << peer.Request().toStdString();
  EXPECT_TRUE(peer.Request().contains("X-Attempt: 2\r\n"));
  EXPECT_EQ(browser->PageText(), "from peer");
}

TEST(WebBrowserAsRoot, WithItsSandboxOnTheEngineIsNotStartedAndNavigateSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root meets the sandbox's refusal";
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
  LocalPeer silent(false);
  browser->Navigate(silent.Address());
  ASSERT_TRUE(tktest::WaitUntil([&] { return !silent.Request().isEmpty(); }, kLoadTimeoutMs));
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
