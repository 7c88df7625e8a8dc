/*
 * Implements the system routine set. It needs a parser as its data object and throws without one,
 * registers its routine table in order, and runs SetParamVars once during construction. It also
 * takes four language constructs by their leading keyword, handing the whole statement to the
 * matching Process method. A process-wide flag records whether the program runs on a console and
 * is shared by every instance. Each constructor creates the global logger and each destructor
 * frees it.
 */
#include "engine/system_routines.h"

#include <iterator>
#include <string_view>

#include "engine/parser.h"
#include "foundation/logger.h"
#include "platform/exception.h"

namespace zuv {

namespace {

// Written by SetConsoleProgram and read by ConsoleProgram; one value for every instance.
bool gConsoleProgram = false;

bool StartsWith(std::string_view text, std::string_view word) {
  // substr clamps to the text's size, so a statement shorter than the word simply fails the
  // compare.
  return text.substr(0, word.size()) == word;
}

}  // namespace

void TzuvIISystem_cpII::SetConsoleProgram(bool on) { gConsoleProgram = on; }

bool TzuvIISystem_cpII::ConsoleProgram() { return gConsoleProgram; }

// FParser is set in the initializer so the null check comes before any use of it.
TzuvIISystem_cpII::TzuvIISystem_cpII(void* pData) : FParser(static_cast<TParserObj*>(pData)) {
  // Every routine of the set reaches variables and messages through the parser.
  if (!FParser) throw platform::Exception("The system routine set needs a statement parser");
  // Order matters: the registry must be filled before ExecuteRoutine below can find SetParamVars,
  // and the logger is created before that routine runs.
  PopulateLists();
  SetData(pData);
  CreateGlobalLogger();
  TStringList none;
  std::string value;
  // Runs SetParamVars through the registry as a script call would and discards its result; its
  // count of 0 lets the empty list pass the check.
  ExecuteRoutine("SetParamVars", none, value);
}

TzuvIISystem_cpII::~TzuvIISystem_cpII() {
  // Releases the set's list and objects before freeing the global logger the constructor created.
  fList = nullptr;
  FObjects.clear();
  FreeGlobalLogger();
}

void TzuvIISystem_cpII::PopulateLists() {
  // Shorthand for kAnyParamCount: routines that take any number of arguments or check the count
  // themselves.
  constexpr int any = kAnyParamCount;
  // The routine table in its registration order (111 entries; ResolveVar and XXX stand twice
  // with the same handler). Entries without a handler belong to routine groups that this
  // build does not have yet; they are not registered, so a script that calls them gets
  // "Routine or variable not recognized".
  static const TRoutineDef<Self> kTable[] = {
      {"GetParamCount", 0, &Self::GetParamCount},
      {"GetParamByIndex", 1, &Self::GetParamByIndex},
      {"GetParamByName", 1, &Self::GetParamByName},
      {"SetParamVars", 0, &Self::SetParamVars},
      {"Sum", any, &Self::Sum},
      {"Multiply", any, &Self::Multiply},
      {"Abort", 1, &Self::Abort},
      {"RunAtPath", 1, &Self::RunAtPath},
      {"IncludeScript", 2, &Self::IncludeScript},
      {"ScriptPathExists", 1, &Self::ScriptPathExists},
      {"ThisScriptFileName", any, &Self::ThisScriptFileName},
      {"LessThan", 2, &Self::LessThan},
      {"GreaterThan", 2, &Self::GreaterThan},
      {"Equal", 2, &Self::Equal},
      {"NotEqual", 2, &Self::NotEqual},
      {"IfThen", 3, &Self::IfThen},
      {"DATE", any, &Self::DATE},
      {"TIME", any, &Self::TIME},
      {"FormatDate", 1, &Self::FormatDate},
      {"SERIALDATE", any, &Self::SERIALDATE},
      {"SERIALTIME", any, &Self::SERIALTIME},
      {"CurrentYear", any, &Self::CurrentYear},
      {"DaysBetween", 2, &Self::DaysBetween},
      {"SecondsBetween", 2, &Self::SecondsBetween},
      {"IncDay", 2, &Self::IncDay},
      {"IncMonth", 2, &Self::IncMonth},
      {"IncYear", 2, &Self::IncYear},
      {"Yesterday", any, &Self::Yesterday},
      {"APPNAME", any, &Self::APPNAME},
      {"APPVERSION", any, &Self::APPVERSION},
      {"RunProgram", 2, &Self::RunProgram},
      {"APPDATE", any, &Self::APPDATE},
      {"NEWGUID", any, &Self::NEWGUID},
      {"LOGGING", 1, &Self::LOGGING},
      {"GetVar", 1, &Self::GetVar},
      {"SetVar", 2, &Self::SetVar},
      {"ResolveVar", 1, &Self::ResolveVar},
      {"ResolveVar", 1, &Self::ResolveVar},
      {"GetIniSectionCount", 1, &Self::GetIniSectionCount},
      {"GetIniSectionByIndex", 2, &Self::GetIniSectionByIndex},
      {"GetIniValue", 4, &Self::GetIniValue},
      {"GetIniNameValuesCount", 2, &Self::GetIniNameValuesCount},
      {"GetIniNameValues", 2, &Self::GetIniNameValues},
      {"SetIniValue", 4, &Self::SetIniValue},
      {"GetRegValue", 4, &Self::GetRegValue},
      {"DirFileExists", 1, &Self::DirFileExists},
      {"DeleteFile", 1, &Self::DeleteFile},
      {"RenameFile", 2, &Self::RenameFile},
      {"IndexOfValue", 3, &Self::IndexOfValue},
      {"ValueByIndex", 2, &Self::ValueByIndex},
      {"CopyFile", 3, &Self::CopyFile},
      {"ForceDirectories", 1, &Self::ForceDirectories},
      // The list routines check their counts (noted beside them) through DoRoutineValidate.
      {"list_Create", any, &Self::list_Create},  // 0
      {"list_Release", any, &Self::list_Release},  // 1
      {"list_Count", any, &Self::list_Count},  // 1
      {"list_GetByIndex", any, &Self::list_GetByIndex},  // 2
      {"list_SetByIndex", any, &Self::list_SetByIndex},  // 3
      {"list_Add", any, &Self::list_Add},  // 2
      {"list_Delete", any, &Self::list_Delete},  // 2
      {"list_Remove", any, &Self::list_Remove},  // 2
      {"list_IndexOf", any, &Self::list_IndexOf},  // 2
      {"list_Insert", any, &Self::list_Insert},  // 3
      {"list_Clear", any, &Self::list_Clear},  // 1
      {"list_Pack", any, &Self::list_Pack},  // 1
      {"list_DelimitedText", any, &Self::list_DelimitedText},  // 3
      {"array_list_Create", any, &Self::array_list_Create},  // 0
      {"array_list_Release", any, &Self::array_list_Release},  // 1
      {"array_list_Count", any, &Self::array_list_Count},  // 1
      {"array_list_GetByIndex", any, &Self::array_list_GetByIndex},  // 3
      {"array_list_Add", any, &Self::array_list_Add},  // 2
      {"array_list_Delete", any, &Self::array_list_Delete},  // 2
      {"array_list_Remove", any, &Self::array_list_Remove},  // 2
      {"array_list_IndexOf", any, &Self::array_list_IndexOf},  // 2
      {"array_list_Insert", any, &Self::array_list_Insert},  // 3
      {"array_list_Clear", any, &Self::array_list_Clear},  // 1
      // Echo checks its count itself, and only in a console program.
      {"Echo", any, &Self::Echo},
      {"UserMessageClear", 0, &Self::UserMessageClear},
      {"UserMessageAdd", 1, &Self::UserMessageAdd},
      {"UserMessageGetList", 1, &Self::UserMessageGetList},
      {"AddToLog", 1, &Self::AddToLog},
      {"UserMessageShow", 1, &Self::UserMessageShow},
      {"ShowMessage", 1, &Self::ShowMessage},
      {"InputBox", 3, &Self::InputBox},
      {"OpenDialog", 4, &Self::OpenDialog},
      {"FormatIn", 2, &Self::FormatIn},
      {"FormatOut", 2, &Self::FormatOut},
      {"LoadFromFile", 1, &Self::LoadFromFile},
      {"SaveToFile", 2, &Self::SaveToFile},
      {"AppendToFile", 2, &Self::AppendToFile},
      {"FileDateStr", 2, &Self::FileDateStr},
      {"EncryptText", 1, &Self::EncryptText},
      {"DecryptText", 1, &Self::DecryptText},
      {"EncryptTextNoSpace", 1, &Self::EncryptTextNoSpace},
      {"DecryptTextNoSpace", 1, &Self::DecryptTextNoSpace},
      {"ExtractFilePath", 1, &Self::ExtractFilePath},
      {"ExtractFileName", 1, &Self::ExtractFileName},
      {"GetTempFile", 1, &Self::GetTempFile},
      {"DeleteTempFiles", 1, &Self::DeleteTempFiles},
      {"GetVarCount", 0, &Self::GetVarCount},
      {"GetVarNameByIndex", 1, &Self::GetVarNameByIndex},
      {"GetVarValueByIndex", 1, &Self::GetVarValueByIndex},
      {"Sleep", 1, &Self::Sleep},
      {"ValidObjAlias", 1, &Self::ValidObjAlias},
      {"ExpandFileName", 1, &Self::ExpandFileName},
      {"ChangeFileExt", 2, &Self::ChangeFileExt},
      {"XXX", 0, &Self::XXX},
      {"XXX", 0, &Self::XXX},
      {"USA2Num", 1, &Self::USA2Num},
      {"GetInputStream", any, &Self::GetInputStream},
      {"HMACSignRequest", 6, &Self::HMACSignRequest},
      {"GetISOUTCTime", 0, &Self::GetISOUTCTime},
  };
  // Holds the entry count stated above; adding or removing an entry means changing both.
  static_assert(std::size(kTable) == 111, "the system routine table has 111 entries");

  ClearRoutines();
  // Skipping entries without a handler keeps the rest in their order; a name listed twice
  // registers twice, and lookup finds the first.
  for (const TRoutineDef<Self>& def : kTable)
    if (def.Handler) AddRoutine<Self>(def.Name, def.ParamCount, def.Handler);
}

// Keywords match by exact, case-sensitive prefix, unlike routine names, which are looked up
// without regard to ASCII case; any statement that merely begins with a keyword is taken.
bool TzuvIISystem_cpII::CheckLanguageConstruct(std::string_view sStatement, std::string& sResult) {
  // RepeatWhile first: it begins with Repeat.
  if (StartsWith(sStatement, "RepeatWhile")) {
    sResult = ProcessRepeatWhile(std::string(sStatement));
  } else if (StartsWith(sStatement, "Repeat")) {
    sResult = ProcessRepeat(std::string(sStatement));
  } else if (StartsWith(sStatement, "CacheVar")) {
    sResult = ProcessCacheVar(std::string(sStatement));
  } else if (StartsWith(sStatement, "IfThenInst")) {
    sResult = ProcessIfThenInst(std::string(sStatement));
  } else {
    // False leaves sResult unchanged, as the base contract requires.
    return false;
  }
  return true;
}

}  // namespace zuv
