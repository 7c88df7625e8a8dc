// The instruction processor: what an application holds to run scripts. It owns one engine
// and the routine sets it defines on it, keeps the instruction file and the module path,
// performs the start-up that the file's InstructionProcessor processing instruction asks
// for, runs the current module and sets and reads run variables (the script variables
// through which the application and its scripts talk).
//
// Run variables travel as SetVar and GetVar calls whose arguments are literals with every
// double quote doubled, so any name or value (commas, brackets, braces, quotes) arrives
// unchanged; parentheses inside a literal still count when the parser seeks the end of a
// call, so an unbalanced one fails with the parser's bracket error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine_registry.h"
#include "platform/exception.h"

namespace zuv {

class Tzuv_cpI;

// Receives each line the processor logs (its destruction steps, AddLogMessage).
using TLogMsgEvent = std::function<void(const std::string& AMsg)>;

// "Instruction file has not been defined" / "Instruction Path has not been defined".
class EzuvInsProcError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// Sets a run variable of the engine through a SetVar call statement.
void SetEngineRunVariable(Tzuv_cpI& engine, std::string_view sVarName, std::string_view sValue);
// Reads a run variable of the engine through a GetVar call statement (empty when unset).
std::string GetEngineRunVariable(Tzuv_cpI& engine, std::string_view sVarName);

class TzuvInstructionProcessor {
 public:
  // An engine with its system and string sets; no application sets, file or path.
  TzuvInstructionProcessor();
  // Frees the defined sets in definition order, then the engine, logging each step.
  virtual ~TzuvInstructionProcessor();
  TzuvInstructionProcessor(const TzuvInstructionProcessor&) = delete;
  TzuvInstructionProcessor& operator=(const TzuvInstructionProcessor&) = delete;

  // Makes a set of the class with Data as its data object and adds it to the engine, after
  // the sets defined before it. The processor owns the set.
  void DefineInsInterface(void* Data, const Tzuv_cpI_InterfaceClass& IntefaceClass);
  // Removing sets is not supported: a data object with a defined set raises
  // "RemoveInterface not implemented"; any other changes nothing.
  void UndefineInsInterface(void* Data);

  // Runs the current module; EzuvInsProcError when the file or the path is not set.
  void Process();
  // Resolves sCmd as a statement; the result is discarded.
  void Execute(std::string_view sCmd);
  void SetRunVariable(std::string_view sVarName, std::string_view sValue);
  std::string GetRunVariable(std::string_view sVarName);
  // Hands the text to the engine's system set.
  void SetInputStream(std::string sValue);
  void AddLogMessage(const std::string& AMessage) { DoLogMessage(AMessage); }

  const std::string& InstructionFile() const;
  // Another file (compared without regard to case) is stored and its start-up runs; errors
  // of the start-up reach the caller with the file name already set.
  void SetInstructionFile(std::string_view value);
  const std::string& InstructionPath() const;
  // Another path (compared without regard to case) is stored; the next Process runs it.
  void SetInstructionPath(std::string_view value);

  TLogMsgEvent OnLogMessage;

  Tzuv_cpI& cpI() { return *FcpI; }
  // The sets this processor defined, in definition order.
  int InterfaceCount() const { return static_cast<int>(FInterfaces.size()); }
  Tzuv_cpI_InstructionInterface& Interface(int index) const { return *FInterfaces.at(index); }

  // The value of a pseudo-attribute in a processing instruction's data: the text after
  // name="  up to the next double quote (or the end); empty when the name does not stand
  // directly before =" (so "Init" is never read out of "InitPath").
  static std::string GetPIAttribute(std::string_view sData, std::string_view sName);

 protected:
  // The define step: creates the set and adds it to the engine.
  virtual void DoDefineInterface(void* Data, const Tzuv_cpI_InterfaceClass& IntefaceClass);
  // Creates the set, records Data as its data object and keeps it; returns it.
  virtual Tzuv_cpI_InstructionInterface& CreateInterface(void* Data,
                                                         const Tzuv_cpI_InterfaceClass& IntefaceClass);
  // Asks the engine to remove each set of Data (which it refuses).
  virtual void DoUndefineInterface(void* Data);

  void DoLogMessage(const std::string& sMessage);
  bool HasInterfaces() const { return !FInterfaces.empty(); }

 private:
  void CheckInstructionFile() const;
  void InitFromProcessingInstruction();

  std::unique_ptr<Tzuv_cpI> FcpI;
  std::vector<std::unique_ptr<Tzuv_cpI_InstructionInterface>> FInterfaces;
};

}  // namespace zuv
