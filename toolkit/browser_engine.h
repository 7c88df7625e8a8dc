// The browser engine behind TWebBrowser, kept in a module of its own that the control loads
// when it first shows a page: a program that never shows one maps no part of the engine.
// Both sides speak only Qt's core and widget types (and the standard library's) across this
// boundary: the module links nothing of the program's.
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

// What a page's scripts ask of the person: alert(), confirm(), prompt() and the question
// before a page that asks for it is left. The program answers through its dialog service, so
// that no dialog of the engine's own waits for a person who is not there.
class BrowserScriptDialogs {
 public:
  virtual ~BrowserScriptDialogs() = default;
  virtual void Alert(const QString& message) = 0;
  // True for OK.
  virtual bool Confirm(const QString& message) = 0;
  // True for OK, with the text entered in `value` (which brings the page's default).
  virtual bool Prompt(const QString& message, QString& value) = 0;
  // True when the page may be left.
  virtual bool ConfirmLeave(const QString& message) = 0;
};

// What a view reports to the control that owns it.
class BrowserViewEvents : public BrowserScriptDialogs {
 public:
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

// What the program gives the engine when it loads it; both live as long as the process.
struct BrowserEngineHost {
  // For the pages of the top-level windows the engine opens, which no control owns.
  BrowserScriptDialogs* dialogs = nullptr;
  // Whether the engine's own log lines (its start-up report, Chromium's log) are wanted; they
  // are kept quiet otherwise, unless the environment asks for them (QT_LOGGING_RULES naming
  // the engine's categories, Chromium's logging switches in QTWEBENGINE_CHROMIUM_FLAGS).
  std::function<bool()> engineLogging;
};

// The one function the module exports, under this name: its engine, which lives as long as
// the process. It is called once, before the engine starts.
using BrowserEngineEntry = BrowserEngine* (*)(const BrowserEngineHost& host);
inline constexpr const char kBrowserEngineEntry[] = "zuv_start_browser_engine";

// Script dialogs answered by the program's dialog service (platform::Dialogs()): those of a
// control's page and those of the engine's own windows.
BrowserScriptDialogs& ProgramScriptDialogs();

// The program's answer to whether the engine's own log lines are wanted (the program's debug
// mode, say); asked when the engine starts and for each line it writes later.
void SetBrowserEngineLogging(std::function<bool()> wanted);

// The engine, loaded at the first call from its module beside the running program (and from
// nowhere else); nullptr (with the reason in `error`) when the module is not there or cannot
// be loaded.
BrowserEngine* LoadBrowserEngine(std::string& error);
// The engine when it has been loaded, without loading it.
BrowserEngine* LoadedBrowserEngine();

}  // namespace tk
