// A fresh folder under the temporary folder, removed with everything in it at the end.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's host path, ending with "/".
  const std::string& Path() const { return path_; }
  std::string Path(std::string_view name) const { return path_ + std::string(name); }
  // Writes bytes to a file in the folder (making its subfolders) and returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;

 private:
  std::string path_;
};

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);  // nullptr unsets
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// The path of the small child program of the tests (see child/test_child.cpp).
std::string ChildProgram();

}  // namespace testsupport
