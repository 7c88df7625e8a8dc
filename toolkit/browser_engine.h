// The browser engine behind TWebBrowser, kept in a module of its own that the control loads
// when it first shows a page: a program that never shows one maps no part of the engine.
// Both sides speak only Qt's core and widget types across this boundary.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace tk {

// What a view reports to the control that owns it.
class BrowserViewEvents {
 public:
  virtual ~BrowserViewEvents() = default;
  // A navigation the page itself starts (a link, a form, a script): false refuses it.
  virtual bool AllowNavigation(const QUrl& url) = 0;
  // The load under way was sent on to `url`.
  virtual void Redirected(const QUrl& url) = 0;
  virtual void LoadStarted(const QUrl& url) = 0;
  virtual void LoadEnded(const QUrl& url) = 0;
};

using BrowserHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// One browser view inside a control; deleting it takes the view down.
class BrowserView {
 public:
  virtual ~BrowserView() = default;
  virtual QWidget* Widget() const = 0;
  // Loads `url` as the control's own navigation (OnBeforeNavigate2 has already been asked).
  virtual void Load(const QUrl& url, const BrowserHeaders& headers) = 0;
  virtual void Stop() = 0;
  virtual QUrl Url() const = 0;
  virtual QString Title() const = 0;
  // The page's text or markup, handed to `receive` when the engine has it (possibly late).
  virtual void ReadPage(bool html, std::function<void(const QString&)> receive) = 0;
};

// The module's entry: views for controls and the top-level browser windows it opens.
class BrowserEngine {
 public:
  virtual ~BrowserEngine() = default;
  virtual std::unique_ptr<BrowserView> MakeView(QWidget* parent, BrowserViewEvents& events) = 0;
  // Opens `url` (nothing when empty) in a new top-level browser window titled `title`.
  virtual void OpenWindow(const QUrl& url, const QString& title) = 0;
  virtual int OpenWindowCount() = 0;
  virtual void CloseWindows() = 0;
};

// The one function the module exports, under this name: its engine, which lives as long as
// the process.
using BrowserEngineEntry = BrowserEngine* (*)();
inline constexpr const char kBrowserEngineEntry[] = "zuv_browser_engine";

// The engine, loaded from its module at the first call; nullptr (with the reason in `error`)
// when the module cannot be found or loaded.
BrowserEngine* LoadBrowserEngine(std::string& error);
// The engine when it has been loaded, without loading it.
BrowserEngine* LoadedBrowserEngine();

}  // namespace tk
