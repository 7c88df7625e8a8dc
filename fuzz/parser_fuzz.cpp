// Fuzz target for the statement resolver: any text, resolved by a parser whose routines
// echo their arguments, read and set variables and resolve stored statements (so that
// nesting and re-entry are reached). Parser errors are expected; anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/parser.h"
#include "engine/routine_registry.h"
#include "platform/exception.h"

namespace {

class TFuzzSet : public zuv::Tzuv_cpI_InstructionInterface {
 public:
  explicit TFuzzSet(zuv::TParserObj& parser) : parser_(parser) { PopulateLists(); }

  void PopulateLists() override {
    using zuv::TStringList;
    ClearRoutines();
    AddRoutine("Echo", [](const std::string&, const TStringList& args) {
      std::string out;
      for (const std::string& arg : args) out += "<" + arg + ">";
      return out;
    });
    AddRoutine("GetVar", [this](const std::string&, const TStringList& a) { return parser_.GetVariable(a[0]); }, 1);
    AddRoutine("SetVar", [this](const std::string&, const TStringList& a) {
      parser_.SetVariable(a[0], a[1]);
      return std::string();
    }, 2);
    AddRoutine("ResolveVar", [this](const std::string&, const TStringList& a) { return parser_.ResolveVariable(a[0]); }, 1);
  }

 private:
  zuv::TParserObj& parser_;
};

struct Harness {
  Harness() {
    parser.OnExecuteRoutineEvent = [this](const std::string& name, zuv::TStringList& args, std::string& value) {
      set.ExecuteRoutine(name, args, value);
    };
    parser.OnCheckLanguageConstruct = [this](std::string_view text, std::string& result) {
      // A construct that resolves its own text once more, as the system set's constructs do.
      if (!text.starts_with("Again ")) return false;
      result = parser.ResolveStatement(text.substr(6));
      return true;
    };
  }
  zuv::TParserObj parser;
  TFuzzSet set{parser};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  harness.parser.VariableListClear();
  try {
    harness.parser.ResolveStatement(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const platform::Exception&) {
    // parser errors, argument-count errors
  }
  return 0;
}
