/*
 * Gives each test a fresh folder under TMPDIR (or /tmp when unset or empty), made with `mkdtemp`,
 * with files written and read by name relative to it; the whole tree is removed in the destructor.
 * `ScopedEnv` keeps a copy of an environment variable's old value and puts it back (or unsets it)
 * when it is destroyed. `ChildProgram` returns the path that the build passes in as
 * `ZUV_TEST_CHILD`.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // `mkdtemp` replaces the six X's in place, hence the writable `pattern.data()`; with TMPDIR
  // unset the pattern is "/tmp/zuvtest-XXXXXX".
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zuvtest-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // The trailing "/" lets `Path(name)` be a plain concatenation.
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The `error_code` overload keeps the destructor from throwing; a tree that cannot be removed is
  // left behind without notice.
  fs::remove_all(path_, ec);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::string full = Path(name);
  // For a name like "a/b.txt" this makes "a" first; the throwing overload reports a failure.
  fs::create_directories(fs::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + full);
  return full;
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    had_ = true;
    // Copied now, because the pointer from `getenv` may not survive the `setenv` below.
    old_ = old;
  }
  if (value) setenv(name_.c_str(), value, 1);
  else unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (had_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
}

std::string ChildProgram() { return ZUV_TEST_CHILD; }

}  // namespace testsupport
