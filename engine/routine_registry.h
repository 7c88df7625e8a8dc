// Routine sets: the registry that maps routine names to handlers, the base class of every
// routine set, and the small helpers the sets share.
//
// A set derives from Tzuv_cpI_InstructionInterface, overrides PopulateLists to register its
// table of routines (name, required argument count, handler) and calls PopulateLists() as
// the first step of its own constructor (a base constructor cannot reach the override). A
// set that extends another calls the base's PopulateLists first in its own override; since
// PopulateLists starts with Clear, the most derived constructor's call is the one that
// stands. Names are looked up without regard to ASCII case; the first entry of a name wins.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/exception.h"

namespace zuv {

class Tzuv_cpI;  // the engine

using TStringList = std::vector<std::string>;

// Index errors of the registry.
class EListError : public platform::Exception {
 public:
  using Exception::Exception;
};

// The handler of one routine: the name as written in the call and the resolved arguments in
// order; returns the result text.
using TInstruction = std::function<std::string(const std::string& oName, const TStringList& oParams)>;

// Argument count of a routine that takes any number of arguments (or checks them itself).
inline constexpr int kAnyParamCount = -1;

class TInstructionsBroker;

// One entry of a registry.
struct TInstructionItem {
  TInstructionsBroker* Owner = nullptr;
  TInstruction OnInstruction;
  // Checked with ValidParamCount before the handler runs; kAnyParamCount: not checked.
  int ParamCount = kAnyParamCount;
};

class TInstructionsBroker {
 public:
  TInstructionsBroker() = default;
  TInstructionsBroker(const TInstructionsBroker&) = delete;
  TInstructionsBroker& operator=(const TInstructionsBroker&) = delete;

  int Count() const { return static_cast<int>(fList.size()); }
  // Appends an entry; no check for names already present (the first one stays in charge).
  void AddInstruction(std::string iName, TInstruction iProc, int paramCount = kAnyParamCount);
  // Position of the first name equal to iName without regard to ASCII case (no trimming),
  // or -1.
  int GetIndex(std::string_view iName) const;
  // Raises EListError "InstructionsBroker: Index out of bounds" outside 0..Count-1.
  const TInstructionItem& Item(int index) const;
  TInstructionItem& Item(int index);
  // Raises EListError "InstructionItem Error" outside 0..Count-1.
  void SetItem(int index, TInstructionItem item);
  const std::string& Name(int index) const;  // same range check as Item
  // Removes the entry and its name (range check as Item).
  void Delete(int index);
  void Clear();

 private:
  void RebuildIndex();

  std::vector<TInstructionItem> fList;
  std::vector<std::string> fInstructions;
  std::unordered_map<std::string, int> fIndex;  // ASCII-upper-cased name -> first position
};

// Asked by DoRoutineValidate: the routine name, the expected count and the arguments.
using Tzuv_cpI_RoutineValidationEvent =
    std::function<bool(const std::string& sName, int nExpectedParams, const TStringList& oParams)>;

// The base of every routine set.
class Tzuv_cpI_InstructionInterface {
 public:
  virtual ~Tzuv_cpI_InstructionInterface();
  Tzuv_cpI_InstructionInterface(const Tzuv_cpI_InstructionInterface&) = delete;
  Tzuv_cpI_InstructionInterface& operator=(const Tzuv_cpI_InstructionInterface&) = delete;

  // Registers the set's routines (starting with Clear on the registry).
  virtual void PopulateLists() = 0;
  // Runs the routine when the registry knows the name (argument count checked first when the
  // entry has one): true with the result in sValue; otherwise false and sValue unchanged.
  // Handler exceptions pass through.
  virtual bool ExecuteRoutine(const std::string& sName, TStringList& oParams, std::string& sValue);
  // Language constructs: true with the construct's value in sResult when the set takes the
  // text; the base takes none and leaves sResult unchanged.
  virtual bool CheckLanguageConstruct(std::string_view sStatement, std::string& sResult);

  // The object the set works on (the parser for the system and string sets, the form for the
  // UI sets); stored by the descendant or by the processor that created the set.
  void* Data() const { return FData; }
  void SetData(void* pData) { FData = pData; }
  // The engine the set was added to; set by the engine.
  Tzuv_cpI* cpI() const { return FcpI; }
  void SetcpI(Tzuv_cpI* engine) { FcpI = engine; }

  Tzuv_cpI_RoutineValidationEvent OnRoutineValidate;  // set by the engine

  void SetInputStream(std::string sValue) { pInputStream = std::move(sValue); }
  const std::string& InputStream() const { return pInputStream; }

  const TInstructionsBroker& InstructionsBroker() const { return pInstructionsBroker; }

  // OnRoutineValidate's answer when assigned, otherwise true.
  bool DoRoutineValidate(const std::string& sName, int nExpectedParams, const TStringList& oParams);

 protected:
  Tzuv_cpI_InstructionInterface() = default;

  TInstructionsBroker& Broker() { return pInstructionsBroker; }
  void ClearRoutines() { pInstructionsBroker.Clear(); }
  void AddRoutine(std::string name, TInstruction handler, int paramCount = kAnyParamCount);

  // A member function of the set as handler.
  template <class T>
  using TMethod = std::string (T::*)(const std::string& oName, const TStringList& oParams);

  template <class T>
  struct TRoutineDef {
    const char* Name;
    int ParamCount;  // kAnyParamCount: not checked
    TMethod<T> Handler;
  };

  template <class T>
  void AddRoutine(std::string name, int paramCount, TMethod<T> method) {
    T* self = static_cast<T*>(this);
    AddRoutine(
        std::move(name),
        [self, method](const std::string& n, const TStringList& p) { return (self->*method)(n, p); },
        paramCount);
  }
  // Registers a table of routines in its order.
  template <class T>
  void AddRoutines(std::span<const TRoutineDef<T>> table) {
    for (const auto& def : table) AddRoutine<T>(def.Name, def.ParamCount, def.Handler);
  }

 private:
  void* FData = nullptr;
  Tzuv_cpI* FcpI = nullptr;
  TInstructionsBroker pInstructionsBroker;
  std::string pInputStream;
};

// A set class: makes a set of that class with its data object (the virtual constructor).
using Tzuv_cpI_InterfaceClass =
    std::function<std::unique_ptr<Tzuv_cpI_InstructionInterface>(void* pData)>;

// The set class of T, a set constructible from its data object.
template <class T>
Tzuv_cpI_InterfaceClass InterfaceClassOf() {
  return [](void* pData) -> std::unique_ptr<Tzuv_cpI_InstructionInterface> {
    return std::make_unique<T>(pData);
  };
}

// True when oParams holds exactly nExpected items; otherwise raises platform::Exception
// "%s: %d items found but %d expected.\r\n%s".
bool ValidParamCount(std::string_view sName, int nExpected, const TStringList& oParams);
// "1" or "0".
std::string BoolToNumStr(bool flag);
// True for "TRUE", "1" or "YES" in any ASCII case, without trimming.
bool IsTrueValue(std::string_view text);

}  // namespace zuv
