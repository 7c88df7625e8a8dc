// TWebBrowser over QWebEngineView, made lazily: constructing the control does not start the
// browser engine; the engine starts at the first navigation or when the control is first
// shown. OnBeforeNavigate2 runs before every navigation of the page (those of Navigate and a
// person's clicks alike) and can cancel it; OnDocumentComplete runs when a page has loaded.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>
#include <functional>
#include <string>

#include "toolkit/control.h"


namespace tk {

using TBeforeNavigateEvent = std::function<void(TComponent* Sender, const std::string& URL, bool& Cancel)>;
using TDocumentCompleteEvent = std::function<void(TComponent* Sender, const std::string& URL)>;

class TWebBrowser : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString LocationURL READ LocationURLQ)

 public:
  explicit TWebBrowser(TComponent* owner = nullptr);
  ~TWebBrowser() override;

  // `url`: an http, https, file, about or data address, or a file path (mapped as every file
  // access is); empty text shows a blank page. `headers`: extra request headers, one
  // "Name: value" per line. Raises platform::Exception when the engine cannot start: run as
  // root, it needs its sandbox off (QTWEBENGINE_DISABLE_SANDBOX), or it would end the process.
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
  QWebEngineView* View() const { return view_; }

  TBeforeNavigateEvent OnBeforeNavigate2;
  TDocumentCompleteEvent OnDocumentComplete;

  // Top-level browser windows open now; CloseBrowserWindows closes them all.
  static int OpenWindowCount();
  static void CloseBrowserWindows();

  // Used by the page: a navigation the page itself starts (a link, a form, a script); one
  // refused before it began; the load under way sent on to another address.
  bool AllowNavigation(const QUrl& url);
  void RefuseNavigation(const QUrl& url);
  void Redirected(const QUrl& url);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString LocationURLQ() const;
  void EnsureView();
  std::string ReadPage(bool html, int timeoutMs);
  void LoadingChanged(const QWebEngineLoadingInfo& info);

  QPointer<QWebEngineView> view_;
  bool busy_ = false;
  QUrl refused_;  // the last navigation OnBeforeNavigate2 cancelled
  QUrl loading_;  // the navigation under way
};

}  // namespace tk
