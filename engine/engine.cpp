/*
 * Runs instruction modules by wiring the parser's routine and construct callbacks to the list of
 * routine sets, then resolving the first statement of a reader. Each run pushes its reader on
 * FCurrentReader through RunningReader and pops it however the run ends. When the file name or
 * module path has changed, GetInsReader replaces the current reader. If a run is still under way,
 * the old reader is parked in FRetiredReaders so the running module keeps it. Parked readers are
 * freed once no run remains. Routine calls and construct checks go to the sets in the order they
 * were added.
 */
#include "engine/engine.h"

#include <fmt/format.h>

#include "engine/parser.h"
#include "engine/string_routines.h"
#include "engine/system_routines.h"
#include "platform/exception.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

// Keeps a reader on the running stack for the life of one run, whatever way it ends.
class RunningReader {
 public:
  RunningReader(std::vector<Tzuv_cpI_Instructions*>& stack, Tzuv_cpI_Instructions& reader)
      : stack_(stack) {
    // The destructor pops the last entry without looking at it; that holds because nested runs end
    // before the runs around them. A copy would pop twice, hence the deleted copy operations.
    stack_.push_back(&reader);
  }
  ~RunningReader() { stack_.pop_back(); }
  RunningReader(const RunningReader&) = delete;
  RunningReader& operator=(const RunningReader&) = delete;

 private:
  std::vector<Tzuv_cpI_Instructions*>& stack_;
};

}  // namespace

Tzuv_cpI::Tzuv_cpI()
    : FParser(std::make_unique<TParserObj>()),
      FInstructionFilerCache(std::make_unique<TInstructionFilerCache>()) {
  InitInterfaces();
}

// The explicit order frees the system and string sets, which were built on the parser, before the
// parser itself.
Tzuv_cpI::~Tzuv_cpI() {
  FInstructionFilerCache.reset();
  FInsReader.reset();
  FRetiredReaders.clear();
  FSystem.reset();
  FStrUtils.reset();
  FCurrentReader.clear();
  FParser.reset();
  FIIList.clear();
}

void Tzuv_cpI::InitInterfaces() {
  // The parser reaches the routine sets only through these two callbacks, which walk FIIList.
  FParser->OnExecuteRoutineEvent = [this](const std::string& sName, TStringList& oParams,
                                          std::string& sValue) {
    DoExecuteRoutine(sName, oParams, sValue);
  };
  FParser->OnCheckLanguageConstruct = [this](std::string_view sStatement, std::string& sResult) {
    return DoCheckLanguageConstruct(sStatement, sResult);
  };
  // Created and added before the string set, so dispatch asks it first.
  FSystem = std::make_unique<TzuvIISystem_cpII>(FParser.get());
  AddInterface(FSystem.get());
  // The system set is asked first and answers GetVar, the call behind every reference, from
  // the parser's variables.
  FParser->SetReferencesReadVariables(true);
  FStrUtils = std::make_unique<TzuvIIStrUtils_cpII>(FParser.get());
  AddInterface(FStrUtils.get());
}

void Tzuv_cpI::AddInterface(Tzuv_cpI_InstructionInterface* oInterface) {
  // Each set gets a back-pointer to the engine, and its parameter checks go to ValidParamCount.
  oInterface->SetcpI(this);
  oInterface->OnRoutineValidate = [this](const std::string& sName, int nExpectedParams,
                                         const TStringList& oParams) {
    return CheckRoutineParams(sName, nExpectedParams, oParams);
  };
  // Appended last, so a set added later is asked only after every earlier one has declined.
  FIIList.push_back(oInterface);
}

void Tzuv_cpI::RemoveInterface(Tzuv_cpI_InstructionInterface* /*oInterface*/) {
  throw platform::Exception("RemoveInterface not implemented");
}

void Tzuv_cpI::Run() { RunInstructions(GetInsReader()); }

void Tzuv_cpI::Run(Tzuv_cpI_Instructions& oInstructs) { RunInstructions(oInstructs); }

std::string Tzuv_cpI::ResolveStatement(std::string_view sStatement) {
  return FParser->ResolveStatement(sStatement);
}

void Tzuv_cpI::ResolveStatements(const std::vector<std::string>& oStatementList) {
  FParser->ResolveStatement(oStatementList);
}

void Tzuv_cpI::Read(std::string_view sPath, std::vector<std::string>& oStatementList) {
  GetInsReader().Read(sPath, oStatementList);
}

