/*
 * Splits UTF-8 text into characters with Chars, which pairs each decoded code point with its own
 * bytes, so that the character-based helpers (set filters, reversing, character ranges, phone
 * formatting) can rebuild their output byte for byte, invalid bytes included. The marker and
 * relative-path helpers search an ASCII-upper-cased copy, whose byte offsets match the input.
 * Date, number and command-line helpers pass the actual conversion or lookup to platform
 * functions. No state is kept between calls; only DateSeparatorSet and the date checks read
 * process-wide format settings, and the switch helpers read the process command line.
 */
#include "foundation/str_utils.h"

#include <algorithm>

#include "platform/command_line.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/format_settings.h"
#include "platform/paths.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

namespace utf8 = platform::utf8;

namespace {

// One character of a text: its code point and its own bytes (an invalid byte stays as it is).
struct TextChar {
  char32_t code;
  std::string_view bytes;
};

// Reserving text.size() entries is enough because no character is shorter than one byte; the loop
// ends only because each Decode moves offset forward. Example: "é!" gives two entries, the first
// with two bytes and the second with one.
std::vector<TextChar> Chars(std::string_view text) {
  std::vector<TextChar> chars;
  chars.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t start = offset;
    const char32_t code = utf8::Decode(text, offset);
    chars.push_back({code, text.substr(start, offset - start)});
  }
  return chars;
}

// Characters [first, first+count) by 0-based character index, clipped.
std::string CharRange(const std::vector<TextChar>& chars, std::size_t first, std::size_t count) {
  std::string result;
  // Testing i - first < count instead of i < first + count keeps a huge count, such as
  // chars.size() passed by FormatUSPhone, from overflowing.
  for (std::size_t i = first; i < chars.size() && i - first < count; ++i)
    result.append(chars[i].bytes);
  return result;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// 0-based byte offset of part in text, or npos; an empty part is never found.
std::size_t Find(std::string_view text, std::string_view part) {
  if (part.empty()) return std::string_view::npos;
  return text.find(part);
}

constexpr std::string_view kRelativeMarker1 = "%Relative%";
constexpr std::string_view kRelativeMarker2 = "?Relative?";

// The marker that an empty marker stands for in text.
std::string EffectiveMarker(std::string_view text, std::string_view marker) {
  // An explicit marker always wins; otherwise "%Relative%" when the text holds it, else
  // "?Relative?" even when the text holds neither, in which case the caller's search simply finds
  // nothing.
  if (!marker.empty()) return utf8::AsciiUpperCase(marker);
  const std::string upper = utf8::AsciiUpperCase(text);
  const std::string first = utf8::AsciiUpperCase(kRelativeMarker1);
  if (upper.find(first) != std::string::npos) return first;
  return utf8::AsciiUpperCase(kRelativeMarker2);
}

}  // namespace

CharSet MakeCharSet(std::string_view chars) {
  CharSet set;
  for (const TextChar& c : Chars(chars))
    if (c.code <= 255) set.set(c.code);
  return set;
}

CharSet CharRangeSet(unsigned low, unsigned high) {
  CharSet set;
  // The code <= 255 test clips a high bound above the set's size; a low bound above high gives an
  // empty set.
  for (unsigned code = low; code <= high && code <= 255; ++code) set.set(code);
  return set;
}

// The range test comes first because std::bitset::test throws std::out_of_range for an index of
// 256 or more.
bool InCharSet(char32_t ch, const CharSet& set) { return ch <= 255 && set.test(ch); }

std::string KeepCharsInSet(std::string_view text, const CharSet& set) {
  // With an empty set the text comes back whole, not emptied, as the header states.
  if (text.empty() || set.none()) return std::string(text);
  std::string result;
  for (const TextChar& c : Chars(text))
    if (InCharSet(c.code, set)) result.append(c.bytes);
  return result;
}

std::string RemoveCharsInSet(std::string_view text, const CharSet& set) {
  if (text.empty() || set.none()) return std::string(text);
  std::string result;
  for (const TextChar& c : Chars(text))
    if (!InCharSet(c.code, set)) result.append(c.bytes);
  return result;
}

