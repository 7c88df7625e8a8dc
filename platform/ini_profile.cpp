// The profile functions work on the file's lines, as Windows does, so that a write keeps
// comments, blank lines and everything else of the file as it was.
#include <optional>
#include <unordered_set>

#include "platform/exception.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/ini_text.h"
#include "platform/paths.h"
#include "platform/text_trim.h"

namespace platform {
namespace {

struct ProfileFile {
  std::vector<std::string> lines;
  TextEncoding encoding = TextEncoding::Ansi;
};

ProfileFile FromBytes(const std::string& bytes, const std::string& path) {
  ProfileFile file;
  DecodedText decoded = DecodeFileText(bytes, path);
  file.encoding = decoded.encoding;
  file.lines = SplitTextLines(decoded.text);
  return file;
}

ProfileFile LoadProfile(const std::string& path) {
  if (!FileExists(path)) return {};
  return FromBytes(ReadFileBytes(path), path);
}

// The file as the write that follows finds it (ReadFileForRewrite): a link that the write
// replaces reads as no file, so nothing of its target is written back.
ProfileFile LoadProfileForRewrite(const std::string& path) {
  const std::optional<std::string> bytes = ReadFileForRewrite(path);
  return bytes ? FromBytes(*bytes, path) : ProfileFile{};
}

// The section a header line opens, or nullopt for any other line.
std::optional<std::string_view> HeaderName(std::string_view line) {
  line = TrimView(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  std::size_t close = line.rfind(']');
  if (close == std::string_view::npos) close = line.size();
  return TrimView(line.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  line = TrimView(line);
  if (line.empty() || line.front() == ';') return std::nullopt;
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{TrimView(line.substr(0, equals)), TrimView(line.substr(equals + 1))};
}

// Windows drops one pair of enclosing quotes from a value it reads.
std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// Calls visit(lineIndex, key line) for every key line of every section named `section`;
// visit returns false to stop.
template <typename Visit>
void ForEachKey(const ProfileFile& file, std::string_view section, Visit visit) {
  bool inSection = false;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    if (auto header = HeaderName(file.lines[i])) {
      inSection = SameIniName(*header, section);
      continue;
    }
    if (!inSection) continue;
    if (auto keyLine = ParseKeyLine(file.lines[i]))
      if (!visit(i, *keyLine)) return;
  }
}

}  // namespace

std::string ProfileFilePath(std::string_view fileName) {
  if (fileName.find_first_of("\\/:") == std::string_view::npos) return WindowsFolder() + std::string(fileName);
  return std::string(fileName);
}

std::string ProfileReadString(std::string_view fileName, std::string_view section,
                              std::string_view key, std::string_view defaultValue) {
  try {
    ProfileFile file = LoadProfile(ProfileFilePath(fileName));
    std::optional<std::string> value;
    ForEachKey(file, section, [&](std::size_t, const KeyLine& line) {
      if (!SameIniName(line.key, key)) return true;
      value = Unquote(line.value);
      return false;
    });
    if (value) return *value;
  } catch (const Exception&) {
    // An unreadable file reads as a missing one.
  }
  return std::string(defaultValue);
}

bool ProfileWriteString(std::string_view fileName, std::string_view section, std::string_view key,
                        std::string_view value) {
  try {
    std::string path = ProfileFilePath(fileName);
    ProfileFile file = LoadProfileForRewrite(path);
    std::string sectionName = OneLine(section);
    std::string keyName = OneLine(key);
    std::string newValue = OneLine(value);

    std::optional<std::size_t> keyIndex;
    ForEachKey(file, sectionName, [&](std::size_t index, const KeyLine& line) {
      if (!SameIniName(line.key, keyName)) return true;
      keyIndex = index;
      return false;
    });
    if (keyIndex) {
      // The key keeps the spelling the file gave it.
      std::string existingKey(ParseKeyLine(file.lines[*keyIndex])->key);
      file.lines[*keyIndex] = existingKey + "=" + newValue;
    } else {
      // After the last non-blank line of the first section of that name, else a new section.
      std::optional<std::size_t> insertAt;
      bool inSection = false;
      for (std::size_t i = 0; i < file.lines.size(); ++i) {
        if (auto header = HeaderName(file.lines[i])) {
          if (inSection) break;
          inSection = SameIniName(*header, sectionName);
          if (inSection) insertAt = i + 1;
          continue;
        }
        if (inSection && !TrimView(file.lines[i]).empty()) insertAt = i + 1;
      }
      std::string line = keyName + "=" + newValue;
      if (insertAt) {
        file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(*insertAt), line);
      } else {
        file.lines.push_back("[" + sectionName + "]");
        file.lines.push_back(line);
      }
    }

    std::string text;
    for (const std::string& line : file.lines) text += line + "\r\n";
    WriteFileAtomically(path, EncodeFileText(text, file.encoding));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

std::vector<std::string> ProfileReadSections(std::string_view fileName) {
  std::vector<std::string> names;
  try {
    ProfileFile file = LoadProfile(ProfileFilePath(fileName));
    // Views into the file's lines, which outlive the set.
    std::unordered_set<std::string_view, IniNameHasher, IniNameEqual> known;
    for (const std::string& line : file.lines) {
      auto header = HeaderName(line);
      if (header && known.insert(*header).second) names.emplace_back(*header);
    }
  } catch (const Exception&) {
    names.clear();
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> ProfileReadSectionValues(
    std::string_view fileName, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> values;
  try {
    ProfileFile file = LoadProfile(ProfileFilePath(fileName));
    ForEachKey(file, section, [&](std::size_t, const KeyLine& line) {
      values.emplace_back(std::string(line.key), Unquote(line.value));
      return true;
    });
  } catch (const Exception&) {
    values.clear();
  }
  return values;
}

}  // namespace platform
