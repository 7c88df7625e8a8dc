#include "platform/secret_encodings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "platform/secret_wipe.h"
#include "platform/utf8.h"

namespace platform {
namespace {

using Pattern = std::vector<std::uint8_t>;

// Base64 wrapped at 64 columns (PEM) or 76 (MIME) goes on after the line break.
bool IsWrappedLine(std::size_t characters) { return characters == 64 || characters == 76; }

constexpr int kNone = -1;
constexpr int kPadding = 64;
constexpr int kLineBreak = 65;
constexpr int kMaybeSpelled = 66;  // "\r", "%" or "\": what follows decides

// The value of a Base64 character of either alphabet, or what else the byte is to Base64.
constexpr std::array<std::int8_t, 256> kBase64Byte = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(kNone);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t value = 0; value < kAlphabet.size(); ++value)
    table[static_cast<unsigned char>(kAlphabet[value])] = static_cast<std::int8_t>(value);
  table['-'] = 62;
  table['_'] = 63;
  table['='] = kPadding;
  table['\n'] = kLineBreak;
  table['\r'] = table['%'] = table['\\'] = kMaybeSpelled;
  return table;
}();

bool IsBase64Value(int item) { return item >= 0 && item < 64; }

// What stands at `pos` for Base64 (a character's value, padding, a line break, or kNone) and
// how many bytes it takes (1 unless set): "%2B", "%2F" and "%3D" of a URL and "\/" of JSON are
// characters too.
int SpelledBase64Item(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with("\r\n")) {
    length = 2;
    return kLineBreak;
  }
  if (rest.starts_with("\\/")) {
    length = 2;
    return 63;
  }
  if (byte == '%' && rest.size() >= 3) {
    const char high = rest[1], low = static_cast<char>(rest[2] | 0x20);
    const int item = high == '2' && low == 'b'   ? 62
                     : high == '2' && low == 'f' ? 63
                     : high == '3' && low == 'd' ? kPadding
                                                 : kNone;
    if (item != kNone) length = 3;
    return item;
  }
  return kNone;
}

inline int Base64Item(std::string_view text, std::size_t pos, std::size_t& length) {
  length = 1;
  const int item = kBase64Byte[static_cast<unsigned char>(text[pos])];
  return item != kMaybeSpelled ? item : SpelledBase64Item(text, pos, length);
}

bool IsPlainBase64(char c) { return IsBase64Value(kBase64Byte[static_cast<unsigned char>(c)]); }

// Calls onWord(begin, end, characters, spelled) for each word of Base64 characters with
// `shortest` characters or more; its trailing padding belongs to it. `spelled`: where the
// first character spelled in more bytes ("%2B", "\/") stands, or npos.
template <class OnWord>
void ForEachBase64Word(std::string_view text, std::size_t shortest, OnWord&& onWord) {
  std::size_t length = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    int item = Base64Item(text, pos, length);
    if (!IsBase64Value(item)) {
      pos += length;
      continue;
    }
    const std::size_t begin = pos;
    std::size_t characters = 0, line = 0, spelled = std::string_view::npos;
    for (;;) {
      // Characters as written, most of a word, in a tight loop.
      if (length == 1 && IsBase64Value(item)) {
        const std::size_t from = pos;
        while (pos < text.size() && IsPlainBase64(text[pos])) ++pos;
        characters += pos - from;
        line += pos - from;
        if (pos >= text.size()) break;
        item = Base64Item(text, pos, length);
        continue;
      }
      if (IsBase64Value(item)) {
        ++characters;
        ++line;
        if (spelled == std::string_view::npos) spelled = pos;
      } else if (item == kLineBreak && IsWrappedLine(line) && pos + length < text.size()) {
        std::size_t nextLength = 0;
        if (!IsBase64Value(Base64Item(text, pos + length, nextLength))) break;
        line = 0;
      } else {
        break;
      }
      pos += length;
      if (pos >= text.size()) break;
      item = Base64Item(text, pos, length);
    }
    std::size_t end = pos;
    while (pos < text.size() && item == kPadding) {
      pos += length;
      end = pos;
      if (pos < text.size()) item = Base64Item(text, pos, length);
    }
    if (characters >= shortest) onWord(begin, end, characters, spelled);
  }
}

// A Base64 form of fewer characters than this would turn up by chance in long Base64 text.
constexpr std::size_t kFewestDecided = 6;

// Adds the Base64 forms of `bytes` when `alignment` bytes (0 to 2) come before them in the
// encoded data: the characters that the bytes alone decide, the same wherever they stand at
// that alignment. Where those are few, each goes with every neighbour that holds the rest of
// the bytes' bits instead.
void AddBase64Forms(std::string_view bytes, std::size_t alignment, std::vector<Pattern>& patterns) {
  std::string data(alignment, '\0');
  data += bytes;
  data += '\0';
  const auto sextet = [&](std::size_t j) {
    std::uint8_t value = 0;
    for (std::size_t bit = 6 * j; bit < 6 * j + 6; ++bit)
      value =
          static_cast<std::uint8_t>(value << 1 | ((static_cast<unsigned char>(data[bit / 8]) >> (7 - bit % 8)) & 1U));
    return value;
  };
  const std::size_t firstBit = alignment * 8, endBit = (alignment + bytes.size()) * 8;
  const std::size_t firstChar = (firstBit + 5) / 6, endChar = endBit / 6;
  Pattern decided;
  for (std::size_t j = firstChar; j < endChar; ++j) decided.push_back(sextet(j));
  if (decided.size() >= kFewestDecided) {
    patterns.push_back(std::move(decided));
  } else {
    // The character before holds the low bits of its value, the one after the high bits.
    std::vector<std::uint8_t> before = {64}, after = {64};  // 64: no such character
    if (const std::size_t known = 6 * firstChar - firstBit; known > 0) {
      before.clear();
      for (unsigned free = 0; free < 1U << (6 - known); ++free)
        before.push_back(static_cast<std::uint8_t>(free << known | (sextet(firstChar - 1) & ((1U << known) - 1))));
    }
    if (const std::size_t known = endBit - 6 * endChar; known > 0) {
      after.clear();
      for (unsigned free = 0; free < 1U << (6 - known); ++free)
        after.push_back(static_cast<std::uint8_t>((sextet(endChar) & ~((1U << (6 - known)) - 1)) | free));
    }
    for (const std::uint8_t first : before) {
      for (const std::uint8_t last : after) {
        Pattern pattern;
        if (first < 64) pattern.push_back(first);
        pattern.insert(pattern.end(), decided.begin(), decided.end());
        if (last < 64) pattern.push_back(last);
        patterns.push_back(std::move(pattern));
      }
    }
    WipeBytes(decided);
  }
  WipeBytes(data);
}

Pattern HexOfBytes(std::string_view bytes) {
  Pattern digits;
  for (const unsigned char byte : bytes) {
    digits.push_back(byte >> 4);
    digits.push_back(byte & 0xF);
  }
  return digits;
}

// Each UTF-16 unit in as many hexadecimal digits as it needs, two at least.
Pattern HexOfUnits(std::u16string_view units) {
  Pattern digits;
  for (const char16_t unit : units) {
    int shift = 12;
    while (shift > 4 && (unit >> shift) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) digits.push_back(static_cast<std::uint8_t>((unit >> shift) & 0xF));
  }
  return digits;
}

constexpr std::array<std::int8_t, 256> kHexDigit = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (int digit = 0; digit < 16; ++digit) {
    table[static_cast<unsigned char>("0123456789abcdef"[digit])] = static_cast<std::int8_t>(digit);
    table[static_cast<unsigned char>("0123456789ABCDEF"[digit])] = static_cast<std::int8_t>(digit);
  }
  return table;
}();

int HexDigit(char c) { return kHexDigit[static_cast<unsigned char>(c)]; }

// An automaton of the patterns that `pick` chooses of each member.
template <class Pick>
std::unique_ptr<PatternAutomaton> Gather(const std::vector<const EncodedPatterns*>& members, std::size_t alphabet,
                                         Pick pick) {
  std::vector<Pattern> patterns;
  for (const EncodedPatterns* member : members)
    for (const Pattern& pattern : pick(*member)) patterns.push_back(pattern);
  auto automaton = std::make_unique<PatternAutomaton>(patterns, alphabet);
  for (Pattern& pattern : patterns) WipeBytes(pattern);
  return automaton;
}

}  // namespace

EncodedPatterns::EncodedPatterns(std::string_view secret) {
  std::string utf8Bytes(secret), latin1 = utf8::TextToBytes(secret), ansi = Utf8ToAnsi(secret), le, be;
  std::u16string units = utf8::ToUtf16(secret);
  for (const char16_t unit : units) {
    le += static_cast<char>(unit & 0xFF);
    le += static_cast<char>(unit >> 8);
    be += static_cast<char>(unit >> 8);
    be += static_cast<char>(unit & 0xFF);
  }
  const auto onlyQuestionMarks = [](std::string_view bytes) {
    return bytes.find_first_not_of('?') == std::string_view::npos;
  };
  for (const std::string* bytes : {&utf8Bytes, &latin1, &ansi, &le, &be}) {
    // A value the code page holds none of is nothing but question marks there.
    if (onlyQuestionMarks(*bytes) && !onlyQuestionMarks(secret)) continue;
    for (std::size_t alignment = 0; alignment < 3; ++alignment) AddBase64Forms(*bytes, alignment, base64);
    hex.push_back(HexOfBytes(*bytes));
  }
  hex.push_back(HexOfUnits(units));
  for (std::string* bytes : {&utf8Bytes, &latin1, &ansi, &le, &be}) WipeBytes(*bytes);
  WipeBytes(units);
}