bool AllCharsInSet(std::string_view text, const CharSet& set) {
  for (const TextChar& c : Chars(text))
    if (!InCharSet(c.code, set)) return false;
  return true;
}

int CountCharsInSet(std::string_view text, const CharSet& set) {
  int count = 0;
  for (const TextChar& c : Chars(text))
    if (InCharSet(c.code, set)) ++count;
  return count;
}

std::string KeepDigits(std::string_view text) {
  return KeepCharsInSet(text, CharRangeSet('0', '9'));
}

CharSet DateSeparatorSet() {
  CharSet set;
  // Casting through unsigned char keeps a separator byte above 127 from turning into a negative,
  // out-of-range index.
  set.set(static_cast<unsigned char>(platform::DefaultFormatSettings().dateSeparator));
  return set;
}

std::string ReplaceAllText(std::string_view newText, std::string_view oldText,
                           std::string_view source) {
  if (oldText.empty()) return std::string(source);
  std::string result;
  std::string_view rest = source;
  for (std::size_t at = rest.find(oldText); at != std::string_view::npos;
       at = rest.find(oldText)) {
    // Searching resumes in rest, after the inserted text, so ReplaceAllText("aa", "a", "aa") gives
    // "aaaa" rather than looping.
    result.append(rest.substr(0, at));
    result.append(newText);
    rest.remove_prefix(at + oldText.size());
  }
  result.append(rest);
  return result;
}

std::string ReverseText(std::string_view text) {
  const std::vector<TextChar> chars = Chars(text);
  std::string result;
  result.reserve(text.size());
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) result.append(it->bytes);
  return result;
}

bool ContainsSubstring(std::string_view text, std::string_view part) {
  return Find(text, part) != std::string_view::npos;
}

bool IsBlankDate(std::string_view text) {
  // This literal matches whatever the current date separator is; otherwise only blanks and the
  // current separator may appear, and empty text counts as blank.
  if (text == "00/00/0000") return true;
  CharSet blank = DateSeparatorSet();
  blank.set(' ');
  return AllCharsInSet(text, blank);
}

bool IsValidDate(std::string_view text) {
  if (IsBlankDate(text)) return false;
  platform::DateTime value = 0;
  return platform::TryStrToDate(text, value);
}

bool IsValidDateTime(std::string_view text) {
  if (IsBlankDate(text)) return false;
  platform::DateTime value = 0;
  return platform::TryStrToDateTime(text, value);
}

std::string FormatDateUS(std::string_view format, platform::DateTime dateTime) {
  platform::FormatSettings settings = platform::UsEnglishFormatSettings();
  settings.shortDateFormat = std::string(format);
  return platform::FormatDateTime(format, dateTime, settings);
}

std::string YMDToMDY(std::string_view text) {
  const std::vector<TextChar> chars = Chars(text);
  // Characters 0-3 become the year, 4-5 the month and 6-7 the day; anything after the eighth
  // character is ignored.
  if (chars.size() <= 7) return {};
  return CharRange(chars, 4, 2) + "/" + CharRange(chars, 6, 2) + "/" + CharRange(chars, 0, 4);
}

bool IsIntegerText(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Bytes are checked one by one: digits only, with "-" allowed just at index 0; there is no
    // range check, so any length of digits passes.
    if (!(IsDigit(static_cast<unsigned char>(c)) || (i == 0 && c == '-'))) return false;
  }
  return true;
}

bool IsNumberText(std::string_view text) {
  if (text.empty()) return false;
  int dots = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      // At most one "." may appear, at any position, including first or last.
      if (++dots > 1) return false;
    } else if (!(IsDigit(static_cast<unsigned char>(c)) || (i == 0 && c == '-'))) {
      return false;
    }
  }
  return true;
}

bool IsNumericText(std::string_view text) {
  std::int32_t value = 0;
  return platform::TryStrToInt(text, value);
}

bool IsPositiveInteger(std::string_view text) {
  // The conversion check comes first, so StrToIntOrZero is reached only for text that converts.
  return IsNumericText(text) && StrToIntOrZero(text) > 0;
}

