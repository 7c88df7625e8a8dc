// The language constructs RepeatWhile, Repeat, CacheVar and IfThenInst. They receive the
// bracketed text unresolved and decide themselves which parts to resolve, and how often.
// Markers are sought without regard to letter case; every error ends with CR LF and the
// whole construct text.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/parser.h"
#include "engine/system_routines.h"
#include "foundation/str_utils.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

constexpr std::int32_t kCountNotSet = -999;

[[noreturn]] void Fail(std::string_view message, const std::string& sStatement) {
  throw EParserObj(std::string(message) + "\r\n" + sStatement);
}

// Cuts one IfThenInst section out of `work`: the text after the first `open` up to its
// closing marker, where every nested "IfThenInst" in the section skips one further closing
// marker. The section's untrimmed text and the first character of its closing marker are
// deleted from `work`, so that later cuts do not find markers inside it. Empty (and `work`
// unchanged) when a marker is missing.
std::string CutSection(std::string& work, std::string_view open, std::string_view close) {
  static constexpr std::string_view kNested = "IFTHENINST";
  const std::string upper = platform::utf8::AsciiUpperCase(work);
  const std::size_t marker = upper.find(open);
  if (marker == std::string::npos) return {};
  const std::size_t start = marker + open.size();
  std::size_t end = upper.find(close, start);
  if (end == std::string::npos) return {};
  std::size_t searchFrom = 0;
  for (;;) {
    const std::string_view candidate = std::string_view(upper).substr(start, end - start);
    const std::size_t nested = candidate.find(kNested, searchFrom);
    if (nested == std::string_view::npos) break;
    searchFrom = nested + 1;
    end = upper.find(close, end + 1);
    if (end == std::string::npos) return {};
  }
  std::string section = platform::Trim(std::string_view(work).substr(start, end - start));
  work.erase(start, end - start + 1);
  return section;
}

}  // namespace

std::string TzuvIISystem_cpII::ProcessRepeat(const std::string& sStatement) {
  std::string text = sStatement;
  const std::string countText =
      Parser().ResolveStatement(TextBetweenMarkers("#COUNT#", "#/COUNT#", text));
  text = RemoveBetweenMarkers("#COUNT#", "#/COUNT#", text);
  std::int32_t count = kCountNotSet;
  if (!platform::TryStrToInt(countText, count)) count = kCountNotSet;
  const std::string name = Parser().ResolveStatement(TextBetweenMarkers("#VAR#", "#/VAR#", text));
  const std::string loopText = RemoveBetweenMarkers("#VAR#", "#/VAR#", text);
  if (count == kCountNotSet) Fail("Repeat count must be set with #COUNT#999#/COUNT#.", sStatement);
  if (name.empty()) Fail("Repeat variable must be set with #VAR#Variable#/VAR#.", sStatement);
  for (std::int32_t i = 1; i <= count; ++i) {
    Parser().SetVariable(name, std::to_string(i));
    Parser().ResolveStatement(loopText);
  }
  return {};
}

std::string TzuvIISystem_cpII::ProcessRepeatWhile(const std::string& sStatement) {
  const std::string condition = TextBetweenMarkers("#BOOL#", "#/BOOL#", sStatement);
  const std::string loopText = RemoveBetweenMarkers("#BOOL#", "#/BOOL#", sStatement);
  if (condition.empty())
    Fail("RepeatWhile condition must be set with #BOOL#Condition#/BOOL#.", sStatement);
  bool more = false;
  try {
    more = IsTrueValue(Parser().ResolveStatement(condition));
  } catch (const platform::ConvertError&) {
    Fail("RepeatWhile condition count must result in boolean #BOOL#1#/BOOL#.", sStatement);
  }
  while (more) {
    Parser().ResolveStatement(loopText);
    more = IsTrueValue(Parser().ResolveStatement(condition));
  }
  return {};
}

std::string TzuvIISystem_cpII::ProcessCacheVar(const std::string& sStatement) {
  const std::size_t open = sStatement.find('(');
  const std::size_t from = open == std::string::npos ? 0 : open + 1;
  const std::size_t close = sStatement.rfind(')');
  std::string arguments;
  if (close == std::string::npos)
    arguments = sStatement.substr(from);
  else if (close > from)
    arguments = sStatement.substr(from, close - from);
  const std::string name =
      Parser().ResolveStatement(TextBetweenMarkers("#VAR#", "#/VAR#", arguments));
  std::string value = RemoveBetweenMarkers("#VAR#", "#/VAR#", arguments);
  if (!value.empty() && value.front() == '"') value.erase(0, 1);
  if (!value.empty() && value.back() == '"') value.pop_back();
  if (name.empty()) Fail("ProcessSetInstVar must be set with #VAR#VarName#/VAR#.", sStatement);
  Parser().SetVariable(name, value);
  return {};
}

std::string TzuvIISystem_cpII::ProcessIfThenInst(const std::string& sStatement) {
  std::string work = sStatement;
  const std::string ifSection = CutSection(work, "#IF#", "#/IF#");
  const std::string thenSection = CutSection(work, "#THEN#", "#/THEN#");
  const std::string elseSection = CutSection(work, "#ELSE#", "#/ELSE#");
  if (ifSection.empty())
    throw EParserObj(
        "Syntax: IfThenInst(#IF#statement#/IF# #THEN#statement#/THEN# "
        "#ELSE#statement#/ELSE#)\r\nIf nested, all outer statements must contain at least IF "
        "and THEN.\r\n\r\n" +
        sStatement);
  const std::string result = Parser().ResolveStatement(ifSection);
  const std::string& chosen = IsTrueValue(result) ? thenSection : elseSection;
  if (!chosen.empty()) Parser().ResolveStatement(chosen);
  return result;
}

}  // namespace zuv
