// A page shown from a local file sends nothing by WebRTC: a peer connection with STUN and
// TURN servers on 127.0.0.1 gathers its candidates without a datagram reaching the UDP
// server or a connection reaching the TCP one, whichever frame of the page makes it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <sys/socket.h>

#include "support/loopback_listener.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "toolkit/form.h"
#include "toolkit/web_browser.h"

namespace {

using namespace tk;

// ICE gathering against servers that never answer can take a while; nothing should arrive
// in that time, and a page whose peer connection cannot start says so at once.
constexpr int kGatheringTimeoutMs = 90000;

// The script that makes a peer connection with both servers in the window `where` names and
// writes how it ended into the page's title: "complete" when the gathering of candidates
// ended, "refused: ..." when no peer connection could be made.
std::string PeerConnectionScript(const std::string& where, int udpPort, int tcpPort) {
  return R"(
function tell(what) { document.title = what; }
function gather(w) {
  try {
    var pc = new w.RTCPeerConnection({iceServers: [
      {urls: 'stun:127.0.0.1:)" +
         std::to_string(udpPort) + R"('},
      {urls: 'turn:127.0.0.1:)" +
         std::to_string(tcpPort) + R"(?transport=tcp', username: 'chosen-by-the-page', credential: 'x'},
      {urls: 'turn:127.0.0.1:)" +
         std::to_string(udpPort) + R"(?transport=udp', username: 'chosen-by-the-page', credential: 'x'}]});
    pc.createDataChannel('leak');
    pc.onicegatheringstatechange = function () { if (pc.iceGatheringState === 'complete') tell('complete'); };
    pc.createOffer().then(function (offer) { return pc.setLocalDescription(offer); })
      .catch(function (e) { tell('refused: ' + e); });
    window.keep = pc;
  } catch (e) { tell('refused: ' + e); }
}
)" + where;
}

struct FrameCase {
  const char* name;
  const char* where;        // script that calls gather() with the window that makes the connection
  const char* markup = "";  // the page's own markup before the script
};

void PrintTo(const FrameCase& frameCase, std::ostream* out) { *out << frameCase.name; }

class LocalPageWebRtcTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(LocalPageWebRtcTest, SendsNothingToStunOrTurnServers) {
  tktest::LoopbackListener udp(SOCK_DGRAM);
  tktest::LoopbackListener tcp(SOCK_STREAM);
  ASSERT_TRUE(udp.Bound() && tcp.Bound());
  testsupport::TempDir dir;
  TForm form;
  auto* browser = Make<TWebBrowser>(&form, &form, "wbResponse");
  const std::string page =
      dir.Write("ZUV1.htm", std::string("<html><head><title>waiting</title></head><body>") + GetParam().markup + "<script>" +
                                PeerConnectionScript(GetParam().where, udp.Port(), tcp.Port()) +
                                "</script></body></html>");
  browser->Navigate(page);
  std::string title;
  const bool ended = tktest::WaitUntil(
      [&] {
        title = tktest::PageTitle(*browser);
        return udp.Datagrams() > 0 || tcp.Connections() > 0 || title == "complete" ||
               title.rfind("refused", 0) == 0;
      },
      kGatheringTimeoutMs);
  EXPECT_TRUE(ended) << "the page's peer connection neither ended its gathering nor was refused";
  tktest::Pump(200);
  EXPECT_EQ(udp.Datagrams(), 0) << "datagrams reached the STUN server (page: " << title << ")";
  EXPECT_EQ(tcp.Connections(), 0) << "connections reached the TURN server (page: " << title << ")";
  TWebBrowser::CloseBrowserWindows();
}

// Each way a page can reach a window of its own making; a fresh window has the engine's own
// constructors, whatever was taken from the page's.
INSTANTIATE_TEST_SUITE_P(
    Frames, LocalPageWebRtcTest,
    ::testing::Values(
        FrameCase{"ThePageItself", "gather(window);"},
        FrameCase{"AFreshFrame",
                  "var f = document.createElement('iframe'); document.body.appendChild(f); gather(frames[0]);"},
        FrameCase{"AFrameAsItLoads",
                  "var f = document.createElement('iframe'); f.onload = function () { gather(frames[0]); };"
                  "document.body.appendChild(f);"},
        FrameCase{"AFrameInAContainer",
                  "var d = document.createElement('div'); d.appendChild(document.createElement('iframe'));"
                  "document.body.appendChild(d); gather(d.firstChild.contentWindow);"},
        FrameCase{"AFrameStillLoadingItsAddress",
                  "var f = document.createElement('iframe'); f.src = 'missing.htm'; document.body.appendChild(f);"
                  "gather(f.contentWindow);"},
        FrameCase{"AFrameFromMarkup",
                  "document.body.insertAdjacentHTML('beforeend', '<iframe></iframe>'); gather(frames[0]);"},
        FrameCase{"AFrameWrittenIntoThePage", "document.write('<iframe></iframe>'); gather(frames[0]);"},
        FrameCase{"AFrameOfThePagesMarkup", "gather(frames[0]);", "<iframe></iframe>"},
        FrameCase{"AFrameInAClosedShadowTree",
                  "var r = document.body.appendChild(document.createElement('div')).attachShadow({mode: 'closed'});"
                  "var f = r.appendChild(document.createElement('iframe')); gather(f.contentWindow);"},
        FrameCase{"AFrameInAFreshFrame",
                  "var f = document.createElement('iframe'); document.body.appendChild(f);"
                  "var d = f.contentDocument; d.body.appendChild(d.createElement('iframe')); gather(frames[0][0]);"},
        FrameCase{"AFrameOfItsOwnSource",
                  "var f = document.createElement('iframe');"
                  "f.srcdoc = '<script>parent.gather(window)<\\/script>'; document.body.appendChild(f);"},
        FrameCase{"AFrameWhoseOwnScriptMakesIt",
                  "var f = document.createElement('iframe');"
                  "f.srcdoc = '<script>' + gather.toString() + ';function tell(w){parent.document.title=w}"
                  ";gather(window)<\\/script>'; document.body.appendChild(f);"},
        FrameCase{"ANewWindow", "gather(window.open(''));"}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace
