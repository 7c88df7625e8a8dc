#include "platform/secret_readings.h"

#include <algorithm>
#include <utility>

#include "platform/codepage.h"
#include "platform/html_entities.h"
#include "platform/utf8.h"

namespace platform::secret_readings {
namespace {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte written as `marker` and two hexadecimal digits at `pos` ("%C3", "=C3"), or -1.
int EncodedByte(std::string_view text, std::size_t pos, char marker) {
  if (pos + 2 >= text.size() || text[pos] != marker) return -1;
  const int high = HexValue(text[pos + 1]), low = HexValue(text[pos + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The byte at `pos`, as written or percent-encoded, moving `pos` past it; -1 at the end.
int ReadUnit(std::string_view text, std::size_t& pos) {
  if (const int encoded = EncodedByte(text, pos, '%'); encoded >= 0) {
    pos += 3;
    return encoded;
  }
  return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : -1;
}

// Whether `word` follows at `pos` (each byte as written or percent-encoded); moves `pos` past
// it when it does.
bool ReadWord(std::string_view text, std::size_t& pos, std::string_view word) {
  std::size_t at = pos;
  for (const char expected : word)
    if (ReadUnit(text, at) != static_cast<unsigned char>(expected)) return false;
  pos = at;
  return true;
}

// The end of a quoted-printable soft line break ("=" and a line break) at `pos`, or 0.
std::size_t SoftBreakEnd(std::string_view text, std::size_t pos) {
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with("=\r\n")) return pos + 3;
  if (rest.starts_with("=\n")) return pos + 2;
  return 0;
}

// How many bytes the UTF-8 sequence that `lead` begins has; 0 when it begins none.
std::size_t SequenceLength(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(int byte) { return byte >= 0 && (byte & 0xC0) == 0x80; }

// The character of a whole UTF-8 sequence, or kNoCharacter when it is malformed.
char32_t DecodeSequence(const unsigned char* bytes, std::size_t count) {
  const std::string_view sequence(reinterpret_cast<const char*>(bytes), count);
  std::size_t end = 0;
  const char32_t c = utf8::Decode(sequence, end);
  return end == count ? c : kNoCharacter;
}

// The byte that a character stands for in a text that holds bytes one character per byte,
// read by their codes or by the code page; -1 for none.
int ShownByte(char32_t c) { return c <= 0xFF ? static_cast<int>(c) : CodePointToAnsiByte(c); }

// The character that an XML or HTML name stands for ("eacute"), or 0.
char32_t NamedCharacter(const char* name) {
  static constexpr std::pair<std::string_view, char32_t> kXmlNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [known, character] : kXmlNamed)
    if (known == name) return character;
  return HtmlEntityCharacter(name);
}

// The character of a JSON short escape's letter ("n" of "\n"), or 0.
char32_t ShortEscape(char letter) {
  static constexpr std::pair<char, char32_t> kShort[] = {{'"', '"'},  {'/', '/'},  {'b', '\b'}, {'f', '\f'},
                                                         {'n', '\n'}, {'r', '\r'}, {'t', '\t'}};
  for (const auto& [known, character] : kShort)
    if (known == letter) return character;
  return 0;
}

// The UTF-16 unit of "u" and four hexadecimal digits at `pos`, or -1.
int JsonUnit(std::string_view text, std::size_t pos) {
  if (pos + 5 > text.size() || text[pos] != 'u') return -1;
  int unit = 0;
  for (std::size_t k = 1; k <= 4; ++k) {
    const int digit = HexValue(text[pos + k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

}  // namespace

std::span<const Reading> TextReadings::At(std::size_t pos) {
  count_ = 0;
  AddCharacters(pos);
  switch (text_[pos]) {
    case '%':
      AddEncodedBytes(pos, '%');
      if (text_.substr(pos + 1, 2) == "26") AddReferences(pos);
      break;
    case '&':
      AddReferences(pos);
      break;
    case '=':
      AddEncodedBytes(pos, '=');
      if (const std::size_t end = SoftBreakEnd(text_, pos)) Add(kSoftBreak, end);
      break;
    case '\\':
      AddJsonEscapes(pos);
      break;
    default:
      break;
  }
  return {readings_.data(), count_};
}

bool TextReadings::MayBeginEscape(std::size_t pos) {
  switch (text_[pos]) {
    case '%':
    case '=':
      return EncodedByte(text_, pos, text_[pos]) >= 0;
    case '&': {
      // A name's letter, or "#" and a digit or "x"; either of them percent-encoded.
      const std::string_view next = text_.substr(pos + 1, 2);
      const char first = next.empty() ? '\0' : next[0], second = next.size() < 2 ? '\0' : next[1];
      if (first == '#') return HexValue(second) >= 0 || second == 'x' || second == 'X' || second == '%';
      return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '%';
    }
    case '\\': {
      const std::size_t run = BackslashRunEnd(pos, run_);
      return run < text_.size() && (text_[run] == 'u' || ShortEscape(text_[run]) != 0);
    }
    default:
      return static_cast<unsigned char>(text_[pos]) >= 0x80;
  }
}

void TextReadings::Add(char32_t character, std::size_t end) {
  if (count_ < readings_.size()) readings_[count_++] = {character, end};
}

// The character as written ("+" also as a blank); outside ASCII also its byte read by the
// code page, and the character whose UTF-8 bytes it begins to show one character per byte.
void TextReadings::AddCharacters(std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text_[pos]);
  if (lead < 0x80) {
    Add(lead, pos + 1);
    if (lead == '+') Add(' ', pos + 1);
    return;
  }
  std::size_t end = pos;
  const char32_t c = utf8::Decode(text_, end);
  if (end == pos + 1) {
    Add(kRawByte + lead, end);
    return;
  }
  Add(c, end);
  if (rawBytes_) Add(kRawByte + lead, pos + 1);
  if (c <= 0xFF && AnsiByteToCodePoint(static_cast<unsigned char>(c)) != c)
    Add(AnsiByteToCodePoint(static_cast<unsigned char>(c)), end);
  const int first = ShownByte(c);
  const std::size_t length = SequenceLength(first);
  if (length == 0) return;
  unsigned char bytes[4] = {static_cast<unsigned char>(first)};
  for (std::size_t k = 1; k < length; ++k) {
    std::size_t next = end;
    const int byte = end < text_.size() ? ShownByte(utf8::Decode(text_, next)) : -1;
    if (!IsContinuation(byte) || next == end + 1) return;
    bytes[k] = static_cast<unsigned char>(byte);
    end = next;
  }
  if (const char32_t shown = DecodeSequence(bytes, length); shown != kNoCharacter) Add(shown, end);
}

// Bytes written as "%XX" or, for quoted-printable, "=XX" (a soft line break may stand between
// them): an ASCII character, the code page's character of one byte, or the character of a
// whole UTF-8 sequence.
void TextReadings::AddEncodedBytes(std::size_t pos, char marker) {
  const int first = EncodedByte(text_, pos, marker);
  if (first < 0) return;
  if (first < 0x80) {
    Add(static_cast<char32_t>(first), pos + 3);
    return;
  }
  Add(AnsiByteToCodePoint(static_cast<unsigned char>(first)), pos + 3);
  const std::size_t length = SequenceLength(first);
  if (length == 0) return;
  unsigned char bytes[4] = {static_cast<unsigned char>(first)};
  std::size_t at = pos + 3;
  for (std::size_t k = 1; k < length; ++k) {
    if (marker == '=')
      if (const std::size_t end = SoftBreakEnd(text_, at)) at = end;
    const int byte = EncodedByte(text_, at, marker);
    if (!IsContinuation(byte)) return;
    bytes[k] = static_cast<unsigned char>(byte);
    at += 3;
  }
  if (const char32_t c = DecodeSequence(bytes, length); c != kNoCharacter) Add(c, at);
}

// A character reference that starts with "&" (or "%26") at `pos`, also when markup escaped it
// again ("&amp;amp;lt;"); "&amp;" itself, escaped again or not, stands for "&".
void TextReadings::AddReferences(std::size_t pos) {
  std::size_t at = pos;
  if (ReadUnit(text_, at) != '&' || at >= text_.size()) return;
  // What can follow: a name's letter, "#", or either of them percent-encoded.
  const char next = text_[at];
  if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '#' || next == '%')) return;
  std::size_t firstEscape = 0;
  for (std::size_t next = at; ReadWord(text_, next, "amp;"); at = next)
    if (firstEscape == 0) firstEscape = next;
  AddReferenceTail(at);
  if (firstEscape != 0) {
    Add('&', firstEscape);
    if (at != firstEscape) Add('&', at);
  }
}

// What follows a reference's "&": a name and ";", or "#" and decimal or "x" and hexadecimal
// digits, with or without the closing ";" (HTML reads the digits up to the first other byte).
void TextReadings::AddReferenceTail(std::size_t pos) {
  static constexpr std::size_t kLongestName = 32;
  char name[kLongestName + 1];
  std::size_t length = 0, at = pos;
  for (std::size_t next = at; length < kLongestName; at = next) {
    const int unit = ReadUnit(text_, next);
    const bool letterOrDigit =
        (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9');
    if (!letterOrDigit) break;
    name[length++] = static_cast<char>(unit);
  }
  if (length > 0) {
    name[length] = '\0';
    if (ReadUnit(text_, at) == ';')
      if (const char32_t c = NamedCharacter(name)) Add(c, at);
    return;
  }
  if (ReadUnit(text_, at) != '#') return;
  bool hex = false;
  if (std::size_t next = at; ReadWord(text_, next, "x") || ReadWord(text_, next, "X")) {
    hex = true;
    at = next;
  }
  char32_t value = 0;
  std::size_t digits = 0;
  for (std::size_t next = at;; at = next) {
    const int unit = ReadUnit(text_, next);
    const int digit = unit < 0 || unit > 127 ? -1 : HexValue(static_cast<char>(unit));
    if (digit < 0 || (!hex && digit > 9)) break;
    // Past the last character the value stays too large, however many digits follow.
    value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
    ++digits;
  }
  if (digits == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return;
  std::size_t end = at;
  Add(value, ReadUnit(text_, end) == ';' ? end : at);
}

// The JSON escapes that start at the backslash at `pos`: "\u00fc" (a surrogate pair beyond
// the Basic Multilingual Plane) or a short escape ("\"", "\n"), each also escaped again with
// more backslashes before it; and "\\" (or "\\\\") for a backslash.
void TextReadings::AddJsonEscapes(std::size_t pos) {
  const std::size_t run = BackslashRunEnd(pos, run_);
  if (run < text_.size()) {
    if (const int unit = JsonUnit(text_, run); unit >= 0) {
      const std::size_t end = run + 5;
      if (unit < 0xD800 || unit > 0xDFFF) {
        Add(static_cast<char32_t>(unit), end);
      } else if (unit < 0xDC00 && end < text_.size() && text_[end] == '\\') {
        const std::size_t lowRun = BackslashRunEnd(end, lowSurrogateRun_);
        const int low = JsonUnit(text_, lowRun);
        if (low >= 0xDC00 && low <= 0xDFFF)
          Add(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00),
              lowRun + 5);
      }
    } else if (const char32_t c = ShortEscape(text_[run])) {
      Add(c, run + 1);
    }
  }
  if (text_.substr(pos, 2) == "\\\\") Add('\\', pos + 2);
  if (text_.substr(pos, 4) == "\\\\\\\\") Add('\\', pos + 4);
}

// The end of the run of backslashes that holds `pos`, measured once a run: `run` remembers it.
std::size_t TextReadings::BackslashRunEnd(std::size_t pos, Run& run) const {
  if (pos >= run.begin && pos < run.end) return run.end;
  run.begin = pos;
  run.end = pos;
  while (run.end < text_.size() && text_[run.end] == '\\') ++run.end;
  return run.end;
}

}  // namespace platform::secret_readings
