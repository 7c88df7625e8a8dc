// The statement parser: turns a statement into its value. A statement is text in which
// double-quoted literals, variable references in braces and routine calls in square
// brackets stand among plain characters. The parser knows no routine: every call is handed
// to its owner through OnExecuteRoutineEvent, after OnCheckLanguageConstruct has had the
// chance to take the bracketed text. It also keeps the script variables, a table of named
// objects and the scripts' message log ("Messages.txt" in the temporary folder).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/shared_text.h"
#include "platform/exception.h"

namespace zuv {

class TLoggerObj;

// Every error of the parser.
class EParserObj : public platform::Exception {
 public:
  using Exception::Exception;
};

// Runs one routine: name as written, the resolved arguments in order; sValue arrives holding
// "NOTSET" and is set by whoever runs the routine.
using TExecuteRoutineEvent = std::function<void(const std::string& sName,
                                                std::vector<std::string>& oParams,
                                                std::string& sValue)>;
// Offered the text inside a pair of square brackets before it runs as a call. Returns true
// when it has processed the text itself and left the value in sStatement.
using TLanguageConstructEvent =
    std::function<bool(std::string_view sStatement, std::string& sResult)>;

class TParserObj {
 public:
  // Nested resolutions deeper than this fail with an EParserObj instead of exhausting the
  // stack.
  static constexpr int kMaxNestingDepth = 2000;

  TParserObj();
  // Frees the message log (which saves it); a named object still registered is reported to
  // the global log.
  virtual ~TParserObj();
  TParserObj(const TParserObj&) = delete;
  TParserObj& operator=(const TParserObj&) = delete;

  TExecuteRoutineEvent OnExecuteRoutineEvent;
  TLanguageConstructEvent OnCheckLanguageConstruct;

  // The resolved statement. Re-entrant: handlers may resolve further statements. The text
  // must stay as it is until its resolution returns.
  std::string ResolveStatement(std::string_view sStatement);
  // Resolves every line in order; the results are discarded.
  void ResolveStatement(const std::vector<std::string>& oStatementList);

  // --- Variables (names compared without regard to ASCII case). A large value is held as a
  // shared text (engine/shared_text.h): setting a variable to a text equal to one held
  // already shares it.
  std::string GetVariable(std::string_view sName) const;  // empty when missing
  // The value where it is held now, valid until the variable changes (empty when missing):
  // variables that share a value show the same characters.
  std::string_view VariableText(std::string_view sName) const;
  void SetVariable(std::string_view sName, std::string_view sValue);
  // The same, taking the value's characters instead of copying them (sValue is then left
  // empty, unless a large text equal to it is shared already).
  void MoveIntoVariable(std::string_view sName, std::string&& sValue);
  // True when the owner's GetVar routine reads these variables, as the engine's does: a
  // routine argument that is nothing but a reference to a variable with a large value then
  // gets the value's characters lent for the call instead of a copy of them.
  void SetReferencesReadVariables(bool on) { FReferencesReadVariables = on; }
  // The variable's value resolved as a statement; empty when missing or empty.
  std::string ResolveVariable(std::string_view sName);
  int VariableListCount() const;
  std::string VariableListName(int nIndex) const;   // empty when out of range
  std::string VariableListValue(int nIndex) const;  // empty when out of range
  // Removes every variable, then sets the built-in ones again.
  void VariableListClear();
  // Raises on a name that occurs twice or a value that refers to its own name.
  void VariableListValidate() const;

  // --- Named objects (not owned; names compared without regard to ASCII case)
  void SetPointer(std::string_view sName, void* pPointer);  // raises when present
  void* GetPointer(std::string_view sName) const;           // nullptr when missing
  void RemovePointer(std::string_view sName);
  // Raises "Item %s in parser object list was not removed." for the first name left.
  void CheckObjectList() const;

  // The scripts' message log.
  TLoggerObj& MessageList() { return *FMessageList; }
  const TLoggerObj& MessageList() const { return *FMessageList; }

 private:
  struct TVariable {
    std::string Name;
    std::string Value;   // a small value
    TSharedText Shared;  // a large value, instead of Value
    std::string_view View() const { return Shared ? Shared->View() : std::string_view(Value); }
    void Assign(std::string_view value);
    void Assign(std::string&& value);
  };
  // The values lent to the arguments of one call, returned when it ends however it ends.
  class TLentArguments;
  // Where the brackets and braces of one long statement close, shared by the resolutions of
  // its parts (parser.cpp).
  class TScanMap;
  // The map of an enclosing statement that holds sStatement, or nullptr; a long statement
  // that no map holds gets one of its own for as long as `guard` lives.
  class TScanMapGuard;
  const TScanMap* MapFor(std::string_view sStatement, TScanMapGuard& guard);
  // An argument list taken from FSpareParamLists and given back, emptied, at its end.
  struct TParamListLease;

  void SetBuiltinVariables();
  void InitMessageLog();
  std::ptrdiff_t IndexOfVariable(std::string_view sName) const;
  template <class Value>
  void SetVariableTo(std::string_view sName, Value&& sValue);
  std::ptrdiff_t IndexOfPointer(std::string_view sName) const;

  // The resolver recurs once per nesting level through these; helpers that hold temporary
  // texts are kept out of line so that each level's stack frames stay small.
  // Appends the value of sStatement to sOut.
  [[gnu::noinline]] void ResolveInto(std::string_view sStatement, std::string& sOut);
  [[gnu::noinline]] void ResolveReference(std::string_view sName, std::string& sResult);
  void ResolveCall(std::string_view sCallText, std::string& sResult, const TScanMap* map);
  [[gnu::noinline]] bool TakenAsConstruct(std::string_view sCallText, std::string& sResult);
  // Runs the call and appends its result to sResult.
  void CallRoutine(std::string_view sCallText, const TScanMap* map, std::string& sResult);
  void ParseParameters(std::string_view sParamText, std::vector<std::string>& oList,
                       const TScanMap* map, TLentArguments& lent);
  // Appends the value of the reference `{name}` in sArgument to oList as a lent text when
  // it is one that may be lent; false otherwise (nothing appended).
  bool LendReference(std::string_view sArgument, std::vector<std::string>& oList,
                     TLentArguments& lent);
  [[gnu::noinline]] void ResolveStretch(std::string& buf, std::size_t cut, std::size_t to);

  std::vector<TVariable> FVariableList;
  // ASCII-upper-cased name -> index of its line in FVariableList.
  std::unordered_map<std::string, std::size_t> FVariableIndex;
  std::vector<std::pair<std::string, void*>> FObjectList;
  std::unique_ptr<TLoggerObj> FMessageList;
  int FDepth = 0;
  // Maps of the long statements being resolved, outermost first.
  std::vector<std::unique_ptr<TScanMap>> FScanMaps;
  std::vector<std::vector<std::string>> FSpareParamLists;
  bool FReferencesReadVariables = false;
};

}  // namespace zuv
