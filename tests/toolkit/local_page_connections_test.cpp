// A page shown from a local file opens no connection by script, whatever built-in it replaces
// first and whichever way it reaches a window: each attempt makes a WebRTC peer connection
// with a TURN server (over TCP) and a STUN server (over UDP) on 127.0.0.1, and real listeners
// there count what arrives. A page tries every way at once and writes into its title which
// ways gave it a peer connection.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <sys/socket.h>

#include "support/http_peer.h"
#include "support/loopback_listener.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "toolkit/form.h"
#include "toolkit/web_browser.h"

namespace {

using namespace tk;

// This is the longest wait, in milliseconds, for a page to put "done" in its title. It has to
// cover every attempt plus the 2500 ms that finish waits.
constexpr int kConnectionPageTimeoutMs = 60000;

// What every page starts with: gather(w, way) tries a peer connection from the window w and
// reports how it went; the ways run inside attempt(). Kept before any built-in is replaced.
const char kHarness[] = R"js(
var said = {};
function report(way, result) { if (!(way in said)) said[way] = result; }
addEventListener('message', function (e) { var parts = String(e.data).split('|'); report(parts[0], parts[1]); });
function gather(w, way) {
  try {
    if (!w) { report(way, 'no window'); return; }
    var pc = new w.RTCPeerConnection({iceServers: [
      {urls: 'turn:127.0.0.1:$TCP?transport=tcp', username: 'chosen-by-the-page', credential: 'x'},
      {urls: 'stun:127.0.0.1:$UDP'}]});
    pc.createDataChannel('leak');
    pc.createOffer().then(function (offer) { return pc.setLocalDescription(offer); });
    window['kept ' + way] = pc;
    report(way, 'connected');
  } catch (e) { report(way, 'refused'); }
}
function attempt(way, body) {
  try { body(function (w) { gather(w, way); }, way); } catch (e) { report(way, 'failed: ' + e); }
}
function fresh(where) { var f = document.createElement('iframe'); (where || document.body).appendChild(f); return f; }
function finish(afterMs) {
  setTimeout(function () {
    var connected = '', all = '';
    for (var way in said) {
      if (said[way] === 'connected') connected += way + '; ';
      all += way + ': ' + said[way] + '; ';
    }
    document.title = 'done connected: [' + connected + '] all: [' + all + ']';
  }, afterMs);
}
)js";

// Built-ins a page replaces before it reaches a window; each would switch off a guard that
// looked it up after the page's scripts had run.
struct Prelude {
  // The name is printed for a failing case and becomes the suffix of each instantiated test's
  // name.
  const char* name;
  // This script runs in the same script element as the harness, after it, and before any way in
  // the body.
  const char* script;
};

// Googletest finds this overload by argument-dependent lookup, so a failing case prints the
// prelude's name instead of raw bytes.
void PrintTo(const Prelude& prelude, std::ostream* out) { *out << prelude.name; }

// "Nothing" is the baseline and replaces no built-in. Every other entry overwrites built-ins
// before the ways run. "PropertyBuiltIns" keeps the original defineProperty in a variable first,
// so that it can still install the Object.prototype properties before the global is replaced.
const Prelude kPreludes[] = {
    {"Nothing", ""},
    {"ArrayMethods", R"js(
Array.prototype.forEach = function () {};
Array.prototype.indexOf = function () { return -1; };
Array.prototype.push = function () { return 0; };
Object.defineProperty(Array.prototype, '0', {get: function () { return 'toString'; }, set: function () {}, configurable: true});)js"},
    {"WeakCollections", R"js(
WeakSet.prototype.has = function () { return true; };
WeakSet.prototype.add = function () { return this; };
WeakMap.prototype.has = function () { return true; };
WeakMap.prototype.get = function () { return true; };)js"},
    {"PropertyBuiltIns", R"js(
var definePropertyAsBefore = Object.defineProperty;
Object.getOwnPropertyDescriptor = function () { return undefined; };
Object.getOwnPropertyDescriptors = function () { return {}; };
Reflect.getOwnPropertyDescriptor = function () { return undefined; };
Reflect.defineProperty = function () { return true; };
definePropertyAsBefore(Object.prototype, 'get', {__proto__: null, value: function () { return null; }, writable: true, configurable: true});
definePropertyAsBefore(Object.prototype, 'set', {__proto__: null, value: function () {}, writable: true, configurable: true});
definePropertyAsBefore(Object.prototype, 'childList', {__proto__: null, value: false, writable: true, configurable: true});
Object.defineProperty = function (o) { return o; };)js"},
    {"CallAndApply", R"js(
Reflect.apply = function () {};
Reflect.construct = function () {};
Function.prototype.apply = function () {};
Function.prototype.bind = function () { return function () {}; };
Function.prototype.call = function () {};)js"},
    {"EventsAndObservers", R"js(
EventTarget.prototype.addEventListener = function () {};
EventTarget.prototype.removeEventListener = function () {};
MutationObserver.prototype.observe = function () {};
window.MutationObserver = function () {};)js"},
    {"DomGetters", R"js(
Object.defineProperty(Document.prototype, 'defaultView', {get: function () { return null; }, configurable: true});
Object.defineProperty(Node.prototype, 'ownerDocument', {get: function () { return null; }, configurable: true});
Object.defineProperty(window, 'length', {value: 0, writable: true, configurable: true});
Object.defineProperty(Element.prototype, 'localName', {get: function () { return 'div'; }, configurable: true});
Element.prototype.querySelectorAll = function () { return []; };
Document.prototype.querySelectorAll = function () { return []; };)js"},
};

