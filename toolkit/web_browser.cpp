#include "toolkit/web_browser.h"

#include <QEvent>
#include <QEventLoop>
#include <QPixmap>
#include <QRegularExpression>
#include <QTimer>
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
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/exception.h"
#include "platform/paths.h"
#include "toolkit/guard.h"

namespace tk {
namespace {

std::vector<QPointer<QWebEngineView>>& OpenWindows() {
  static std::vector<QPointer<QWebEngineView>> windows;
  return windows;
}

QWebEngineView* NewWindow();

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

// A page that asks its control before each navigation, follows links only to web addresses
// and opens new windows as top-level browser windows. Local pages read no other local file
// and no remote address by script: the page's origin is its own file, remote addresses are
// out of its reach, and what a script could still send is refused.
class BrowserPage : public QWebEnginePage {
 public:
  BrowserPage(TWebBrowser* browser, QObject* parent)
      : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent), browser_(browser) {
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

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame || !browser_) return true;
    if (type == NavigationTypeRedirect) {
      browser_->Redirected(url);
      return true;
    }
    if (type == NavigationTypeTyped && ownNavigation) {
      ownNavigation = false;
      return true;
    }
    return browser_->AllowNavigation(url);
  }
  QWebEnginePage* createWindow(WebWindowType) override { return NewWindow()->page(); }

 public:
  bool ownNavigation = false;

 private:
  QPointer<TWebBrowser> browser_;
};

QWebEngineView* NewWindow() {
  auto* window = new QWebEngineView;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setPage(new BrowserPage(nullptr, window));
  window->resize(800, 600);
  OpenWindows().emplace_back(window);
  window->show();
  return window;
}

// "about:", "http:" and the like; a single letter before ":" is a drive.
bool HasScheme(const std::string& url) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return scheme.match(QString::fromStdString(url)).hasMatch();
}

QUrl AddressOf(const std::string& url) {
  if (url.empty()) return QUrl(QStringLiteral("about:blank"));
  if (HasScheme(url)) return QUrl(QString::fromStdString(url));
  return QUrl::fromLocalFile(QString::fromStdString(platform::HostPath(url)));
}

}  // namespace

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner, new QWidget) {
  Widget()->setGeometry(0, 0, 300, 150);
  auto* layout = new QVBoxLayout(Widget());
  layout->setContentsMargins(0, 0, 0, 0);
}

TWebBrowser::~TWebBrowser() {
  ReleaseWidget();
  if (view_) {
    view_->stop();
    delete view_.data();
  }
}

namespace {

// The browser engine refuses to run as root with its sandbox on, and ends the whole process
// when asked to; such a start is not tried.
bool SandboxForbidsTheEngine() {
  if (::geteuid() != 0) return false;
  const char* disabled = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
  if (disabled && *disabled && std::string_view(disabled) != "0") return false;
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  return !(flags && std::string_view(flags).find("--no-sandbox") != std::string_view::npos);
}

}  // namespace

void TWebBrowser::EnsureView() {
  if (view_ || Destroying() || SandboxForbidsTheEngine()) return;
  auto* view = new QWebEngineView(Widget());
  auto* page = new BrowserPage(this, view);
  view->setPage(page);
  QObject::connect(page, &QWebEnginePage::loadingChanged, this,
                   [this](const QWebEngineLoadingInfo& info) { LoadingChanged(info); });
  Widget()->layout()->addWidget(view);
  view_ = view;
  if (Widget()->isVisible()) view->show();
}

bool TWebBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::Show && !Destroying()) EnsureView();
  return TWinControl::eventFilter(watched, event);
}

void TWebBrowser::Navigate(const std::string& url, const std::string& headers) {
  if (OnBeforeNavigate2) {
    bool cancel = false;
    OnBeforeNavigate2(this, url, cancel);
    if (cancel) return;
  }
  EnsureView();
  if (!view_ && url.empty()) return;  // nothing shown is the blank page asked for
  if (!view_)
    throw platform::Exception(
        "The browser cannot start: it does not run as root with its sandbox on (set "
        "QTWEBENGINE_DISABLE_SANDBOX=1 to run it as root).");
  QWebEngineHttpRequest request(AddressOf(url));
  for (const QString& line : QString::fromStdString(headers).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts)) {
    const int colon = line.indexOf(':');
    if (colon <= 0) continue;
    request.setHeader(line.left(colon).trimmed().toUtf8(), line.mid(colon + 1).trimmed().toUtf8());
  }
  static_cast<BrowserPage*>(view_->page())->ownNavigation = true;
  busy_ = true;
  view_->load(request);
}

bool TWebBrowser::AllowNavigation(const QUrl& url) {
  if (Destroying() || !OnBeforeNavigate2) return true;
  bool cancel = false;
  Guarded([&] { OnBeforeNavigate2(this, url.toString().toStdString(), cancel); });
  if (cancel) RefuseNavigation(url);
  return !cancel;
}

void TWebBrowser::RefuseNavigation(const QUrl& url) { refused_ = url; }

// The load under way goes on at the address it was sent to, and ends there.
void TWebBrowser::Redirected(const QUrl& url) {
  if (busy_) loading_ = url;
}

void TWebBrowser::LoadingChanged(const QWebEngineLoadingInfo& info) {
  if (Destroying()) return;
  // A navigation refused before it began still reports a start and a stop: it is no document.
  if (!refused_.isEmpty() && info.url() == refused_) {
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) refused_.clear();
    return;
  }
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
    loading_ = info.url();
    busy_ = true;
    return;
  }
  if (info.url() != loading_) return;  // a navigation that a newer one replaced
  busy_ = false;
  if (OnDocumentComplete) Guarded([&] { OnDocumentComplete(this, info.url().toString().toStdString()); });
}

void TWebBrowser::Stop() {
  if (view_) view_->stop();
  busy_ = false;
}

QString TWebBrowser::LocationURLQ() const { return view_ ? view_->url().toString() : QString(); }

void TWebBrowser::OpenInNewWindow() {
  QWebEngineView* window = NewWindow();
  window->setWindowTitle(view_ ? view_->title() : QString());
  if (view_ && !view_->url().isEmpty()) window->load(view_->url());
}

QImage TWebBrowser::Grab() const { return Widget() ? Widget()->grab().toImage() : QImage(); }

std::string TWebBrowser::ReadPage(bool html, int timeoutMs) {
  if (!view_) return {};
  // The engine may answer after the time-out, when this call has returned: the answer goes
  // to state that lives as long as the callback, and finds no loop to end.
  struct Reading {
    QPointer<QEventLoop> loop;
    std::optional<QString> text;
  };
  auto reading = std::make_shared<Reading>();
  auto receive = [reading](const QString& text) {
    reading->text = text;
    if (reading->loop) reading->loop->quit();
  };
  if (html)
    view_->page()->toHtml(receive);
  else
    view_->page()->toPlainText(receive);
  if (!reading->text) {
    QEventLoop loop;
    reading->loop = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return reading->text ? reading->text->toStdString() : std::string();
}

std::string TWebBrowser::PageText(int timeoutMs) { return ReadPage(false, timeoutMs); }
std::string TWebBrowser::PageHtml(int timeoutMs) { return ReadPage(true, timeoutMs); }

int TWebBrowser::OpenWindowCount() {
  auto& windows = OpenWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), nullptr), windows.end());
  return static_cast<int>(windows.size());
}

void TWebBrowser::CloseBrowserWindows() {
  for (const QPointer<QWebEngineView>& window : OpenWindows())
    if (window) delete window.data();
  OpenWindows().clear();
}

}  // namespace tk
