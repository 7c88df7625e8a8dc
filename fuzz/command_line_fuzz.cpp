// Fuzz target for the command line: arguments joined by the Windows rules split back into
// the same arguments, and any line split and joined again splits the same. The program word
// is taken literally, so a program name holding a quote is outside what a line can carry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& line) {
  std::fprintf(stderr, "%s\n--- line\n%s\n", what, line.c_str());
  std::abort();
}

std::vector<std::string> SplitAtNul(std::string_view bytes) {
  std::vector<std::string> parts;
  while (true) {
    const std::size_t cut = bytes.find('\0');
    parts.emplace_back(bytes.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    bytes.remove_prefix(cut + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Arguments separated by NUL bytes.
  const std::vector<std::string> arguments = SplitAtNul(bytes);
  if (arguments[0].find('"') == std::string::npos) {
    const std::string line = platform::JoinCommandLine(arguments);
    if (platform::SplitCommandLine(line) != arguments)
      Fault("joined arguments split differently", line);
  }
  // The bytes as a command line.
  const std::vector<std::string> words = platform::SplitCommandLine(bytes);
  if (!words.empty() && words[0].find('"') == std::string::npos) {
    const std::string line = platform::JoinCommandLine(words);
    if (platform::SplitCommandLine(line) != words)
      Fault("a split line joined splits differently", line);
  }
  return 0;
}
