// The browser engine module: Qt WebEngine views for the browser control, loaded by the control
// when it first shows a page.
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>

#include "toolkit/browser_engine.h"

namespace tk {
namespace {

// Links leave the page only for http and https addresses.
bool IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// A click on a link whose address is not http or https does nothing. The engine runs a
// "javascript:" link inside the page without a navigation request, and reports a script's
// navigation as a link click too, so the click itself is refused, from a world of its own
// that the page's scripts cannot reach.
const char kLinkGuardScript[] = R"(
(function () {
  function refuse(event) {
    var target = event.target;
    if (!target || !target.closest) return;
    var link = target.closest('a[href], area[href]');
    if (!link) return;
    var href = link.getAttribute('href');
    var protocol;
    try { protocol = new URL(href, document.baseURI).protocol; } catch (e) { protocol = ''; }
    if (protocol !== 'http:' && protocol !== 'https:') event.preventDefault();
  }
  window.addEventListener('click', refuse, true);
  window.addEventListener('auxclick', refuse, true);
})();
)";

// Requests that only a script makes: reading addresses and reporting to them.
bool IsScriptRequest(QWebEngineUrlRequestInfo::ResourceType type) {
  switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
    case QWebEngineUrlRequestInfo::ResourceTypePing:
    case QWebEngineUrlRequestInfo::ResourceTypeCspReport:
    case QWebEngineUrlRequestInfo::ResourceTypeWebSocket:
    case QWebEngineUrlRequestInfo::ResourceTypeWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
    case QWebEngineUrlRequestInfo::ResourceTypePrefetch:
      return true;
    default:
      return false;
  }
}

// A page not loaded from the web (a local page file, a data or blank page) reaches no
// address by script.
class LocalPageGuard : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!IsWebAddress(info.firstPartyUrl()) && IsScriptRequest(info.resourceType())) info.block(true);
  }
};

QWebEngineView* NewWindow();

// A page that asks its control before each navigation, follows links only to web addresses
// and opens new windows as top-level browser windows. Local pages read no other local file
// and no remote address by script: the page's origin is its own file, remote addresses are
// out of its reach, and what a script could still send is refused.
class BrowserPage : public QWebEnginePage {
 public:
  BrowserPage(BrowserViewEvents* events, QObject* parent)
      : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent), events_(events) {
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings()->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    // An address of another kind would be handed to the desktop's program for it.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    setUrlRequestInterceptor(new LocalPageGuard(this));
    QWebEngineScript guard;
    guard.setName(QStringLiteral("link guard"));
    guard.setSourceCode(QString::fromLatin1(kLinkGuardScript));
    guard.setInjectionPoint(QWebEngineScript::DocumentCreation);
    guard.setWorldId(QWebEngineScript::ApplicationWorld);
    guard.setRunsOnSubFrames(true);
    scripts().insert(guard);
  }

  // The control is going: nothing more is reported to it.
  void Detach() { events_ = nullptr; }
  bool ownNavigation = false;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame || !events_) return true;
    if (type == NavigationTypeRedirect) {
      events_->Redirected(url);
      return true;
    }
    if (type == NavigationTypeTyped && ownNavigation) {
      ownNavigation = false;
      return true;
    }
    return events_->AllowNavigation(url);
  }
  QWebEnginePage* createWindow(WebWindowType) override { return NewWindow()->page(); }

 private:
  BrowserViewEvents* events_;
};

std::vector<QPointer<QWebEngineView>>& OpenWindows() {
  static std::vector<QPointer<QWebEngineView>> windows;
  return windows;
}

QWebEngineView* NewWindow() {
  auto* window = new QWebEngineView;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setPage(new BrowserPage(nullptr, window));
  window->resize(800, 600);
  OpenWindows().emplace_back(window);
  window->show();
  return window;
}

class WebEngineView : public BrowserView {
 public:
  WebEngineView(QWidget* parent, BrowserViewEvents& events) : view_(new QWebEngineView(parent)) {
    auto* page = new BrowserPage(&events, view_);
    page_ = page;
    view_->setPage(page);
    QObject::connect(page, &QWebEnginePage::loadingChanged, view_, [&events](const QWebEngineLoadingInfo& info) {
      if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        events.LoadStarted(info.url());
      else
        events.LoadEnded(info.url());
    });
  }
  ~WebEngineView() override {
    if (!view_) return;
    if (page_) {
      page_->Detach();
      page_->disconnect(view_);
    }
    view_->stop();
    delete view_.data();
  }

  QWidget* Widget() const override { return view_; }
  void Load(const QUrl& url, const BrowserHeaders& headers) override {
    if (!view_) return;
    QWebEngineHttpRequest request(url);
    for (const auto& [name, value] : headers) request.setHeader(name, value);
    if (page_) page_->ownNavigation = true;
    view_->load(request);
  }
  void Stop() override {
    if (view_) view_->stop();
  }
  QUrl Url() const override { return view_ ? view_->url() : QUrl(); }
  QString Title() const override { return view_ ? view_->title() : QString(); }
  void ReadPage(bool html, std::function<void(const QString&)> receive) override {
    if (!page_) return;
    if (html)
      page_->toHtml(std::move(receive));
    else
      page_->toPlainText(std::move(receive));
  }

 private:
  QPointer<QWebEngineView> view_;
  QPointer<BrowserPage> page_;
};

class WebEngine : public BrowserEngine {
 public:
  std::unique_ptr<BrowserView> MakeView(QWidget* parent, BrowserViewEvents& events) override {
    return std::make_unique<WebEngineView>(parent, events);
  }
  void OpenWindow(const QUrl& url, const QString& title) override {
    QWebEngineView* window = NewWindow();
    window->setWindowTitle(title);
    if (!url.isEmpty()) window->load(url);
  }
  int OpenWindowCount() override {
    auto& windows = OpenWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), nullptr), windows.end());
    return static_cast<int>(windows.size());
  }
  void CloseWindows() override {
    for (const QPointer<QWebEngineView>& window : OpenWindows())
      if (window) delete window.data();
    OpenWindows().clear();
  }
};

}  // namespace
}  // namespace tk

extern "C" __attribute__((visibility("default"))) tk::BrowserEngine* zuv_browser_engine() {
  static tk::WebEngine engine;
  return &engine;
}
