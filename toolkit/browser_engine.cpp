#include "toolkit/browser_engine.h"

#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <dlfcn.h>

#include "platform/dialogs.h"
#include "platform/file_beside_program.h"
#include "platform/secret_mask.h"

namespace tk {
namespace {

constexpr const char kModuleName[] = "zuv_browser_engine.so";

// Only beside the running program, and only one that nobody but the running user or root
// can have put there: a module elsewhere, or planted, would run its code in this process
// before anything could check that it is ours. The module stays open: it is loaded through
// its descriptor, so the file checked is the file loaded.
platform::FileBesideProgram ModuleFile() { return platform::OpenFileBesideProgram(kModuleName); }

// --- The engine's own log lines

std::function<bool()>& EngineLoggingWanted() {
  static std::function<bool()> wanted;
  return wanted;
}

bool EngineLoggingOn() { return EngineLoggingWanted() && EngineLoggingWanted()(); }

// The person asked for the engine's categories in the environment: their rules decide.
bool EnvironmentRulesTheEngineCategories() {
  const char* rules = std::getenv("QT_LOGGING_RULES");
  return rules && std::string_view(rules).find("qt.webengine") != std::string_view::npos;
}

// What the engine writes through Qt's log in its default category while it starts: warnings
// about what a machine without a display or a module loaded after the application object
// lacks. (Its report of the graphics set-up and of its switches is in its own category.)
bool IsEngineStartLine(const QString& message) {
  static const char* const starts[] = {
      "Qt WebEngine seems to be initialized from a plugin",
      "WebEngineContext used before QtWebEngineCore::initialize()",
      "Sandboxing disabled by user.",
      "No suitable graphics backend found",
  };
  for (const char* start : starts)
    if (message.startsWith(QLatin1String(start))) return true;
  return false;
}

QtMessageHandler previousHandler = nullptr;

// Each line the engine writes through Qt's log reaches the log only when wanted; the rest of
// the program's lines pass on unchanged (to the application's handler, which masks secrets).
void QuietEngineLines(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const std::string_view category = context.category ? context.category : "";
  const bool engineLine = category.starts_with("qt.webengine") ? !EnvironmentRulesTheEngineCategories()
                          : category == "default"              ? IsEngineStartLine(message)
                                                               : false;
  if (engineLine && type != QtFatalMsg && !EngineLoggingOn()) return;
  if (previousHandler) previousHandler(type, context, message);
  else platform::WriteErrorLine(qFormatLogMessage(type, context, message).toStdString());
}

// --- The program's dialog service for the pages' scripts

class ServiceScriptDialogs : public BrowserScriptDialogs {
 public:
  void Alert(const QString& message) override {
    platform::Dialogs().ShowMessage(
        {message.toStdString(), {}, platform::MsgDlgType::Information, platform::mbOK, platform::mbOK});
  }
  bool Confirm(const QString& message) override {
    return platform::Dialogs().ShowMessage({message.toStdString(), {}, platform::MsgDlgType::Confirmation,
                                            platform::mbOK | platform::mbCancel, platform::mbOK}) ==
           platform::ModalResult::OK;
  }
  bool Prompt(const QString& message, QString& value) override {
    std::string text = value.toStdString();
    if (!platform::Dialogs().InputQuery({}, message.toStdString(), text)) return false;
    value = QString::fromStdString(text);
    return true;
  }
  bool ConfirmLeave(const QString& message) override {
    return platform::Dialogs().ShowMessage({message.toStdString(), {}, platform::MsgDlgType::Confirmation,
                                            platform::mbOK | platform::mbCancel, platform::mbCancel}) ==
           platform::ModalResult::OK;
  }
};

// --- Loading

struct LoadedModule {
  BrowserEngine* engine = nullptr;
  std::string error;
};

LoadedModule LoadModule() {
  LoadedModule loaded;
  static platform::FileBesideProgram file = ModuleFile();
  if (file.path.empty()) {
    loaded.error = "The browser engine module cannot be found: " + file.refusal + ".";
    return loaded;
  }
  const std::string folder = std::filesystem::path(file.path).parent_path().string();
  if (file.missing) {
    loaded.error = std::string("The browser engine module ") + kModuleName + " is not beside the program (" +
                   folder + ").";
    return loaded;
  }
  if (!file.fd.Valid()) {
    loaded.error = "The browser engine module " + file.path + " cannot be loaded: " + file.refusal + ".";
    return loaded;
  }
  // The engine's own lines are filtered from its loading on.
  previousHandler = qInstallMessageHandler(QuietEngineLines);
  // Kept for the life of the process: its windows and pages may outlive any one control.
  void* module = ::dlopen(platform::PathOfOpenFile(file.fd.Get()).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    loaded.error = "The browser engine module " + file.path + " cannot be loaded: " + ::dlerror();
    return loaded;
  }
  auto entry = reinterpret_cast<BrowserEngineEntry>(::dlsym(module, kBrowserEngineEntry));
  if (!entry) {
    loaded.error = "The browser engine module " + file.path + " is not one of this program's.";
    return loaded;
  }
  BrowserEngineHost host;
  host.dialogs = &ProgramScriptDialogs();
  host.engineLogging = [] { return EngineLoggingOn(); };
  loaded.engine = entry(host);
  return loaded;
}

LoadedModule* loadedModule = nullptr;

}  // namespace

void SetBrowserEngineLogging(std::function<bool()> wanted) { EngineLoggingWanted() = std::move(wanted); }

BrowserScriptDialogs& ProgramScriptDialogs() {
  static ServiceScriptDialogs dialogs;
  return dialogs;
}

BrowserEngine* LoadBrowserEngine(std::string& error) {
  static LoadedModule module = LoadModule();
  loadedModule = &module;
  error = module.error;
  return module.engine;
}

BrowserEngine* LoadedBrowserEngine() { return loadedModule ? loadedModule->engine : nullptr; }

}  // namespace tk
