// Fuzz target for INI files: any bytes are read as an INI file and written back; the file
// written must read as the same content in the same encoding, and writing that back again
// must give the same bytes. Files that cannot be decoded raise FileError, which is expected.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/exception.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/ini_text.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& first, const std::string& second) {
  std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what, first.c_str(), second.c_str());
  std::abort();
}

// One file per fuzzing process, in the temporary folder.
const std::string& FilePath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    return folder + "/ini_file_fuzz." + std::to_string(getpid()) + ".ini";
  }();
  return path;
}

// The file goes when the input is done (libFuzzer ends without running destructors).
struct RemovedAfterwards {
  ~RemovedAfterwards() { std::remove(FilePath().c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const RemovedAfterwards cleanup;
  const std::string& path = FilePath();
  platform::WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::string text;
  platform::TextEncoding encoding = platform::TextEncoding::Ansi;
  try {
    platform::MemIniFile ini(path);
    text = ini.ToText();
    encoding = ini.Encoding();
    ini.UpdateFile();
  } catch (const platform::FileError&) {
    return 0;  // not decodable in the encoding its byte-order mark names
  }
  const std::string written = platform::ReadFileBytes(path);
  platform::MemIniFile again(path);
  if (again.Encoding() != encoding) Fault("the encoding changed", text, again.ToText());
  if (again.ToText() != text) Fault("the content changed", text, again.ToText());
  // Every key reads the value of the first key of its name (letter case ignored).
  for (const std::string& section : again.ReadSections()) {
    const auto values = again.ReadSectionValues(section);
    for (const auto& [key, value] : values) {
      std::string first;
      for (const auto& [other, otherValue] : values)
        if (platform::SameIniName(other, key)) {
          first = otherValue;
          break;
        }
      if (again.ReadString(section, key, "\x01") != first)
        Fault("a key reads another value", key, first);
    }
  }
  again.UpdateFile();
  const std::string rewritten = platform::ReadFileBytes(path);
  if (rewritten != written) Fault("the second write differs", written, rewritten);
  return 0;
}
