#include "toolkit/browser_engine.h"

#include <QtGlobal>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>

namespace tk {
namespace {

constexpr const char kModuleName[] = "zuv_browser_engine.so";

// Beside the running program first (the rater folder), then where the build made it.
std::vector<std::filesystem::path> ModuleCandidates() {
  std::vector<std::filesystem::path> candidates;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) candidates.push_back(program.parent_path() / kModuleName);
#ifdef ZUV_BROWSER_ENGINE_MODULE
  candidates.emplace_back(ZUV_BROWSER_ENGINE_MODULE);
#endif
  return candidates;
}

struct LoadedModule {
  BrowserEngine* engine = nullptr;
  std::string error;
};

// Loaded after the application object exists, the engine warns that it should have been
// set up before; the toolkit has done what that warning asks (the shared OpenGL contexts).
QtMessageHandler previousHandler = nullptr;
void QuietLateStartWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin")))
    return;
  if (previousHandler) previousHandler(type, context, message);
}

void* OpenModule(const std::filesystem::path& path) {
  previousHandler = qInstallMessageHandler(QuietLateStartWarning);
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  qInstallMessageHandler(previousHandler);
  return module;
}

LoadedModule LoadModule() {
  LoadedModule loaded;
  for (const std::filesystem::path& candidate : ModuleCandidates()) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(candidate, error)) continue;
    // Kept for the life of the process: its windows and pages may outlive any one control.
    void* module = OpenModule(candidate);
    if (!module) {
      loaded.error = "The browser engine module " + candidate.string() + " cannot be loaded: " + ::dlerror();
      return loaded;
    }
    auto entry = reinterpret_cast<BrowserEngineEntry>(::dlsym(module, kBrowserEngineEntry));
    if (!entry) {
      loaded.error = "The browser engine module " + candidate.string() + " is not one of this program's.";
      return loaded;
    }
    loaded.engine = entry();
    return loaded;
  }
  loaded.error = std::string("The browser engine module ") + kModuleName + " is not beside the program.";
  return loaded;
}

LoadedModule* loadedModule = nullptr;

}  // namespace

BrowserEngine* LoadBrowserEngine(std::string& error) {
  static LoadedModule module = LoadModule();
  loadedModule = &module;
  error = module.error;
  return module.engine;
}

BrowserEngine* LoadedBrowserEngine() { return loadedModule ? loadedModule->engine : nullptr; }

}  // namespace tk