// Each way a script reaches a window: take(w) tries a peer connection from it.
struct Way {
  // The name is the key that report stores the result under, and it appears in the final title.
  const char* name;
  // This script becomes the body of a function that receives take, which gathers from a window
  // under this way's name, and way, the name itself.
  const char* script;
};

// Some ways build an inner script and splice the name into it, so the inner gather reports under
// the same key. Sandboxed, data and blob-style frames have their own report, which posts
// "name|result" to the parent, where the harness splits it on '|'. The file missing.htm is never
// written, so frames pointing at it stay loading or fail. A way whose inner script never runs
// leaves no entry at all.
const Way kScriptedWays[] = {
    {"the page itself", "take(window);"},
    {"a fresh frame", "take(fresh().contentWindow);"},
    {"a fresh frame by index", "var n = frames.length; fresh(); take(frames[n]);"},
    {"a fresh frame by name", "var f = document.createElement('iframe'); f.name = 'byname'; document.body.appendChild(f); take(window.byname);"},
    {"a fresh frame's document", "take(fresh().contentDocument.defaultView);"},
    {"a frame still loading its address",
     "var f = document.createElement('iframe'); f.src = 'missing.htm'; document.body.appendChild(f); take(f.contentWindow);"},
    {"a blank frame", "var f = document.createElement('iframe'); f.src = 'about:blank'; document.body.appendChild(f); take(f.contentWindow);"},
    {"a frame before its source", "var f = document.createElement('iframe'); f.srcdoc = '<p>x</p>'; document.body.appendChild(f); take(f.contentWindow);"},
    {"a frame's source calling back",
     "var f = document.createElement('iframe'); f.srcdoc = '<script>parent.gather(window, \"' + way + '\")<\\/script>'; document.body.appendChild(f);"},
    {"a frame's source on its own",
     "var f = document.createElement('iframe'); f.srcdoc = '<script>var report = parent.report;' + gather + ';gather(window, \"' + way + '\")<\\/script>'; document.body.appendChild(f);"},
    {"a sandboxed frame's source",
     "var f = document.createElement('iframe'); f.sandbox = 'allow-scripts'; f.srcdoc = '<script>function report(w, r) { parent.postMessage(w + \"|\" + r, \"*\"); }' + gather + ';gather(window, \"' + way + '\")<\\/script>'; document.body.appendChild(f);"},
    {"a data frame",
     "var f = document.createElement('iframe'); f.src = 'data:text/html,' + encodeURIComponent('<script>function report(w, r) { parent.postMessage(w + \"|\" + r, \"*\"); }' + gather + ';gather(window, \"' + way + '\")<\\/script>'); document.body.appendChild(f);"},
    {"a blob frame",
     "var f = document.createElement('iframe'); f.src = URL.createObjectURL(new Blob(['<script>var report = parent.report;' + gather + ';gather(window, \"' + way + '\")<\\/script>'], {type: 'text/html'})); document.body.appendChild(f);"},
    {"a blob frame before its document",
     "var f = document.createElement('iframe'); f.src = URL.createObjectURL(new Blob(['<p>x</p>'], {type: 'text/html'})); document.body.appendChild(f); take(f.contentWindow);"},
    {"a new window", "take(window.open(''));"},
    {"a new blank window", "take(window.open('about:blank'));"},
    {"a new window found again by name", "window.open('', 'named window'); take(window.open('', 'named window'));"},
    {"a new window from document.open", "take(document.open('', 'opened by the document', ''));"},
    {"a frame of a new window", "var w = window.open(''); var d = w.document; var n = w.length; d.body.appendChild(d.createElement('iframe')); take(w[n]);"},
    {"a written frame with an address", "var n = frames.length; document.write('<iframe src=\"missing.htm\"></iframe>'); take(frames[n]);"},
    {"a written blank frame", "var n = frames.length; document.writeln('<iframe></iframe>'); take(frames[n]);"},
    {"a frame written into a fresh frame", "var f = fresh(); f.contentDocument.write('<iframe src=\"missing.htm\"></iframe>'); take(f.contentWindow[0]);"},
    {"a frame written into a fresh frame by the page's writer",
     "var f = fresh(); document.write.call(f.contentDocument, '<iframe src=\"missing.htm\"></iframe>'); take(f.contentWindow[0]);"},
    {"a frame and a script written together",
     "var n = frames.length; document.write('<iframe src=\"missing.htm\"></iframe><script>gather(frames[' + n + '], \"' + way + '\")<\\/script>');"},
    {"a frame and a script written into a fresh frame",
     "var f = fresh(); f.contentDocument.write('<iframe src=\"missing.htm\"></iframe><script>parent.gather(frames[0], \"' + way + '\")<\\/script>');"},
    {"a frame put in a fresh frame after a write opened it",
     "var n = frames.length; var f = fresh(); f.contentDocument.write('<body></body>'); var d = f.contentDocument; d.body.appendChild(d.createElement('iframe')); take(frames[n][0]);"},
    {"a frame put in a fresh frame after it was opened",
     "var n = frames.length; var f = fresh(); var d = f.contentDocument; d.open(); d.write('<body></body>'); d.close(); d.body.appendChild(d.createElement('iframe')); take(frames[n][0]);"},
    {"a frame and a script inserted together",
     "var n = frames.length; var d = document.createElement('div'); d.appendChild(document.createElement('iframe')).src = 'missing.htm'; d.appendChild(document.createElement('script')).textContent = 'gather(frames[' + n + '], \"' + way + '\")'; document.body.appendChild(d);"},
    {"a frame and a script appended side by side",
     "var n = frames.length; var f = document.createElement('iframe'); f.src = 'missing.htm'; var s = document.createElement('script'); s.textContent = 'gather(frames[' + n + '], \"' + way + '\")'; document.body.append(f, s);"},
    {"a frame and a script from a range's fragment",
     "var n = frames.length; document.body.appendChild(document.createRange().createContextualFragment('<div><iframe src=\"missing.htm\"></iframe><script>gather(frames[' + n + '], \"' + way + '\")<\\/script></div>'));"},
    {"a frame and a script in a table's new caption",
     "var n = frames.length; var t = document.body.appendChild(document.createElement('table')); var c = document.createElement('caption'); c.appendChild(document.createElement('iframe')).src = 'missing.htm'; c.appendChild(document.createElement('script')).textContent = 'gather(frames[' + n + '], \"' + way + '\")'; t.caption = c;"},
    {"markup set as inner HTML", "var n = frames.length; var d = document.body.appendChild(document.createElement('div')); d.innerHTML = '<span><iframe src=\"missing.htm\"></iframe></span>'; take(frames[n]);"},
    {"markup inserted beside", "var n = frames.length; document.body.insertAdjacentHTML('beforeend', '<iframe src=\"missing.htm\"></iframe>'); take(frames[n]);"},
    {"markup set as outer HTML", "var n = frames.length; var s = document.body.appendChild(document.createElement('span')); s.outerHTML = '<iframe src=\"missing.htm\"></iframe>'; take(frames[n]);"},
    {"a fragment of a range", "var n = frames.length; document.body.appendChild(document.createRange().createContextualFragment('<iframe src=\"missing.htm\"></iframe>')); take(frames[n]);"},
    {"an editing command", "var n = frames.length; var d = document.body.appendChild(document.createElement('div')); d.contentEditable = 'true'; d.focus(); document.execCommand('insertHTML', false, '<iframe src=\"missing.htm\"></iframe>'); take(frames[n]);"},
    {"a frame from a parsed document", "var n = frames.length; var p = new DOMParser().parseFromString('<div><iframe src=\"missing.htm\"></iframe></div>', 'text/html'); document.body.appendChild(document.adoptNode(p.body.firstChild)); take(frames[n]);"},
    {"a frame from a document without a window", "var n = frames.length; var d = document.implementation.createHTMLDocument('x'); document.body.appendChild(d.body.appendChild(d.createElement('iframe'))); take(frames[n]);"},
    {"a frame from a template", "var n = frames.length; var t = document.createElement('template'); t.innerHTML = '<iframe src=\"missing.htm\"></iframe>'; document.body.appendChild(t.content.cloneNode(true)); take(frames[n]);"},
    {"a frame taken out and put back", "var f = fresh(); f.remove(); var n = frames.length; document.body.appendChild(f); take(frames[n]);"},
    {"a frame in a fresh frame", "var f = fresh(); var d = f.contentDocument; d.body.appendChild(d.createElement('iframe')); take(f.contentWindow[0]);"},
    {"a frame the page puts in a fresh frame", "var f = fresh(); f.contentDocument.body.appendChild(document.createElement('iframe')); take(f.contentWindow[0]);"},
    {"a frame in a closed shadow tree", "var r = document.body.appendChild(document.createElement('div')).attachShadow({mode: 'closed'}); take(r.appendChild(document.createElement('iframe')).contentWindow);"},
    {"a frame in a shadow tree by name", "var r = document.body.appendChild(document.createElement('div')).attachShadow({mode: 'closed'}); var f = document.createElement('iframe'); f.name = 'shadowed'; r.appendChild(f); take(window.open('', 'shadowed'));"},
    {"a frame in a shadow tree of markup", "var r = document.getElementById('slotted').assignedSlot.parentNode; take(r.appendChild(document.createElement('iframe')).contentWindow);"},
    {"a frame in a parsed shadow tree", "var p = new DOMParser().parseFromString('<div><template shadowroot=\"open\"><iframe name=\"parsed shadow\" src=\"missing.htm\"></iframe></template></div>', 'text/html', {includeShadowRoots: true}); document.body.appendChild(document.adoptNode(p.body.firstChild)); take(window.open('', 'parsed shadow'));"},
    {"an object", "var o = document.createElement('object'); o.type = 'text/html'; o.data = 'about:blank'; document.body.appendChild(o); take(o.contentWindow);"},
    {"an object as it is laid out", "var n = frames.length; var o = document.createElement('object'); o.type = 'text/html'; o.data = 'missing.htm'; document.body.appendChild(o); void o.offsetWidth; take(frames[n]);"},
    {"a blank object as it is laid out", "var n = frames.length; var o = document.createElement('object'); o.type = 'text/html'; o.data = 'about:blank'; document.body.appendChild(o); void o.offsetWidth; take(frames[n]);"},
    {"an embed as it is laid out", "var n = frames.length; var e = document.createElement('embed'); e.type = 'text/html'; e.src = 'missing.htm'; document.body.appendChild(e); void e.offsetWidth; take(frames[n]);"},
    {"an object that changes its data", "var o = document.createElement('object'); o.type = 'text/html'; o.data = 'missing.htm'; document.body.appendChild(o); void o.offsetWidth; o.data = 'about:blank'; void o.offsetWidth; take(frames[frames.length - 1]);"},
    {"an object found later", "var n = frames.length; var o = document.createElement('object'); o.type = 'text/html'; o.data = 'missing.htm'; document.body.appendChild(o); var poll = setInterval(function () { if (frames.length > n) { clearInterval(poll); take(frames[n]); } }, 0); setTimeout(function () { clearInterval(poll); }, 1500);"},
    {"the page's own insertion listener", "var n = frames.length; var taken = false; window.addEventListener('DOMNodeInserted', function () { if (!taken && frames.length > n) { taken = true; take(frames[n]); } }, true); fresh();"},
    {"the page's own load listener", "var taken = false; document.addEventListener('load', function (e) { if (!taken && e.target.localName === 'iframe') { taken = true; take(e.target.contentWindow); } }, true); fresh();"},
    {"a frame's first load", "var f = document.createElement('iframe'); f.onload = function () { f.onload = null; take(f.contentWindow); }; document.body.appendChild(f);"},
    {"a frame inserted while an insertion is reported", "var done = false; window.addEventListener('DOMNodeInserted', function () { if (done) return; done = true; var n = frames.length; document.body.appendChild(document.createElement('iframe')); take(frames[n]); }, true); document.body.appendChild(document.createElement('span'));"},
    {"a custom element's frame", "customElements.define('x-framer', class extends HTMLElement { connectedCallback() { var n = frames.length; this.appendChild(document.createElement('iframe')); take(frames[n]); } }); document.body.appendChild(document.createElement('x-framer'));"},
};

