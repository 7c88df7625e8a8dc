/*
 * Wraps one Tzuv_cpI engine for an application: instruction sets made from interface classes are
 * kept in FInterfaces and their addresses handed to the engine, while file, path, input and run
 * variables pass straight to the engine. Run variables are read and written by building GetVar and
 * SetVar statements and resolving them. Storing a different instruction file reads its
 * InstructionProcessor processing instruction and may run a start-up module. Process checks that
 * file and path are set before it runs.
 */
#include "engine/instruction_processor.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/engine.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

// The text as a statement literal: in double quotes, each double quote inside doubled.
std::string Literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    // For example, a"b becomes "a""b", which the parser's literal state reads back as a single
    // quote.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// The class name of a set without its namespace, for the destruction log.
std::string ClassNameOf(const Tzuv_cpI_InstructionInterface& set) {
  const char* mangled = typeid(set).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  // Falls back to the mangled name when demangling fails; the text after the last :: is kept, so
  // zuv::TFoo gives TFoo.
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  const std::size_t scope = name.rfind("::");
  if (scope != std::string::npos) name.erase(0, scope + 2);
  return name;
}

// The value of the first "name=value" line whose name matches without regard to case.
std::string ValueOfName(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    const std::size_t eq = line.find('=');
    // Only the text before the first = is compared, so "a=b=c" has the name a and the value b=c;
    // lines without = are skipped.
    if (eq != std::string::npos && platform::utf8::SameTextAscii(line.substr(0, eq), name))
      return line.substr(eq + 1);
  }
  return {};
}

}  // namespace

void SetEngineRunVariable(Tzuv_cpI& engine, std::string_view sVarName, std::string_view sValue) {
  // For example, name x and value 1 give the statement [SetVar("x","1")].
  engine.ResolveStatement("[SetVar(" + Literal(sVarName) + "," + Literal(sValue) + ")]");
}

std::string GetEngineRunVariable(Tzuv_cpI& engine, std::string_view sVarName) {
  return engine.ResolveStatement("[GetVar(" + Literal(sVarName) + ")]");
}

TzuvInstructionProcessor::TzuvInstructionProcessor() : FcpI(std::make_unique<Tzuv_cpI>()) {}

TzuvInstructionProcessor::~TzuvInstructionProcessor() {
  DoLogMessage("TzuvInstructionProcessor.Destroy");
  DoLogMessage(fmt::format("Free {} cpI interfaces", FInterfaces.size()));
  // The sets are freed and logged one by one, and the list is cleared, before the engine, which
  // was given their addresses by AddInterface, is freed.
  for (auto& set : FInterfaces) {
    DoLogMessage("Free interface " + ClassNameOf(*set));
    set.reset();
  }
  DoLogMessage("Free interfaces list");
  FInterfaces.clear();
  DoLogMessage("free cpI object");
  FcpI.reset();
  DoLogMessage("TzuvInstructionProcessor inherited destroy");
}

void TzuvInstructionProcessor::DefineInsInterface(void* Data,
                                                  const Tzuv_cpI_InterfaceClass& IntefaceClass) {
  DoDefineInterface(Data, IntefaceClass);
}

void TzuvInstructionProcessor::UndefineInsInterface(void* Data) {
  // With no set ever defined the engine is not asked at all, so any Data is ignored.
  if (HasInterfaces()) DoUndefineInterface(Data);
}

void TzuvInstructionProcessor::DoDefineInterface(void* Data,
                                                 const Tzuv_cpI_InterfaceClass& IntefaceClass) {
  // CreateInterface stores the set in FInterfaces before the engine sees it, so the processor
  // keeps ownership and the engine gets only the address.
  FcpI->AddInterface(&CreateInterface(Data, IntefaceClass));
}

Tzuv_cpI_InstructionInterface& TzuvInstructionProcessor::CreateInterface(
    void* Data, const Tzuv_cpI_InterfaceClass& IntefaceClass) {
  std::unique_ptr<Tzuv_cpI_InstructionInterface> set;
  if (IntefaceClass) set = IntefaceClass(Data);
  // A null class, or one that returns null, raises here; nothing is stored or added then.
  if (!set) throw EzuvInsProcError("The interface class made no interface");
  set->SetData(Data);
  FInterfaces.push_back(std::move(set));
  return *FInterfaces.back();
}

