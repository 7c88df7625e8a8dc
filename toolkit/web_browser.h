// TWebBrowser, made lazily: constructing the control does not start the browser engine; the
// engine (a module of the toolkit, loaded then) starts at the first navigation or when the
// control is first shown. OnBeforeNavigate2 runs before every navigation of the page (those
// of Navigate and a person's clicks alike) and can cancel it; OnDocumentComplete runs when a
// page has loaded, wherever redirects took it. A page's alert(), confirm(), prompt() and
// leave-page question go to the program's dialog service (platform::Dialogs()). A page not
// loaded from the web reaches no address by script and shows no object or embed element (what
// such an element holds for that case shows instead).
#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/browser_engine.h"
#include "toolkit/control.h"

namespace tk {

using TBeforeNavigateEvent = std::function<void(TComponent* Sender, const std::string& URL, bool& Cancel)>;
using TDocumentCompleteEvent = std::function<void(TComponent* Sender, const std::string& URL)>;

class TWebBrowser : public TWinControl, private BrowserViewEvents {
  Q_OBJECT
  Q_PROPERTY(QString LocationURL READ LocationURLQ)

 public:
  explicit TWebBrowser(TComponent* owner = nullptr);
  ~TWebBrowser() override;

  // `url`: an http, https, file, about or data address, or a file path (mapped as every file
  // access is); empty text shows a blank page. `headers`: extra request headers, one
  // "Name: value" per line. Raises platform::Exception when the engine cannot start: run as
  // root, it needs its sandbox off (QTWEBENGINE_DISABLE_SANDBOX), or it would end the process;
  // or its module is missing.
  void Navigate(const std::string& url, const std::string& headers = "");
  void Stop();
  // True from a navigation's start until its document completes (or Stop).
  bool Busy() const { return busy_; }
  std::string LocationURL() const { return LocationURLQ().toStdString(); }
  // True once this control has made its browser view.
  bool EngineStarted() const { return view_ != nullptr; }
  // Opens the page shown in a new top-level browser window, which the toolkit owns until it
  // is closed.
  void OpenInNewWindow();
  // What the control shows now.
  QImage Grab() const;
  // The text (or markup) of the page shown, read in an event loop; empty on time-out.
  std::string PageText(int timeoutMs = 5000);
  std::string PageHtml(int timeoutMs = 5000);
  // The engine's view widget, once started.
  QWidget* View() const;

  TBeforeNavigateEvent OnBeforeNavigate2;
  TDocumentCompleteEvent OnDocumentComplete;

  // Top-level browser windows open now; CloseBrowserWindows closes them all.
  static int OpenWindowCount();
  static void CloseBrowserWindows();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the view reports.
  bool AllowNavigation(const QUrl& url) override;
  void Redirected(const QUrl& url) override;
  void LoadStarted(const QUrl& url) override;
  void LoadEnded(const QUrl& url) override;
  // A page's script dialogs, through the program's dialog service.
  void Alert(const QString& message) override;
  bool Confirm(const QString& message) override;
  bool Prompt(const QString& message, QString& value) override;
  bool ConfirmLeave(const QString& message) override;

  QString LocationURLQ() const;
  // Makes the view unless it exists or cannot be made; the reason is kept in engineError_.
  void EnsureView();
  std::string ReadPage(bool html, int timeoutMs);

  std::unique_ptr<BrowserView> view_;
  std::string engineError_;
  bool busy_ = false;
  QUrl refused_;  // the last navigation OnBeforeNavigate2 cancelled
  QUrl loading_;  // the navigation under way
};

}  // namespace tk
