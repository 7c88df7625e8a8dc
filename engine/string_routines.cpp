/*
 * Implements the string routine set. The constructor registers a fixed table of 32 routines, each
 * bound to a member handler that receives the resolved arguments in p; the registry checks p's
 * size against the table's count before the call, so handlers index p directly. Text is UTF-8
 * throughout, but lengths follow two conventions: LeftStr, RightStr, MidStr and Pad count
 * characters, while PosEx, ReadStrPos, StuffStr and StringLength count UTF-16 units. The encoding
 * routines forward to the shared codec functions.
 */
#include "engine/string_routines.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/text_codecs.h"
#include "platform/convert.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

namespace utf8 = platform::utf8;

namespace {

std::int64_t ToInt(const std::string& text) { return platform::StrToInt(text); }

// Replaces every occurrence of `from` in `text`, exactly; replaced text is not searched again.
std::string ReplaceExact(std::string_view text, std::string_view from, std::string_view to) {
  // An empty needle would match at every position without advancing pos, so the text comes back
  // unchanged instead.
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = text.find(from, pos);
    if (at == std::string_view::npos) break;
    // Copies the unmatched stretch before the match, then the replacement; e.g. text "a-b-c", from
    // "-", to "+" gives "a+b+c".
    out.append(text, pos, at - pos).append(to);
    pos = at + from.size();
  }
  out.append(text, pos, std::string_view::npos);
  return out;
}

// The same without regard to case: every letter upper-cased by its simple Unicode mapping,
// one character to one, so character positions of the upper-cased text match the original.
std::string ReplaceIgnoreCase(std::string_view text, std::string_view from, std::string_view to) {
  // Same reason as in ReplaceExact: an empty needle would never advance pos.
  if (from.empty()) return std::string(text);
  const std::u32string original = utf8::ToCodePoints(text);
  std::u32string upper = original;
  for (char32_t& c : upper) c = utf8::ToUpper(c);
  std::u32string needle = utf8::ToCodePoints(from);
  for (char32_t& c : needle) c = utf8::ToUpper(c);

  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = upper.find(needle, pos);
    if (at == std::u32string::npos) break;
    // Slices come from the original code points, not the upper-cased copy, so untouched text keeps
    // its case; this relies on upper being exactly as long as original.
    out += utf8::FromCodePoints(std::u32string_view(original).substr(pos, at - pos));
    out.append(to);
    pos = at + needle.size();
  }
  out += utf8::FromCodePoints(std::u32string_view(original).substr(pos));
  return out;
}