std::int32_t StrToIntOrZero(std::string_view text) {
  // Trimming first makes blank text give 0 rather than a conversion error.
  const std::string_view trimmed = platform::TrimView(text);
  if (trimmed.empty()) return 0;
  return platform::StrToInt(trimmed);
}

int BoolToInt(bool flag) { return flag ? 1 : 0; }

std::string IfThenText(bool flag, std::string_view whenTrue, std::string_view whenFalse) {
  return std::string(flag ? whenTrue : whenFalse);
}

bool IsTrueText(std::string_view text) { return utf8::AsciiUpperCase(text) == "TRUE"; }

std::string FormatUSPhone(std::string_view text) {
  // Any "_" anywhere in the text gives empty text before any formatting.
  if (text.find('_') != std::string_view::npos) return {};
  std::vector<TextChar> chars;
  for (const TextChar& c : Chars(text))
    if (c.code != U'(' && c.code != U')' && c.code != U'-' && c.code != U' ') chars.push_back(c);
  // When nothing but control characters remain (or nothing at all), they are returned as they are,
  // so input of only punctuation gives empty text instead of "() -".
  const bool onlyControls =
      std::all_of(chars.begin(), chars.end(), [](const TextChar& c) { return c.code < 0x20; });
  if (onlyControls) return CharRange(chars, 0, chars.size());
  // Example: "123 456 7890" gives "(123) 456-7890"; a short input is clipped, so "12345" gives
  // "(123) 45-".
  return "(" + CharRange(chars, 0, 3) + ") " + CharRange(chars, 3, 3) + "-" +
         CharRange(chars, 6, 4);
}

std::string RemoveLeadingChar(std::string_view text, char32_t ch) {
  if (text.empty()) return {};
  std::size_t offset = 0;
  // Decode moves offset past the first character, so substr drops exactly that character's bytes.
  if (utf8::Decode(text, offset) == ch) return std::string(text.substr(offset));
  return std::string(text);
}

std::string TextAfter(std::string_view text, std::string_view part, bool emptyWhenMissing) {
  const std::size_t at = Find(text, part);
  // Find treats an empty part as never found, so an empty part takes the missing branch.
  if (at == std::string_view::npos) return emptyWhenMissing ? std::string() : std::string(text);
  return std::string(text.substr(at + part.size()));
}

std::string TextAfterOrAll(std::string_view text, std::string_view part) {
  return TextAfter(text, part, false);
}

std::string TextAfterOrEmpty(std::string_view text, std::string_view part) {
  return TextAfter(text, part, true);
}

std::string TextBefore(std::string_view text, std::string_view part, bool emptyWhenMissing) {
  const std::size_t at = Find(text, part);
  if (at == std::string_view::npos) return emptyWhenMissing ? std::string() : std::string(text);
  return std::string(text.substr(0, at));
}

std::string TextBeforeOrAll(std::string_view text, std::string_view part) {
  return TextBefore(text, part, false);
}

std::string TextBeforeOrEmpty(std::string_view text, std::string_view part) {
  return TextBefore(text, part, true);
}

// ASCII upper-casing keeps every byte in place, so byte offsets found in the upper-cased text
// hold for the text as passed in.
std::string TextBetweenMarkers(std::string_view startMarker, std::string_view endMarker,
                               std::string_view text) {
  const std::string upper = utf8::AsciiUpperCase(text);
  const std::size_t start = Find(upper, startMarker);
  const std::size_t end = Find(upper, endMarker);
  // Without a start marker there is no stretch to take (rather than counting from the
  // marker's length into the text).
  if (start == std::string::npos || end == std::string::npos) return {};
  const std::size_t from = start + startMarker.size();
  // Only the first occurrence of each marker is used: in "<E>x<S>y<E>" the end marker is found
  // before the start marker, so the result is empty even though a later end marker exists.
  if (end <= from) return {};
  return std::string(text.substr(from, end - from));
}

