// The forms of a whole secret value that encode its bytes: Base64 and hexadecimal of its UTF-8,
// Latin-1, code-page, UTF-16LE and UTF-16BE bytes, and hexadecimal of its UTF-16 units as the
// string routines write them (two digits at least).
//
// Base64 is found at any offset of the encoded data: what the secret alone decides at each of
// the three alignments, in either alphabet (URL-safe "-" and "_"), with "+", "/" and "="
// percent-encoded ("%2B") or "/" escaped for JSON ("\/"), and across a line break after a
// line of exactly 64 or 76 Base64 characters (Base64 wrapped as PEM or MIME wrap it). The whole
// Base64 word goes: its edges hold bits of the secret too. A hexadecimal form, in either letter
// case, goes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/pattern_automaton.h"
#include "platform/secret_spans.h"

namespace platform {

// One secret's encoded forms: the symbols of its Base64 forms (values 0 to 63) and of its
// hexadecimal ones (0 to 15). Wiped when they go.
struct EncodedPatterns {
  explicit EncodedPatterns(std::string_view secret);
  ~EncodedPatterns();
  EncodedPatterns(const EncodedPatterns&) = delete;
  EncodedPatterns& operator=(const EncodedPatterns&) = delete;

  std::vector<std::vector<std::uint8_t>> base64, hex;
};

// Finds the encoded forms of many secrets. Their patterns are gathered in automata of 1, 2, 4,
// ... secrets (a new secret joins those of the same number, as a binary counter carries), so
// that a text is read by log2 of the number of secrets automata at most, and each secret is
// built into a new automaton that many times at most.
class EncodedFormIndex {
 public:
  // `patterns` stay with their owner until Clear.
  void Add(const EncodedPatterns& patterns);
  void Clear() { groups_.clear(); }

  // Appends, in the order of their ends, the span of every hexadecimal form in `text` and of
  // every Base64 word that holds a Base64 form.
  void Find(std::string_view text, std::vector<Span>& spans) const;

 private:
  // A group for each bit of the number of secrets.
  static constexpr std::size_t kMostGroups = 64;

  struct Group {
    std::vector<const EncodedPatterns*> members;
    std::unique_ptr<PatternAutomaton> base64, hex;
  };

  void FindHex(std::string_view text, std::size_t begin, std::size_t end, std::vector<Span>& spans) const;
  bool HoldsBase64(std::string_view text, std::size_t begin, std::size_t end, std::size_t characters,
                   std::size_t spelled, std::size_t shortest) const;
  bool HoldsBase64(std::string_view text, std::size_t begin, std::size_t end, std::size_t characters) const;

  std::vector<Group> groups_;
};

}  // namespace platform
