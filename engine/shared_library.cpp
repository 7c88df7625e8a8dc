/*
 * Opens the library at construction and looks up symbols on request; error_ keeps only the first
 * reason it cannot be used.
 */
#include "engine/shared_library.h"

#include <dlfcn.h>

namespace zuv {

TSharedLibrary::TSharedLibrary(const char* soname) : soname_(soname) {
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = ::dlerror();
    error_ = "Cannot load " + soname_ + (reason ? std::string(": ") + reason : std::string());
  }
}

void* TSharedLibrary::Find(const char* name) {
  if (handle_ == nullptr) return nullptr;
  void* entry = ::dlsym(handle_, name);
  // An earlier missing name stays the reported one, so Error() names the first symbol not found.
  if (entry == nullptr && error_.empty()) error_ = soname_ + " has no " + name;
  return entry;
}

}  // namespace zuv
