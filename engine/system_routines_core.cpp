// Command line, script variables, comparison and choice, abort, further modules and scripts,
// logging and user messages.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/parser.h"
#include "engine/system_routines.h"
#include "foundation/logger.h"
#include "platform/command_line.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

// A number text as the comparisons see it: non-empty, only "-", "." and digits.
bool IsNumericChars(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c != '-' && c != '.' && (c < '0' || c > '9')) return false;
  return true;
}

// <0, 0 or >0: numerically when both are number texts, else by character codes.
int Compare(const std::string& a, const std::string& b) {
  if (IsNumericChars(a) && IsNumericChars(b)) {
    const double x = platform::StrToFloat(a);
    const double y = platform::StrToFloat(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return a.compare(b);
}

// Where the "=" of a name=value parameter stands; npos for any other parameter. The program's
// path and a parameter that named an existing file when the program started are file names
// whatever they hold: a file called "callexe=x.sh" is never a pair.
std::size_t PairEquals(const std::string& parameter, int index) {
  const std::size_t eq = parameter.find('=');
  if (eq == std::string::npos || index == 0 || platform::ParamNamesFile(index)) return std::string::npos;
  return eq;
}

}  // namespace

// --- Command line

std::string TzuvIISystem_cpII::GetParamCount(const std::string&, const TStringList&) {
  return std::to_string(platform::ParamCount());
}

std::string TzuvIISystem_cpII::GetParamByIndex(const std::string&, const TStringList& p) {
  const int index = platform::StrToInt(p[0]);
  if (index < 0 || index > platform::ParamCount()) return {};
  return platform::ParamStr(index);
}

std::string TzuvIISystem_cpII::GetParamByName(const std::string&, const TStringList& p) {
  const int count = platform::ParamCount();
  for (int i = 0; i <= count; ++i) {
    const std::string s = platform::ParamStr(i);
    const std::size_t eq = PairEquals(s, i);
    const std::string key = eq == std::string::npos ? s : s.substr(0, eq);
    if (platform::utf8::SameTextAscii(key, p[0]))
      return eq == std::string::npos ? std::string("1") : s.substr(eq + 1);
  }
  return {};
}

std::string TzuvIISystem_cpII::SetParamVars(const std::string&, const TStringList&) {
  GlobalLog("CommandLine: " + platform::ProcessCommandLine());
  const int count = platform::ParamCount();
  for (int i = 0; i <= count; ++i) {
    std::string s = platform::ParamStr(i);
    const std::size_t eq = PairEquals(s, i);
    if (eq != std::string::npos) {
      const std::string name = s.substr(0, eq);
      s.erase(0, eq + 1);
      Parser().SetVariable("Parameter_" + name, s);
      GlobalLog("Parameter_" + name + "=" + s);
    }
    const std::string indexName = "Parameter_INDEX" + std::to_string(i);
    Parser().SetVariable(indexName, s);
    GlobalLog(indexName + "=" + s);
  }
  Parser().SetVariable("Parameter_Count", std::to_string(count));
  return {};
}

// --- Script variables

std::string TzuvIISystem_cpII::GetVar(const std::string&, const TStringList& p) {
  return Parser().GetVariable(p[0]);
}

std::string TzuvIISystem_cpII::SetVar(const std::string&, const TStringList& p) {
  // The argument list is the caller's own and routines only read it: the value moves into
  // the variable instead of being copied (a large answer would otherwise be held twice). An
  // argument lent by another variable is shared, never moved.
  Parser().MoveIntoVariable(p[0], std::move(const_cast<std::string&>(p[1])));
  return {};
}

std::string TzuvIISystem_cpII::ResolveVar(const std::string&, const TStringList& p) {
  return Parser().ResolveVariable(p[0]);
}

std::string TzuvIISystem_cpII::GetVarCount(const std::string&, const TStringList&) {
  return std::to_string(Parser().VariableListCount());
}

std::string TzuvIISystem_cpII::GetVarNameByIndex(const std::string&, const TStringList& p) {
  if (p[0].empty()) return {};
  return Parser().VariableListName(platform::StrToInt(p[0]));
}

std::string TzuvIISystem_cpII::GetVarValueByIndex(const std::string&, const TStringList& p) {
  if (p[0].empty()) return {};
  return Parser().VariableListValue(platform::StrToInt(p[0]));
}

// --- Comparison, choice and stop

std::string TzuvIISystem_cpII::LessThan(const std::string&, const TStringList& p) {
  return BoolToNumStr(Compare(p[0], p[1]) < 0);
}

std::string TzuvIISystem_cpII::GreaterThan(const std::string&, const TStringList& p) {
  return BoolToNumStr(Compare(p[0], p[1]) > 0);
}

std::string TzuvIISystem_cpII::Equal(const std::string&, const TStringList& p) {
  return BoolToNumStr(platform::utf8::SameTextAscii(platform::TrimView(p[0]), platform::TrimView(p[1])));
}

std::string TzuvIISystem_cpII::NotEqual(const std::string&, const TStringList& p) {
  return BoolToNumStr(!platform::utf8::SameTextAscii(platform::TrimView(p[0]), platform::TrimView(p[1])));
}

std::string TzuvIISystem_cpII::IfThen(const std::string&, const TStringList& p) {
  return IsTrueValue(p[0]) ? p[1] : p[2];
}

std::string TzuvIISystem_cpII::Abort(const std::string&, const TStringList& p) {
  throw EParserObj(p[0]);
}

std::string TzuvIISystem_cpII::XXX(const std::string&, const TStringList&) { return {}; }

// --- Further modules and scripts

void TzuvIISystem_cpII::RunModule(const std::string& sFile, const std::string& sModule) {
  if (!cpI()) throw platform::Exception("The system routine set has no engine to run modules");
  std::unique_ptr<Tzuv_cpI_Instructions> reader = cpI()->CreateInstructionReader(sFile, sModule);
  if (reader) cpI()->Run(*reader);
}

std::string TzuvIISystem_cpII::RunAtPath(const std::string&, const TStringList& p) {
  if (!p[0].empty()) RunModule(cpI() ? cpI()->CurrentReaderFileName() : std::string(), p[0]);
  return {};
}

std::string TzuvIISystem_cpII::IncludeScript(const std::string&, const TStringList& p) {
  if (!p[0].empty() && !p[1].empty()) RunModule(p[0], p[1]);
  return {};
}

std::string TzuvIISystem_cpII::ScriptPathExists(const std::string&, const TStringList& p) {
  if (!cpI()) throw platform::Exception("The system routine set has no engine to read modules");
  std::unique_ptr<Tzuv_cpI_Instructions> reader =
      cpI()->CreateInstructionReader(cpI()->CurrentReaderFileName(), p[0]);
  return BoolToNumStr(reader->ModuleExists(p[0]));
}

std::string TzuvIISystem_cpII::ThisScriptFileName(const std::string&, const TStringList&) {
  return cpI() ? cpI()->FileName() : std::string();
}

// --- Logging and user messages

std::string TzuvIISystem_cpII::LOGGING(const std::string&, const TStringList& p) {
  if (TLoggerObj* logger = GlobalLogger()) logger->SetEnabled(IsTrueValue(p[0]));
  return {};
}

std::string TzuvIISystem_cpII::AddToLog(const std::string&, const TStringList& p) {
  GlobalLog(p[0]);
  return {};
}

std::string TzuvIISystem_cpII::Echo(const std::string& n, const TStringList& p) {
  if (!ConsoleProgram()) return {};
  ValidParamCount(n, 1, p);
  const std::string line = p[0] + "\n";
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0)
    throw platform::FileError("Echo: the text could not be written to standard output");
  GlobalLog(p[0]);
  return {};
}

std::string TzuvIISystem_cpII::UserMessageClear(const std::string&, const TStringList&) {
  Parser().MessageList().ClearLog();
  return {};
}

std::string TzuvIISystem_cpII::UserMessageAdd(const std::string&, const TStringList& p) {
  if (!p[0].empty()) Parser().MessageList().AddToLog(p[0]);
  Parser().MessageList().SaveToDisk();
  return {};
}

std::string TzuvIISystem_cpII::UserMessageText(const std::string& sIndex) const {
  std::int32_t index = -1;
  if (!platform::TryStrToInt(sIndex, index)) index = -1;
  std::vector<std::string> lines;
  Parser().MessageList().LogToStrings(lines, false);
  if (index >= static_cast<std::int64_t>(lines.size())) return {};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string TzuvIISystem_cpII::UserMessageGetList(const std::string&, const TStringList& p) {
  return UserMessageText(p[0]);
}

std::string TzuvIISystem_cpII::UserMessageShow(const std::string&, const TStringList& p) {
  // The messages are assembled as for UserMessageGetList; nothing is presented: scripts show
  // them through the program's own pages.
  UserMessageText(p[0]);
  return {};
}

}  // namespace zuv
