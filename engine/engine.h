// The instruction engine: the statement parser, the routine sets in dispatch order (the
// system set first, the string set second, then the sets an application adds), the cache of
// instruction filers, the reader of the current module and the stack of running readers.
//
// A run resolves only the first statement of a module; scripts chain their work inside it
// through nested calls and the routines that run further modules, which come back here
// through CreateInstructionReader and Run. Modules may run modules up to kMaxReaderDepth
// levels deep; deeper nesting (a module that runs itself without end) fails with an error.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/instruction_file.h"
#include "engine/routine_registry.h"

namespace zuv {

class TParserObj;

enum Tzuv_cpI_InstructionFileType { iftFlat, iftXml, iftModular };

class Tzuv_cpI {
 public:
  // Module runs nested deeper than this fail with
  // "Modules nested more than %d levels deep: %s in %s" (module, file).
  static constexpr int kMaxReaderDepth = 100;

  // Creates the parser, then the system and string routine sets.
  Tzuv_cpI();
  // Frees the filer cache, the current reader, the system set (which frees GlobalLogger), the
  // string set and the parser (which saves the scripts' message log). Sets added by others
  // are freed by their owner.
  virtual ~Tzuv_cpI();
  Tzuv_cpI(const Tzuv_cpI&) = delete;
  Tzuv_cpI& operator=(const Tzuv_cpI&) = delete;

  // The instruction file and module path; a change takes effect at the next run.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(std::string value) { FFileName = std::move(value); }
  const std::string& InstructionPath() const { return FInstructionPath; }
  void SetInstructionPath(std::string value) { FInstructionPath = std::move(value); }
  // Stored only: every instruction file is read as XML.
  Tzuv_cpI_InstructionFileType FileType() const { return FFileType; }
  void SetFileType(Tzuv_cpI_InstructionFileType value) { FFileType = value; }

  // Adopts a routine set (not owned): it is asked after the sets added before it.
  void AddInterface(Tzuv_cpI_InstructionInterface* oInterface);
  // Not supported: raises "RemoveInterface not implemented".
  [[noreturn]] void RemoveInterface(Tzuv_cpI_InstructionInterface* oInterface);

  // Runs the first statement of the current module (FileName, InstructionPath).
  void Run();
  // Runs the first statement of the reader's module; the caller keeps the reader.
  void Run(Tzuv_cpI_Instructions& oInstructs);

  std::string ResolveStatement(std::string_view sStatement);
  // Every line resolved in order; the results are discarded.
  void ResolveStatements(const std::vector<std::string>& oStatementList);
  // Appends the statements of module sPath of the current instruction file.
  void Read(std::string_view sPath, std::vector<std::string>& oStatementList);
  // A new reader on the (cached) filer of sFile, positioned on sModule.
  std::unique_ptr<Tzuv_cpI_Instructions> CreateInstructionReader(std::string_view sFile,
                                                                 std::string_view sModule);
  // Hands the text to the system set (no other set receives it).
  void SetInputStream(std::string sValue);

  // The file of the innermost running module; FileName when no module runs.
  std::string CurrentReaderFileName() const;
  // "target=<data>" lines of the current instruction file.
  const std::vector<std::string>& ProcessingInstructions();

  TParserObj& Parser() { return *FParser; }
  Tzuv_cpI_InstructionInterface& SystemSet() { return *FSystem; }
  Tzuv_cpI_InstructionInterface& StrUtilsSet() { return *FStrUtils; }
  // Number of modules running now (nested runs included).
  int RunningReaderCount() const { return static_cast<int>(FCurrentReader.size()); }
  const TInstructionFilerCache& FilerCache() const { return *FInstructionFilerCache; }

 private:
  void InitInterfaces();
  Tzuv_cpI_Instructions& GetInsReader();
  std::unique_ptr<Tzuv_cpI_Instructions> DoCreateInstructionReader(std::string_view sFile,
                                                                   std::string_view sModule);
  void RunInstructions(Tzuv_cpI_Instructions& oInstructs);
  bool CheckRoutineParams(const std::string& sName, int nExpectedParams,
                          const TStringList& oParams);
  void DoExecuteRoutine(const std::string& sName, TStringList& oParams, std::string& sValue);
  bool DoCheckLanguageConstruct(std::string_view sStatement, std::string& sResult);

  std::string FFileName;
  std::string FInstructionPath;
  Tzuv_cpI_InstructionFileType FFileType = iftXml;
  std::unique_ptr<Tzuv_cpI_Instructions> FInsReader;
  std::vector<Tzuv_cpI_Instructions*> FCurrentReader;  // innermost last
  // Former current readers that a running module still stands on; freed when no module runs.
  std::vector<std::unique_ptr<Tzuv_cpI_Instructions>> FRetiredReaders;
  std::unique_ptr<TParserObj> FParser;
  std::vector<Tzuv_cpI_InstructionInterface*> FIIList;
  std::unique_ptr<Tzuv_cpI_InstructionInterface> FSystem;
  std::unique_ptr<Tzuv_cpI_InstructionInterface> FStrUtils;
  std::unique_ptr<TInstructionFilerCache> FInstructionFilerCache;
};

}  // namespace zuv
