#include "engine/parser.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>
#include <fmt/format.h>

#include "foundation/logger.h"
#include "foundation/win_ui_gen.h"
#include "platform/paths.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

constexpr std::string_view kNotSet = "NOTSET";
constexpr std::size_t kNone = std::string::npos;

// Stack that a nested resolution must leave free. One level of nesting (parser, engine and
// a routine handler together) uses far less than this.
constexpr std::size_t kStackReserve = 256 * 1024;

// The lowest usable address of the calling thread's stack, or nullptr when unknown. Kept
// out of line: its locals would otherwise widen the resolver's frames.
[[gnu::noinline, gnu::cold]] const char* FindStackLimit() {
  const char* low = nullptr;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = static_cast<const char*>(addr);
    pthread_attr_destroy(&attr);
  }
  return low;
}

const char* StackLimit() {
  thread_local const char* limit = FindStackLimit();
  return limit;
}

bool StackNearlyExhausted() {
  const char* limit = StackLimit();
  if (limit == nullptr) return false;
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  return here < limit + kStackReserve;
}

// Errors are raised from functions of their own so that the frames of the resolver, which
// recur once per nesting level, stay small.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseCount(const char* pattern, int count,
                                                      std::string_view text) {
  throw EParserObj(fmt::format(fmt::runtime(pattern), count, text));
}

[[noreturn, gnu::noinline, gnu::cold]] void RaiseNotRecognized(bool noName,
                                                              std::string_view callText) {
  const std::string message =
      noName ? fmt::format("Routine requires parenthesis (): {}", callText)
             : fmt::format("Routine or variable not recognized: {}", callText);
  GlobalLog(message);
  throw EParserObj(message);
}

// A set of bytes to stop at; scanning with a table is much cheaper than find_first_of.
class TStopSet {
 public:
  constexpr explicit TStopSet(std::string_view chars) {
    for (const char c : chars) stop_[static_cast<unsigned char>(c)] = true;
  }
  // Position of the first byte of the set at or after `from`, or npos.
  std::size_t FindIn(std::string_view text, std::size_t from) const {
    for (std::size_t i = from; i < text.size(); ++i)
      if (stop_[static_cast<unsigned char>(text[i])]) return i;
    return kNone;
  }

 private:
  std::array<bool, 256> stop_{};
};

constexpr TStopSet kTextStops("\"[{");
constexpr TStopSet kReferenceStops("{}");
constexpr TStopSet kCallStops("()[]");
constexpr TStopSet kArgumentStops("\",[]");
constexpr TStopSet kNestedArgumentStops("[]");

// Texts shorter than this are scanned as they come: a map would cost more than it saves.
constexpr std::size_t kMappedSize = 256;

// Results of nested levels are handed up without a copy where nothing stands before them.
[[gnu::noinline]] void AppendResult(std::string&& value, std::string& out) {
  if (out.empty())
    out = std::move(value);
  else
    out += value;
}

bool HasAtLeastTwoChars(std::string_view text) {
  if (text.size() < 2) return false;
  std::size_t offset = 0;
  platform::utf8::Decode(text, offset);
  return offset < text.size();
}

}  // namespace

// --- Scan maps
//
// A call's text is found by scanning to its closing bracket, and its arguments are split by
// scanning it again; the resolution of a nested call does the same within. Without help each
// nesting level would scan the rest of the statement once more. The map records, in one pass
// over a long statement, where each of its brackets and braces closes under the rules of the
// scan that looks for it; resolutions of its parts jump there instead of scanning.
//
// Each scan starts with its counters at zero and stops at the first character that brings
// them back, so where it stops depends only on the text from its start on: one map serves
// every part of the statement (a stop past the end of a part is no stop within it).

class TParserObj::TScanMap {
 public:
  TScanMap(const char* base, std::size_t size) : base_(base), size_(size) {}

  bool Holds(std::string_view text) const {
    const auto begin = reinterpret_cast<std::uintptr_t>(base_);
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    return at >= begin && at - begin <= size_ && text.size() <= size_ - (at - begin);
  }
  bool Built() const { return ends_ != nullptr; }
  // Statements too long for 32-bit positions are scanned as they come.
  bool CanBuild() const { return size_ < kNoEnd; }

