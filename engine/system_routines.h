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
  bool CheckLanguageConstruct(std::string& sStatement) override;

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