std::unique_ptr<Tzuv_cpI_Instructions> Tzuv_cpI::CreateInstructionReader(std::string_view sFile,
                                                                         std::string_view sModule) {
  return DoCreateInstructionReader(sFile, sModule);
}

void Tzuv_cpI::SetInputStream(std::string sValue) { FSystem->SetInputStream(std::move(sValue)); }

std::string Tzuv_cpI::CurrentReaderFileName() const {
  if (FCurrentReader.empty()) return FFileName;
  return FCurrentReader.back()->GetScriptFileName();
}

const std::vector<std::string>& Tzuv_cpI::ProcessingInstructions() {
  return GetInsReader().GetProcessingInstructions();
}

Tzuv_cpI_Instructions& Tzuv_cpI::GetInsReader() {
  if (RunningReaderCount() == 0) FRetiredReaders.clear();  // left over by a failed run
  // The comparison ignores ASCII case, so a change from "Rates.xml" to "rates.xml" keeps the
  // current reader.
  if (FInsReader && (!platform::utf8::SameTextAscii(FInsReader->GetScriptFileName(), FFileName) ||
                     !platform::utf8::SameTextAscii(FInsReader->GetModule(), FInstructionPath))) {
    // A reader that a running module still stands on is kept until the outermost run ends.
    if (RunningReaderCount() > 0)
      FRetiredReaders.push_back(std::move(FInsReader));
    else
      FInsReader.reset();
  }
  // A new reader is built from FFileName and FInstructionPath as they stand now; this is where a
  // changed setting takes effect.
  if (!FInsReader) FInsReader = DoCreateInstructionReader(FFileName, FInstructionPath);
  return *FInsReader;
}

std::unique_ptr<Tzuv_cpI_Instructions> Tzuv_cpI::DoCreateInstructionReader(
    std::string_view sFile, std::string_view sModule) {
  // One filer is kept per file name; a later reader on the same file reuses the cached filer and
  // moves it to sModule.
  TInstructionFiler* filer = FInstructionFilerCache->GetFilerByName(sFile);
  if (filer)
    filer->SetModule(sModule);
  else
    filer = FInstructionFilerCache->AddFiler(sFile, sModule);
  return std::make_unique<Tzuv_cpI_Instructions>(filer);
}

void Tzuv_cpI::RunInstructions(Tzuv_cpI_Instructions& oInstructs) {
  // The check comes before the push: with kMaxReaderDepth 100, runs 1 to 100 proceed, and a 101st
  // nested run throws while 100 readers are on the stack.
  if (RunningReaderCount() >= kMaxReaderDepth)
    throw platform::Exception(fmt::format("Modules nested more than {} levels deep: {} in {}",
                                          kMaxReaderDepth, oInstructs.GetModule(),
                                          oInstructs.GetScriptFileName()));
  {
    RunningReader running(FCurrentReader, oInstructs);
    oInstructs.GoFirst();
    if (oInstructs.MoreInstructions()) {
      const std::string statement = oInstructs.ReadCurrent();
      // Only this one statement is resolved; further work comes through the routines it calls,
      // which may nest more runs.
      FParser->ResolveStatement(statement);
    }
  }
  // Reached after the block has popped this run's reader, so only the outermost run finds the
  // stack empty. An exception skips this line, and GetInsReader does the cleanup later.
  if (FCurrentReader.empty()) FRetiredReaders.clear();
}

bool Tzuv_cpI::CheckRoutineParams(const std::string& sName, int nExpectedParams,
                                  const TStringList& oParams) {
  return ValidParamCount(sName, nExpectedParams, oParams);
}

void Tzuv_cpI::DoExecuteRoutine(const std::string& sName, TStringList& oParams,
                                std::string& sValue) {
  // The count is taken once: a set added while a routine runs is asked from the next call on.
  const std::size_t count = FIIList.size();
  for (std::size_t i = 0; i < count; ++i)
    if (FIIList[i]->ExecuteRoutine(sName, oParams, sValue)) return;
}

bool Tzuv_cpI::DoCheckLanguageConstruct(std::string_view sStatement, std::string& sResult) {
  const std::size_t count = FIIList.size();
  for (std::size_t i = 0; i < count; ++i)
    if (FIIList[i]->CheckLanguageConstruct(sStatement, sResult)) return true;
  // No set recognized the statement; sResult keeps whatever the sets that were asked wrote into
  // it.
  return false;
}

}  // namespace zuv
