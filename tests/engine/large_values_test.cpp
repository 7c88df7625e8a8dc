// Large values (a carrier's answer of megabytes) through the engine: variables that hold
// the same large text hold it once, and an argument that is a reference to such a variable
// gets the variable's characters for the call instead of a copy. Whatever the routine does
// meanwhile (read the variable, change it, clear every variable, fail), every reader sees the
// value it would have seen with a copy.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/parser.h"
#include "engine/routine_registry.h"
#include "engine/shared_text.h"
#include "support/engine_fixture.h"

namespace zuv {
namespace {

// What a routine saw of its first argument and of the variable "big" while it ran.
struct TSeen {
  const char* argument = nullptr;
  std::size_t size = 0;
  std::string variable;         // GetVariable("big")
  std::string_view variableAt;  // VariableText("big")
};

// A set whose routines look at a lent argument and meddle with the variable it came from.
class ProbeSet : public Tzuv_cpI_InstructionInterface {
 public:
  ProbeSet() { PopulateLists(); }

  void PopulateLists() override {
    ClearRoutines();
    // Looks; with a second argument, looks again after that was resolved.
    AddRoutine("Look", [this](const std::string&, const TStringList& p) { return Note(p); });
    // Sets "big" to "small" while the argument is lent.
    AddRoutine("Change", [this](const std::string&, const TStringList& p) {
      cpI()->Parser().SetVariable("big", "small");
      return Note(p);
    });
    // Removes every variable while the argument is lent.
    AddRoutine("ClearAll", [this](const std::string&, const TStringList& p) {
      cpI()->Parser().VariableListClear();
      return Note(p);
    });
    // A large text of its own, like an answer read as bytes; its characters are noted.
    AddRoutine("Make", [this](const std::string&, const TStringList&) {
      std::string made(kSharedTextMinSize + 10, 'm');
      made.back() = 'e';
      made_ = made.data();
      return made;
    });
    AddRoutine("Fail", [](const std::string&, const TStringList&) -> std::string {
      throw std::runtime_error("failed on purpose");
    });
    // The size of each argument, joined by "/".
    AddRoutine("Sizes", [](const std::string&, const TStringList& p) {
      std::string out;
      for (const std::string& arg : p) out += (out.empty() ? "" : "/") + std::to_string(arg.size());
      return out;
    });
  }

  std::vector<TSeen> seen;
  const char* made_ = nullptr;

 private:
  std::string Note(const TStringList& p) {
    TSeen s;
    s.argument = p.empty() ? nullptr : p[0].data();
    s.size = p.empty() ? 0 : p[0].size();
    s.variable = cpI()->Parser().GetVariable("big");
    s.variableAt = cpI()->Parser().VariableText("big");
    seen.push_back(s);
    return p.empty() ? std::string() : std::to_string(p[0].size());
  }
};

class LargeValuesTest : public EngineFixture {
 protected:
  LargeValuesTest() {
    engine_->AddInterface(&probe_);
    for (std::size_t i = 0; big_.size() < kSharedTextMinSize + 1000; ++i) big_ += "line " + std::to_string(i) + "\n";
    engine_->Parser().SetVariable("big", big_);
  }
  TParserObj& Parser() { return engine_->Parser(); }
  std::string_view At(const std::string& name) { return Parser().VariableText(name); }