  void Build() {
    ends_ = std::make_unique_for_overwrite<std::uint32_t[]>(size_);
    bracketEnds_ = std::make_unique_for_overwrite<std::uint32_t[]>(size_);
    // A call's brackets count only at the parenthesis depth of its "[" (parentheses count in
    // every case, also when they go below zero): each depth keeps its own stack of open
    // brackets. The stacks are chained through the entries of the brackets still open.
    long depth = 0;
    long lowest = 0;
    long highest = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      if (base_[i] == '(') highest = std::max(highest, ++depth);
      if (base_[i] == ')') lowest = std::min(lowest, --depth);
    }
    std::vector<std::uint32_t> callOpen(static_cast<std::size_t>(highest - lowest + 1), kNoEnd);
    std::uint32_t braceOpen = kNoEnd;
    std::uint32_t bracketOpen = kNoEnd;
    depth = 0;
    for (std::uint32_t i = 0; i < size_; ++i) {
      switch (base_[i]) {
        case '(':
          ++depth;
          break;
        case ')':
          --depth;
          break;
        case '[':
          Push(ends_.get(), callOpen[static_cast<std::size_t>(depth - lowest)], i);
          Push(bracketEnds_.get(), bracketOpen, i);
          break;
        case ']':
          Close(ends_.get(), callOpen[static_cast<std::size_t>(depth - lowest)], i);
          Close(bracketEnds_.get(), bracketOpen, i);
          break;
        case '{':
          Push(ends_.get(), braceOpen, i);
          break;
        case '}':
          Close(ends_.get(), braceOpen, i);
          break;
        default:
          break;
      }
    }
    for (std::uint32_t& open : callOpen) LeaveOpen(ends_.get(), open);
    LeaveOpen(ends_.get(), braceOpen);
    LeaveOpen(bracketEnds_.get(), bracketOpen);
  }

  // Where the call or reference opening at text[at] ("[" or "{") ends within text, or npos.
  std::size_t EndIn(std::string_view text, std::size_t at) const {
    return Relative(ends_.get(), text, at);
  }
  // Where the square bracket at text[at] is closed counting square brackets only, or npos.
  std::size_t BracketEndIn(std::string_view text, std::size_t at) const {
    return Relative(bracketEnds_.get(), text, at);
  }

 private:
  static constexpr std::uint32_t kNoEnd = UINT32_MAX;

  static void Push(std::uint32_t* ends, std::uint32_t& top, std::uint32_t at) {
    ends[at] = top;
    top = at;
  }
  static void Close(std::uint32_t* ends, std::uint32_t& top, std::uint32_t at) {
    if (top == kNoEnd) return;  // closes nothing
    const std::uint32_t open = top;
    top = ends[open];
    ends[open] = at;
  }
  static void LeaveOpen(std::uint32_t* ends, std::uint32_t& top) {
    while (top != kNoEnd) {
      const std::uint32_t open = top;
      top = ends[open];
      ends[open] = kNoEnd;
    }
  }

  std::size_t Relative(const std::uint32_t* ends, std::string_view text, std::size_t at) const {
    const auto offset = static_cast<std::size_t>(text.data() - base_);
    const std::uint32_t end = ends[offset + at];
    if (end == kNoEnd || end >= offset + text.size()) return kNone;
    return end - offset;
  }

  const char* base_;
  std::size_t size_;
  std::unique_ptr<std::uint32_t[]> ends_;         // at "[" and "{"
  std::unique_ptr<std::uint32_t[]> bracketEnds_;  // at "["
};

class TParserObj::TScanMapGuard {
 public:
  explicit TScanMapGuard(std::vector<std::unique_ptr<TScanMap>>& maps) : maps_(maps) {}
  ~TScanMapGuard() {
    if (pushed_) maps_.pop_back();
  }
  TScanMapGuard(const TScanMapGuard&) = delete;
  TScanMapGuard& operator=(const TScanMapGuard&) = delete;

  void Push(std::string_view text) {
    maps_.push_back(std::make_unique<TScanMap>(text.data(), text.size()));
    pushed_ = true;
  }

 private:
  std::vector<std::unique_ptr<TScanMap>>& maps_;
  bool pushed_ = false;
};

