// Which arguments of the program's command line name existing files. The answer is taken once,
// when the command line is set, and kept: an argument that names a file is the file name,
// whatever it holds, and a file made later turns no other argument into one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// For each argument after the program (index 0 gives nullopt), the host path of the existing
// file (not a folder) it names as a path from the start folder, or nullopt. `bytes` are the
// arguments as the program received them, `texts` their UTF-8 texts (ArgumentText); both the
// same size. An argument whose bytes are not its text names a file by those bytes first, then
// by its text through the path mapping. Each folder the arguments name is listed at most once,
// so that arguments that cannot stand for any of its entries cost no look-up of their own.
std::vector<std::optional<std::string>> FileArgumentHostPaths(const std::vector<std::string>& bytes,
                                                              const std::vector<std::string>& texts);

// For a name=value argument whose value's bytes are not its text: the host path of the
// existing file (not a folder) that those bytes name as a path from the start folder, with
// the value's text; nullopt otherwise. So a value that names a file in Latin-1 bytes is that
// file, also beside a file whose name is the UTF-8 form of the same text.
struct PairValueFile {
  std::string text;      // the value as text
  std::string hostPath;  // the file its bytes name
};
std::optional<PairValueFile> PairValueBytesFile(std::string_view bytes, std::string_view text);

}  // namespace platform