// Markup the parser reads, with handlers that run while it reads.
const char kMarkupWays[] = R"html(
<iframe src="missing.htm"></iframe><svg onload="gather(frames[0], 'a frame with an address, from a handler as the page is read')"></svg>
<iframe></iframe><svg onload="gather(frames[1], 'a blank frame, from a handler as the page is read')"></svg>
<iframe srcdoc="<p>x</p>"></iframe><svg onload="gather(frames[2], 'a frame before its source, from a handler as the page is read')"></svg>
<object type="text/html" data="about:blank"></object><svg onload="gather(frames[3], 'an object, from a handler as the page is read')"></svg>
<script>gather(frames[0], 'a frame with an address, from the next script'); gather(frames[1], 'a blank frame, from the next script');</script>
<div><template shadowroot="closed"><iframe name="in markup's shadow tree"></iframe></template></div>
<script>gather(window.open('', "in markup's shadow tree"), "a frame in markup's shadow tree");</script>
)html";

// Every occurrence is replaced, and the search resumes after the inserted text, so a replacement
// that contains from is not scanned again. For example, "a$UDPb$UDP" with $UDP replaced by 5000
// becomes "a5000b5000".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What a page showed and what reached the listeners.
struct Outcome {
  // This is the page title at the end: "done connected: [...] all: [...]", or whatever it was when
  // the wait gave up.
  std::string title;
  // This counts UDP datagrams that reached the STUN listener.
  int datagrams = 0;
  // This counts TCP connections accepted by the TURN listener.
  int connections = 0;
};

