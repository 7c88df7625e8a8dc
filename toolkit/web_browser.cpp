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
#include <QWebEngineView>
#include <cstdlib>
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

// A page that asks its control before each navigation and opens new windows as top-level
// browser windows.
class BrowserPage : public QWebEnginePage {
 public:
  BrowserPage(TWebBrowser* browser, QObject* parent)
      : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent), browser_(browser) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame || !browser_ || type == NavigationTypeRedirect) return true;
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
  if (cancel) refused_ = url;
  return !cancel;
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
  QEventLoop loop;
  bool done = false;
  QString result;
  auto receive = [&](const QString& text) {
    result = text;
    done = true;
    loop.quit();
  };
  if (html)
    view_->page()->toHtml(receive);
  else
    view_->page()->toPlainText(receive);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  if (!done) loop.exec();
  return done ? result.toStdString() : std::string();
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