void TzuvInstructionProcessor::DoUndefineInterface(void* Data) {
  // Every set whose data object is Data is passed on, not only the first; FInterfaces keeps them
  // all.
  for (auto& set : FInterfaces)
    if (set->Data() == Data) FcpI->RemoveInterface(set.get());
}

void TzuvInstructionProcessor::DoLogMessage(const std::string& sMessage) {
  if (OnLogMessage) OnLogMessage(sMessage);
}

void TzuvInstructionProcessor::Process() {
  CheckInstructionFile();
  FcpI->Run();
}

void TzuvInstructionProcessor::Execute(std::string_view sCmd) { FcpI->ResolveStatement(sCmd); }

void TzuvInstructionProcessor::SetRunVariable(std::string_view sVarName, std::string_view sValue) {
  SetEngineRunVariable(*FcpI, sVarName, sValue);
}

std::string TzuvInstructionProcessor::GetRunVariable(std::string_view sVarName) {
  return GetEngineRunVariable(*FcpI, sVarName);
}

void TzuvInstructionProcessor::SetInputStream(std::string sValue) {
  FcpI->SetInputStream(std::move(sValue));
}

const std::string& TzuvInstructionProcessor::InstructionFile() const { return FcpI->FileName(); }

void TzuvInstructionProcessor::SetInstructionFile(std::string_view value) {
  // The comparison ignores case, so changing a.xml to A.XML keeps the stored name and runs no
  // start-up.
  if (platform::utf8::SameTextAscii(value, FcpI->FileName())) return;
  FcpI->SetFileName(std::string(value));
  InitFromProcessingInstruction();
}

const std::string& TzuvInstructionProcessor::InstructionPath() const {
  return FcpI->InstructionPath();
}

void TzuvInstructionProcessor::SetInstructionPath(std::string_view value) {
  if (platform::utf8::SameTextAscii(value, FcpI->InstructionPath())) return;
  FcpI->SetInstructionPath(std::string(value));
}

void TzuvInstructionProcessor::CheckInstructionFile() const {
  if (FcpI->FileName().empty()) throw EzuvInsProcError("Instruction file has not been defined");
  if (FcpI->InstructionPath().empty())
    throw EzuvInsProcError("Instruction Path has not been defined");
}

void TzuvInstructionProcessor::InitFromProcessingInstruction() {
  const std::string data = ValueOfName(FcpI->ProcessingInstructions(), "InstructionProcessor");
  if (data.empty()) return;
  // Start-up happens only when Init is True in any case; any other value, or no
  // InstructionProcessor line, leaves the path untouched.
  if (!platform::utf8::SameTextAscii(GetPIAttribute(data, "Init"), "True")) return;
  FcpI->SetInstructionPath(GetPIAttribute(data, "InitPath"));
  FcpI->Run();
  // The InitPath module runs first; the path then becomes the value of the run variable named by
  // BaseRunPathVar, read after that run. An unset variable leaves an empty path, which makes
  // Process raise.
  FcpI->SetInstructionPath(GetRunVariable(GetPIAttribute(data, "BaseRunPathVar")));
}

std::string TzuvInstructionProcessor::GetPIAttribute(std::string_view sData,
                                                     std::string_view sName) {
  // An empty name would otherwise match the first =" anywhere in the data.
  if (sName.empty()) return {};
  const std::string marker = std::string(sName) + "=\"";
  // For data Init="True" InitPath="m1", the name InitPath gives the marker InitPath=" and returns
  // m1.
  const std::size_t at = sData.find(marker);
  if (at == std::string_view::npos) return {};
  const std::size_t start = at + marker.size();
  const std::size_t end = sData.find('"', start);
  // Without a closing quote, substr with npos takes the rest of the data.
  return std::string(sData.substr(start, end == std::string_view::npos ? end : end - start));
}

}  // namespace zuv
