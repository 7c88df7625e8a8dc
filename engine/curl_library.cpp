/*
 * Loads libcurl at run time and hands out a table of its entry points. Load opens the shared
 * library and resolves each name into a TCurlLibrary field. Only when nothing failed does it run
 * curl_global_init. CurlLibrary keeps the outcome in a function-local static, so loading and setup
 * happen once per process, even when several threads call it first together. A failed load is also
 * kept, and raised as EHttpError on every call.
 */
#include "engine/curl_library.h"

#include "engine/http_client.h"
#include "engine/shared_library.h"

namespace zuv {

namespace {

struct TLoadedCurl {
  TCurlLibrary api{};
  std::string error;  // why it cannot be used; empty when it can
};

TLoadedCurl Load() {
  TLoadedCurl loaded;
  // libcurl's ABI soname, unchanged since libcurl 7.16.
  TSharedLibrary library("libcurl.so.4");
  TCurlLibrary& api = loaded.api;
  library.Resolve("curl_easy_init", api.easy_init);
  library.Resolve("curl_easy_cleanup", api.easy_cleanup);
  library.Resolve("curl_easy_setopt", api.easy_setopt);
  library.Resolve("curl_easy_getinfo", api.easy_getinfo);
  library.Resolve("curl_easy_perform", api.easy_perform);
  library.Resolve("curl_easy_strerror", api.easy_strerror);
  library.Resolve("curl_slist_append", api.slist_append);
  library.Resolve("curl_slist_free_all", api.slist_free_all);
  library.Resolve("curl_mime_init", api.mime_init);
  library.Resolve("curl_mime_free", api.mime_free);
  library.Resolve("curl_mime_addpart", api.mime_addpart);
  library.Resolve("curl_mime_name", api.mime_name);
  library.Resolve("curl_mime_data", api.mime_data);
  library.Resolve("curl_mime_filename", api.mime_filename);
  library.Resolve("curl_mime_type", api.mime_type);
  library.Resolve("curl_multi_init", api.multi_init);
  library.Resolve("curl_multi_cleanup", api.multi_cleanup);
  library.Resolve("curl_multi_add_handle", api.multi_add_handle);
  library.Resolve("curl_multi_remove_handle", api.multi_remove_handle);
  library.Resolve("curl_multi_perform", api.multi_perform);
  library.Resolve("curl_multi_poll", api.multi_poll);
  library.Resolve("curl_multi_info_read", api.multi_info_read);
  library.Resolve("curl_multi_strerror", api.multi_strerror);
  // curl_global_init is kept out of the table because it is called only here, once.
  decltype(&::curl_global_init) globalInit = nullptr;
  library.Resolve("curl_global_init", globalInit);
  // An empty error is taken to mean that every name resolved; only then is globalInit, which stays
  // null otherwise, called.
  loaded.error = library.Error();
  if (loaded.error.empty() && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    loaded.error = "libcurl could not be set up";
  return loaded;
}

}  // namespace

const TCurlLibrary& CurlLibrary() {
  static const TLoadedCurl loaded = Load();
  // The stored error is raised on every call, not only the first, so each request fails the same
  // way.
  if (!loaded.error.empty()) throw EHttpError(loaded.error);
  return loaded.api;
}

}  // namespace zuv
