#include "upvex/ini_section_rewrite.h"

#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/ini_text.h"
#include "platform/text_trim.h"

namespace zuv {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

// One line of the file with its own line end (CR LF, LF, CR or none), so that kept lines go
// back byte for byte.
struct TIniLine {
  std::string_view whole;
  std::string_view content;
};

std::vector<TIniLine> SplitKeepingLineEnds(std::string_view text) {
  std::vector<TIniLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(start), text.substr(start)});
      break;
    }
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.push_back({text.substr(start, next - start), text.substr(start, end - start)});
    start = next;
  }
  return lines;
}

enum class TLineKind { Blank, Comment, Header, Other };

// Headers as the profile reader finds them: a line led by "[" opens the section named up to
// its last "]" (or the line's end), so "[Caller] ; old" is a header of Caller.
TLineKind KindOf(std::string_view content, std::string& headerName) {
  const std::string_view line = platform::TrimView(content);
  if (line.empty()) return TLineKind::Blank;
  if (line.front() == ';') return TLineKind::Comment;
  if (line.front() == '[') {
    std::size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0) close = line.size();
    headerName = std::string(platform::TrimView(line.substr(1, close - 1)));
    return TLineKind::Header;
  }
  return TLineKind::Other;
}

// One line of the file's own text: line breaks become blanks, and bytes that are not UTF-8
// their Windows-1252 characters, so the file always reads back.
std::string LineText(std::string_view text) { return platform::OneLine(platform::ArgumentText(text)); }

bool EndsWithLineBreak(std::string_view text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// True when the text ends with a line end and the line before it is blank.
bool EndsWithBlankLine(std::string_view text) {
  if (!EndsWithLineBreak(text)) return false;
  text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
  const std::size_t start = text.find_last_of("\r\n");
  return platform::TrimView(start == std::string_view::npos ? text : text.substr(start + 1)).empty();
}

}  // namespace

std::string RewriteIniSectionText(std::string_view text, std::string_view section,
                                  const TIniEntries& entries) {
  std::string kept;
  kept.reserve(text.size());
  bool inSection = false;
  // Blank and comment lines of the section seen since its last other line: they go with the
  // next header when that header starts another section.
  std::vector<TIniLine> pending;
  for (const TIniLine& line : SplitKeepingLineEnds(text)) {
    std::string headerName;
    const TLineKind kind = KindOf(line.content, headerName);
    if (kind == TLineKind::Header) {
      const bool target = platform::SameIniName(headerName, section);
      if (inSection && !target) {
        bool commentSeen = false;
        for (const TIniLine& waiting : pending) {
          std::string unused;
          commentSeen = commentSeen || KindOf(waiting.content, unused) == TLineKind::Comment;
          if (commentSeen) kept += waiting.whole;
        }
      }
      pending.clear();
      inSection = target;
      if (!inSection) kept += line.whole;
      continue;
    }
    if (!inSection) {
      kept += line.whole;
    } else if (kind == TLineKind::Blank || kind == TLineKind::Comment) {
      pending.push_back(line);
    } else {
      pending.clear();
    }
  }

  if (!kept.empty() && !EndsWithLineBreak(kept)) kept += kLineBreak;
  if (!kept.empty() && !EndsWithBlankLine(kept)) kept += kLineBreak;
  kept += '[';
  kept += LineText(section);
  kept += ']';
  kept += kLineBreak;
  for (const auto& [name, value] : entries) {
    kept += LineText(name);
    kept += '=';
    kept += LineText(value);
    kept += kLineBreak;
  }
  kept += kLineBreak;
  return kept;
}

void RewriteIniSection(std::string_view fileName, std::string_view section,
                       const TIniEntries& entries) {
  // Read as the write below finds the file: a link that it replaces reads as no file.
  platform::DecodedText decoded;
  if (const std::optional<std::string> bytes = platform::ReadFileForRewrite(fileName))
    decoded = platform::DecodeFileText(*bytes, fileName);
  const std::string text = RewriteIniSectionText(decoded.text, section, entries);
  platform::WriteFileAtomically(fileName, platform::EncodeFileText(text, decoded.encoding));
}

}  // namespace zuv
