// What the benchmarks that run the built programs share: where the build is, and a copy of its
// laid-out rater folder in a fresh temporary folder of the benchmark's own.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace bench {

// The build folder: the benchmarks run from <build>/benchmarks.
inline std::filesystem::path BuildFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// The value of an environment variable, or `fallback` when it is unset or empty.
inline std::string Setting(const char* variable, const std::filesystem::path& fallback) {
  const char* value = std::getenv(variable);
  return value && *value ? std::string(value) : fallback.string();
}

// The rater folder (ZUV_RATER_DIR, else <build>/rater) copied to <base>/rater/, where <base> is
// a new folder /tmp/<prefix>XXXXXX; the base goes with the object.
class RaterFolderCopy {
 public:
  explicit RaterFolderCopy(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    base_ = ::mkdtemp(pattern.data());
    folder_ = base_ + "/rater/";
    std::filesystem::copy(Setting("ZUV_RATER_DIR", BuildFolder() / "rater"), folder_,
                          std::filesystem::copy_options::recursive);
  }
  ~RaterFolderCopy() {
    std::error_code error;
    if (!base_.empty()) std::filesystem::remove_all(base_, error);
  }
  RaterFolderCopy(const RaterFolderCopy&) = delete;
  RaterFolderCopy& operator=(const RaterFolderCopy&) = delete;

  const std::string& Base() const { return base_; }
  const std::string& Folder() const { return folder_; }
  // Leaves the copy in place at the end, to be looked into.
  void Keep() { base_.clear(); }

  // Makes <base>/<name> and points `variable` at it, for this process and the programs it
  // starts, so that they keep their files there.
  void GiveFolder(const char* variable, const std::string& name) const {
    const std::string path = base_ + "/" + name;
    std::filesystem::create_directories(path);
    ::setenv(variable, path.c_str(), 1);
  }

  // Points the SAMPLE carrier at the service on `host` (host:port).
  void SetSampleHost(const std::string& host) const {
    std::ofstream(folder_ + "Data/Upvexa.xml")
        << "<ZUVSettings><Carriers><SAMPLE><ServiceHost>" << host << "</ServiceHost></SAMPLE></Carriers></ZUVSettings>";
  }

 private:
  std::string base_;
  std::string folder_;
};

}  // namespace bench
