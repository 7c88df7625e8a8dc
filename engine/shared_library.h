// A system library opened when first needed, for parts a run may never use: a program that
// never sends a request or signs one starts without them and what they pull in.
#pragma once

#include <string>

namespace zuv {

class TSharedLibrary {
 public:
  // Opens the library by its soname; kept open for the life of the process, since libraries
  // such as libcurl and OpenSSL keep global state that cannot be unloaded safely.
  explicit TSharedLibrary(const char* soname);

  // Sets `entry` to the library's function `name`; a missing one is noted in Error().
  template <class Function>
  void Resolve(const char* name, Function& entry) {
    entry = reinterpret_cast<Function>(Find(name));
  }

  // Why the library cannot be used ("Cannot load …" or "… has no …"); empty when it can.
  const std::string& Error() const { return error_; }

 private:
  void* Find(const char* name);

  std::string soname_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace zuv
