#include "engine/curl_library.h"

#include <dlfcn.h>

#include <string>

#include "engine/http_client.h"

namespace zuv {

namespace {

// The soname of libcurl's ABI (unchanged since libcurl 7.16).
constexpr const char* kCurlSoname = "libcurl.so.4";

template <class Function>
void Resolve(void* library, const char* name, Function& entry, std::string& missing) {
  entry = reinterpret_cast<Function>(::dlsym(library, name));
  if (entry == nullptr && missing.empty()) missing = name;
}

struct TLoadedCurl {
  TCurlLibrary api{};
  std::string error;  // why it could not be used; empty when it can
};

TLoadedCurl Load() {
  TLoadedCurl loaded;
  // Kept loaded for the life of the process: libcurl's global state cannot be unloaded safely.
  void* library = ::dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    loaded.error = std::string("Cannot load ") + kCurlSoname + (reason ? std::string(": ") + reason : "");
    return loaded;
  }
  std::string missing;
  TCurlLibrary& api = loaded.api;
  Resolve(library, "curl_easy_init", api.easy_init, missing);
  Resolve(library, "curl_easy_cleanup", api.easy_cleanup, missing);
  Resolve(library, "curl_easy_setopt", api.easy_setopt, missing);
  Resolve(library, "curl_easy_getinfo", api.easy_getinfo, missing);
  Resolve(library, "curl_easy_perform", api.easy_perform, missing);
  Resolve(library, "curl_easy_strerror", api.easy_strerror, missing);
  Resolve(library, "curl_slist_append", api.slist_append, missing);
  Resolve(library, "curl_slist_free_all", api.slist_free_all, missing);
  Resolve(library, "curl_mime_init", api.mime_init, missing);
  Resolve(library, "curl_mime_free", api.mime_free, missing);
  Resolve(library, "curl_mime_addpart", api.mime_addpart, missing);
  Resolve(library, "curl_mime_name", api.mime_name, missing);
  Resolve(library, "curl_mime_data", api.mime_data, missing);
  Resolve(library, "curl_mime_filename", api.mime_filename, missing);
  Resolve(library, "curl_mime_type", api.mime_type, missing);
  decltype(&::curl_global_init) globalInit = nullptr;
  Resolve(library, "curl_global_init", globalInit, missing);
  if (!missing.empty()) {
    loaded.error = std::string(kCurlSoname) + " has no " + missing + " (libcurl 7.56 or later is needed)";
    return loaded;
  }
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) loaded.error = "libcurl could not be set up";
  return loaded;
}

}  // namespace

const TCurlLibrary& CurlLibrary() {
  static const TLoadedCurl loaded = Load();
  if (!loaded.error.empty()) throw EHttpError(loaded.error);
  return loaded.api;
}

}  // namespace zuv
