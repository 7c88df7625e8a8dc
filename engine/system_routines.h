// The system routine set, which every engine carries first: command-line variables, script
// variables, comparison and choice, abort, running further modules and scripts, logging and
// user messages, and the four language constructs RepeatWhile, Repeat, CacheVar and
// IfThenInst (the only language constructs of the system).
//
// The routine table lives in system_routines.cpp, in its fixed registration order; routines
// whose handlers are not part of this build are listed there without a handler and are not
// registered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/routine_registry.h"

namespace zuv {

class TParserObj;

class TzuvIISystem_cpII : public Tzuv_cpI_InstructionInterface {
 public:
  // pData is the engine's parser. Registers the table, makes sure GlobalLogger exists and
  // sets the command-line variables.
  explicit TzuvIISystem_cpII(void* pData);
  // Frees the lists that scripts left behind, then GlobalLogger (which writes the process log).
  ~TzuvIISystem_cpII() override;

  void PopulateLists() override;
  // Takes the text inside a pair of square brackets when it begins with RepeatWhile, Repeat,
  // CacheVar or IfThenInst (letter case as written) and leaves the construct's output in it.
  bool CheckLanguageConstruct(std::string_view sStatement, std::string& sResult) override;

  // Echo writes to standard output only in a console program; programs with a window (the
  // default) ignore it.
  static void SetConsoleProgram(bool on);
  static bool ConsoleProgram();

 private:
  using Self = TzuvIISystem_cpII;

  TParserObj& Parser() const { return *FParser; }

  // --- Command line
  std::string GetParamCount(const std::string& n, const TStringList& p);
  std::string GetParamByIndex(const std::string& n, const TStringList& p);
  std::string GetParamByName(const std::string& n, const TStringList& p);
  std::string SetParamVars(const std::string& n, const TStringList& p);
  // --- Script variables
  std::string GetVar(const std::string& n, const TStringList& p);
  std::string SetVar(const std::string& n, const TStringList& p);
  std::string ResolveVar(const std::string& n, const TStringList& p);
  std::string GetVarCount(const std::string& n, const TStringList& p);
  std::string GetVarNameByIndex(const std::string& n, const TStringList& p);
  std::string GetVarValueByIndex(const std::string& n, const TStringList& p);
  // --- Comparison, choice and stop
  std::string LessThan(const std::string& n, const TStringList& p);
  std::string GreaterThan(const std::string& n, const TStringList& p);
  std::string Equal(const std::string& n, const TStringList& p);
  std::string NotEqual(const std::string& n, const TStringList& p);
  std::string IfThen(const std::string& n, const TStringList& p);
  std::string Abort(const std::string& n, const TStringList& p);
  std::string XXX(const std::string& n, const TStringList& p);
  // --- Further modules and scripts
  std::string RunAtPath(const std::string& n, const TStringList& p);
  std::string IncludeScript(const std::string& n, const TStringList& p);
  std::string ScriptPathExists(const std::string& n, const TStringList& p);
  std::string ThisScriptFileName(const std::string& n, const TStringList& p);
  // --- Logging and user messages
  std::string LOGGING(const std::string& n, const TStringList& p);
  std::string AddToLog(const std::string& n, const TStringList& p);
  std::string Echo(const std::string& n, const TStringList& p);
  std::string UserMessageClear(const std::string& n, const TStringList& p);
  std::string UserMessageAdd(const std::string& n, const TStringList& p);
  std::string UserMessageGetList(const std::string& n, const TStringList& p);
  std::string UserMessageShow(const std::string& n, const TStringList& p);
  // --- Files, programs and dialogs (system_routines_files.cpp)
  std::string DirFileExists(const std::string& n, const TStringList& p);
  std::string DeleteFile(const std::string& n, const TStringList& p);
  std::string RenameFile(const std::string& n, const TStringList& p);
  std::string CopyFile(const std::string& n, const TStringList& p);
  std::string ForceDirectories(const std::string& n, const TStringList& p);
  std::string LoadFromFile(const std::string& n, const TStringList& p);
  std::string SaveToFile(const std::string& n, const TStringList& p);
  std::string AppendToFile(const std::string& n, const TStringList& p);
  std::string FileDateStr(const std::string& n, const TStringList& p);
  std::string GetIniSectionCount(const std::string& n, const TStringList& p);
  std::string GetIniSectionByIndex(const std::string& n, const TStringList& p);
  std::string GetIniValue(const std::string& n, const TStringList& p);
  std::string GetIniNameValuesCount(const std::string& n, const TStringList& p);
  std::string GetIniNameValues(const std::string& n, const TStringList& p);
  std::string SetIniValue(const std::string& n, const TStringList& p);
  std::string GetRegValue(const std::string& n, const TStringList& p);
  std::string RunProgram(const std::string& n, const TStringList& p);
  std::string Sleep(const std::string& n, const TStringList& p);
  std::string ShowMessage(const std::string& n, const TStringList& p);
  std::string InputBox(const std::string& n, const TStringList& p);
  std::string OpenDialog(const std::string& n, const TStringList& p);
  std::string FormatIn(const std::string& n, const TStringList& p);
  std::string FormatOut(const std::string& n, const TStringList& p);
  std::string EncryptText(const std::string& n, const TStringList& p);
  std::string DecryptText(const std::string& n, const TStringList& p);
  std::string EncryptTextNoSpace(const std::string& n, const TStringList& p);
  std::string DecryptTextNoSpace(const std::string& n, const TStringList& p);
  std::string GetTempFile(const std::string& n, const TStringList& p);
  std::string DeleteTempFiles(const std::string& n, const TStringList& p);
  std::string ExtractFilePath(const std::string& n, const TStringList& p);
  std::string ExtractFileName(const std::string& n, const TStringList& p);
  std::string ExpandFileName(const std::string& n, const TStringList& p);
  std::string ChangeFileExt(const std::string& n, const TStringList& p);
  // --- Lists and value lookup (system_routines_lists.cpp)
  std::string list_Create(const std::string& n, const TStringList& p);
  std::string list_Release(const std::string& n, const TStringList& p);
  std::string list_Count(const std::string& n, const TStringList& p);
  std::string list_GetByIndex(const std::string& n, const TStringList& p);
  std::string list_SetByIndex(const std::string& n, const TStringList& p);
  std::string list_Add(const std::string& n, const TStringList& p);
  std::string list_Delete(const std::string& n, const TStringList& p);
  std::string list_Remove(const std::string& n, const TStringList& p);
  std::string list_IndexOf(const std::string& n, const TStringList& p);
  std::string list_Insert(const std::string& n, const TStringList& p);
  std::string list_Clear(const std::string& n, const TStringList& p);
  std::string list_Pack(const std::string& n, const TStringList& p);
  std::string list_DelimitedText(const std::string& n, const TStringList& p);
  std::string ValidObjAlias(const std::string& n, const TStringList& p);
  std::string array_list_Create(const std::string& n, const TStringList& p);
  std::string array_list_Release(const std::string& n, const TStringList& p);
  std::string array_list_Count(const std::string& n, const TStringList& p);
  std::string array_list_GetByIndex(const std::string& n, const TStringList& p);
  std::string array_list_Add(const std::string& n, const TStringList& p);
  std::string array_list_Delete(const std::string& n, const TStringList& p);
  std::string array_list_Remove(const std::string& n, const TStringList& p);
  std::string array_list_IndexOf(const std::string& n, const TStringList& p);
  std::string array_list_Insert(const std::string& n, const TStringList& p);
  std::string array_list_Clear(const std::string& n, const TStringList& p);
  std::string IndexOfValue(const std::string& n, const TStringList& p);
  std::string ValueByIndex(const std::string& n, const TStringList& p);
  // The managed lists (system_routines_lists.cpp).
  std::string AddManagedList(std::unique_ptr<TStringList> list);
  // The list registered under the alias; "Unrecognized List instance with alias %s" otherwise.
  TStringList& GetManagedList(const std::string& alias);
  // Position of the alias in FObjects, or -1.
  int ManagedListIndex(const std::string& alias) const;
  // Clears, frees and unregisters the row list named by an item of `owner` (never `owner`
  // itself); false when the item is no registered alias.
  bool ReleaseRowList(const std::string& item, const TStringList& owner);

  // --- Dates, numbers and signing (system_routines_dates.cpp, system_routines_signing.cpp)
  std::string DATE(const std::string& n, const TStringList& p);
  std::string TIME(const std::string& n, const TStringList& p);
  std::string FormatDate(const std::string& n, const TStringList& p);
  std::string SERIALDATE(const std::string& n, const TStringList& p);
  std::string SERIALTIME(const std::string& n, const TStringList& p);
  std::string CurrentYear(const std::string& n, const TStringList& p);
  std::string Yesterday(const std::string& n, const TStringList& p);
  std::string DaysBetween(const std::string& n, const TStringList& p);
  std::string SecondsBetween(const std::string& n, const TStringList& p);
  std::string IncDay(const std::string& n, const TStringList& p);
  std::string IncMonth(const std::string& n, const TStringList& p);
  std::string IncYear(const std::string& n, const TStringList& p);
  std::string GetISOUTCTime(const std::string& n, const TStringList& p);
  std::string Sum(const std::string& n, const TStringList& p);
  std::string Multiply(const std::string& n, const TStringList& p);
  std::string USA2Num(const std::string& n, const TStringList& p);
  std::string APPNAME(const std::string& n, const TStringList& p);
  std::string APPVERSION(const std::string& n, const TStringList& p);
  std::string APPDATE(const std::string& n, const TStringList& p);
  std::string NEWGUID(const std::string& n, const TStringList& p);
  std::string GetInputStream(const std::string& n, const TStringList& p);
  // Signs with the process-wide key of request_signing.h.
  std::string HMACSignRequest(const std::string& n, const TStringList& p);

  // --- Language constructs (system_routines_constructs.cpp)
  std::string ProcessRepeat(const std::string& sStatement);
  std::string ProcessRepeatWhile(const std::string& sStatement);
  std::string ProcessCacheVar(const std::string& sStatement);
  std::string ProcessIfThenInst(const std::string& sStatement);

  // The message log's lines, each followed by CR LF, when the index text is below their
  // number (a non-integer index counts as -1); otherwise empty text.
  std::string UserMessageText(const std::string& sIndex) const;
  void RunModule(const std::string& sFile, const std::string& sModule);

  TParserObj* FParser;
  std::int32_t FLastManagedObjectsKey = 0;
  // The lists that scripts created, by alias (owned).
  std::vector<std::pair<std::string, std::unique_ptr<TStringList>>> FObjects;
  TStringList* fList = nullptr;  // the list a list routine touched last
};

}  // namespace zuv