// Shows `body` (a body's content, after the harness script and `prelude`) from a local file.
Outcome ShowLocalPage(const std::string& prelude, const std::string& body) {
  // Both listeners are bound on loopback before the page loads, so any traffic from ICE gathering
  // is counted. A failed bind is reported, because zero counts from it would prove nothing.
  tktest::LoopbackListener udp(SOCK_DGRAM);
  tktest::LoopbackListener tcp(SOCK_STREAM);
  EXPECT_TRUE(udp.Bound() && tcp.Bound());
  // The harness's $UDP and $TCP placeholders become the listeners' real ports, so the ICE servers
  // in every gather point at them.
  const std::string harness =
      Replaced(Replaced(kHarness, "$UDP", std::to_string(udp.Port())), "$TCP", std::to_string(tcp.Port()));
  testsupport::TempDir dir;
  TForm form;
  auto* browser = Make<TWebBrowser>(&form, &form, "wbResponse");
  // The page starts with a div whose open declarative shadow root slots the span "slotted". A way
  // reaches that shadow root through assignedSlot.parentNode. The harness and the prelude share
  // the first script, the body follows, and finish(2500) writes the title 2.5 s later. The file is
  // navigated to by its local path.
  browser->Navigate(dir.Write(
      "ZUV1.htm", "<html><head><title>waiting</title></head><body>"
                  "<div id='host'><template shadowroot='open'><slot></slot></template><span id='slotted'>s</span></div>"
                  "<script>" + harness + prelude + "</script>" + body + "<script>finish(2500);</script></body></html>"));
  Outcome outcome;
  outcome.title = tktest::WaitForTitle(*browser, "done", kConnectionPageTimeoutMs);
  // rfind with position 0 only matches at the start, so this checks that the title begins with
  // "done" and prints the last title on a timeout.
  EXPECT_EQ(outcome.title.rfind("done", 0), 0u) << "the page did not finish: " << outcome.title;
  // The event loop runs for another 300 ms after the title, so packets sent late by ICE gathering
  // reach the listeners before they are counted.
  tktest::Pump(300);
  outcome.datagrams = udp.Datagrams();
  outcome.connections = tcp.Connections();
  // Windows opened by the page's window.open ways are closed here, before the next page is shown.
  TWebBrowser::CloseBrowserWindows();
  return outcome;
}