// Argument lists are kept for the next call: nested calls would otherwise allocate and free
// one at every level.
struct TParserObj::TParamListLease {
  explicit TParamListLease(std::vector<std::vector<std::string>>& spare) : Spare(spare) {
    if (!Spare.empty()) {
      List = std::move(Spare.back());
      Spare.pop_back();
    }
  }
  ~TParamListLease() {
    List.clear();
    try {
      Spare.push_back(std::move(List));
    } catch (const std::bad_alloc&) {
      // Not kept: the next call makes a new one.
    }
  }
  TParamListLease(const TParamListLease&) = delete;
  TParamListLease& operator=(const TParamListLease&) = delete;

  std::vector<std::vector<std::string>>& Spare;
  std::vector<std::string> List;
};

class TParserObj::TLentArguments {
 public:
  explicit TLentArguments(std::vector<std::string>& list) : list_(list) {}
  ~TLentArguments() {
    for (auto& [box, index] : lent_) box->Return(list_[index]);
  }
  TLentArguments(const TLentArguments&) = delete;
  TLentArguments& operator=(const TLentArguments&) = delete;

  // Lends the box's characters to the argument at `index` of the list.
  void Lend(const TSharedText& box, std::size_t index) {
    lent_.emplace_back(box, index);
    box->LendTo(list_[index]);
  }

 private:
  std::vector<std::string>& list_;
  std::vector<std::pair<TSharedText, std::size_t>> lent_;
};

// A map is built only once a long part of its statement is resolved on its own: a statement
// without nesting never pays for one. Short statements get no map of their own.
const TParserObj::TScanMap* TParserObj::MapFor(std::string_view sStatement, TScanMapGuard& guard) {
  for (auto it = FScanMaps.rbegin(); it != FScanMaps.rend(); ++it) {
    TScanMap& map = **it;
    if (!map.Holds(sStatement)) continue;
    if (!map.Built() && map.CanBuild() && sStatement.size() >= kMappedSize) map.Build();
    return map.Built() ? &map : nullptr;
  }
  if (sStatement.size() >= kMappedSize) guard.Push(sStatement);
  return nullptr;
}

// --- Construction

TParserObj::TParserObj() : FMessageList(std::make_unique<TLoggerObj>()) {
  SetBuiltinVariables();
  InitMessageLog();
}

TParserObj::~TParserObj() {
  FMessageList.reset();  // saves the message log
  // A destructor must not raise: a name left in the table goes to the global log.
  if (!FObjectList.empty())
    GlobalLog(fmt::format("Item {} in parser object list was not removed.", FObjectList.front().first));
}

void TParserObj::SetBuiltinVariables() {
  SetVariable("$WinDir", platform::ExcludeTrailingPathDelimiter(platform::WindowsFolder()));
  SetVariable("$TempDir", platform::TempFolder());
  SetVariable("$AppPath", platform::ProgramFolder());
  SetVariable("$CRLF", "\r\n");
  SetVariable("$LocalZUVDataPath", GetMakerDataFolder());
}

void TParserObj::InitMessageLog() {
  FMessageList->SetIncludeMachineInfo(false);
  FMessageList->SetIncludeTimeStamp(false);
  FMessageList->SetEnabled(true);
  FMessageList->SetFileName(GetVariable("$TempDir") + "Messages.txt");
}

// --- Statements

std::string TParserObj::ResolveStatement(std::string_view sStatement) {
  std::string result;
  ResolveInto(sStatement, result);
  return result;
}

void TParserObj::ResolveStatement(const std::vector<std::string>& oStatementList) {
  for (const std::string& line : oStatementList) ResolveStatement(line);
}

// The text between a call's brackets: a language construct when the handler takes it,
// otherwise a routine call.
inline void TParserObj::ResolveCall(std::string_view sCallText, std::string& sResult,
                                    const TScanMap* map) {
  if (OnCheckLanguageConstruct && TakenAsConstruct(sCallText, sResult)) return;
  CallRoutine(sCallText, map, sResult);
}

bool TParserObj::TakenAsConstruct(std::string_view sCallText, std::string& sResult) {
  // The call text is handed over as a view: copying it at every nesting level would make
  // deep statements quadratic again.
  std::string value;
  if (!OnCheckLanguageConstruct(sCallText, value)) return false;
  sResult += value;
  return true;
}

