/*
 * Reversibly scrambles strings of 8-bit codes and restores them. UTF-8 wrappers convert through
 * the platform's ANSI code page and register the plain text as a process secret. Cryptogram picks
 * a type by number: type 1 shifts every byte by one, type 3 copies, and type 2 rotates each code
 * by a rolling offset inside a range and then appends a ten-character trailer. The trailer is a
 * three-character check field followed by the seven-character header that holds the step and start
 * offset, so DecryptType2 needs only the scrambled text and the range, and DetectType reads the
 * check field back when decrypting with type 0.
 */
#include "foundation/scrambler.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <random>

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/secret_mask.h"

namespace zuv {

namespace {

constexpr int kDefaultType = 2;
constexpr int kHeaderLength = 7;
constexpr int kCheckLength = 3;
// Decryption strips exactly this many trailing characters: the check field, then the header.
constexpr int kTrailerLength = kHeaderLength + kCheckLength;
// Steps just below the full span or half of it make consecutive offsets nearly repeat.
constexpr int kStepGuard = 3;

using Header = std::array<int, kHeaderLength>;

struct Range {
  int low;
  int high;
  int span() const { return high - low; }
};

Range MakeRange(int low, int high) {
  // Example: MakeRange(0, 0) gives 1..255 with span 254, and MakeRange(200, 100) throws.
  Range range{low == 0 ? 1 : low, high == 0 ? 255 : high};
  // A span of 0 (or less) would divide by zero below.
  if (range.span() <= 0)
    throw platform::Exception(fmt::format("Cryptogram range {}..{} not supported", low, high));
  return range;
}

[[noreturn]] void UnsupportedType(int type) {
  throw platform::Exception(fmt::format("Cryptogram type {} not supported", type));
}

int Code(char c) { return static_cast<unsigned char>(c); }
// Only the low byte is kept, so codes past 255 or below 0 wrap; this is what lets ShiftAll turn
// 255 into 0 and 0 into 255.
char Char(int code) { return static_cast<char>(static_cast<unsigned char>(code & 0xFF)); }

int Rotate(int code, int offset, const Range& r) {
  return RotateInRange(code, offset, r.low, r.high);
}

int HeaderSum(const Header& header) {
  int sum = 0;
  for (const int code : header) sum += code;
  return sum;
}

std::mt19937 SeededGenerator() {
  // Seeded at every encryption, from the clock and the system's random source.
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  std::random_device device;
  std::seed_seq seed{static_cast<unsigned>(ticks), static_cast<unsigned>(ticks >> 32), device(),
                     device()};
  return std::mt19937(seed);
}

std::string ShiftAll(std::string_view bytes, int by) {
  std::string result(bytes);
  for (char& c : result) c = Char(Code(c) + by);
  return result;
}

std::string EncryptType2(std::string_view bytes, int forcedThird, int forcedSecond,
                         const Range& r) {
  std::mt19937 generator = SeededGenerator();
  // The top draw is high - 1, so a drawn header code is never high itself. A drawn blank becomes
  // '!', so no drawn header code is a blank.
  std::uniform_int_distribution<int> draw(r.low, r.high - 1);
  Header header{};
  for (int& code : header) {
    code = draw(generator);
    if (code == ' ') code = '!';
  }
  if (forcedThird > 0) header[2] = forcedThird;
  if (forcedSecond > 0) header[1] = forcedSecond;
  // The stored third character is the start offset already rotated by the first character, and
  // decryption reads it as it is.
  header[2] = Rotate(header[2], header[0], r);

  // Step guard; "half the span" is not rounded, so compare doubled values.
  int p = header[1] - kStepGuard;
  // p goes negative only for a step below 3, which a low of 1 or 2 allows.
  if (p < 0) p += r.span();
  // Worked with 32..255 (span 223): a header[1] of 110 gives p 107 and 2p 214, inside 212..222, so
  // the step moves by 7 to 117. Any p from 218 to 222 counts as near the span.
  const bool nearSpan = p > r.span() - 2 * kStepGuard && p < r.span();
  const bool nearHalf = 2 * p > r.span() - 4 * kStepGuard && 2 * p < r.span();
  if (nearSpan || nearHalf) header[1] = Rotate(header[1], 2 * kStepGuard + 1, r);

  const int step = header[1];
  // The first output character must be neither a blank nor an apostrophe, so that the
  // scrambled text survives being stored and quoted. Every offset is tried at most once.
  for (int attempt = 0; attempt <= r.span(); ++attempt) {
    // The first character gets the same offset the loop below gives it, (header[2] + step) % span.
    // Each miss moves the start offset by one and tries again.
    const int first = Rotate(Code(bytes[0]), (header[2] + step) % r.span(), r);
    if (first != ' ' && first != '\'') break;
    header[2] = Rotate(header[2], 1, r);
  }

  std::string result;
  result.reserve(bytes.size() + kTrailerLength);
  int offset = header[2];
  for (const char c : bytes) {
    // Each character's offset is the previous offset plus the step, reduced modulo the span, so
    // equal input characters mostly give different output.
    offset = (step + offset) % r.span();
    result += Char(Rotate(Code(c), offset, r));
  }
  // The check field holds the header sum plus the type, keyed with header[0]. Seven codes of at
  // most 255 plus 2 give at most 1787 (0x6FB), which fits three hex digits.
  result += EncodeCheckField(HeaderSum(header) + kDefaultType, header[0], r.low, r.high);
  for (const int code : header) result += Char(code);
  return result;
}

std::string DecryptType2(std::string_view bytes, const Range& r) {
  // Too short to hold a header: nothing to undo.
  if (bytes.size() <= static_cast<std::size_t>(kTrailerLength)) return std::string(bytes);
  // Step and start offset are read from the second and third header characters; the check field is
  // skipped unread.
  const std::string_view header = bytes.substr(bytes.size() - kHeaderLength);
  const int step = Code(header[1]);
  int offset = Code(header[2]);
  std::string result;
  result.reserve(bytes.size() - kTrailerLength);
  for (const char c : bytes.substr(0, bytes.size() - kTrailerLength)) {
    offset = (step + offset) % r.span();
    result += Char(Rotate(Code(c), -offset, r));
  }
  return result;
}

int DetectType(std::string_view bytes, const Range& r) {
  // A text of ten characters or fewer cannot carry a trailer and counts as type 1.
  if (bytes.size() <= static_cast<std::size_t>(kTrailerLength)) return 1;
  const std::string_view header = bytes.substr(bytes.size() - kHeaderLength);
  const std::string_view check = bytes.substr(bytes.size() - kTrailerLength, kCheckLength);
  int sum = 0;
  for (const char c : header) sum += Code(c);
  const int value = DecodeCheckField(check, Code(header[0]), r.low, r.high);
  // The sum is taken over the stored header codes, the same codes HeaderSum added at encryption,
  // so a type-2 text matches sum + 2.
  if (value == sum + 2) return 2;
  if (value == sum + 3) return 3;
  return 1;
}

std::string Ansi(std::string_view text) { return platform::Utf8ToAnsi(text); }
std::string Unicode(std::string_view bytes) { return platform::AnsiToUtf8(bytes); }

}  // namespace

// Example with 32..255 (span 223): code 250 moved by 10 gives 260, above 255, so it wraps by 224
// to 36. Moving 36 by -10 gives 26, below 32, which wraps back to 250.
int RotateInRange(int code, int offset, int low, int high) {
  const int span = high - low;
  int value = code + offset % span;  // the remainder keeps the sign of offset
  if (value > high) value -= span + 1;
  if (value < low) value += span + 1;
  return value;
}

std::string EncodeCheckField(int value, int key, int low, int high) {
  // Upper-case and zero-padded to three digits; a value above 0xFFF gives more digits.
  std::string field = fmt::format("{:03X}", value);
  for (char& c : field) c = Char(RotateInRange(Code(c), key, low, high));
  return field;
}

int DecodeCheckField(std::string_view field, int key, int low, int high) {
  int value = 0;
  for (const char c : field) {
    const int digit = RotateInRange(Code(c), -key, low, high);
    int nibble = 0;
    if (digit >= '0' && digit <= '9') {
      nibble = digit - '0';
    } else if (digit >= 'A' && digit <= 'F') {
      nibble = digit - 'A' + 10;
    } else if (digit >= 'a' && digit <= 'f') {
      nibble = digit - 'a' + 10;
    } else {
      // A character that does not rotate back to a hex digit makes the whole field read as 0, and
      // 0 never equals a header sum plus 2 or 3.
      return 0;
    }
    value = value * 16 + nibble;
  }
  return field.empty() ? 0 : value;
}

std::string Cryptogram(std::string_view bytes, int type, bool encrypt, int forcedThird,
                       int forcedSecond, int low, int high) {
  // An empty input returns empty before the range is checked, so a bad range raises only for
  // non-empty input.
  if (bytes.empty()) return {};
  const Range range = MakeRange(low, high);
  if (encrypt) {
    if (type == 0) type = kDefaultType;
    switch (type) {
      // Type 1 shifts over all 256 codes and ignores the range.
      case 1: return ShiftAll(bytes, 1);
      case 2: return EncryptType2(bytes, forcedThird, forcedSecond, range);
      case 3: return std::string(bytes);
      default: UnsupportedType(type);
    }
  }
  // With type 0, a text whose trailer does not check out is taken as type 1 and shifted back by
  // one.
  if (type == 0) type = DetectType(bytes, range);
  switch (type) {
    case 1: return ShiftAll(bytes, -1);
    case 2: return DecryptType2(bytes, range);
    case 3: return std::string(bytes);
    default: UnsupportedType(type);
  }
}

// What the text forms scramble or restore is a secret of the process: it is masked in every
// log line from then on.

std::string EncryptText(std::string_view text) {
  // The text is registered before it is scrambled, so any log line written from here on shows it
  // masked.
  platform::RegisterSecret(text);
  return Unicode(Cryptogram(Ansi(text), 0, true, 0, 0, 32, 255));
}

std::string DecryptText(std::string_view text) {
  std::string plain = Unicode(Cryptogram(Ansi(text), 0, false, 0, 0, 32, 255));
  platform::RegisterSecret(plain);
  return plain;
}

bool SameEncryptedText(std::string_view first, std::string_view second) {
  // Both texts must check out as type 2 and restore to the same ANSI bytes; a text whose trailer
  // fails the check never matches.
  const Range range = MakeRange(32, 255);
  const std::string a = Ansi(first);
  const std::string b = Ansi(second);
  return DetectType(a, range) == kDefaultType && DetectType(b, range) == kDefaultType &&
         DecryptType2(a, range) == DecryptType2(b, range);
}

std::string EncryptTextNoSpace(std::string_view text) {
  platform::RegisterSecret(text);
  return Unicode(Cryptogram(Ansi(text), 0, true, 0, 0, 33, 255));
}

std::string DecryptTextNoSpace(std::string_view text) {
  std::string plain = Unicode(Cryptogram(Ansi(text), 0, false, 0, 0, 33, 255));
  platform::RegisterSecret(plain);
  return plain;
}

// With the 1..255 range, code 0 is the only code outside the rotation.
std::string Encrypt(std::string_view bytes) { return Cryptogram(bytes, 0, true, 0, 0, 1, 255); }

std::string Decrypt(std::string_view bytes) { return Cryptogram(bytes, 0, false, 0, 0, 1, 255); }

}  // namespace zuv