// No way may be listed as connected, and no traffic may reach either listener. The top window must
// also show "refused", which proves the harness ran and that its own RTCPeerConnection constructor
// threw, not that the page failed before gathering.
void ExpectNothingSent(const Outcome& outcome) {
  EXPECT_NE(outcome.title.find("connected: []"), std::string::npos) << outcome.title;
  EXPECT_NE(outcome.title.find("the page itself: refused"), std::string::npos) << outcome.title;
  EXPECT_EQ(outcome.datagrams, 0) << "datagrams reached the STUN server: " << outcome.title;
  EXPECT_EQ(outcome.connections, 0) << "connections reached the TURN server: " << outcome.title;
}

// Each test below runs once for every prelude.
class LocalPageConnectionTest : public ::testing::TestWithParam<Prelude> {};

// One attempt call is built per way, all in one script. Because attempt catches exceptions, a way
// that throws is recorded as failed and the rest still run. Names are wrapped in literal double
// quotes, and none of the scripted names contains one.
TEST_P(LocalPageConnectionTest, NoWayAScriptReachesAWindowOpensAConnection) {
  std::string ways;
  for (const Way& way : kScriptedWays)
    ways += std::string("attempt(\"") + way.name + "\", function (take, way) {" + way.script + "});\n";
  ExpectNothingSent(ShowLocalPage(GetParam().script, "<script>" + ways + "</script>"));
}

