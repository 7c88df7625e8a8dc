#include "platform/command_line.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/utf8.h"

namespace platform {
namespace {

std::mutex& CommandLineMutex() {
  static std::mutex mutex;
  return mutex;
}

// The command line and its words, split once when the line is set.
struct StoredCommandLine {
  std::string line;
  std::vector<std::string> words;
};

StoredCommandLine& Stored() {
  static StoredCommandLine stored;
  return stored;
}

// Empty until InitProcess has recorded it.
std::string& RecordedStartFolder() {
  static std::string folder;
  return folder;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool NeedsQuotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

// The program word is split without backslash processing: plain quotes, an inner quote doubled.
std::string QuoteProgramWord(std::string_view program) {
  if (!program.empty() && program.find_first_of(" \t\"") == std::string_view::npos)
    return std::string(program);
  return QuotedProgram(program);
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
  for (int i = 0; i < argc; ++i) arguments.push_back(ArgumentText(argv[i] ? argv[i] : ""));
  SetProcessCommandLine(JoinCommandLine(arguments));
  SetStartFolder(GetCurrentDir());
  std::string programPath = AbsoluteProgramPath(argc > 0 ? argv[0] : nullptr);
  if (!programPath.empty()) SetProgramPath(std::move(programPath));
}

std::string StartFolder() {
  {
    std::lock_guard lock(CommandLineMutex());
    if (!RecordedStartFolder().empty()) return RecordedStartFolder();
  }
  return GetCurrentDir();
}

void SetStartFolder(std::string folder) {
  std::lock_guard lock(CommandLineMutex());
  RecordedStartFolder() = std::move(folder);
}

std::string CommandLinePath(std::string_view argument) {
  if (argument.empty() || IsAbsolutePath(argument)) return std::string(argument);
  std::string folder = StartFolder();
  if (folder.empty()) return std::string(argument);  // the current folder is gone
  if (folder.back() != '/') folder += '/';
  // "./x" names x in that folder.
  while (argument.size() >= 2 && argument[0] == '.' && IsPathSeparator(argument[1])) {
    argument.remove_prefix(2);
    while (!argument.empty() && IsPathSeparator(argument.front())) argument.remove_prefix(1);
  }
  return folder + std::string(argument);
}

bool NamesExistingFile(std::string_view argument) {
  return !argument.empty() && FileExists(CommandLinePath(argument));
}

std::string ArgumentText(std::string_view bytes) {
  if (utf8::IsValid(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t offset = 0; offset < bytes.size();) {
    const std::size_t start = offset;
    const char32_t c = utf8::Decode(bytes, offset);
    if (c == utf8::kReplacement && offset == start + 1)
      utf8::Append(text, AnsiByteToCodePoint(static_cast<unsigned char>(bytes[start])));
    else
      text.append(bytes.substr(start, offset - start));
  }
  return text;
}

std::string QuoteArgument(std::string_view argument) {
  if (!NeedsQuotes(argument)) return std::string(argument);
  return QuotedArgument(argument);
}

std::string QuotedArgument(std::string_view argument) {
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

std::string QuotedProgram(std::string_view program) {
  std::string out = "\"";
  for (char c : program) {
    if (c == '"') out += '"';
    out += c;
  }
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
    while (i < n) {
      if (line[i] == '"') {
        if (i + 1 < n && line[i + 1] == '"') {
          program += '"';
          i += 2;
          continue;
        }
        ++i;  // the closing quote
        break;
      }
      program += line[i++];
    }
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
  return Stored().line;
}

void SetProcessCommandLine(std::string commandLine) {
  std::vector<std::string> words = SplitCommandLine(commandLine);
  std::lock_guard lock(CommandLineMutex());
  Stored().line = std::move(commandLine);
  Stored().words = std::move(words);
}

int ParamCount() {
  std::lock_guard lock(CommandLineMutex());
  const std::size_t words = Stored().words.size();
  return words > 1 ? static_cast<int>(words - 1) : 0;
}

std::string ParamStr(int index) {
  if (index == 0) return ProgramPath();
  if (index < 0) return std::string();
  std::lock_guard lock(CommandLineMutex());
  const std::vector<std::string>& words = Stored().words;
  return static_cast<std::size_t>(index) < words.size() ? words[index] : std::string();
}

std::vector<std::string> ProcessParameters() {
  std::lock_guard lock(CommandLineMutex());
  const std::vector<std::string>& words = Stored().words;
  if (words.size() <= 1) return {};
  return std::vector<std::string>(words.begin() + 1, words.end());
}

}  // namespace platform