// The character state machine: 0 end, 1 text, 2 literal, 3 reference, 4 reference end,
// 5 call, 6 call end. Runs of characters that a state only copies or collects are taken in
// one step; the outcome is the same as one character at a time. Nested levels come back
// through here (one stack frame a level), each appending its value straight to its
// caller's text.
void TParserObj::ResolveInto(std::string_view s, std::string& result) {
  if (FDepth >= kMaxNestingDepth || StackNearlyExhausted())
    RaiseCount("Statement nesting too deep ({} levels)\r\n{}", FDepth, s);
  ++FDepth;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{FDepth};
  TScanMapGuard mapGuard(FScanMaps);
  const TScanMap* map = MapFor(s, mapGuard);
  const std::size_t n = s.size();
  std::size_t pos = 0;
  int state = 1;
  int brackets = 0;
  int braces = 0;
  int parens = 0;
  bool literalOpen = false;
  std::size_t refStart = 0;   // the reference buffer is s[refStart, pos]
  std::size_t callStart = 0;  // the call buffer is s[callStart, pos]

  for (;;) {
    if (pos >= n) state = 0;
    switch (state) {
      case 0:
        break;
      case 1: {
        const char c = s[pos];
        if (c == '"') {
          state = 2;
        } else if (c == '[') {
          state = 5;
          callStart = pos;
          // A mapped call is taken whole, as states 5 and 6 would take it.
          if (const std::size_t end = map ? map->EndIn(s, pos) : kNone; end != kNone) {
            ResolveCall(s.substr(callStart + 1, end - callStart - 1), result, map);
            state = 1;
            pos = end + 1;
          }
        } else if (c == '{') {
          state = 3;
          refStart = pos;
          if (const std::size_t end = map ? map->EndIn(s, pos) : kNone; end != kNone) {
            ResolveReference(s.substr(refStart + 1, end - refStart - 1), result);
            state = 1;
            pos = end + 1;
          }
        } else {
          std::size_t end = kTextStops.FindIn(s, pos);
          if (end == kNone) end = n;
          result.append(s, pos, end - pos);
          pos = end;
        }
        continue;
      }
      case 2: {
        const char c = s[pos];
        if (c == '"') {
          if (!literalOpen) {
            literalOpen = true;
          } else if (pos + 1 < n && s[pos + 1] == '"') {
            result += '"';
            ++pos;
          } else {
            literalOpen = false;
            state = 1;
          }
          ++pos;
        } else {
          std::size_t end = s.find('"', pos);
          if (end == kNone) end = n;
          result.append(s, pos, end - pos);
          pos = end;
        }
        continue;
      }
      case 3: {
        const std::size_t at = kReferenceStops.FindIn(s, pos);
        if (at == kNone) {
          pos = n;
          continue;
        }
        pos = at + 1;
        if (s[at] == '{') {
          ++braces;
        } else {
          state = 4;
          pos = at;  // back onto the closing brace
        }
        continue;
      }
      case 4: {
        --braces;
        if (braces != 0) {
          state = 3;
        } else {
          ResolveReference(s.substr(refStart + 1, pos - refStart - 1), result);
          state = 1;
        }
        ++pos;
        continue;
      }
      case 5: {
        const std::size_t at = kCallStops.FindIn(s, pos);
        if (at == kNone) {
          pos = n;
          continue;
        }
        pos = at + 1;
        const char c = s[at];
        if (c == '(') {
          ++parens;
        } else if (c == ')') {
          --parens;
        } else if (parens == 0) {
          if (c == '[') {
            ++brackets;
          } else {
            state = 6;
            pos = at;  // back onto the closing bracket
          }
        }
        continue;
      }
      case 6: {
        --brackets;
        if (brackets != 0) {
          state = 5;
        } else {
          ResolveCall(s.substr(callStart + 1, pos - callStart - 1), result, map);
          state = 1;
        }
        ++pos;
        continue;
      }
      default:
        RaiseCount("Machine state of '{}' is not valid.{}", state, "");
    }
    break;  // state 0
  }

  if (brackets != 0) RaiseCount("Square bracket mismatch of {}\r\n{}", brackets, s);
  if (braces != 0) RaiseCount("Curly bracket mismatch of {}\r\n{}", braces, s);
  if (parens != 0) RaiseCount("Parenthesis mismatch of {}\r\n{}", parens, s);
}

// A reference is the call [GetVar(name)] resolved as a statement of its own.
void TParserObj::ResolveReference(std::string_view sName, std::string& sResult) {
  std::string call;
  call.reserve(sName.size() + 10);
  call.append("[GetVar(").append(sName).append(")]");
  ResolveInto(call, sResult);
}

