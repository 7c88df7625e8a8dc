// Finds the registered secrets in a text character by character: each character of a secret in
// any reading of secret_readings.h and in any letter case, all secrets in one pass over the text,
// so that the cost grows with the text's length and never with how its bytes repeat.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/secret_spans.h"

namespace platform {

class SecretMatcher {
 public:
  SecretMatcher() = default;
  SecretMatcher(const SecretMatcher&) = delete;
  SecretMatcher& operator=(const SecretMatcher&) = delete;
  ~SecretMatcher() { Clear(); }

  // Adds a secret; one of fewer than `shortChars` characters is found only where it stands
  // alone (no letter or digit of any script right before or after it).
  void Add(std::string_view secret, std::size_t shortChars);
  // Forgets every secret, wiping what was derived from them.
  void Clear();

  // Appends the span of every occurrence in `text`, in the order of their ends.
  void Find(std::string_view text, std::vector<Span>& spans);

 private:
  // One character of a secret, or (last) the end of one.
  struct Slot {
    char32_t folded = 0;        // the character case-folded
    bool questionMark = false;  // "?" stands for it: the code page has no byte for it
    bool sharpS = false;        // "ß", also written "ss" in either letter case
    bool standsAlone = false;   // a short secret's
    bool last = false;
  };
  // Where a match stands: node = slot index * 2, plus 1 halfway through a "ß" written "ss".
  struct State {
    std::uint32_t node;
    std::size_t start;
  };
  struct Start {
    char32_t character;
    std::uint32_t node;
  };
  // Where a node was last put, so that it is held once an end, from its earliest start.
  struct Mark {
    std::uint32_t round = 0;
    bool far = false;
    std::size_t end = 0;
    std::size_t index = 0;
  };

  static constexpr std::uint32_t kNoNode = UINT32_MAX;
  static constexpr std::size_t kNear = 256;

  std::uint32_t Step(std::uint32_t node, char32_t folded) const;
  // The secrets whose first character `folded` may be.
  std::pair<const Start*, const Start*> StartsWith(char32_t folded) const {
    if (folded >= asciiStarts_.size()) return StartsBeyondAscii(folded);
    const auto [begin, end] = asciiStarts_[folded];
    return {starts_.data() + begin, starts_.data() + end};
  }
  std::pair<const Start*, const Start*> StartsBeyondAscii(char32_t folded) const;
  void Put(std::uint32_t node, std::size_t start, std::size_t from, std::size_t end);
  void TakeStatesAt(std::string_view text, std::size_t pos, std::vector<Span>& spans);
  void NoteFirstByte(char32_t folded);

  std::vector<Slot> slots_;
  std::vector<Start> starts_;  // by character
  std::array<std::pair<std::uint32_t, std::uint32_t>, 128> asciiStarts_{};
  std::array<bool, 256> interesting_{};     // bytes that can begin a first character's reading
  std::array<bool, 128> beginsAsItself_{};  // ASCII bytes whose own reading begins one
  bool rawBytes_ = false;

  // Scratch of Find: the states waiting at the positions ahead, near ones in a ring.
  std::array<std::vector<State>, kNear> near_;
  std::map<std::size_t, std::vector<State>> far_;
  std::size_t waiting_ = 0;
  std::vector<State> current_;
  std::vector<Mark> marks_;
  std::uint32_t round_ = 0;
};

}  // namespace platform