EncodedPatterns::~EncodedPatterns() {
  for (auto* patterns : {&base64, &hex})
    for (Pattern& pattern : *patterns) WipeBytes(pattern);
}

void EncodedFormIndex::Add(const EncodedPatterns& patterns) {
  Group group;
  group.members.push_back(&patterns);
  while (!groups_.empty() && groups_.back().members.size() == group.members.size()) {
    group.members.insert(group.members.end(), groups_.back().members.begin(), groups_.back().members.end());
    groups_.pop_back();
  }
  group.base64 =
      Gather(group.members, 64, [](const EncodedPatterns& p) -> const std::vector<Pattern>& { return p.base64; });
  group.hex = Gather(group.members, 16, [](const EncodedPatterns& p) -> const std::vector<Pattern>& { return p.hex; });
  groups_.push_back(std::move(group));
}

void EncodedFormIndex::Find(std::string_view text, std::vector<Span>& spans) const {
  std::size_t shortest = SIZE_MAX;
  for (const Group& group : groups_) shortest = std::min({shortest, group.base64->Shortest(), group.hex->Shortest()});
  if (shortest > text.size()) return;
  ForEachBase64Word(text, shortest,
                    [&](std::size_t begin, std::size_t end, std::size_t characters, std::size_t spelled) {
                      FindHex(text, begin, end, spans);
                      if (HoldsBase64(text, begin, end, characters, spelled, shortest)) spans.push_back({begin, end});
                    });
}

// The hexadecimal forms in the runs of hexadecimal digits of the word [begin, end), each alone.
void EncodedFormIndex::FindHex(std::string_view text, std::size_t begin, std::size_t end,
                               std::vector<Span>& spans) const {
  std::array<std::uint32_t, kMostGroups> states;  // those of groups_ set below
  for (std::size_t pos = begin; pos < end;) {
    if (HexDigit(text[pos]) < 0) {
      ++pos;
      continue;
    }
    const std::size_t run = pos;
    while (pos < end && HexDigit(text[pos]) >= 0) ++pos;
    bool any = false;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      states[g] = groups_[g].hex->Shortest() <= pos - run ? 0 : UINT32_MAX;
      any = any || states[g] == 0;
    }
    if (!any) continue;
    for (std::size_t at = run; at < pos; ++at) {
      const auto digit = static_cast<std::uint8_t>(HexDigit(text[at]));
      std::uint32_t longest = 0;
      for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (states[g] == UINT32_MAX) continue;
        states[g] = groups_[g].hex->Next(states[g], digit);
        longest = std::max(longest, groups_[g].hex->MatchLength(states[g]));
      }
      if (longest > 0) spans.push_back({at + 1 - longest, at + 1});
    }
  }
}

// Whether the word [begin, end) of `characters` Base64 characters holds a Base64 form. "%2F"
// may as well be "%" and two Base64 characters, "\/" a backslash and "/": the word is read
// again from after the first character spelled so (`spelled`; a word glued to a "%2" before
// it), and by its runs of characters as written.
bool EncodedFormIndex::HoldsBase64(std::string_view text, std::size_t begin, std::size_t end, std::size_t characters,
                                   std::size_t spelled, std::size_t shortest) const {
  if (HoldsBase64(text, begin, end, characters)) return true;
  if (spelled == std::string_view::npos) return false;
  if (HoldsBase64(text, spelled + 1, end, characters + 1)) return true;
  for (std::size_t pos = begin; pos < end;) {
    if (!IsPlainBase64(text[pos])) {
      ++pos;
      continue;
    }
    const std::size_t run = pos;
    while (pos < end && IsPlainBase64(text[pos])) ++pos;
    if (pos - run >= shortest && HoldsBase64(text, run, pos, pos - run)) return true;
  }
  return false;
}

// Whether [begin, end), read as Base64 of `characters` characters or fewer, holds a Base64 form.
bool EncodedFormIndex::HoldsBase64(std::string_view text, std::size_t begin, std::size_t end,
                                   std::size_t characters) const {
  std::array<std::uint32_t, kMostGroups> states;  // those of groups_ set below
  bool any = false;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    states[g] = groups_[g].base64->Shortest() <= characters ? 0 : UINT32_MAX;
    any = any || states[g] == 0;
  }
  if (!any) return false;
  std::size_t length = 0;
  for (std::size_t pos = begin; pos < end; pos += length) {
    const int item = Base64Item(text, pos, length);
    if (!IsBase64Value(item)) continue;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      if (states[g] == UINT32_MAX) continue;
      states[g] = groups_[g].base64->Next(states[g], static_cast<std::uint8_t>(item));
      if (groups_[g].base64->MatchLength(states[g]) > 0) return true;
    }
  }
  return false;
}

}  // namespace platform