void TParserObj::CallRoutine(std::string_view sCallText, const TScanMap* map,
                             std::string& sResult) {
  std::string value(kNotSet);
  const std::size_t open = sCallText.find('(');
  std::string name(open == kNone ? std::string_view() : sCallText.substr(0, open));
  const std::size_t argStart = open == kNone ? 0 : open + 1;
  const std::size_t close = sCallText.rfind(')');
  std::string_view args;
  if (close == kNone)
    args = sCallText.substr(argStart);
  else if (close > argStart)
    args = sCallText.substr(argStart, close - argStart);

  TParamListLease params(FSpareParamLists);
  TLentArguments lent(params.List);  // returned before the lease empties the list
  ParseParameters(args, params.List, map, lent);
  if (OnExecuteRoutineEvent) OnExecuteRoutineEvent(name, params.List, value);
  if (value == kNotSet) RaiseNotRecognized(name.empty(), sCallText);
  AppendResult(std::move(value), sResult);
}

// Splits an argument text at top-level commas and resolves each argument. Literals are
// taken as written; plain stretches of two or more characters glued to a literal are
// resolved in place (with the quotes beside them); an argument without a literal is
// resolved as a whole. Runs of characters that change no state are taken in one step, and
// an argument without a literal is resolved straight from the text, without a copy.
void TParserObj::ParseParameters(std::string_view text, std::vector<std::string>& oList,
                                 const TScanMap* map, TLentArguments& lent) {
  oList.clear();
  if (text.empty()) return;

  std::string buf;  // the current argument, once it holds a literal
  std::size_t argStart = 0;
  bool inLiteral = false;
  bool holdsLiteral = false;
  int depth = 0;
  // Positions in buf: the first literal's opening quote while it is still there, the last
  // closing quote while it is still there, and the stretch that the literals' text spans
  // (blanks inside it are never trimmed).
  std::size_t openQuote = kNone;
  std::size_t closeQuote = kNone;
  std::size_t literalLo = kNone;
  std::size_t literalHi = 0;
  // The "]" that brings the depth back to 0, when the map knows it.
  std::size_t bracketEnd = kNone;

  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // Characters that change nothing are copied in one run; the last character is always
    // looked at on its own since it ends the argument.
    std::size_t next = inLiteral              ? text.find('"', i)
                       : depth == 0           ? kArgumentStops.FindIn(text, i)
                       : bracketEnd != kNone  ? bracketEnd
                                              : kNestedArgumentStops.FindIn(text, i);
    if (next == std::string_view::npos) next = n - 1;
    if (next > i) {
      if (holdsLiteral) buf.append(text, i, next - i);
      i = next;
    }

    const char c = text[i];
    if (holdsLiteral) buf += c;
    if (c == '"' && depth == 0) {
      if (!inLiteral) {
        inLiteral = true;
        if (!holdsLiteral) {
          holdsLiteral = true;
          const std::string_view before = text.substr(argStart, i - argStart);
          if (HasAtLeastTwoChars(before)) {
            buf.clear();
            ResolveInto(before, buf);
            literalLo = buf.size();
          } else {
            buf.assign(text, argStart, i - argStart + 1);
            openQuote = buf.size() - 1;
            literalLo = openQuote;
          }
        } else if (closeQuote != kNone) {
          const std::size_t quote = buf.size() - 1;
          if (HasAtLeastTwoChars(std::string_view(buf).substr(closeQuote + 1, quote - closeQuote - 1)))
            ResolveStretch(buf, closeQuote, quote);
        }
        closeQuote = kNone;
      } else if (i + 1 < n && text[i + 1] == '"') {
        ++i;  // a doubled quote: keep one
      } else {
        inLiteral = false;
        closeQuote = buf.size() - 1;
        literalHi = buf.size();
      }
    } else if (!inLiteral) {
      if (c == '[') {
        // Within brackets only brackets count, so their end is where the map says.
        if (++depth == 1 && map) bracketEnd = map->BracketEndIn(text, i);
      } else if (c == ']') {
        --depth;
        bracketEnd = kNone;
      }
    }

    if ((c == ',' || i + 1 == n) && !inLiteral && depth == 0) {
      const bool byComma = c == ',';
      if (!holdsLiteral) {
        std::string_view arg = text.substr(argStart, i + 1 - argStart);
        if (byComma) arg.remove_suffix(1);
        while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
        while (!arg.empty() && arg.back() == ' ') arg.remove_suffix(1);
        if (!LendReference(arg, oList, lent)) {
          oList.emplace_back();
          ResolveInto(arg, oList.back());
        }
      } else {
        if (closeQuote != kNone) {
          if (HasAtLeastTwoChars(std::string_view(buf).substr(closeQuote + 1))) {
            ResolveStretch(buf, closeQuote, buf.size());
            literalHi = closeQuote;
            closeQuote = kNone;
          }
        }
        if (byComma && !buf.empty() && buf.back() == ',') buf.pop_back();

        std::size_t lo = 0;
        std::size_t hi = buf.size();
        const std::size_t loMax = std::min(literalLo, hi);
        while (lo < loMax && buf[lo] == ' ') ++lo;
        const std::size_t hiMin = std::max(literalHi, lo);
        while (hi > hiMin && buf[hi - 1] == ' ') --hi;
        if (openQuote != kNone && openQuote == lo && lo < hi) ++lo;
        if (closeQuote != kNone && closeQuote + 1 == hi && lo < hi) --hi;
        oList.emplace_back(buf, lo, hi - lo);
      }

      argStart = i + 1;
      buf.clear();
      holdsLiteral = false;
      openQuote = kNone;
      closeQuote = kNone;
      literalLo = kNone;
      literalHi = 0;
    }
    ++i;
  }

  if (depth != 0) RaiseCount("Bracket mismatch of {}\r\n{}", depth, text);
  // An argument that ends inside a literal would otherwise be lost without a word.
  if (inLiteral) RaiseCount("Quote mismatch of {}\r\n{}", 1, text);
}

