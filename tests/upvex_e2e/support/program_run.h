// Starts a program of a rater folder from that folder, as an agency system or the user does,
// and collects what it wrote to standard output and standard error (the headless dialog
// service writes every message box there).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// The whole file as bytes, empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct ProgramRun {
  int exitCode = -1;   // 124 when the time limit ended it
  std::string output;  // standard output and standard error
};

// Runs `folder`/`program` with the arguments, the environment changed by `environment`
// (name, value pairs), on Qt's offscreen platform, for at most `limitSeconds`.
ProgramRun RunInFolder(const std::string& folder, const std::string& program,
                       const std::vector<std::string>& arguments,
                       const std::vector<std::pair<std::string, std::string>>& environment = {},
                       int limitSeconds = 120);

// Runs `program` (a path, absolute or from `currentFolder`) with `currentFolder` as its current
// folder, otherwise as RunInFolder: an agency system that starts the program from its own
// folder.
ProgramRun RunFromFolder(const std::string& currentFolder, const std::string& program,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment = {},
                         int limitSeconds = 120);

// Whether this system can run a program with folders made read-only for it alone (a mount
// namespace of its own in a user namespace; Linux may forbid them).
bool CanMakeFoldersReadOnly();

// RunInFolder with the folders `readOnly` bind-mounted read-only for the program: its writes
// there fail (EROFS) also when it runs as root, for whom file modes do not count.
ProgramRun RunInFolderWithReadOnly(const std::string& folder, const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::vector<std::pair<std::string, std::string>>& environment,
                                   const std::vector<std::string>& readOnly, int limitSeconds = 120);

}  // namespace e2e
