#include "platform/secret_mask.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/codepage.h"
#include "platform/utf8.h"

namespace platform {
namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One character of a secret: its code point and its bytes in the secret. A byte that is no
// well-formed UTF-8 stands only for itself.
struct SecretChar {
  char32_t codePoint = 0;
  std::size_t offset = 0;
  std::size_t length = 0;
  bool wellFormed = false;
};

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

// The end of the character reference (after its "&") at `pos` when it stands for
// `codePoint`, else 0: a named one of XML and HTML or a decimal or hexadecimal one.
std::size_t ReferenceTail(std::string_view text, std::size_t pos, char32_t codePoint) {
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  for (const auto& [name, named] : kNamed) {
    std::size_t at = pos;
    if (named == codePoint && ReadWord(text, at, name)) return at;
  }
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
std::size_t ReferenceEnd(std::string_view text, std::size_t pos, char32_t codePoint) {
  std::size_t at = pos;
  if (ReadUnit(text, at) != '&') return 0;
  int escapedAgain = 0;
  for (std::size_t next = at; ReadWord(text, next, "amp;"); at = next) ++escapedAgain;
  if (const std::size_t end = ReferenceTail(text, at, codePoint)) return end;
  // "&amp;" itself stands for "&": the last "amp;" was the reference.
  if (codePoint == '&' && escapedAgain > 0) return at;
  return 0;
}

// The end of `bytes` shown one character per byte (each byte as the character of its code,
// or as its character in the ANSI code page, as a byte text read as ANSI shows it), or 0.
std::size_t ByteCharactersEnd(std::string_view text, std::size_t pos, std::string_view bytes) {
  for (unsigned char byte : bytes) {
    const std::string asLatin1 = utf8::Encode(byte);
    const std::string asAnsi = utf8::Encode(AnsiByteToCodePoint(byte));
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with(asLatin1)) {
      pos += asLatin1.size();
    } else if (rest.starts_with(asAnsi)) {
      pos += asAnsi.size();
    } else {
      return 0;
    }
  }
  return pos;
}

class Secret {
 public:
  explicit Secret(std::string_view value) : text_(value) {
    for (std::size_t offset = 0; offset < text_.size();) {
      SecretChar c;
      c.offset = offset;
      c.codePoint = utf8::Decode(text_, offset);
      c.length = offset - c.offset;
      c.wellFormed = c.codePoint != utf8::kReplacement || Bytes(c) == utf8::Encode(utf8::kReplacement);
      chars_.push_back(c);
    }
    NoteFirstBytes();
  }
  ~Secret() {
    explicit_bzero(text_.data(), text_.size());
    explicit_bzero(chars_.data(), chars_.size() * sizeof(SecretChar));
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  const std::string& Text() const { return text_; }

  // Masks every occurrence of this secret in `text`.
  void MaskIn(std::string& text) const {
    std::string masked;
    std::size_t copied = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t end = firstBytes_[static_cast<unsigned char>(text[pos])] ? MatchEnd(text, pos) : 0;
      if (end == 0) {
        ++pos;
        continue;
      }
      masked.append(text, copied, pos - copied);
      masked += kSecretMask;
      copied = pos = end;
    }
    if (copied == 0) return;
    masked.append(text, copied);
    text.swap(masked);
  }

 private:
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
    if (!first.wellFormed) return;
    firstBytes_['&'] = firstBytes_['%'] = true;
    if (first.codePoint == ' ') firstBytes_['+'] = true;
    if (first.codePoint >= 0x80) {
      const auto lead = static_cast<unsigned char>(bytes.front());
      firstBytes_[static_cast<unsigned char>(utf8::Encode(lead).front())] = true;
      firstBytes_[static_cast<unsigned char>(utf8::Encode(AnsiByteToCodePoint(lead)).front())] = true;
    }
  }

  // Where each form of `c` that starts at `pos` ends.
  void AddEnds(std::string_view text, std::size_t pos, const SecretChar& c,
               std::vector<std::size_t>& ends) const {
    const std::string_view bytes = Bytes(c);
    if (text.substr(pos).starts_with(bytes)) ends.push_back(pos + bytes.size());
    if (!c.wellFormed) return;
    if (c.codePoint == ' ' && pos < text.size() && text[pos] == '+') ends.push_back(pos + 1);
    if (const std::size_t end = PercentEncodedEnd(text, pos, bytes)) ends.push_back(end);
    if (const std::size_t end = ReferenceEnd(text, pos, c.codePoint)) ends.push_back(end);
    if (c.codePoint >= 0x80)
      if (const std::size_t end = ByteCharactersEnd(text, pos, bytes)) ends.push_back(end);
  }

  // The end of the longest occurrence that starts at `start` (each character in any of its
  // forms), or 0. A short secret counts only where it stands alone.
  std::size_t MatchEnd(std::string_view text, std::size_t start) const {
    if (Short() && start > 0 && IsAsciiAlnum(text[start - 1])) return 0;
    std::vector<std::size_t> ends{start}, next;
    for (const SecretChar& c : chars_) {
      next.clear();
      for (std::size_t pos : ends) AddEnds(text, pos, c, next);
      if (next.empty()) return 0;
      std::sort(next.begin(), next.end());
      next.erase(std::unique(next.begin(), next.end()), next.end());
      ends.swap(next);
    }
    for (auto end = ends.rbegin(); end != ends.rend(); ++end)
      if (!Short() || *end >= text.size() || !IsAsciiAlnum(text[*end])) return *end;
    return 0;
  }

  std::string text_;
  std::vector<SecretChar> chars_;
  std::array<bool, 256> firstBytes_{};
};

struct Registry {
  std::mutex mutex;
  // Longest first, so that a secret that holds another is masked whole.
  std::vector<std::unique_ptr<Secret>> secrets;
  bool wipeAtExitSet = false;
};

Registry& TheRegistry() {
  // Never destroyed: writers that still run while the process exits (a logger saved by its
  // static owner) keep masking. The values are wiped by an exit handler instead.
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* const registry = ::new (storage) Registry;
  return *registry;
}

}  // namespace

void RegisterSecret(std::string_view value) {
  if (value.empty()) return;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (!registry.wipeAtExitSet) {
    std::atexit(ForgetSecrets);
    registry.wipeAtExitSet = true;
  }
  for (const auto& secret : registry.secrets)
    if (secret->Text() == value) return;
  const auto place = std::find_if(registry.secrets.begin(), registry.secrets.end(),
                                  [&](const auto& secret) { return secret->Text().size() < value.size(); });
  registry.secrets.insert(place, std::make_unique<Secret>(value));
}

std::string MaskSecrets(std::string_view text) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::string masked(text);
  for (const auto& secret : registry.secrets) secret->MaskIn(masked);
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
}

}  // namespace platform
