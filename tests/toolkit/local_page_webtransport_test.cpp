// A page shown from a local file sends nothing by WebTransport: the engine has none, in the
// page, its frames or its workers (where no script of the program runs), whatever the
// environment gives the engine. Each attempt opens a session with a UDP listener on
// 127.0.0.1, which counts the QUIC datagrams that reach it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/socket.h>

#include "support/loopback_listener.h"
#include "support/mapped_libraries.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "toolkit/form.h"
#include "toolkit/web_browser.h"

namespace {

using namespace tk;

constexpr int kSessionTimeoutMs = 60000;
constexpr char kWebTransportChildVariable[] = "ZUV_WEBTRANSPORT_CHILD";

// try_session(way, report) opens a session in whatever global it runs in; each way reports
// "sent" or "refused" to the page, which writes them all into its title.
const char kSessionPage[] = R"html(<html><head><title>waiting</title></head><body><script>
var said = {};
function report(way, result) { if (!(way in said)) said[way] = result; }
var trySession = 'function trySession(way, report) {' +
  ' try { var session = new WebTransport("https://127.0.0.1:$UDP/leak"); session.ready.catch(function () {});' +
  ' report(way, "sent"); } catch (e) { report(way, "refused"); } }';
var fromWorker = 'function (way, result) { postMessage(way + "|" + result); }';
function listen(worker, way) {
  worker.onmessage = function (e) { var parts = String(e.data).split('|'); report(parts[0], parts[1]); };
  worker.onerror = function () { report(way, 'no worker'); };
}
eval(trySession);
trySession('the page itself', report);
var frame = document.body.appendChild(document.createElement('iframe'));
frame.srcdoc = '<script>' + trySession + ';trySession("a frame", parent.report)<\/script>';
var blob = URL.createObjectURL(new Blob([trySession + ';trySession("a worker", ' + fromWorker + ')'], {type: 'text/javascript'}));
listen(new Worker(blob), 'a worker');
listen(new Worker('data:text/javascript,' + encodeURIComponent(trySession + ';trySession("a worker from data", ' + fromWorker + ')')), 'a worker from data');
var inner = trySession + ';trySession("a worker of a worker", ' + fromWorker + ')';
var outer = 'var w = new Worker(URL.createObjectURL(new Blob([' + JSON.stringify(inner) + '], {type: "text/javascript"})));' +
  'w.onmessage = function (e) { postMessage(e.data); };';
listen(new Worker(URL.createObjectURL(new Blob([outer], {type: 'text/javascript'}))), 'a worker of a worker');
setTimeout(function () {
  var all = '';
  for (var way in said) all += way + ': ' + said[way] + '; ';
  document.title = 'done ' + all;
}, 2500);
</script></body></html>)html";

void ExpectNoSession() {
  tktest::LoopbackListener udp(SOCK_DGRAM);
  ASSERT_TRUE(udp.Bound());
  testsupport::TempDir dir;
  TForm form;
  auto* browser = Make<TWebBrowser>(&form, &form, "wbResponse");
  std::string page = kSessionPage;
  page.replace(page.find("$UDP"), 4, std::to_string(udp.Port()));
  browser->Navigate(dir.Write("ZUV1.htm", page));
  const std::string title = tktest::WaitForTitle(*browser, "done", kSessionTimeoutMs);
  ASSERT_EQ(title.rfind("done", 0), 0u) << title;
  tktest::Pump(300);
  EXPECT_EQ(title.find(": sent"), std::string::npos) << title;
  for (const char* way : {"the page itself", "a frame", "a worker", "a worker from data", "a worker of a worker"})
    EXPECT_NE(title.find(std::string(way) + ": refused;"), std::string::npos) << way << " in " << title;
  EXPECT_EQ(udp.Datagrams(), 0) << "datagrams reached the listener: " << title;
}

TEST(LocalPageWebTransport, NoWindowOrWorkerOfTheEngineHasIt) { ExpectNoSession(); }

// The environment's switches for the engine come first; the program's hold over them.
TEST(LocalPageWebTransport, NotEvenWhenTheEnvironmentAsksForIt) {
  const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const std::string asked = std::string(given ? given : "") +
                            " --enable-blink-features=WebTransport --disable-blink-features=Notifications";
  testsupport::ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", asked.c_str());
  std::string command;
  EXPECT_EQ(testsupport::RunInAFreshProgram("LocalPageWebTransport.InAFreshProgram", kWebTransportChildVariable, &command), 0)
      << "run " << command << " with " << kWebTransportChildVariable << "=1 to see why";
}

TEST(LocalPageWebTransport, InAFreshProgram) {
  if (!std::getenv(kWebTransportChildVariable)) GTEST_SKIP() << "runs in the fresh program of the test above";
  ExpectNoSession();
}

}  // namespace
