// The characters a text may spell at one place, in each form in which a program, markup, a URL,
// a mail part or a JSON answer writes a character: as written, "+" for a blank, percent-encoded
// or quoted-printable, a character reference, a JSON escape, or bytes shown one character per
// byte. The secret mask matches secrets against these readings.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace platform::secret_readings {

// A byte that is no well-formed UTF-8 reads as kRawByte plus its value.
inline constexpr char32_t kRawByte = 0x110000;
// A soft line break of quoted-printable: it stands for no character at all.
inline constexpr char32_t kSoftBreak = 0x110100;

struct Reading {
  char32_t character;
  std::size_t end;
};

// The readings that start at each position of one text. Positions are asked in increasing
// order, so that a run of backslashes is measured once, not again from each of its bytes.
class TextReadings {
 public:
  // `rawBytes`: also read each byte of a character outside ASCII as a byte of its own.
  TextReadings(std::string_view text, bool rawBytes) : text_(text), rawBytes_(rawBytes) {}

  // Every reading that starts at `pos` (< the text's size); valid until the next call.
  std::span<const Reading> At(std::size_t pos);
  // Whether a reading at `pos` other than its byte as written can begin: a quick look that
  // lets the byte pass when no match is under way.
  bool MayBeginEscape(std::size_t pos);

 private:
  struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
  };

  void Add(char32_t character, std::size_t end);
  void AddCharacters(std::size_t pos);
  void AddEncodedBytes(std::size_t pos, char marker);
  void AddReferences(std::size_t pos);
  void AddReferenceTail(std::size_t pos);
  void AddJsonEscapes(std::size_t pos);
  std::size_t BackslashRunEnd(std::size_t pos, Run& run) const;

  std::string_view text_;
  bool rawBytes_;
  std::array<Reading, 24> readings_;  // the first count_ of them
  std::size_t count_ = 0;
  // The run of backslashes last measured, and the one after a high surrogate's escape.
  mutable Run run_, lowSurrogateRun_;
};

}  // namespace platform::secret_readings