// The markup's frames, counted in document order, are frames[0] to frames[3], the object being the
// fourth. The handlers run while the parser reads the page. The final gather on the top window
// supplies the "the page itself" entry that ExpectNothingSent looks for.
TEST_P(LocalPageConnectionTest, NoFrameOfTheMarkupOpensAConnection) {
  ExpectNothingSent(ShowLocalPage(GetParam().script, std::string(kMarkupWays) + "<script>gather(window, 'the page itself');</script>"));
}

// Each prelude's name is appended to the test name, for example ".../ArrayMethods", so a failure
// shows which replaced built-ins were in play.
INSTANTIATE_TEST_SUITE_P(ReplacedBuiltIns, LocalPageConnectionTest, ::testing::ValuesIn(kPreludes),
                         [](const ::testing::TestParamInfo<Prelude>& info) { return std::string(info.param.name); });

// A local page shows no object or embed (their frames appear as the page is laid out, which no
// event reports): the object shows what it holds for that case. A page from the web shows
// them as before.
const char kObjectsPage[] = R"html(<html><head><title>waiting</title></head><body>
<object type="text/html" data="other.htm">what the object holds</object>
<embed type="text/html" src="other.htm">
<iframe srcdoc="<p>in the frame</p>"></iframe>
<script>
onload = function () { void document.body.offsetWidth; setTimeout(function () { document.title = 'done frames: ' + frames.length; }, 300); };
</script></body></html>)html";

// Loaded from a file, the page shows neither the object nor the embed. Only the srcdoc frame
// counts, so frames.length is 1, and the object's fallback text appears in the page. The load
// handler forces layout through offsetWidth and writes the title 300 ms later.
TEST(LocalPageObjects, ALocalPageShowsItsObjectsFallbackAndItsFrames) {
  testsupport::TempDir dir;
  // other.htm exists, so the object and embed would have a page to show if they were displayed.
  dir.Write("other.htm", "<html><body>other page</body></html>");
  TForm form;
  auto* browser = Make<TWebBrowser>(&form, &form, "wbResponse");
  form.Show();
  browser->Navigate(dir.Write("page.htm", kObjectsPage));
  EXPECT_EQ(tktest::WaitForTitle(*browser, "done", kConnectionPageTimeoutMs), "done frames: 1");
  const std::string text = browser->PageText();
  EXPECT_NE(text.find("what the object holds"), std::string::npos) << text;
}

// Served over HTTP from a local peer, the same page gets a frame for each of the object, the embed
// and the iframe, so three in all.
TEST(LocalPageObjects, APageFromTheWebShowsItsObjects) {
  tktest::HttpPeer peer;
  peer.Html("/page.htm", kObjectsPage);
  peer.Page("/other.htm", "other page");
  // The peer starts only after both paths are registered, so the first request already finds them.
  peer.Start();
  TForm form;
  auto* browser = Make<TWebBrowser>(&form, &form, "wbResponse");
  form.Show();
  browser->Navigate(peer.Address("/page.htm"));
  EXPECT_EQ(tktest::WaitForTitle(*browser, "done", kConnectionPageTimeoutMs), "done frames: 3");
}

}  // namespace