// The reference is the call [GetVar(name)] (ResolveReference), which the owner answers from
// these variables: for a plain name (one that resolves to itself) the variable is read here.
bool TParserObj::LendReference(std::string_view arg, std::vector<std::string>& oList,
                               TLentArguments& lent) {
  if (!FReferencesReadVariables || arg.size() < 3 || arg.front() != '{' || arg.back() != '}' ||
      !LargeTextsShared())
    return false;
  std::string_view name = arg.substr(1, arg.size() - 2);
  if (name.find_first_of("{}[]\"(),=") != std::string_view::npos) return false;
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const std::ptrdiff_t index = name.empty() ? -1 : IndexOfVariable(name);
  if (index < 0) return false;
  const TSharedText& box = FVariableList[static_cast<std::size_t>(index)].Shared;
  if (!box || box->Lent() || box->View().size() < kSharedTextMinSize) return false;
  oList.emplace_back();
  lent.Lend(box, oList.size() - 1);
  return true;
}

// buf[cut+1, to) resolved; buf keeps its text before `cut`, then the result.
void TParserObj::ResolveStretch(std::string& buf, std::size_t cut, std::size_t to) {
  std::string resolved = ResolveStatement(std::string_view(buf).substr(cut + 1, to - cut - 1));
  buf.resize(cut);
  buf += resolved;
}

// --- Variables

std::ptrdiff_t TParserObj::IndexOfVariable(std::string_view sName) const {
  if (sName.find('=') != std::string_view::npos) return -1;  // such a name is never found
  const auto found = FVariableIndex.find(platform::utf8::AsciiUpperCase(sName));
  return found == FVariableIndex.end() ? -1 : static_cast<std::ptrdiff_t>(found->second);
}

void TParserObj::TVariable::Assign(std::string_view value) {
  if (value.size() >= kSharedTextMinSize) {
    Shared = ShareText(value);
    Value.clear();
  } else {
    Value.assign(value);  // before the shared text goes: the value may be a view of it
    Shared.reset();
  }
}

void TParserObj::TVariable::Assign(std::string&& value) {
  if (value.size() >= kSharedTextMinSize) {
    Shared = ShareText(std::move(value));
    Value.clear();
  } else {
    Value = std::move(value);
    Shared.reset();
  }
}

std::string TParserObj::GetVariable(std::string_view sName) const {
  const std::ptrdiff_t index = IndexOfVariable(sName);
  return index < 0 ? std::string() : std::string(FVariableList[static_cast<std::size_t>(index)].View());
}

