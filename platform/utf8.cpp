/*
 * Decodes and encodes UTF-8 one character at a time; the counting, indexing, slicing and most
 * conversion routines run on one walker, ForEachChar, which calls Decode again and again and
 * passes each character's byte range and code point to a callback that may stop the walk. Decode
 * turns each bad byte into U+FFFD and moves one byte on, so every walk ends, and character counts,
 * indexes and UTF-16 lengths agree on how malformed text splits. Case mapping and the letter test
 * use a C.UTF-8 locale made once, with ASCII and Latin-1 tables when the host has none.
 */
#include "platform/utf8.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

namespace platform::utf8 {

namespace {

// Bytes 0x80 to 0xBF, top bits 10, are the only ones that may follow a lead byte.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Walks `text` one character at a time, calling f(byteStart, byteEnd, codePoint) until f
// returns false.
template <typename F>
void ForEachChar(std::string_view text, F&& f) {
  // Decode always moves offset on by at least one, so the loop ends even on bytes that are no
  // character.
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t start = offset;
    const char32_t c = Decode(text, offset);
    if (!f(start, offset, c)) return;
  }
}

// The C.UTF-8 locale carries the simple Unicode case mappings and character classes; it is
// made once and kept for the life of the process.
locale_t CaseLocale() {
  // A failed newlocale leaves a null locale_t here for good; callers test it and take the fallback
  // tables.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

// Used only when the host has no C.UTF-8 locale: ASCII and Latin-1 letters.
char32_t FallbackUpper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // Latin-1 small letters sit 32 above their capitals; 0xF7 is skipped, and 0xFF's capital lies
  // outside Latin-1, at U+0178.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  return c;
}

char32_t FallbackLower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  return c;
}

template <typename Map>
std::string MapChars(std::string_view text, Map map) {
  std::string out;
  // The input's byte count is only a guess: a mapped character may encode in more or fewer bytes.
  out.reserve(text.size());
  ForEachChar(text, [&](std::size_t, std::size_t, char32_t c) {
    Append(out, map(c));
    return true;
  });
  return out;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

char32_t Decode(std::string_view text, std::size_t& offset) {
  // Past the end it still steps one byte, so a caller's loop keeps moving.
  if (offset >= text.size()) {
    ++offset;
    return kReplacement;
  }
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(offset);
  if (b0 < 0x80) {
    ++offset;
    return b0;
  }
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and 0xF5 up only values past U+10FFFF, so
  // they fall to the bad-byte branch. Example: E2 82 AC starts c at 0x2, then (0x2<<6)|0x02 =
  // 0x82, then (0x82<<6)|0x2C = 0x20AC.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
    minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
    minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
    minimum = 0x10000;
  } else {
    ++offset;
    return kReplacement;
  }
  // A lead byte too near the end counts as one bad byte; its would-be continuation bytes are then
  // decoded alone, each as another U+FFFD.
  if (offset + length > text.size()) {
    ++offset;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(offset + i);
    // Only the lead byte is consumed, so the byte that broke the sequence is read afresh as a
    // possible start.
    if (!IsContinuation(b)) {
      ++offset;
      return kReplacement;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (c < minimum || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    // E0 80 80 decodes to 0, below 0x800, and ED A0 80 to 0xD800, a surrogate; each gives one
    // U+FFFD for its lead byte.
    ++offset;
    return kReplacement;
  }
  offset += length;
  return c;
}

void Append(std::string& out, char32_t c) {
  // Out-of-range values and surrogates become U+FFFD, so the output is always well-formed.
  // Example: U+20AC is below 0x10000 and gives E2 82 AC.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsValid(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    // A bad byte decodes as the replacement and advances by one; a real U+FFFD by three.
    if (Decode(text, offset) == kReplacement && offset - start == 1) return false;
  }
  // An empty text passes.
  return true;
}

std::string Encode(char32_t codePoint) {
  std::string out;
  Append(out, codePoint);
  return out;
}

// Each bad byte counts as one character, as Decode splits it.
std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  ForEachChar(text, [&](std::size_t, std::size_t, char32_t) {
    ++count;
    return true;
  });
  return count;
}

// Characters above U+FFFF add two, one per surrogate of the pair.
std::size_t Utf16Length(std::string_view text) {
  std::size_t count = 0;
  ForEachChar(text, [&](std::size_t, std::size_t, char32_t c) {
    count += Utf16Units(c);
    return true;
  });
  return count;
}

// Stops at the charIndex-th start; an index at or past the character count leaves result at
// text.size().
std::size_t ByteOffsetOfChar(std::string_view text, std::size_t charIndex) {
  std::size_t index = 0;
  std::size_t result = text.size();
  ForEachChar(text, [&](std::size_t start, std::size_t, char32_t) {
    if (index == charIndex) {
      result = start;
      return false;
    }
    ++index;
    return true;
  });
  return result;
}

// Example: in "a" then U+1F600 (units 1 and 2), unit index 2 gives byte 1, the emoji's start,
// since 2 < 1 + 2.
std::size_t ByteOffsetOfUtf16(std::string_view text, std::size_t unitIndex) {
  std::size_t units = 0;
  std::size_t result = text.size();
  ForEachChar(text, [&](std::size_t start, std::size_t, char32_t c) {
    const std::size_t next = units + Utf16Units(c);
    if (unitIndex < next) {
      result = start;
      return false;
    }
    units = next;
    return true;
  });
  return result;
}

