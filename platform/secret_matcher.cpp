/*
 * Finds registered secrets in one left-to-right pass, running each secret as a chain of
 * case-folded character slots ended by a last slot. Add appends those slots, files each secret's
 * first character in the sorted starts_, and marks the bytes that may begin one of its readings.
 * Find asks TextReadings for every reading at each position, starts new states from starts_,
 * advances the states in current_ with Step, and has Put hold each successor at the reading's end
 * in the near_ ring or the far_ map. TakeStatesAt later takes them back; a state that reached a
 * last slot becomes a span. Clear wipes all of it.
 */
#include "platform/secret_matcher.h"

#include <string.h>  // explicit_bzero

#include <algorithm>

#include "platform/codepage.h"
#include "platform/secret_readings.h"
#include "platform/secret_wipe.h"
#include "platform/utf8.h"

namespace platform {
namespace {

using secret_readings::kRawByte;
using secret_readings::kSoftBreak;

// One letter case for all: upper-cased first, so that final sigma and sigma, or the capital
// sharp s and "ß", meet.
char32_t FoldBeyondAscii(char32_t c) {
  // Raw bytes and soft breaks lie at or above kRawByte and fold to themselves, so a raw byte never
  // meets a real character.
  if (c >= kRawByte) return c;
  if (c <= 0xFF) {
    // The folds of 0x80 to 0xFF are worked out once, on first use.
    static const std::array<char32_t, 0x80> kLatin1 = [] {
      std::array<char32_t, 0x80> table{};
      for (char32_t k = 0; k < table.size(); ++k) table[k] = utf8::ToLower(utf8::ToUpper(0x80 + k));
      return table;
    }();
    return kLatin1[c - 0x80];
  }
  return utf8::ToLower(utf8::ToUpper(c));
}

inline char32_t Fold(char32_t c) {
  // ASCII folds without the table: 'Q' (0x51) becomes 'q' (0x71).
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  return FoldBeyondAscii(c);
}

// The character that ends right before `pos` (> 0); U+FFFD when the bytes there are none.
char32_t CharacterBefore(std::string_view text, std::size_t pos) {
  // Steps back over at most three continuation bytes to reach a lead byte, then decodes forward.
  // The character counts only if it ends exactly at `pos`: for "é" (C3 A9), `pos` past A9 backs up
  // to C3.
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

template <class T>
void WipeAndRelease(std::vector<T>& items) {
  WipeBytes(items);
  items.clear();
  items.shrink_to_fit();
}

}  // namespace

void SecretMatcher::Add(std::string_view secret, std::size_t shortChars) {
  if (secret.empty()) return;
  const std::size_t first = slots_.size();
  bool codePageHoldsOne = false;
  for (std::size_t offset = 0; offset < secret.size();) {
    const std::size_t begin = offset;
    const char32_t c = utf8::Decode(secret, offset);
    Slot slot;
    // A byte that is no well-formed UTF-8 stands only for itself.
    if (c == utf8::kReplacement && secret.substr(begin, offset - begin) != utf8::Encode(c)) {
      slot.folded = kRawByte + static_cast<unsigned char>(secret[begin]);
      // Makes TextReadings also offer each non-ASCII byte as a raw byte, so this slot can be met.
      rawBytes_ = true;
    } else {
      slot.folded = Fold(c);
      slot.sharpS = slot.folded == U'ß';
      slot.questionMark = CodePointToAnsiByte(c) < 0;
      codePageHoldsOne = codePageHoldsOne || !slot.questionMark;
    }
    slots_.push_back(slot);
  }
  // Counts characters, not bytes: with `shortChars` 4, "äöüß" is four slots and so does not stand
  // alone.
  const bool standsAlone = slots_.size() - first < shortChars;
  for (std::size_t k = first; k < slots_.size(); ++k) {
    // A value the code page holds none of would be nothing but question marks there.
    if (!codePageHoldsOne) slots_[k].questionMark = false;
    slots_[k].standsAlone = standsAlone;
  }
  Slot last;
  last.last = true;
  last.standsAlone = standsAlone;
  slots_.push_back(last);

  const Slot& head = slots_[first];
  // Node numbering: slot index times 2, odd for halfway through "ss".
  const auto node = static_cast<std::uint32_t>(first * 2);
  // The first character may also be met as "?" or, for "ß", as its first "s".
  std::vector<char32_t> keys = {head.folded};
  if (head.questionMark) keys.push_back('?');
  if (head.sharpS) keys.push_back('s');
  for (const char32_t key : keys) {
    // Inserting after equal keys keeps starts_ sorted, which equal_range and asciiStarts_ rely on.
    const auto place = std::upper_bound(starts_.begin(), starts_.end(), key,
                                        [](char32_t k, const Start& start) { return k < start.character; });
    starts_.insert(place, {key, node});
    NoteFirstByte(key);
  }
  // Rebuilt on each Add, because every insertion shifts the indices into starts_.
  std::uint32_t index = 0;
  for (char32_t c = 0; c < asciiStarts_.size(); ++c) {
    const std::uint32_t begin = index;
    while (index < starts_.size() && starts_[index].character == c) ++index;
    asciiStarts_[c] = {begin, index};
  }
  // These four bytes can begin an escape of any character, and any byte from 0x80 can begin a
  // UTF-8 or shown-byte reading.
  for (const char special : {'%', '&', '\\', '='}) interesting_[static_cast<unsigned char>(special)] = true;
  for (std::size_t byte = 0x80; byte < interesting_.size(); ++byte) interesting_[byte] = true;
}

// The bytes that can begin a reading of `folded` besides the special ones: either letter case,
// and "+" for a blank.
void SecretMatcher::NoteFirstByte(char32_t folded) {
  // A character beyond ASCII begins only with bytes from 0x80, which Add has already marked.
  if (folded >= 0x80) return;
  beginsAsItself_[folded] = interesting_[folded] = true;
  if (folded >= 'a' && folded <= 'z') beginsAsItself_[folded - 0x20] = interesting_[folded - 0x20] = true;
  if (folded == ' ') beginsAsItself_['+'] = interesting_['+'] = true;
}

void SecretMatcher::Clear() {
  WipeAndRelease(slots_);
  WipeAndRelease(starts_);
  WipeAndRelease(marks_);
  explicit_bzero(asciiStarts_.data(), sizeof asciiStarts_);
  explicit_bzero(interesting_.data(), sizeof interesting_);
  explicit_bzero(beginsAsItself_.data(), sizeof beginsAsItself_);
  rawBytes_ = false;
  for (std::vector<State>& bucket : near_) WipeAndRelease(bucket);
  far_.clear();
  WipeAndRelease(current_);
  waiting_ = 0;
}

std::uint32_t SecretMatcher::Step(std::uint32_t node, char32_t folded) const {
  const Slot& slot = slots_[node >> 1];
  // An odd node has met one "s" of "ß". A second "s" gives node + 1, the next slot's even node:
  // node 5 goes to 6, slot 3.
  if (node & 1) return folded == 's' ? node + 1 : kNoNode;
  if (slot.last) return kNoNode;
  // "?" meets a slot whose character the code page has no byte for.
  if (folded == slot.folded || (folded == '?' && slot.questionMark)) return node + 2;
  if (slot.sharpS && folded == 's') return node + 1;
  return kNoNode;
}

std::pair<const SecretMatcher::Start*, const SecretMatcher::Start*> SecretMatcher::StartsBeyondAscii(
    char32_t folded) const {
  const auto [begin, end] = std::equal_range(starts_.begin(), starts_.end(), Start{folded, 0},
                                             [](const Start& a, const Start& b) { return a.character < b.character; });
  return {starts_.data() + (begin - starts_.begin()), starts_.data() + (end - starts_.begin())};
}

// Holds `node` at `end`; a node held there already keeps the earlier start, whose span holds
// the later one's.
void SecretMatcher::Put(std::uint32_t node, std::size_t start, std::size_t from, std::size_t end) {
  // An end less than kNear (256) bytes ahead goes into ring bucket end % 256. That bucket cannot
  // be the one being drained at `from`, because end > from.
  const bool far = end - from >= kNear;
  std::vector<State>& bucket = far ? far_[end] : near_[end % kNear];
  Mark& mark = marks_[node];
  // The same node already held at this end in this round is merged, keeping the earlier start. Its
  // span covers the later one, so no masked byte is lost.
  if (mark.round == round_ && mark.end == end && mark.far == far) {
    bucket[mark.index].start = std::min(bucket[mark.index].start, start);
    return;
  }
  mark = {round_, far, end, bucket.size()};
  bucket.push_back({node, start});
  ++waiting_;
}

// Moves the states held at `pos` to current_; those at a secret's end become spans.
void SecretMatcher::TakeStatesAt(std::string_view text, std::size_t pos, std::vector<Span>& spans) {
  current_.clear();
  const auto take = [&](const State& state) {
    --waiting_;
    const Slot& slot = slots_[state.node >> 1];
    if (!slot.last)
      current_.push_back(state);
    else if (!slot.standsAlone || !WordCharacterAt(text, pos))
      spans.push_back({state.start, pos});
  };
  std::vector<State>& bucket = near_[pos % kNear];
  for (const State& state : bucket) take(state);
  bucket.clear();
  // far_ is ordered by end and positions rise one by one while states wait, so only its first
  // entry can be due.
  if (!far_.empty() && far_.begin()->first == pos) {
    for (const State& state : far_.begin()->second) take(state);
    far_.erase(far_.begin());
  }
}

void SecretMatcher::Find(std::string_view text, std::vector<Span>& spans) {
  if (slots_.empty()) return;
  // When round_ wraps to 0, the marks are reset, so a mark from long ago cannot pass for the
  // current round.
  if (++round_ == 0) {
    std::fill(marks_.begin(), marks_.end(), Mark{});
    round_ = 1;
  }
  // Two nodes per slot.
  marks_.resize(slots_.size() * 2);
  secret_readings::TextReadings readings(text, rawBytes_);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t pos = 0; pos <= size; ++pos) {
    if (waiting_ == 0) {
      // Nothing under way: pass over the bytes that begin no reading of a first character.
      while (pos < size && !interesting_[bytes[pos]]) ++pos;
      current_.clear();
    } else {
      TakeStatesAt(text, pos, spans);
    }
    if (pos >= size) break;
    if (current_.empty()) {
      const unsigned char byte = bytes[pos];
      // With no match under way, an ASCII byte is skipped unless it begins some secret's first
      // character as written or may begin an escape.
      if (!interesting_[byte] || (byte < 0x80 && !beginsAsItself_[byte] && !readings.MayBeginEscape(pos))) continue;
    }
    // Looked up lazily, at most once per position, and shared by every short secret starting here.
    int alone = -1;  // whether no letter or digit stands right before, once asked
    for (const secret_readings::Reading& reading : readings.At(pos)) {
      if (reading.character == kSoftBreak) {
        // A soft break carries each current state across it unchanged and starts nothing.
        for (const State& state : current_) Put(state.node, state.start, pos, reading.end);
        continue;
      }
      const char32_t folded = Fold(reading.character);
      const auto [begin, end] = StartsWith(folded);
      if (begin == end && current_.empty()) continue;
      for (const Start* start = begin; start != end; ++start) {
        const std::uint32_t next = Step(start->node, folded);
        if (next == kNoNode) continue;
        if (slots_[start->node >> 1].standsAlone) {
          if (alone < 0) alone = WordCharacterBefore(text, pos) ? 0 : 1;
          if (alone == 0) continue;
        }
        // A new state's match starts at `pos`.
        Put(next, pos, pos, reading.end);
      }
      for (const State& state : current_)
        if (const std::uint32_t next = Step(state.node, folded); next != kNoNode)
          Put(next, state.start, pos, reading.end);
    }
  }
  // Every state ends by the text's end, where all were taken.
  if (waiting_ != 0) {
    for (std::vector<State>& bucket : near_) bucket.clear();
    far_.clear();
    waiting_ = 0;
  }
}

}  // namespace platform
