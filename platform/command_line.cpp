#include "platform/command_line.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/paths.h"

namespace platform {
namespace {

std::mutex& CommandLineMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& StoredCommandLine() {
  static std::string commandLine;
  return commandLine;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool NeedsQuotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

// The program word is split without backslash processing, so it can only be put in plain
// quotes; a program name that holds a quote as well as a blank cannot be written that way.
std::string QuoteProgramWord(std::string_view program) {
  if (!program.empty() && program.front() != '"' && program.find_first_of(" \t") == std::string_view::npos)
    return std::string(program);
  if (program.find('"') == std::string_view::npos) return "\"" + std::string(program) + "\"";
  return QuoteArgument(program);
}

// argv[0] made absolute without resolving links: a name without a folder part was found in
// PATH by whoever started us.
std::string AbsoluteProgramPath(const char* argv0) {
  namespace fs = std::filesystem;
  std::string name = argv0 ? argv0 : "";
  std::error_code ec;
  if (!name.empty() && name.find('/') == std::string::npos) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (true) {
      std::size_t end = dirs.find(':');
      std::string dir(dirs.substr(0, end));
      if (dir.empty()) dir = ".";
      std::string candidate = dir + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate, ec)) {
        fs::path full = fs::absolute(candidate, ec);
        if (!ec) return full.lexically_normal().string();
      }
      if (end == std::string_view::npos) break;
      dirs.remove_prefix(end + 1);
    }
    name.clear();
  }
  if (name.empty()) {
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
  }
  fs::path full = fs::absolute(name, ec);
  return ec ? name : full.lexically_normal().string();
}

}  // namespace

void InitProcess(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  SetProcessCommandLine(JoinCommandLine(arguments));
  std::string programPath = AbsoluteProgramPath(argc > 0 ? argv[0] : nullptr);
  if (!programPath.empty()) SetProgramPath(std::move(programPath));
}

std::string QuoteArgument(std::string_view argument) {
  if (!NeedsQuotes(argument)) return std::string(argument);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are doubled and the quote itself escaped.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled so that it stays a closing quote.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += i == 0 ? QuoteProgramWord(arguments[i]) : QuoteArgument(arguments[i]);
  }
  return line;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  if (line.empty()) return words;
  std::size_t i = 0;
  const std::size_t n = line.size();

  // The program word: between quotes, or up to the next blank, taken literally.
  std::string program;
  if (line[0] == '"') {
    i = 1;
    while (i < n && line[i] != '"') program += line[i++];
    if (i < n) ++i;  // the closing quote
  } else {
    while (i < n && !IsBlank(line[i])) program += line[i++];
  }
  words.push_back(std::move(program));

  while (true) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::string word;
    bool inQuotes = false;
    while (i < n) {
      char c = line[i];
      if (IsBlank(c) && !inQuotes) break;
      if (c == '\\') {
        std::size_t count = 0;
        while (i < n && line[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < n && line[i] == '"') {
          word.append(count / 2, '\\');
          if (count % 2 == 1) {
            word += '"';
            ++i;
          }
        } else {
          word.append(count, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (inQuotes && i + 1 < n && line[i + 1] == '"') {
          word += '"';
          i += 2;
        } else {
          inQuotes = !inQuotes;
          ++i;
        }
        continue;
      }
      word += c;
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

const std::string& ProcessCommandLine() {
  std::lock_guard lock(CommandLineMutex());
  return StoredCommandLine();
}

void SetProcessCommandLine(std::string commandLine) {
  std::lock_guard lock(CommandLineMutex());
  StoredCommandLine() = std::move(commandLine);
}

int ParamCount() {
  std::vector<std::string> words;
  {
    std::lock_guard lock(CommandLineMutex());
    words = SplitCommandLine(StoredCommandLine());
  }
  return words.size() > 1 ? static_cast<int>(words.size() - 1) : 0;
}

std::string ParamStr(int index) {
  if (index == 0) return ProgramPath();
  if (index < 0) return std::string();
  std::vector<std::string> words;
  {
    std::lock_guard lock(CommandLineMutex());
    words = SplitCommandLine(StoredCommandLine());
  }
  return static_cast<std::size_t>(index) < words.size() ? words[index] : std::string();
}

}  // namespace platform
