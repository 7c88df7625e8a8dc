#include "platform/secret_mask.h"

#include <libxml/HTMLparser.h>
#include <unistd.h>
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <atomic>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/utf8.h"

namespace platform {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Wipe(std::string& text) {
  explicit_bzero(text.data(), text.size());
  text.clear();
}

// --- Neighbours of a short secret

// The character that ends right before `pos` (> 0); U+FFFD when the bytes there are none.
char32_t CharacterBefore(std::string_view text, std::size_t pos) {
  std::size_t lead = pos - 1;
  while (lead > 0 && pos - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
  std::size_t end = lead;
  const char32_t c = utf8::Decode(text, end);
  return end == pos ? c : utf8::kReplacement;
}

bool WordCharacterBefore(std::string_view text, std::size_t pos) {
  return pos > 0 && utf8::IsLetterOrDigit(CharacterBefore(text, pos));
}

bool WordCharacterAt(std::string_view text, std::size_t pos) {
  return pos < text.size() && utf8::IsLetterOrDigit(utf8::Decode(text, pos));
}

// --- Forms of one character

// The end of the percent-encoded form of `bytes` that starts at `pos`, or 0.
std::size_t PercentEncodedEnd(std::string_view text, std::size_t pos, std::string_view bytes) {
  for (unsigned char byte : bytes) {
    if (pos + 3 > text.size() || text[pos] != '%') return 0;
    const int high = HexValue(text[pos + 1]), low = HexValue(text[pos + 2]);
    if (high < 0 || low < 0 || high * 16 + low != byte) return 0;
    pos += 3;
  }
  return pos;
}

// The byte at `pos`, as written or percent-encoded, moving `pos` past it; -1 at the end.
int ReadUnit(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return -1;
  if (text[pos] == '%' && pos + 2 < text.size()) {
    const int high = HexValue(text[pos + 1]), low = HexValue(text[pos + 2]);
    if (high >= 0 && low >= 0) {
      pos += 3;
      return high * 16 + low;
    }
  }
  return static_cast<unsigned char>(text[pos++]);
}

// Whether `word` follows at `pos` (each byte as written or percent-encoded); moves `pos` past
// it when it does.
bool ReadWord(std::string_view text, std::size_t& pos, std::string_view word) {
  std::size_t at = pos;
  for (char expected : word)
    if (ReadUnit(text, at) != static_cast<unsigned char>(expected)) return false;
  pos = at;
  return true;
}

// HTML's name of a character with its ";" ("eacute;"), or empty.
std::string HtmlName(char32_t codePoint) {
  const htmlEntityDesc* entity = htmlEntityValueLookup(static_cast<unsigned int>(codePoint));
  return entity && entity->value == codePoint ? std::string(entity->name) + ";" : std::string();
}

// The end of the character reference (after its "&") at `pos` when it stands for
// `codePoint`, else 0: a named one of XML or HTML (`htmlName`) or a decimal or hexadecimal one.
std::size_t ReferenceTail(std::string_view text, std::size_t pos, char32_t codePoint, std::string_view htmlName) {
  static constexpr std::pair<std::string_view, char32_t> kXmlNamed[] = {
      {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  for (const auto& [name, named] : kXmlNamed) {
    std::size_t at = pos;
    if (named == codePoint && ReadWord(text, at, name)) return at;
  }
  if (std::size_t at = pos; !htmlName.empty() && ReadWord(text, at, htmlName)) return at;
  if (!ReadWord(text, pos, "#")) return 0;
  std::size_t at = pos;
  const int marker = ReadUnit(text, at);
  const bool hex = marker == 'x' || marker == 'X';
  if (hex) pos = at;
  char32_t value = 0;
  for (int digits = 0;; ++digits) {
    at = pos;
    const int unit = ReadUnit(text, at);
    if (unit == ';') return digits > 0 && value == codePoint ? at : 0;
    const int digit = unit < 0 || unit > 127 ? -1 : HexValue(static_cast<char>(unit));
    if (digit < 0 || (!hex && digit > 9) || digits >= 8) return 0;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    pos = at;
  }
}

// The end of a character reference for `codePoint` that starts at `pos` with its "&", also
// when markup escaped it again ("&amp;amp;lt;") or a URL percent-encoded it ("%26lt%3B"),
// or 0.
std::size_t ReferenceEnd(std::string_view text, std::size_t pos, char32_t codePoint, std::string_view htmlName) {
  std::size_t at = pos;
  if (ReadUnit(text, at) != '&') return 0;
  int escapedAgain = 0;
  for (std::size_t next = at; ReadWord(text, next, "amp;"); at = next) ++escapedAgain;
  if (const std::size_t end = ReferenceTail(text, at, codePoint, htmlName)) return end;
  // "&amp;" itself stands for "&": the last "amp;" was the reference.
  if (codePoint == '&' && escapedAgain > 0) return at;
  return 0;
}

// Backslashes, "u" and four hexadecimal digits at `at`: the UTF-16 unit, moving `at` past it;
// -1 when there is none.
int JsonUnit(std::string_view text, std::size_t& at) {
  std::size_t pos = at;
  while (pos < text.size() && text[pos] == '\\') ++pos;
  if (pos == at || pos + 5 > text.size() || text[pos] != 'u') return -1;
  int unit = 0;
  for (std::size_t k = 1; k <= 4; ++k) {
    const int digit = HexValue(text[pos + k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  at = pos + 5;
  return unit;
}

// Where the JSON escapes of `codePoint` that start at `pos` end: "\u00fc" (a surrogate pair
// beyond the Basic Multilingual Plane) or a short escape ("\"", "\n"); each also escaped
// again, with more backslashes before it.
void AddJsonEscapeEnds(std::string_view text, std::size_t pos, char32_t codePoint, std::vector<std::size_t>& ends) {
  if (pos >= text.size() || text[pos] != '\\') return;
  std::size_t at = pos;
  if (codePoint > 0xFFFF) {
    const char32_t v = codePoint - 0x10000;
    if (JsonUnit(text, at) == static_cast<int>(0xD800 + (v >> 10)) &&
        JsonUnit(text, at) == static_cast<int>(0xDC00 + (v & 0x3FF)))
      ends.push_back(at);
    return;
  }
  if (JsonUnit(text, at) == static_cast<int>(codePoint)) ends.push_back(at);
  if (codePoint == '\\') {
    for (std::string_view escaped : {"\\\\", "\\\\\\\\"})
      if (text.substr(pos).starts_with(escaped)) ends.push_back(pos + escaped.size());
    return;
  }
  static constexpr std::pair<char32_t, char> kShort[] = {{'"', '"'},  {'/', '/'},  {'\b', 'b'}, {'\f', 'f'},
                                                         {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};
  for (const auto& [escapedCode, letter] : kShort) {
    if (escapedCode != codePoint) continue;
    at = pos;
    while (at < text.size() && text[at] == '\\') ++at;
    if (at < text.size() && text[at] == letter) ends.push_back(at + 1);
  }
}

// How a byte shows in a text that holds bytes one character per byte: as the character of its
// code, or as its character in the ANSI code page (a byte text read as ANSI).
struct ByteShown {
  std::string asLatin1;
  std::string asAnsi;
};

ByteShown ShowByte(unsigned char byte) { return {utf8::Encode(byte), utf8::Encode(AnsiByteToCodePoint(byte))}; }

// The end of the bytes shown one character per byte that starts at `pos`, or 0.
std::size_t ByteCharactersEnd(std::string_view text, std::size_t pos, const std::vector<ByteShown>& bytes) {
  for (const ByteShown& byte : bytes) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with(byte.asLatin1)) {
      pos += byte.asLatin1.size();
    } else if (rest.starts_with(byte.asAnsi)) {
      pos += byte.asAnsi.size();
    } else {
      return 0;
    }
  }
  return pos;
}

// Whether a JSON escape can start at the backslash at `pos`: after the backslashes, "u" or the
// letter of a short escape.
bool JsonEscapeCanStart(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == '\\') ++pos;
  return pos < text.size() && std::string_view("u\"/bfnrt").find(text[pos]) != std::string_view::npos;
}

// --- Forms of the whole value

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<bool, 256> kIsBase64Character = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view(kBase64Alphabet)) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool IsBase64Character(char c) { return kIsBase64Character[static_cast<unsigned char>(c)]; }

// A Base64 core shorter than this could be any short word.
constexpr std::size_t kShortestBase64Core = 5;

// The words of Base64 characters (trailing "=" included) of a text that are long enough to
// hold a form of a whole value (`shortest`): hexadecimal and Base64 forms stand only there.
// Found once a text for every secret, and again only after a secret was masked in it.
struct Base64Words {
  void Find(std::string_view text) {
    found.clear();
    for (std::size_t pos = 0; pos < text.size();) {
      if (!IsBase64Character(text[pos])) {
        ++pos;
        continue;
      }
      const std::size_t start = pos;
      while (pos < text.size() && IsBase64Character(text[pos])) ++pos;
      while (pos < text.size() && text[pos] == '=') ++pos;
      if (pos - start >= shortest) found.emplace_back(start, pos);
    }
    known = true;
  }

  std::size_t shortest = std::string::npos;
  std::vector<std::pair<std::size_t, std::size_t>> found;
  bool known = false;
};

// The Base64 characters that `bytes` alone decide when `alignment` bytes (0 to 2) come before
// them in the encoded data: the same wherever in a Base64 text they stand at that alignment.
std::string Base64Core(std::string_view bytes, std::size_t alignment) {
  std::string data(alignment, '\0');
  data += bytes;
  std::string core;
  const std::size_t firstChar = (alignment * 8 + 5) / 6, endChar = data.size() * 8 / 6;
  for (std::size_t j = firstChar; j < endChar; ++j) {
    unsigned value = 0;
    for (std::size_t bit = 6 * j; bit < 6 * j + 6; ++bit)
      value = value << 1 | ((static_cast<unsigned char>(data[bit / 8]) >> (7 - bit % 8)) & 1U);
    core += kBase64Alphabet[value];
  }
  Wipe(data);
  return core;
}

std::string HexOfUnits(const std::vector<unsigned>& units) {
  std::string hex;
  for (unsigned unit : units) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02X", unit);
    hex += digits;
  }
  return hex;
}

std::vector<unsigned> Units(std::string_view bytes) {
  return std::vector<unsigned>(reinterpret_cast<const unsigned char*>(bytes.data()),
                               reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
}

// One character of a secret: its code point, its bytes in the secret and the spellings that
// depend on it. A byte that is no well-formed UTF-8 stands only for itself.
struct SecretChar {
  char32_t codePoint = 0;
  std::size_t offset = 0;
  std::size_t length = 0;
  bool wellFormed = false;
  std::string ansiByte;  // outside ASCII: its code-page byte, "?" when the code page has none
  std::string ansiChar;  // that byte as the character of its code
  std::string htmlName;  // "eacute;", or empty
  std::vector<ByteShown> bytesShown;  // outside ASCII: its UTF-8 bytes one character per byte
};

class Secret {
 public:
  explicit Secret(std::string_view value) : text_(value) {
    for (std::size_t offset = 0; offset < text_.size();) {
      SecretChar c;
      c.offset = offset;
      c.codePoint = utf8::Decode(text_, offset);
      c.length = offset - c.offset;
      c.wellFormed = c.codePoint != utf8::kReplacement || Bytes(c) == utf8::Encode(utf8::kReplacement);
      if (c.wellFormed && c.codePoint >= 0x80) {
        const int byte = CodePointToAnsiByte(c.codePoint);
        c.ansiByte = byte < 0 ? "?" : std::string(1, static_cast<char>(byte));
        c.ansiChar = byte < 0 ? "?" : utf8::Encode(static_cast<char32_t>(byte));
        for (unsigned char utf8Byte : Bytes(c)) c.bytesShown.push_back(ShowByte(utf8Byte));
      }
      if (c.wellFormed) c.htmlName = HtmlName(c.codePoint);
      chars_.push_back(std::move(c));
    }
    NoteFirstBytes();
    if (!Short()) MakeWholeForms();
  }
  ~Secret() {
    Wipe(text_);
    for (SecretChar& c : chars_) {
      c.codePoint = 0;
      Wipe(c.ansiByte);
      Wipe(c.ansiChar);
      Wipe(c.htmlName);
      for (ByteShown& shown : c.bytesShown) {
        Wipe(shown.asLatin1);
        Wipe(shown.asAnsi);
      }
    }
    for (WholeForm& form : wholeForms_) Wipe(form.text);
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  const std::string& Text() const { return text_; }
  // The length of its shortest hexadecimal or Base64 form; npos when it has none.
  std::size_t ShortestWholeForm() const { return shortestWholeForm_; }

  // Masks every occurrence of this secret in `text`, whose words of Base64 characters are
  // `words` (made anew when they are stale); false when nothing was masked.
  bool MaskIn(std::string& text, Base64Words& words) const {
    const bool masked = MaskCharacterForms(text);
    // The masking moved the text under the words: a later secret finds them anew.
    if (masked) words.known = false;
    if (wholeForms_.empty()) return masked;
    if (!words.known) words.Find(text);
    return MaskWholeForms(text, words) || masked;
  }

 private:
  struct WholeForm {
    std::string text;
    bool base64 = false;
  };

  std::string_view Bytes(const SecretChar& c) const {
    return std::string_view(text_).substr(c.offset, c.length);
  }

  bool Short() const { return chars_.size() < kShortSecretChars; }

  // The bytes that a form of the first character can begin with.
  void NoteFirstBytes() {
    if (chars_.empty()) return;
    const SecretChar& first = chars_.front();
    const std::string_view bytes = Bytes(first);
    firstBytes_[static_cast<unsigned char>(bytes.front())] = true;
    firstIsBackslash_ = bytes.front() == '\\';
    if (!first.wellFormed) return;
    firstBytes_['&'] = firstBytes_['%'] = firstBytes_['\\'] = true;
    if (first.codePoint == ' ') firstBytes_['+'] = true;
    if (first.codePoint >= 0x80) {
      const auto lead = static_cast<unsigned char>(bytes.front());
      firstBytes_[static_cast<unsigned char>(utf8::Encode(lead).front())] = true;
      firstBytes_[static_cast<unsigned char>(utf8::Encode(AnsiByteToCodePoint(lead)).front())] = true;
      firstBytes_[static_cast<unsigned char>(first.ansiChar.front())] = true;
    }
  }

  void MakeWholeForms() {
    std::string latin1 = utf8::TextToBytes(text_), ansi = Utf8ToAnsi(text_);
    std::vector<std::string> forms;
    for (const std::string* bytes : {&text_, &latin1, &ansi}) {
      for (std::size_t alignment = 0; alignment < 3; ++alignment) {
        std::string core = Base64Core(*bytes, alignment);
        if (core.size() >= kShortestBase64Core) AddWholeForm(std::move(core), true);
      }
    }
    // Hexadecimal: of the UTF-16 units (two digits at least, as the string routines write
    // it) and of each byte form, in either letter case.
    std::vector<unsigned> units;
    for (char16_t unit : utf8::ToUtf16(text_)) units.push_back(unit);
    for (const std::vector<unsigned>& digits : {units, Units(text_), Units(latin1), Units(ansi)}) {
      std::string hex = HexOfUnits(digits);
      AddWholeForm(utf8::AsciiLowerCase(hex), false);
      AddWholeForm(std::move(hex), false);
    }
    std::fill(units.begin(), units.end(), 0U);
    Wipe(latin1);
    Wipe(ansi);
  }

  void AddWholeForm(std::string form, bool base64) {
    for (const WholeForm& known : wholeForms_)
      if (known.text == form) return;
    shortestWholeForm_ = std::min(shortestWholeForm_, form.size());
    wholeForms_.push_back({std::move(form), base64});
  }

  // Where each form of `c` that starts at `pos` ends.
  void AddEnds(std::string_view text, std::size_t pos, const SecretChar& c, std::vector<std::size_t>& ends) const {
    const std::string_view bytes = Bytes(c);
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with(bytes)) ends.push_back(pos + bytes.size());
    if (!c.wellFormed || rest.empty()) return;
    if (c.codePoint == ' ' && rest.front() == '+') ends.push_back(pos + 1);
    if (const std::size_t end = PercentEncodedEnd(text, pos, bytes)) ends.push_back(end);
    if (const std::size_t end = ReferenceEnd(text, pos, c.codePoint, c.htmlName)) ends.push_back(end);
    AddJsonEscapeEnds(text, pos, c.codePoint, ends);
    if (c.codePoint < 0x80) return;
    if (const std::size_t end = ByteCharactersEnd(text, pos, c.bytesShown)) ends.push_back(end);
    // The code page's byte: as the character of its code (the same as the character itself
    // for most letters), "?" where the code page has none, or percent-encoded.
    if (rest.starts_with(c.ansiChar)) ends.push_back(pos + c.ansiChar.size());
    if (const std::size_t end = PercentEncodedEnd(text, pos, c.ansiByte)) ends.push_back(end);
  }

  // The first position from `pos` on whose byte can begin a form of the first character.
  // Most bytes cannot: they are passed over in a tight loop.
  std::size_t NextCandidate(std::string_view text, std::size_t pos) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const bool* canBegin = firstBytes_.data();
    const std::size_t size = text.size();
    while (pos < size && !canBegin[bytes[pos]]) ++pos;
    return pos;
  }

  // The end of the longest occurrence that starts at `start` (each character in any of its
  // forms), or 0. A short secret counts only where it stands alone.
  std::size_t MatchEnd(std::string_view text, std::size_t start) const {
    if (Short() && WordCharacterBefore(text, start)) return 0;
    ends_.assign(1, start);
    for (const SecretChar& c : chars_) {
      next_.clear();
      for (std::size_t pos : ends_) AddEnds(text, pos, c, next_);
      if (next_.empty()) return 0;
      std::sort(next_.begin(), next_.end());
      next_.erase(std::unique(next_.begin(), next_.end()), next_.end());
      ends_.swap(next_);
    }
    for (auto end = ends_.rbegin(); end != ends_.rend(); ++end)
      if (!Short() || !WordCharacterAt(text, *end)) return *end;
    return 0;
  }

  bool MaskCharacterForms(std::string& text) const {
    std::string masked;
    std::size_t copied = 0;
    const std::size_t size = text.size();
    for (std::size_t pos = 0;; ++pos) {
      pos = NextCandidate(text, pos);
      if (pos >= size) break;
      if (text[pos] == '\\' && !firstIsBackslash_ && !JsonEscapeCanStart(text, pos)) continue;
      const std::size_t end = MatchEnd(text, pos);
      if (end == 0) continue;
      masked.append(text, copied, pos - copied);
      masked += kSecretMask;
      copied = end;
      pos = end - 1;
    }
    if (copied == 0) return false;
    masked.append(text, copied);
    text.swap(masked);
    return true;
  }

  bool MaskWholeForms(std::string& text, Base64Words& words) const {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const auto& [wordStart, wordEnd] : words.found) {
      if (wordEnd - wordStart < shortestWholeForm_) continue;
      const std::string_view word = std::string_view(text).substr(wordStart, wordEnd - wordStart);
      for (const WholeForm& form : wholeForms_) {
        for (std::size_t at = word.find(form.text); at != std::string_view::npos; at = word.find(form.text, at + 1)) {
          // A hexadecimal form goes alone; a Base64 one with its whole word, whose edges hold
          // bits of the secret too.
          if (form.base64) ranges.emplace_back(wordStart, wordEnd);
          else ranges.emplace_back(wordStart + at, wordStart + at + form.text.size());
        }
      }
    }
    if (ranges.empty()) return false;
    words.known = false;
    std::sort(ranges.begin(), ranges.end());
    std::string masked;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < ranges.size();) {
      auto [begin, end] = ranges[i];
      for (++i; i < ranges.size() && ranges[i].first <= end; ++i) end = std::max(end, ranges[i].second);
      masked.append(text, copied, begin - copied);
      masked += kSecretMask;
      copied = end;
    }
    masked.append(text, copied);
    text.swap(masked);
    return true;
  }

  std::string text_;
  std::vector<SecretChar> chars_;
  std::array<bool, 256> firstBytes_{};
  bool firstIsBackslash_ = false;
  std::vector<WholeForm> wholeForms_;
  std::size_t shortestWholeForm_ = std::string::npos;
  // Scratch of MatchEnd, which runs only under the registry's lock.
  mutable std::vector<std::size_t> ends_, next_;
};

struct Registry {
  Registry() { std::atexit(ForgetSecrets); }