// The 1-based UTF-16 range [start, start+count) with the class library's Copy rules: a start
// below 1 counts as 1, a count of 0 or less gives nothing.
std::string CopyUtf16(std::string_view text, std::int64_t start, std::int64_t count) {
  // Example: text "abc", start 2, count 5 clamps count to 3-2+1 = 2 and gives "bc"; a start of 0
  // behaves as 1.
  if (count <= 0) return {};
  if (start < 1) start = 1;
  const auto length = static_cast<std::int64_t>(utf8::Utf16Length(text));
  if (start > length) return {};
  count = std::min(count, length - start + 1);
  return utf8::SubstrUtf16(text, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

}  // namespace

TzuvIIStrUtils_cpII::TzuvIIStrUtils_cpII(void* pData) {
  // PopulateLists is called here because the base constructor cannot reach this override; SetData
  // only stores pData.
  PopulateLists();
  SetData(pData);
}

TzuvIIStrUtils_cpII::~TzuvIIStrUtils_cpII() = default;

void TzuvIIStrUtils_cpII::PopulateLists() {
  // Static so the table is built once; the declared size must grow with the entries when a routine
  // is added.
  static constexpr std::array<TRoutineDef<Self>, 32> kRoutines{{
      {"Uppercase", 1, &Self::Uppercase},
      {"SameText", 2, &Self::SameText},
      {"Pad", 4, &Self::Pad},
      {"StringReplace", 3, &Self::StringReplace},
      {"Trim", 1, &Self::Trim},
      {"LowerCase", 1, &Self::LowerCase},
      {"ContainsStr", 2, &Self::ContainsStr},
      {"ContainsText", 2, &Self::ContainsText},
      {"StartsStr", 2, &Self::StartsStr},
      {"StartsText", 2, &Self::StartsText},
      {"EndsStr", 2, &Self::EndsStr},
      {"EndsText", 2, &Self::EndsText},
      {"LeftStr", 2, &Self::LeftStr},
      {"RightStr", 2, &Self::RightStr},
      {"ZipCleanup", 1, &Self::ZipCleanup},
      {"MidStr", 3, &Self::MidStr},
      {"ReplaceStr", 3, &Self::ReplaceStr},
      {"ReplaceText", 3, &Self::ReplaceText},
      {"ReverseStr", 1, &Self::ReverseStr},
      {"DupeStr", 2, &Self::DupeStr},
      {"PosEx", 3, &Self::PosEx},
      {"ReadStrPos", 3, &Self::ReadStrPos},
      {"StuffStr", 4, &Self::StuffStr},
      {"StringLength", 1, &Self::StringLength},
      {"HexStringEncode", 1, &Self::HexStringEncode},
      {"HexStringDecode", 1, &Self::HexStringDecode},
      {"Base64Encode", 1, &Self::Base64Encode},
      {"Base64Decode", 1, &Self::Base64Decode},
      {"HTTPEncode", 1, &Self::HTTPEncode},
      {"HTTPDecode", 1, &Self::HTTPDecode},
      {"HTMLEncode", 1, &Self::HTMLEncode},
      {"HTMLDecode", 1, &Self::HTMLDecode},
  }};
  // Clearing first means a repeated call, or a derived set's override calling this one, starts
  // from an empty registry.
  ClearRoutines();
  AddRoutines<Self>(kRoutines);
}

// --- Case and comparison

std::string TzuvIIStrUtils_cpII::Uppercase(const std::string&, const TStringList& p) {
  // Uses the ASCII-only mapping, unlike the *Text routines, which upper-case through
  // utf8::UpperCase.
  return utf8::AsciiUpperCase(p[0]);
}

std::string TzuvIIStrUtils_cpII::LowerCase(const std::string&, const TStringList& p) {
  return utf8::AsciiLowerCase(p[0]);
}

std::string TzuvIIStrUtils_cpII::SameText(const std::string&, const TStringList& p) {
  return BoolToNumStr(utf8::SameTextAscii(p[0], p[1]));
}

std::string TzuvIIStrUtils_cpII::ContainsStr(const std::string&, const TStringList& p) {
  // An empty search text gives "0", though std::string::find would report a match at 0.
  return BoolToNumStr(!p[1].empty() && p[0].find(p[1]) != std::string::npos);
}

std::string TzuvIIStrUtils_cpII::ContainsText(const std::string&, const TStringList& p) {
  return BoolToNumStr(!p[1].empty() &&
                      utf8::UpperCase(p[0]).find(utf8::UpperCase(p[1])) != std::string::npos);
}

std::string TzuvIIStrUtils_cpII::StartsStr(const std::string&, const TStringList& p) {
  // Argument order is (prefix, text): p[0] is looked for at the start of p[1]. An empty prefix
  // gives "1" here, unlike EndsStr.
  return BoolToNumStr(std::string_view(p[1]).starts_with(p[0]));
}

std::string TzuvIIStrUtils_cpII::StartsText(const std::string&, const TStringList& p) {
  return BoolToNumStr(std::string_view(utf8::UpperCase(p[1])).starts_with(utf8::UpperCase(p[0])));
}

std::string TzuvIIStrUtils_cpII::EndsStr(const std::string&, const TStringList& p) {
  // Same (suffix, text) order as StartsStr, but an empty suffix gives "0".
  return BoolToNumStr(!p[0].empty() && std::string_view(p[1]).ends_with(p[0]));
}

std::string TzuvIIStrUtils_cpII::EndsText(const std::string&, const TStringList& p) {
  return BoolToNumStr(!p[0].empty() &&
                      std::string_view(utf8::UpperCase(p[1])).ends_with(utf8::UpperCase(p[0])));
}

// --- Cutting and filling

std::string TzuvIIStrUtils_cpII::Pad(const std::string&, const TStringList& p) {
  // Arguments are (text, pad character, target length, side); any side other than "right", in any
  // ASCII case, pads on the left.
  const std::int64_t length = ToInt(p[2]);
  const std::string& text = p[0];
  const bool right = utf8::SameTextAscii(p[3], "right");
  // Without a pad character there is nothing to fill with.
  if (p[1].empty()) return text;
  // Counts characters still needed; e.g. text "ab" with length 5 needs 3 pad characters.
  const std::int64_t missing = length - static_cast<std::int64_t>(utf8::CharCount(text));
  if (missing <= 0) return text;
  std::size_t offset = 0;
  // Only the first character of p[1] is used: Decode moves offset past it, so padChar spans just
  // its bytes, e.g. "xyz" pads with "x".
  utf8::Decode(p[1], offset);
  const std::string_view padChar(p[1].data(), offset);
  std::string fill;
  fill.reserve(padChar.size() * static_cast<std::size_t>(missing));
  for (std::int64_t i = 0; i < missing; ++i) fill.append(padChar);
  return right ? text + fill : fill + text;
}

std::string TzuvIIStrUtils_cpII::Trim(const std::string&, const TStringList& p) {
  return platform::Trim(p[0]);
}

std::string TzuvIIStrUtils_cpII::ZipCleanup(const std::string&, const TStringList& p) {
  std::string text = platform::Trim(p[0]);
  // Drops a single trailing hyphen after trimming, e.g. " 12345- " gives "12345"; "12345--" keeps
  // one hyphen.
  if (!text.empty() && text.back() == '-') text.pop_back();
  return text;
}

std::string TzuvIIStrUtils_cpII::LeftStr(const std::string&, const TStringList& p) {
  const std::int64_t count = ToInt(p[1]);
  if (count <= 0) return {};
  return utf8::SubstrChars(p[0], 0, static_cast<std::size_t>(count));
}

std::string TzuvIIStrUtils_cpII::RightStr(const std::string&, const TStringList& p) {
  const std::int64_t count = ToInt(p[1]);
  if (count <= 0) return {};
  const auto length = static_cast<std::int64_t>(utf8::CharCount(p[0]));
  // A count at or beyond the length returns the whole text; otherwise the tail starts at length -
  // count, e.g. "hello" with 2 starts at 3 and gives "lo".
  if (count >= length) return p[0];
  return utf8::SubstrChars(p[0], static_cast<std::size_t>(length - count));
}

std::string TzuvIIStrUtils_cpII::MidStr(const std::string&, const TStringList& p) {
  std::int64_t start = ToInt(p[1]);
  const std::int64_t count = ToInt(p[2]);
  if (count <= 0) return {};
  // The start is 1-based and raised to 1 when lower; e.g. MidStr("hello", 2, 3) gives "ell".
  if (start < 1) start = 1;
  return utf8::SubstrChars(p[0], static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

std::string TzuvIIStrUtils_cpII::ReverseStr(const std::string&, const TStringList& p) {
  // Whole characters (a supplementary character stays one piece); bytes that are not valid
  // UTF-8 are kept as they are, one by one.
  const std::string& text = p[0];
  // out is filled from its end backwards: each character's len bytes go just before the previously
  // placed ones, so the byte length is kept and multi-byte sequences keep their inner order.
  std::string out(text.size(), '\0');
  std::size_t offset = 0;
  std::size_t end = text.size();
  while (offset < text.size()) {
    const std::size_t start = offset;
    utf8::Decode(text, offset);
    const std::size_t len = offset - start;
    end -= len;
    out.replace(end, len, text, start, len);
  }
  return out;
}

std::string TzuvIIStrUtils_cpII::DupeStr(const std::string&, const TStringList& p) {
  const std::int64_t count = ToInt(p[1]);
  if (count <= 0) return {};
  std::string out;
  out.reserve(p[0].size() * static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) out += p[0];
  return out;
}

// --- Searching and replacing

std::string TzuvIIStrUtils_cpII::StringReplace(const std::string&, const TStringList& p) {
  // StringReplace and ReplaceText share the case-insensitive path; only ReplaceStr matches
  // exactly.
  return ReplaceIgnoreCase(p[0], p[1], p[2]);
}

std::string TzuvIIStrUtils_cpII::ReplaceStr(const std::string&, const TStringList& p) {
  return ReplaceExact(p[0], p[1], p[2]);
}

std::string TzuvIIStrUtils_cpII::ReplaceText(const std::string&, const TStringList& p) {
  return ReplaceIgnoreCase(p[0], p[1], p[2]);
}

std::string TzuvIIStrUtils_cpII::PosEx(const std::string&, const TStringList& p) {
  const std::string& part = p[0];
  const std::string& text = p[1];
  std::int64_t offset = ToInt(p[2]);
  if (offset < 1) offset = 1;
  // Arguments are (part, text, 1-based start); an empty part or a start past the UTF-16 length
  // gives "0".
  if (part.empty() || offset > static_cast<std::int64_t>(utf8::Utf16Length(text))) return "0";
  const auto unit = static_cast<std::size_t>(offset - 1);
  // The UTF-16 start is turned into a byte offset to search the bytes, and the match is turned
  // back; e.g. part "c" in "abc" from 1 gives "3".
  std::size_t from = utf8::ByteOffsetOfUtf16(text, unit);
  // An offset on the second half of a surrogate pair starts after that character.
  if (utf8::Utf16IndexOfByte(text, from) < unit) utf8::Decode(text, from);
  const std::size_t at = text.find(part, from);
  if (at == std::string::npos) return "0";
  return std::to_string(utf8::Utf16IndexOfByte(text, at) + 1);
}

std::string TzuvIIStrUtils_cpII::ReadStrPos(const std::string&, const TStringList& p) {
  const std::int64_t start = ToInt(p[1]);
  const std::int64_t count = ToInt(p[2]);
  // Unlike CopyUtf16's clamping, a range running past the end gives nothing at all: "abc" with
  // start 2, count 3 has 2+3-1 = 4 > 3 and returns "".
  if (start + count - 1 > static_cast<std::int64_t>(utf8::Utf16Length(p[0]))) return {};
  return CopyUtf16(p[0], start, count);
}

std::string TzuvIIStrUtils_cpII::StuffStr(const std::string&, const TStringList& p) {
  const std::string& text = p[0];
  const std::int64_t start = ToInt(p[1]);
  const std::int64_t length = ToInt(p[2]);
  const auto total = static_cast<std::int64_t>(utf8::Utf16Length(text));
  // Keeps the units before start, inserts p[3], then resumes at start+length, dropping length
  // units; e.g. ("abcdef", 2, 3, "X") gives "a" + "X" + "ef" = "aXef".
  std::string out = CopyUtf16(text, 1, start - 1);
  out += p[3];
  const std::int64_t rest = start + length;
  // The max with 1 mirrors CopyUtf16 raising a start below 1, so the count still reaches the end
  // of the text.
  out += CopyUtf16(text, rest, total - std::max<std::int64_t>(rest, 1) + 1);
  return out;
}

std::string TzuvIIStrUtils_cpII::StringLength(const std::string&, const TStringList& p) {
  // Counts UTF-16 units, so a supplementary character counts as 2.
  return std::to_string(utf8::Utf16Length(p[0]));
}

// --- Encodings

std::string TzuvIIStrUtils_cpII::HexStringEncode(const std::string&, const TStringList& p) {
  // The zuv:: qualifier is needed because the member of the same name would otherwise hide the
  // free codec function.
  return zuv::HexStringEncode(p[0]);
}

std::string TzuvIIStrUtils_cpII::HexStringDecode(const std::string&, const TStringList& p) {
  return zuv::HexStringDecode(p[0]);
}

std::string TzuvIIStrUtils_cpII::Base64Encode(const std::string&, const TStringList& p) {
  return zuv::Base64Encode(p[0]);
}

std::string TzuvIIStrUtils_cpII::Base64Decode(const std::string&, const TStringList& p) {
  return zuv::Base64Decode(p[0]);
}

std::string TzuvIIStrUtils_cpII::HTTPEncode(const std::string&, const TStringList& p) {
  return zuv::HTTPEncode(p[0]);
}

std::string TzuvIIStrUtils_cpII::HTTPDecode(const std::string&, const TStringList& p) {
  return zuv::HTTPDecode(p[0]);
}

std::string TzuvIIStrUtils_cpII::HTMLEncode(const std::string&, const TStringList& p) {
  return zuv::HTMLEncode(p[0]);
}

std::string TzuvIIStrUtils_cpII::HTMLDecode(const std::string&, const TStringList& p) {
  return zuv::HTMLDecode(p[0]);
}

}  // namespace zuv
