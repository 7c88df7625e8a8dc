#include "launcher/launcher.h"

#include <sys/stat.h>

#include <exception>
#include <vector>

#include "foundation/general.h"
#include "launcher/launcher_log.h"
#include "platform/command_line.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/secret_mask.h"
#include "platform/utf8.h"

namespace zuv::launcher {

namespace {

// One decoded character of a text: its upper-case code point and where its bytes start.
struct UpperChar {
  char32_t upper;
  std::size_t offset;
};

// Decoded per character, so that the bytes between matches are copied unchanged (an
// argument may hold bytes that are not UTF-8).
std::vector<UpperChar> UpperChars(std::string_view text) {
  std::vector<UpperChar> chars;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    char32_t c = platform::utf8::Decode(text, offset);
    // A byte that is not UTF-8 matches only the same byte.
    if (c == platform::utf8::kReplacement && offset == start + 1) {
      c = 0x110000 + static_cast<unsigned char>(text[start]);
    } else {
      c = platform::utf8::ToUpper(c);
    }
    chars.push_back({c, start});
  }
  return chars;
}

bool MatchesAt(const std::vector<UpperChar>& text, std::size_t at,
               const std::vector<UpperChar>& name) {
  if (text.size() - at < name.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (text[at + k].upper != name[k].upper) return false;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa = {};
  struct stat sb = {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string BuildQuorinCommandLine(std::string_view commandLine, std::string_view ownFileName) {
  std::string result;
  const std::vector<UpperChar> text = UpperChars(commandLine);
  const std::vector<UpperChar> name = UpperChars(ownFileName);
  std::size_t copied = 0;  // bytes of commandLine already in result
  for (std::size_t at = 0; !name.empty() && at < text.size();) {
    if (!MatchesAt(text, at, name)) {
      ++at;
      continue;
    }
    result.append(commandLine.substr(copied, text[at].offset - copied));
    result += kQuorinFileName;
    at += name.size();
    copied = at < text.size() ? text[at].offset : commandLine.size();
  }
  result.append(commandLine.substr(copied));
  result += ' ';
  result += kAutoQuoteSwitch;
  return result;
}

std::string ReplaceProgramWord(std::string_view commandLine, std::string_view programPath) {
  std::size_t start = commandLine.find_first_not_of(" \t");
  if (start == std::string_view::npos) start = commandLine.size();
  std::size_t end;
  if (start < commandLine.size() && commandLine[start] == '"') {
    // A doubled quote inside the program word stands for one.
    end = start + 1;
    while ((end = commandLine.find('"', end)) != std::string_view::npos && end + 1 < commandLine.size() &&
           commandLine[end + 1] == '"')
      end += 2;
    end = end == std::string_view::npos ? commandLine.size() : end + 1;
  } else {
    end = commandLine.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = commandLine.size();
  }
  return std::string(commandLine.substr(0, start)) + platform::QuotedProgram(programPath) +
         std::string(commandLine.substr(end));
}

bool NamesLauncherItself(std::string_view commandLine) {
  const std::vector<std::string> words = platform::SplitCommandLine(commandLine);
  if (words.empty() || words[0].empty()) return false;
  const std::optional<std::string> program = platform::FindProgram(words[0]);
  if (!program) return false;
  // The running file itself, not the name it was started under (which may be a link).
  return SameFile(*program, "/proc/self/exe");
}

std::optional<std::string> LaunchCommandLine(std::string_view processCommandLine,
                                             std::string_view programPath) {
  const std::string built =
      BuildQuorinCommandLine(processCommandLine, platform::ExtractFileName(programPath));
  // The program word names Quorin.exe by the full path of the launcher's own folder: a bare
  // name (the launcher started through PATH) would otherwise be looked up elsewhere too.
  const std::string line = ReplaceProgramWord(
      built, platform::ExtractFilePath(programPath) + std::string(kQuorinFileName));
  if (NamesLauncherItself(line)) return std::nullopt;
  return line;
}

int RunLauncher() {
  try {
    LauncherLogScope log;
    if (std::optional<std::string> line =
            LaunchCommandLine(platform::ProcessCommandLine(), platform::ProgramPath())) {
      RunProgram(*line, true);  // nothing started (no Quorin.exe) ends the run just the same
    }
    log.Close();
  } catch (const std::exception& error) {
    // The launcher has no window; the agency system only looks at the exit code, which
    // stays 0 as for every other run.
    platform::WriteErrorLine(error.what());
  }
  return 0;
}

}  // namespace zuv::launcher