  std::mutex mutex;
  // Longest first, so that a secret that holds another is masked whole.
  std::vector<std::unique_ptr<Secret>> secrets;
  std::atomic<std::uint64_t> generation{0};
  std::function<void(std::string_view)> forward;
  // MaskSecrets' scratch, kept so that a line costs no allocation for it.
  Base64Words words;
};

Registry& TheRegistry() {
  // Never destroyed: writers that still run while the process exits (a logger saved by its
  // static owner) keep masking. The values are wiped by an exit handler instead, which runs
  // after the static objects made after the registry are gone.
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* const registry = ::new (storage) Registry;
  return *registry;
}

}  // namespace

void RegisterSecret(std::string_view value) {
  if (value.empty()) return;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const auto& secret : registry.secrets)
    if (secret->Text() == value) return;
  const auto place = std::find_if(registry.secrets.begin(), registry.secrets.end(),
                                  [&](const auto& secret) { return secret->Text().size() < value.size(); });
  const Secret& secret = **registry.secrets.insert(place, std::make_unique<Secret>(value));
  registry.words.shortest = std::min(registry.words.shortest, secret.ShortestWholeForm());
  ++registry.generation;
  if (registry.forward) registry.forward(value);
}

std::string MaskSecrets(std::string_view text) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::string masked(text);
  registry.words.known = false;
  for (const auto& secret : registry.secrets) secret->MaskIn(masked, registry.words);
  return masked;
}

void WriteErrorLine(std::string_view line) {
  std::string masked = MaskSecrets(line);
  masked += '\n';
  std::fwrite(masked.data(), 1, masked.size(), stderr);
  std::fflush(stderr);
}

void ForgetSecrets() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.secrets.clear();
  registry.secrets.shrink_to_fit();
  registry.words.shortest = std::string::npos;
  registry.words.found.clear();
}

std::uint64_t SecretsGeneration() { return TheRegistry().generation.load(); }

void ForwardSecrets(std::function<void(std::string_view)> forward) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (forward)
    for (const auto& secret : registry.secrets) forward(secret->Text());
  registry.forward = std::move(forward);
}

pid_t ForkKeepingSecrets() {
  Registry& registry = TheRegistry();
  // Released in both processes: a child holds the lock's copy as this thread's.
  std::lock_guard lock(registry.mutex);
  return ::fork();
}

}  // namespace platform