std::string RemoveBetweenMarkers(std::string_view startMarker, std::string_view endMarker,
                                 std::string_view text) {
  const std::string upper = utf8::AsciiUpperCase(text);
  const std::size_t start = Find(upper, startMarker);
  const std::size_t end = Find(upper, endMarker);
  // Without an end marker there is no stretch to take out.
  if (start == std::string::npos || end == std::string::npos) return std::string(text);
  const std::size_t stop = end + endMarker.size();
  // The removed stretch runs from the first byte of the start marker through the last byte of the
  // end marker; an end marker that ends before the start marker leaves the text unchanged.
  if (stop <= start) return std::string(text);
  std::string result(text.substr(0, start));
  if (stop < text.size()) result.append(text.substr(stop));
  return result;
}

void SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& list) {
  std::string_view rest = text;
  // An empty delimiter gives the whole text as one piece; empty text adds one empty piece, and
  // "a,,b" with "," adds "a", "", "b".
  if (!delimiter.empty()) {
    for (std::size_t at = rest.find(delimiter); at != std::string_view::npos;
         at = rest.find(delimiter)) {
      list.emplace_back(rest.substr(0, at));
      rest.remove_prefix(at + delimiter.size());
    }
  }
  list.emplace_back(rest);
}

bool HasTrailingBackslash(std::string_view text) {
  return !text.empty() && platform::IsPathSeparator(text.back());
}

void AddTrailingBackslash(std::string& path) {
  if (!path.empty() && !HasTrailingBackslash(path)) path += platform::PreferredSeparator(path);
}

bool HasRelativeMarker(std::string_view text, std::string_view marker) {
  const std::string upper = utf8::AsciiUpperCase(text);
  if (!marker.empty()) return upper.find(utf8::AsciiUpperCase(marker)) != std::string::npos;
  return upper.find(utf8::AsciiUpperCase(kRelativeMarker1)) != std::string::npos ||
         upper.find(utf8::AsciiUpperCase(kRelativeMarker2)) != std::string::npos;
}

std::string StripRelativeMarker(std::string_view text, std::string_view marker) {
  const std::string upper = utf8::AsciiUpperCase(text);
  const std::string effective = EffectiveMarker(text, marker);
  const std::size_t at = upper.find(effective);
  if (at == std::string::npos) return {};
  // The remainder is cut from the upper-cased copy, so it comes back upper-cased.
  return upper.substr(at + effective.size());
}

std::string ResolveRelativePath(std::string_view path, std::string_view baseFolder) {
  return ResolveRelativePathEx(path, baseFolder, {});
}

std::string ResolveRelativePathEx(std::string_view path, std::string_view baseFolder,
                                  std::string_view marker) {
  if (!HasRelativeMarker(path, marker)) return std::string(path);
  std::string rest = StripRelativeMarker(path, marker);
  // The base folder brings its own separator; "/" counts as one like "\".
  if (!rest.empty() && platform::IsPathSeparator(rest.front())) rest.erase(0, 1);
  return std::string(baseFolder) + rest;
}

namespace {

// A parameter that begins with "/" is a switch, unless it holds a further "/": on this
// platform that is an absolute path ("/tmp/out"), which a switch value may be.
bool IsSwitchParameter(std::string_view param) {
  return param.starts_with('/') && param.find('/', 1) == std::string_view::npos;
}

}  // namespace

bool GetCommandLineSwitchValue(std::string_view switchText, std::string& value) {
  value.clear();
  const int count = platform::ParamCount();
  // Parameters are counted from 1; only the first matching parameter is used, compared in ASCII
  // without case.
  for (int i = 1; i <= count; ++i) {
    if (!utf8::SameTextAscii(platform::ParamStr(i), switchText)) continue;
    std::string joined;
    for (int j = i + 1; j <= count; ++j) {
      const std::string param = platform::ParamStr(j);
      if (IsSwitchParameter(param)) break;
      // Example: parameters "/OUT a b /X" give the value "a b"; a switch with nothing after it
      // still returns true, with an empty value.
      if (j > i + 1) joined += ' ';
      joined += param;
    }
    value = platform::Trim(joined);
    return true;
  }
  return false;
}

bool HasCommandLineSwitch(std::string_view switchText) {
  std::string value;
  return GetCommandLineSwitchValue(switchText, value);
}

}  // namespace zuv