// Counts characters that end at or before byteOffset; an offset inside a character gives that
// character's index, one at or past the end gives the count.
std::size_t CharIndexOfByte(std::string_view text, std::size_t byteOffset) {
  std::size_t index = 0;
  ForEachChar(text, [&](std::size_t, std::size_t end, char32_t) {
    if (end > byteOffset) return false;
    ++index;
    return true;
  });
  return index;
}

// Same walk as CharIndexOfByte, adding each finished character's UTF-16 units instead of one.
std::size_t Utf16IndexOfByte(std::string_view text, std::size_t byteOffset) {
  std::size_t units = 0;
  ForEachChar(text, [&](std::size_t, std::size_t end, char32_t c) {
    if (end > byteOffset) return false;
    units += Utf16Units(c);
    return true;
  });
  return units;
}

std::string SubstrChars(std::string_view text, std::size_t start, std::size_t count) {
  const std::size_t from = ByteOffsetOfChar(text, start);
  if (count == std::string::npos) return std::string(text.substr(from));
  // The count is walked in the tail after `from`, so the offset found there is the byte length; a
  // count past the end clips to the tail's size.
  const std::size_t length = ByteOffsetOfChar(text.substr(from), count);
  return std::string(text.substr(from, length));
}

std::string SubstrUtf16(std::string_view text, std::size_t start, std::size_t count) {
  // start + count saturates at npos instead of wrapping, so a huge count reaches to the end.
  const std::size_t end =
      count == std::string::npos || count > std::string::npos - start ? std::string::npos
                                                                     : start + count;
  std::size_t units = 0;
  std::size_t from = text.size();
  std::size_t to = text.size();
  bool started = false;
  // A character belongs to the range when its first unit does.
  ForEachChar(text, [&](std::size_t byteStart, std::size_t, char32_t c) {
    // from is the first character whose first unit is at or past start; a start on a pair's second
    // unit therefore begins at the next character.
    if (!started && units >= start) {
      from = byteStart;
      started = true;
    }
    // to is the first character starting at or past end; if the walk runs out, to stays
    // text.size().
    if (units >= end) {
      to = byteStart;
      return false;
    }
    units += Utf16Units(c);
    return true;
  });
  // No character at or after start, or a count of 0 (from equals to), gives empty text.
  if (!started || from >= to) return {};
  return std::string(text.substr(from, to - from));
}

std::u32string ToCodePoints(std::string_view text) {
  std::u32string out;
  // Each character takes at least one byte, so the byte count bounds the code points.
  out.reserve(text.size());
  ForEachChar(text, [&](std::size_t, std::size_t, char32_t c) {
    out += c;
    return true;
  });
  return out;
}

std::string FromCodePoints(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t c : codePoints) Append(out, c);
  return out;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  ForEachChar(text, [&](std::size_t, std::size_t, char32_t c) {
    // Example: U+1F600 less 0x10000 is 0xF600; 0xF600 >> 10 = 0x3D gives D83D, 0xF600 & 0x3FF =
    // 0x200 gives DE00.
    if (c > 0xFFFF) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    return true;
  });
  return out;
}

std::string FromUtf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // A high surrogate takes the next unit only when that is a low one; otherwise the lone
    // surrogate becomes U+FFFD and the next unit is read afresh.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      Append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      Append(out, kReplacement);
    } else {
      Append(out, u);
    }
  }
  return out;
}

std::string BytesToText(std::string_view bytes) {
  std::string out;
  // Each byte 0x80 and up becomes two bytes of UTF-8, hence the doubled reserve.
  out.reserve(bytes.size() * 2);
  for (char b : bytes) Append(out, static_cast<unsigned char>(b));
  return out;
}

std::string TextToBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachChar(text, [&](std::size_t, std::size_t, char32_t c) {
    // A U+FFFD from a bad byte is above 0xFF too, so it comes back as "?".
    out += c <= 0xFF ? static_cast<char>(c) : '?';
    return true;
  });
  return out;
}

char32_t ToUpper(char32_t c) {
  // ASCII is mapped here, so it never waits on the locale.
  if (c < 0x80) return static_cast<char32_t>(AsciiUpper(static_cast<char>(c)));
  if (locale_t locale = CaseLocale()) {
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
  }
  return FallbackUpper(c);
}

char32_t ToLower(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(AsciiLower(static_cast<char>(c)));
  if (locale_t locale = CaseLocale()) {
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
  }
  return FallbackLower(c);
}

bool IsLetterOrDigit(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (locale_t locale = CaseLocale()) return iswalnum_l(static_cast<wint_t>(c), locale) != 0;
  return c != kReplacement;
}

std::string UpperCase(std::string_view text) { return MapChars(text, ToUpper); }
std::string LowerCase(std::string_view text) { return MapChars(text, ToLower); }

std::string AsciiUpperCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
  return out;
}

std::string AsciiLowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  // Texts of different lengths are never equal, and the size test spares the loop.
  return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

// Upper-casing first puts "_" (0x5F) after the letters, which land on 0x41 to 0x5A; lower-cased
// letters (0x61 to 0x7A) would sort after it.
int CompareTextAscii(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // A text that is a prefix of the other sorts first.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace platform::utf8
