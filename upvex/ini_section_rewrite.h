// Rewrites one section of an INI file and keeps every other line of the file as it was:
// comments, blank lines, spacing and the lines before the first section included, which the
// in-memory INI file (it drops them) cannot do.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuv {

using TIniEntries = std::vector<std::pair<std::string, std::string>>;

// Removes every block of `section` (the header and its lines up to the next header; names
// compared without regard to case) and writes the section anew at the end of the file, one
// "name=value" line per entry (line breaks in names and values become blanks, bytes that are
// not UTF-8 their Windows-1252 characters). Headers are found as the profile reader finds
// them ("[Caller] ; note" is one). Comment lines
// directly above a following header belong to that header and stay. The file is written whole
// through a temporary file in its folder, in the encoding it was read in (ANSI for a new file),
// so a failed write leaves the old file. The file is read as that write finds it: a link that
// the write replaces instead of following reads as a missing file, so nothing of its target
// reaches the new file. An unreadable file raises platform::FileError and nothing is written.
void RewriteIniSection(std::string_view fileName, std::string_view section,
                       const TIniEntries& entries);

// The same on a text (UTF-8): the text the file would get.
std::string RewriteIniSectionText(std::string_view text, std::string_view section,
                                  const TIniEntries& entries);

}  // namespace zuv
