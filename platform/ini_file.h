// INI files: an in-memory INI file read whole when opened and written back whole, and the
// profile-style functions that read and write one value at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// How a text file's bytes stand for its characters.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The whole file is read when the object is made: the byte-order mark names the encoding,
// else the ANSI code page. A missing file gives an empty INI; an unreadable file, or one whose
// UTF-8 or UTF-16 text cannot be decoded, raises FileError. Sections and keys are found
// without regard to case and keep their file order; UpdateFile writes the whole file back in
// the encoding it was read in (with its byte-order mark), atomically. Content read through a
// link that the write would replace instead of following (one another user could have
// planted) is not written back there: UpdateFile raises FileError (see CheckWriteBack) until
// SetText or Clear has replaced it.
//
// As the class library's in-memory INI file: lines are trimmed; blank lines, comment lines
// (";") and lines before the first section are not kept; blanks around the first "=" are
// removed; a later header of the same section adds to the first. A line without "=" is kept
// as written but is no key. Line breaks in written names and values become blanks, so a value
// cannot add lines of its own to the file.
class MemIniFile {
 public:
  explicit MemIniFile(std::string fileName);
  ~MemIniFile();
  MemIniFile(const MemIniFile&) = delete;
  MemIniFile& operator=(const MemIniFile&) = delete;

  const std::string& FileName() const;
  TextEncoding Encoding() const;
  void SetEncoding(TextEncoding encoding);

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // True when the section holds at least one key, as the class library answers.
  bool SectionExists(std::string_view section) const;
  // Adds an empty section at the end when none of that name exists.
  void AddSection(std::string_view section);
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;  // key names
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);
  void Clear();

  // The whole content as it would be written ("[Section]" and "key=value" lines, CR LF).
  std::string ToText() const;
  // Replaces the content from INI text.
  void SetText(std::string_view text);
  void UpdateFile() const;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

// Profile-style access: every call reads the file (and a write writes it back whole, having
// read it as the write finds it: ReadFileForRewrite). A file
// name without any folder part names a file in the Windows folder. A missing file, section or
// key reads as the default or as nothing.
std::string ProfileFilePath(std::string_view fileName);
std::string ProfileReadString(std::string_view fileName, std::string_view section,
                              std::string_view key, std::string_view defaultValue);
bool ProfileWriteString(std::string_view fileName, std::string_view section, std::string_view key,
                        std::string_view value);
std::vector<std::string> ProfileReadSections(std::string_view fileName);
std::vector<std::pair<std::string, std::string>> ProfileReadSectionValues(
    std::string_view fileName, std::string_view section);

}  // namespace platform
