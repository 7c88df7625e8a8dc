#include "platform/command_line.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/codepage.h"
#include "platform/file_arguments.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/utf8.h"

namespace platform {
namespace {

std::mutex& CommandLineMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hashes std::string and std::string_view alike, so a set of strings is searched by a view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The part of a path after its last "\" or "/": the same for a relative path and for that path
// put in a folder.
std::string_view LastStep(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The command line and its words, split once when the line is set, with the files that its
// arguments name, looked up once at that time.
struct StoredCommandLine {
  std::string line;
  std::vector<std::string> words;
  // Per word: whether it names an existing file (never the program's word).
  std::vector<bool> namesFile;
  // The words' decisions by their texts, for callers that hold an argument's text.
  std::unordered_map<std::string, bool> namesFileByText;
  // The host file of each file argument by its path from the start folder (CommandLinePath):
  // every later use of that path is the same file.
  std::unordered_map<std::string, std::string> fileByPath;
  // The last steps of those paths: a path that ends otherwise is none of them, whatever the
  // current folder (so most paths are answered without asking for it).
  std::unordered_set<std::string, TextHash, std::equal_to<>> fileLastSteps;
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

// A relative path as a path from `folder`: "./x" names x there. Unchanged when the folder is
// gone (empty).
std::string PathInFolder(std::string folder, std::string_view relative) {
  if (folder.empty()) return std::string(relative);
  if (folder.back() != '/') folder += '/';
  while (relative.size() >= 2 && relative[0] == '.' && IsPathSeparator(relative[1])) {
    relative.remove_prefix(2);
    while (!relative.empty() && IsPathSeparator(relative.front())) relative.remove_prefix(1);
  }
  return folder + std::string(relative);
}

// Stores the line and its words with what they name, as looked up now (a path the line
// before named a file by stays that file: the program's own rewrite of its line keeps what the
// arguments named). `bytes` are the arguments as received, when the words come from them (else
// empty: the words are their bytes).
void StoreCommandLine(std::string line, std::vector<std::string> words,
                      const std::vector<std::string>& bytes) {
  const std::vector<std::optional<std::string>> files =
      FileArgumentHostPaths(bytes.empty() ? words : bytes, words);
  std::unordered_map<std::string, std::string> previous;
  {
    std::lock_guard lock(CommandLineMutex());
    previous = Stored().fileByPath;
  }
  StoredCommandLine stored;
  stored.namesFile.resize(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool isFile = files[i].has_value();
    stored.namesFile[i] = isFile;
    if (i == 0) continue;
    stored.namesFileByText.try_emplace(words[i], isFile);
    // The last argument of a path wins, as the last file named is the data file.
    if (isFile) stored.fileByPath[CommandLinePath(words[i])] = *files[i];
  }
  // A value that names a file in bytes the text does not keep (file= of an upload) is that
  // file too, unless an argument of its own names that path; a rewritten line keeps it.
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (stored.namesFile[i]) continue;
    if (i < bytes.size() && bytes[i] != words[i]) {
      if (std::optional<PairValueFile> value = PairValueBytesFile(bytes[i], words[i]))
        stored.fileByPath.try_emplace(CommandLinePath(value->text), std::move(value->hostPath));
    } else if (const std::size_t equals = words[i].find('='); equals != std::string::npos) {
      const std::string path = CommandLinePath(std::string_view(words[i]).substr(equals + 1));
      if (const auto kept = previous.find(path); kept != previous.end())
        stored.fileByPath.try_emplace(path, kept->second);
    }
  }
  for (const auto& file : stored.fileByPath) stored.fileLastSteps.emplace(LastStep(file.first));
  stored.line = std::move(line);
  stored.words = std::move(words);
  std::lock_guard lock(CommandLineMutex());
  Stored() = std::move(stored);
}

}  // namespace

void InitProcess(int argc, char** argv) {
  SetStartFolder(GetCurrentDir());
  {
    // A new start: no file an earlier command line named stands for any path.
    std::lock_guard lock(CommandLineMutex());
    Stored().fileByPath.clear();
    Stored().fileLastSteps.clear();
  }
  std::vector<std::string> bytes;
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    bytes.emplace_back(argv[i] ? argv[i] : "");
    arguments.push_back(ArgumentText(bytes.back()));
  }
  std::string line = JoinCommandLine(arguments);
  std::vector<std::string> words = SplitCommandLine(line);
  // The join splits back into the arguments, so the bytes stand beside their words.
  if (words.size() != bytes.size()) bytes.clear();
  StoreCommandLine(std::move(line), std::move(words), bytes);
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
  return PathInFolder(StartFolder(), argument);
}

bool NamesExistingFile(std::string_view argument) {
  if (argument.empty()) return false;
  {
    std::lock_guard lock(CommandLineMutex());
    const auto& decided = Stored().namesFileByText;
    if (const auto found = decided.find(std::string(argument)); found != decided.end())
      return found->second;
  }
  return FileExists(CommandLinePath(argument));
}

std::optional<std::string> FileArgumentHostPath(std::string_view pathText) {
  if (pathText.empty()) return std::nullopt;
  // Every file operation asks here: a path whose last step no file argument has is answered
  // before the current folder is looked up.
  {
    std::lock_guard lock(CommandLineMutex());
    const auto& lastSteps = Stored().fileLastSteps;
    if (lastSteps.find(LastStep(pathText)) == lastSteps.end()) return std::nullopt;
  }
  // A relative path is relative to the current folder, which the scripts may have moved.
  const std::string path =
      IsAbsolutePath(pathText) ? std::string(pathText) : PathInFolder(GetCurrentDir(), pathText);
  std::lock_guard lock(CommandLineMutex());
  const auto& files = Stored().fileByPath;
  const auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  return found->second;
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
  StoreCommandLine(std::move(commandLine), std::move(words), {});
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

bool ParamNamesFile(int index) {
  std::lock_guard lock(CommandLineMutex());
  const std::vector<bool>& namesFile = Stored().namesFile;
  return index > 0 && static_cast<std::size_t>(index) < namesFile.size() && namesFile[index];
}

std::vector<std::string> ProcessParameters() {
  std::lock_guard lock(CommandLineMutex());
  const std::vector<std::string>& words = Stored().words;
  if (words.size() <= 1) return {};
  return std::vector<std::string>(words.begin() + 1, words.end());
}

}  // namespace platform