  ProbeSet probe_;
  std::string big_;
};

TEST_F(LargeValuesTest, VariablesThatHoldTheSameLargeTextHoldItOnce) {
  const char* held = At("big").data();
  EXPECT_EQ(Resolve("[SetVar(\"copy\",{big})]"), "");
  EXPECT_EQ(At("copy").data(), held);
  // Made anew by a routine, an equal text is still held once.
  EXPECT_EQ(Resolve("[SetVar(\"again\",[ReplaceStr({big},\"line\",\"line\")])]"), "");
  EXPECT_EQ(At("again").data(), held);
  EXPECT_EQ(Parser().GetVariable("again"), big_);
  // A text that differs is a text of its own; changing one variable leaves the others.
  EXPECT_EQ(Resolve("[SetVar(\"other\",[ReplaceStr({big},\"line 1\",\"LINE 1\")])]"), "");
  EXPECT_NE(At("other").data(), held);
  Parser().SetVariable("copy", "small");
  EXPECT_EQ(Parser().GetVariable("big"), big_);
  EXPECT_EQ(Parser().GetVariable("again"), big_);
  // Small values are never looked up.
  Parser().SetVariable("a", "same");
  Parser().SetVariable("b", "same");
  EXPECT_NE(At("a").data(), At("b").data());
}

// A large value made by a routine goes into the variable as it was made; one lent by another
// variable is shared, and that variable keeps it, also when it is set to itself.
TEST_F(LargeValuesTest, SetVarTakesAMadeValueAndSharesALentOne) {
  EXPECT_EQ(Resolve("[SetVar(\"made\",[Make()])]"), "");
  EXPECT_EQ(At("made").data(), probe_.made_);
  EXPECT_EQ(At("made").size(), kSharedTextMinSize + 10);
  EXPECT_EQ(At("made").back(), 'e');
  const char* held = At("big").data();
  for (const char* statement : {"[SetVar(\"copy\",{big})]", "[SetVar(\"big\",{big})]"}) {
    SCOPED_TRACE(statement);
    EXPECT_EQ(Resolve(statement), "");
    EXPECT_EQ(Parser().GetVariable("big"), big_);
    EXPECT_EQ(At("big").data(), held);
  }
  EXPECT_EQ(At("copy").data(), held);
}

TEST_F(LargeValuesTest, AReferenceArgumentGetsTheVariablesCharactersForTheCall) {
  const char* held = At("big").data();
  EXPECT_EQ(Resolve("[Look({big})]"), std::to_string(big_.size()));
  ASSERT_EQ(probe_.seen.size(), 1u);
  EXPECT_EQ(probe_.seen[0].argument, held);
  EXPECT_EQ(probe_.seen[0].variableAt.data(), held);  // read where the argument holds it
  EXPECT_EQ(probe_.seen[0].variable, big_);
  // Given back afterwards, where it was.
  EXPECT_EQ(At("big").data(), held);
  EXPECT_EQ(Parser().GetVariable("big"), big_);
  // Blanks inside the braces name the same variable; anything else is resolved as before.
  EXPECT_EQ(Resolve("[Look({ big })]"), std::to_string(big_.size()));
  EXPECT_EQ(probe_.seen.back().argument, held);
  EXPECT_EQ(Resolve("[Look({big}\"x\")]"), std::to_string(big_.size() + 1));
  EXPECT_NE(probe_.seen.back().argument, held);
}

// Whatever happens while the argument is lent, every reader sees what a copy would have shown.
TEST_F(LargeValuesTest, ALentValueReadsAsACopyWouldWhateverTheRoutineDoes) {
  const std::string size = std::to_string(big_.size());
  struct Case {
    const char* statement;
    std::string result;       // the statement's value, or the error's message
    std::string bigAfter;     // "big" after the statement ("(big)": the large value)
    std::string seenVariable; // what the last routine read of "big" ("(big)": the large value)
  };
  const Case cases[] = {
      // The same variable twice, and again inside a nested call that runs meanwhile.
      {"[Sizes({big},{big})]", size + "/" + size, "(big)", ""},
      {"[Look({big},[Look({big})])]", size, "(big)", "(big)"},
      {"[Look({big},[GetVar(\"big\")])]", size, "(big)", "(big)"},
      {"[Look({big},[GetVarValueByIndex([Sum([GetVarCount()],\"-1\")])])]", size, "(big)", "(big)"},
      // Changed or removed while lent: the argument stays; the change stands afterwards.
      {"[Change({big})]", size, "small", "small"},
      {"[ClearAll({big})]", size, "", ""},
      // A routine that fails: the value is back all the same.
      {"[Fail({big})]", "failed on purpose", "(big)", ""},
      {"[Look({big},[Fail()])]", "failed on purpose", "(big)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Parser().VariableListClear();
    Parser().SetVariable("big", big_);
    probe_.seen.clear();
    std::string result;
    try {
      result = Resolve(c.statement);
    } catch (const std::exception& e) {
      result = e.what();
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Parser().GetVariable("big"), c.bigAfter == "(big)" ? big_ : c.bigAfter);
    if (!probe_.seen.empty()) {
      const std::string expected = c.seenVariable == "(big)" ? big_ : c.seenVariable;
      EXPECT_EQ(probe_.seen.back().variable, expected);
      EXPECT_EQ(probe_.seen.back().size, big_.size());
    }
  }
}

// The last variable in the list is "big" (GetVarValueByIndex above relies on it), and every
// variable can be read back by index while one is lent.
TEST_F(LargeValuesTest, ALentValueIsListedWithItsValue) {
  const std::string last = std::to_string(Parser().VariableListCount() - 1);
  EXPECT_EQ(Parser().VariableListName(Parser().VariableListCount() - 1), "big");
  EXPECT_EQ(Resolve("[Sizes({big},[GetVarValueByIndex(" + last + ")])]"),
            std::to_string(big_.size()) + "/" + std::to_string(big_.size()));
}

}  // namespace
}  // namespace zuv