std::string_view TParserObj::VariableText(std::string_view sName) const {
  const std::ptrdiff_t index = IndexOfVariable(sName);
  return index < 0 ? std::string_view() : FVariableList[static_cast<std::size_t>(index)].View();
}

void TParserObj::SetVariable(std::string_view sName, std::string_view sValue) {
  SetVariableTo(sName, sValue);
}

void TParserObj::MoveIntoVariable(std::string_view sName, std::string&& sValue) {
  SetVariableTo(sName, std::move(sValue));
}

template <class Value>
void TParserObj::SetVariableTo(std::string_view sName, Value&& sValue) {
  const std::ptrdiff_t index = IndexOfVariable(sName);
  if (index >= 0) {
    TVariable& line = FVariableList[static_cast<std::size_t>(index)];
    line.Name.assign(sName);
    line.Assign(std::forward<Value>(sValue));
    return;
  }
  // The line is "name=value"; its name is the text before the first "=".
  TVariable line;
  const std::size_t eq = sName.find('=');
  if (eq == std::string_view::npos) {
    line.Name.assign(sName);
    line.Assign(std::forward<Value>(sValue));
  } else {
    line.Name.assign(sName.substr(0, eq));
    std::string value;
    value.reserve(sName.size() - eq + sValue.size());
    value.append(sName.substr(eq + 1)).append("=").append(sValue);
    line.Assign(std::move(value));
  }
  FVariableIndex.try_emplace(platform::utf8::AsciiUpperCase(line.Name), FVariableList.size());
  FVariableList.push_back(std::move(line));
}

std::string TParserObj::ResolveVariable(std::string_view sName) {
  const std::string value = GetVariable(sName);
  if (value.empty()) return value;
  return ResolveStatement(value);
}

int TParserObj::VariableListCount() const { return static_cast<int>(FVariableList.size()); }

std::string TParserObj::VariableListName(int nIndex) const {
  if (nIndex < 0 || nIndex >= VariableListCount()) return {};
  return FVariableList[static_cast<std::size_t>(nIndex)].Name;
}

std::string TParserObj::VariableListValue(int nIndex) const {
  if (nIndex < 0 || nIndex >= VariableListCount()) return {};
  return std::string(FVariableList[static_cast<std::size_t>(nIndex)].View());
}

void TParserObj::VariableListClear() {
  FVariableList.clear();
  FVariableIndex.clear();
  SetBuiltinVariables();
}

void TParserObj::VariableListValidate() const {
  using platform::utf8::AsciiUpperCase;
  for (std::size_t i = 0; i < FVariableList.size(); ++i) {
    const TVariable& line = FVariableList[i];
    for (std::size_t j = 0; j < FVariableList.size(); ++j) {
      if (j != i && platform::utf8::SameTextAscii(FVariableList[j].Name, line.Name))
        throw EParserObj(fmt::format("Variable duplication not allowed: {}", line.Name));
    }
    const std::string self = "{" + AsciiUpperCase(line.Name) + "}";
    if (AsciiUpperCase(line.View()).find(self) != std::string::npos)
      throw EParserObj(
          fmt::format("Circular reference not allowed in {}={}.", line.Name, line.View()));
  }
}

// --- Named objects

std::ptrdiff_t TParserObj::IndexOfPointer(std::string_view sName) const {
  for (std::size_t i = 0; i < FObjectList.size(); ++i)
    if (platform::utf8::SameTextAscii(FObjectList[i].first, sName)) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

void TParserObj::SetPointer(std::string_view sName, void* pPointer) {
  if (IndexOfPointer(sName) >= 0)
    throw EParserObj(fmt::format(
        "Previous instance of {} exists. Free the object and use RemovePointer before reassigning.",
        sName));
  FObjectList.emplace_back(std::string(sName), pPointer);
}

void* TParserObj::GetPointer(std::string_view sName) const {
  const std::ptrdiff_t index = IndexOfPointer(sName);
  return index < 0 ? nullptr : FObjectList[static_cast<std::size_t>(index)].second;
}

void TParserObj::RemovePointer(std::string_view sName) {
  const std::ptrdiff_t index = IndexOfPointer(sName);
  if (index >= 0) FObjectList.erase(FObjectList.begin() + index);
}

void TParserObj::CheckObjectList() const {
  if (!FObjectList.empty())
    throw EParserObj(
        fmt::format("Item {} in parser object list was not removed.", FObjectList.front().first));
}

}  // namespace zuv
