// The text of INI files: bytes to text by the byte-order mark (else the ANSI code page) and
// back, and splitting into lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"

namespace platform {

struct DecodedText {
  std::string text;  // UTF-8
  TextEncoding encoding = TextEncoding::Ansi;
};

// Decodes a whole file's bytes; `fileName` names it in the FileError raised for a UTF-8 or
// UTF-16 text that cannot be decoded (an odd byte count, a broken surrogate pair, ...).
DecodedText DecodeFileText(std::string_view bytes, std::string_view fileName);
// The bytes of `text` in `encoding`, led by its byte-order mark (none for ANSI).
std::string EncodeFileText(std::string_view text, TextEncoding encoding);

// Lines ended by CR LF, LF or CR; a last line without an end counts, an empty text has none.
std::vector<std::string> SplitTextLines(std::string_view text);
// The same lines one at a time, as views into the text.
class TextLineReader {
 public:
  explicit TextLineReader(std::string_view text) : text_(text) {}
  // The next line, false after the last.
  bool Next(std::string_view& line);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};
// Section and key names compared without regard to letter case. ASCII names are compared in
// place, without allocating.
bool SameIniName(std::string_view a, std::string_view b);
// A hash that agrees with SameIniName: names it finds equal hash alike.
std::size_t IniNameHash(std::string_view name);
// Hash and equality of an index of names as SameIniName compares them.
struct IniNameHasher {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return IniNameHash(name); }
};
struct IniNameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return SameIniName(a, b); }
};
// `text` with each CR and LF made a blank, since a line break would start a new line in the file.
std::string OneLine(std::string_view text);

}  // namespace platform
