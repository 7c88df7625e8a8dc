// Small stateless helpers on texts, dates, numbers, paths, object lists and the process
// command line. Texts are UTF-8; positions and lengths count characters.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/str_supp.h"
#include "platform/date_time.h"

namespace zuv {

// A set of 8-bit character codes. A character above code 255 is never a member.
using CharSet = std::bitset<256>;

// The set of the characters of `chars` (characters above code 255 are left out).
CharSet MakeCharSet(std::string_view chars);
// The set of the codes low..high.
CharSet CharRangeSet(unsigned low, unsigned high);
bool InCharSet(char32_t ch, const CharSet& set);

// --- Character sets, replacing and reversing
// The characters of text that are in set; an empty text or an empty set returns text unchanged.
std::string KeepCharsInSet(std::string_view text, const CharSet& set);
// Text without the characters in set; an empty set returns text unchanged.
std::string RemoveCharsInSet(std::string_view text, const CharSet& set);
bool AllCharsInSet(std::string_view text, const CharSet& set);  // true for empty text
int CountCharsInSet(std::string_view text, const CharSet& set);
std::string KeepDigits(std::string_view text);
// The set whose only member is the process-wide date separator.
CharSet DateSeparatorSet();
// Source with every occurrence of oldText replaced by newText; replaced text is never
// searched again. An empty oldText returns source unchanged.
std::string ReplaceAllText(std::string_view newText, std::string_view oldText,
                           std::string_view source);
std::string ReverseText(std::string_view text);
bool ContainsSubstring(std::string_view text, std::string_view part);  // false for empty part

// --- Dates
// True for "00/00/0000" and for text of nothing but blanks and date separators (empty text too).
bool IsBlankDate(std::string_view text);
bool IsValidDate(std::string_view text);
bool IsValidDateTime(std::string_view text);
// The date-time formatted under US English settings whose short date format is `format`.
std::string FormatDateUS(std::string_view format, platform::DateTime dateTime);
// 'YYYYMMDD' -> 'MM/DD/YYYY'; empty text for 7 characters or fewer.
std::string YMDToMDY(std::string_view text);

// --- Numbers and flags
bool IsIntegerText(std::string_view text);
bool IsNumberText(std::string_view text);
bool IsNumericText(std::string_view text);  // converts to a 32-bit integer
bool IsPositiveInteger(std::string_view text);
// 0 for blank text; otherwise the trimmed text converted (platform::ConvertError
// "'%s' is not a valid integer value" when it is not an integer).
std::int32_t StrToIntOrZero(std::string_view text);
int BoolToInt(bool flag);
std::string IfThenText(bool flag, std::string_view whenTrue, std::string_view whenFalse);
bool IsTrueText(std::string_view text);  // "TRUE" in any case
// "(abc) def-ghij" from the characters left after removing "(", ")", "-" and blanks; empty
// text when the text holds "_".
std::string FormatUSPhone(std::string_view text);

// --- Leading characters (the trailing and the other leading helpers are in str_supp.h)
// Text without its first character when that character is ch.
std::string RemoveLeadingChar(std::string_view text, char32_t ch);

// --- Parts of a text (exact comparison)
std::string TextAfter(std::string_view text, std::string_view part, bool emptyWhenMissing);
std::string TextAfterOrAll(std::string_view text, std::string_view part);
std::string TextAfterOrEmpty(std::string_view text, std::string_view part);
std::string TextBefore(std::string_view text, std::string_view part, bool emptyWhenMissing);
std::string TextBeforeOrAll(std::string_view text, std::string_view part);
std::string TextBeforeOrEmpty(std::string_view text, std::string_view part);
// Markers are sought in the ASCII-upper-cased text (callers pass upper-case markers).
std::string TextBetweenMarkers(std::string_view startMarker, std::string_view endMarker,
                               std::string_view text);
std::string RemoveBetweenMarkers(std::string_view startMarker, std::string_view endMarker,
                                 std::string_view text);
// Appends the pieces of text between delimiters to list (not cleared first).
void SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& list);

// --- Object lists
// Frees every object from the first to the last, then empties the list.
template <class T>
void FreeListObjects(std::vector<std::unique_ptr<T>>& list) {
  for (auto& item : list) item.reset();
  list.clear();
  list.shrink_to_fit();
}
// Nothing for an absent list; otherwise frees its objects and the list.
template <class T>
void FreeObjectList(std::unique_ptr<std::vector<std::unique_ptr<T>>>& list) {
  if (!list) return;
  FreeListObjects(*list);
  list.reset();
}

// --- Paths and the command line
// True when text ends with a path separator ("\" or "/").
bool HasTrailingBackslash(std::string_view text);
// Appends a separator to a non-empty path that does not end with one: "\" to a path written
// with backslashes or a drive letter, "/" to any other path.
void AddTrailingBackslash(std::string& path);
// With an empty marker: "%Relative%" or "?Relative?"; case-insensitive.
bool HasRelativeMarker(std::string_view text, std::string_view marker);
// The upper-cased text after the marker; empty when the marker does not occur.
std::string StripRelativeMarker(std::string_view text, std::string_view marker);
// baseFolder + the upper-cased remainder after the relative marker (one leading separator
// removed); a path without the marker comes back unchanged.
std::string ResolveRelativePath(std::string_view path, std::string_view baseFolder);
std::string ResolveRelativePathEx(std::string_view path, std::string_view baseFolder,
                                  std::string_view marker);
// True when the process command line holds `switchText` (such as "/CVOUT", any case) as a
// parameter of its own; value receives the following parameters up to the next switch (a
// parameter that begins with "/" and holds no further "/", so that an absolute path such as
// "/tmp/out" is a value), joined by blanks and trimmed. False with an empty value otherwise.
bool GetCommandLineSwitchValue(std::string_view switchText, std::string& value);
bool HasCommandLineSwitch(std::string_view switchText);

}  // namespace zuv
