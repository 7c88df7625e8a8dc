#include "toolkit/web_browser.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include <unistd.h>

#include "platform/exception.h"
#include "platform/paths.h"
#include "toolkit/guard.h"

namespace tk {
namespace {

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

BrowserHeaders HeadersOf(const std::string& headers) {
  BrowserHeaders result;
  for (const QString& line : QString::fromStdString(headers).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts)) {
    const int colon = line.indexOf(':');
    if (colon <= 0) continue;
    result.emplace_back(line.left(colon).trimmed().toUtf8(), line.mid(colon + 1).trimmed().toUtf8());
  }
  return result;
}

// The browser engine refuses to run as root with its sandbox on, and ends the whole process
// when asked to; such a start is not tried.
bool SandboxForbidsTheEngine() {
  if (::geteuid() != 0) return false;
  const char* disabled = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
  if (disabled && *disabled && std::string_view(disabled) != "0") return false;
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  return !(flags && std::string_view(flags).find("--no-sandbox") != std::string_view::npos);
}

// The engine draws through OpenGL contexts shared with the application's, which Qt makes only
// when asked before the application object exists: the engine's module, loaded later, can no
// longer ask, so every program with a browser control asks at its start.
void ShareOpenGLContexts() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }
Q_CONSTRUCTOR_FUNCTION(ShareOpenGLContexts)

}  // namespace

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner, new QWidget) {
  Widget()->setGeometry(0, 0, 300, 150);
  auto* layout = new QVBoxLayout(Widget());
  layout->setContentsMargins(0, 0, 0, 0);
}

TWebBrowser::~TWebBrowser() {
  ReleaseWidget();
  view_.reset();
}

void TWebBrowser::EnsureView() {
  if (view_ || Destroying()) return;
  if (SandboxForbidsTheEngine()) {
    engineError_ =
        "The browser cannot start: it does not run as root with its sandbox on (set "
        "QTWEBENGINE_DISABLE_SANDBOX=1 to run it as root).";
    return;
  }
  BrowserEngine* engine = LoadBrowserEngine(engineError_);
  if (!engine) return;
  view_ = engine->MakeView(Widget(), *this);
  Widget()->layout()->addWidget(view_->Widget());
  if (Widget()->isVisible()) view_->Widget()->show();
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
  if (!view_) throw platform::Exception(engineError_);
  busy_ = true;
  view_->Load(AddressOf(url), HeadersOf(headers));
}

bool TWebBrowser::AllowNavigation(const QUrl& url) {
  if (Destroying() || !OnBeforeNavigate2) return true;
  bool cancel = false;
  Guarded([&] { OnBeforeNavigate2(this, url.toString().toStdString(), cancel); });
  if (cancel) refused_ = url;
  return !cancel;
}

// The load under way goes on at the address it was sent to, and ends there.
void TWebBrowser::Redirected(const QUrl& url) {
  if (busy_) loading_ = url;
}

void TWebBrowser::LoadStarted(const QUrl& url) {
  if (Destroying()) return;
  // A navigation refused before it began still reports a start and a stop: it is no document.
  if (!refused_.isEmpty() && url == refused_) return;
  loading_ = url;
  busy_ = true;
}

void TWebBrowser::LoadEnded(const QUrl& url) {
  if (Destroying()) return;
  if (!refused_.isEmpty() && url == refused_) {
    refused_.clear();
    return;
  }
  if (url != loading_) return;  // a navigation that a newer one replaced
  busy_ = false;
  if (OnDocumentComplete) Guarded([&] { OnDocumentComplete(this, url.toString().toStdString()); });
}

void TWebBrowser::Alert(const QString& message) { ProgramScriptDialogs().Alert(message); }

bool TWebBrowser::Confirm(const QString& message) { return ProgramScriptDialogs().Confirm(message); }

bool TWebBrowser::Prompt(const QString& message, QString& value) {
  return ProgramScriptDialogs().Prompt(message, value);
}

bool TWebBrowser::ConfirmLeave(const QString& message) {
  QPointer<TWebBrowser> self(this);
  const bool leave = ProgramScriptDialogs().ConfirmLeave(message);
  // The page stays: the navigation that would have left it is no more, and will complete
  // no document.
  if (!leave && self && !Destroying()) {
    busy_ = false;
    loading_.clear();
  }
  return leave;
}

void TWebBrowser::Stop() {
  if (view_) view_->Stop();
  busy_ = false;
}

QString TWebBrowser::LocationURLQ() const { return view_ ? view_->Url().toString() : QString(); }

QWidget* TWebBrowser::View() const { return view_ ? view_->Widget() : nullptr; }

void TWebBrowser::OpenInNewWindow() {
  std::string error;
  BrowserEngine* engine = view_ ? LoadedBrowserEngine() : LoadBrowserEngine(error);
  if (!engine) throw platform::Exception(error);
  engine->OpenWindow(view_ ? view_->Url() : QUrl(), view_ ? view_->Title() : QString());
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
  view_->ReadPage(html, [reading](const QString& text) {
    reading->text = text;
    if (reading->loop) reading->loop->quit();
  });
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
  BrowserEngine* engine = LoadedBrowserEngine();
  return engine ? engine->OpenWindowCount() : 0;
}

void TWebBrowser::CloseBrowserWindows() {
  if (BrowserEngine* engine = LoadedBrowserEngine()) engine->CloseWindows();
}

}  // namespace tk
