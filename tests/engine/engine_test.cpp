/*
 * Tests of the script engine built by EngineFixture. They cover the order in which the system,
 * string and added sets answer routines, running modules from the XML script file, nesting and
 * including further files, and the reader stack that runs use. TestSet reports which set answered
 * and lets scripts look at the engine's running readers. The expected values rest on the modules
 * in engine_script.xml and included.xml in the test data folder.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/parser.h"
#include "foundation/logger.h"
#include "support/engine_fixture.h"

namespace zuv {
namespace {

// ZUV_TEST_DATA_DIR is given at build time; kScript is the file the fixture's engine reads unless
// a test sets another.
const std::string kDataDir = ZUV_TEST_DATA_DIR;
const std::string kScript = kDataDir + "/engine_script.xml";
const std::string kIncluded = kDataDir + "/included.xml";

// A routine set of an application, for dispatch order and for looking into running modules.
class TestSet : public Tzuv_cpI_InstructionInterface {
 public:
  // The routines are registered in the constructor, so they exist before AddInterface hands the
  // set to the engine.
  explicit TestSet(std::string tag) : tag_(std::move(tag)) { PopulateLists(); }

  void PopulateLists() override {
    ClearRoutines();
    // This SetVar returns "set", so a result of "v" in the dispatch test proves that the system
    // set's SetVar ran instead.
    AddRoutine("SetVar", [](const std::string&, const TStringList&) { return std::string("set"); }, 2);
    // The trailing number is the expected argument count; WhoAmI takes 0, so a call with two
    // arguments fails.
    AddRoutine("WhoAmI", [this](const std::string&, const TStringList&) { return tag_; }, 0);
    AddRoutine("RunningFile", [this](const std::string&, const TStringList&) {
      return cpI()->CurrentReaderFileName();
    });
    AddRoutine("RunningCount", [this](const std::string&, const TStringList&) {
      return std::to_string(cpI()->RunningReaderCount());
    });
    AddRoutine("ReadModule", [this](const std::string&, const TStringList& p) {
      std::vector<std::string> lines;
      // Returns how many statements Read appended for the module path p[0] of the running file.
      cpI()->Read(p[0], lines);
      return std::to_string(lines.size());
    }, 1);
  }

 private:
  std::string tag_;
};

class EngineTest : public EngineFixture {
 protected:
  EngineTest() { engine_->SetFileName(kScript); }

  std::string Var(const std::string& name) { return engine_->Parser().GetVariable(name); }
  void RunModule(const std::string& path) {
    engine_->SetInstructionPath(path);
    engine_->Run();
  }
  // The message of the error the module's run raises.
  std::string RunError(const std::string& path) {
    return ErrorMessageOf([&] { RunModule(path); });
  }
};

TEST_F(EngineTest, SystemAndStringSetsComeFirstInThatOrder) {
  EXPECT_EQ(engine_->SystemSet().cpI(), engine_.get());
  EXPECT_EQ(engine_->StrUtilsSet().cpI(), engine_.get());
  // The value is set as "v" and read as "V", so variable names match without regard to case.
  EXPECT_EQ(engine_->ResolveStatement("[SetVar(\"v\",\"1\")][GetVar(\"V\")]-[Uppercase(\"abc\")]"),
            "1-ABC");
  EXPECT_EQ(engine_->FileType(), iftXml);
}

TEST_F(EngineTest, UnknownRoutineIsReported) {
  EXPECT_EQ(RunError("Unknown"), "Routine or variable not recognized: NoSuchRoutine(\"x\")");
  // The statement before the unknown routine ran (x is 1) and the one after it did not (y stays
  // empty).
  EXPECT_EQ(Var("x"), "1");
  EXPECT_EQ(Var("y"), "");
}

TEST_F(EngineTest, AddedSetsAreAskedAfterTheSystemSetInTheOrderAdded) {
  TestSet first("first"), second("second");
  engine_->AddInterface(&first);
  engine_->AddInterface(&second);
  EXPECT_EQ(first.cpI(), engine_.get());
  // SetVar is the system set's: the test sets' SetVar never runs.
  EXPECT_EQ(engine_->ResolveStatement("[SetVar(\"k\",\"v\")]{k}"), "v");
  // The lower-case name still finds WhoAmI. The first set added answers, so the second set is
  // never asked.
  EXPECT_EQ(engine_->ResolveStatement("[whoami()]"), "first");
}

TEST_F(EngineTest, ArgumentCountsOfAddedSetsAreChecked) {
  TestSet set("t");
  engine_->AddInterface(&set);
  try {
    engine_->ResolveStatement("[WhoAmI(\"a\",\"b\")]");
    FAIL();
  } catch (const std::exception& e) {
    // The message gives the counts found and expected, then each argument on its own CRLF-ended
    // line.
    EXPECT_STREQ(e.what(), "WhoAmI: 2 items found but 0 expected.\r\na\r\nb\r\n");
  }
  // It returns true when the count matches and throws when it does not.
  EXPECT_TRUE(set.DoRoutineValidate("X", 1, {"a"}));
  EXPECT_THROW(set.DoRoutineValidate("X", 2, {"a"}), std::exception);
}

TEST_F(EngineTest, RemoveInterfaceIsNotSupported) {
  TestSet set("t");
  engine_->AddInterface(&set);
  try {
    engine_->RemoveInterface(&set);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "RemoveInterface not implemented");
  }
}

TEST_F(EngineTest, RunResolvesOnlyTheFirstStatementOfTheModule) {
  RunModule("Vars/Multi");
  // Multi holds three statements (Read below appends three lines), yet only the first one's effect
  // shows.
  EXPECT_EQ(Var("ran"), "first");
}

TEST_F(EngineTest, ChangingTheModulePathTakesEffectAtTheNextRun) {
  RunModule("Vars/Main");
  EXPECT_EQ(Var("msg"), "Hello WORLD!");
  EXPECT_EQ(Var("len"), "12");
  RunModule("Vars/Other");
  EXPECT_EQ(Var("ran"), "other");
  engine_->Parser().SetVariable("ran", "");
  RunModule("VARS/OTHER");  // the same module in other letter case: the reader stays
  EXPECT_EQ(Var("ran"), "other");
  // The case-different path reused the reader, so the script file was loaded into the cache once.
  EXPECT_EQ(engine_->FilerCache().Count(), 1);
}

TEST_F(EngineTest, ModuleWithoutElementRunsNothing) {
  RunModule("Vars/NoSuchModule");
  EXPECT_EQ(engine_->RunningReaderCount(), 0);
}

TEST_F(EngineTest, ModulesRunFurtherModulesOfTheSameFile) {
  RunModule("Modules/Outer");
  EXPECT_EQ(Var("trace"), "outer-inner-after");
  EXPECT_EQ(Var("innerFile"), kScript);
  // The nested run moved the shared filer; the next run of the outer module still works.
  RunModule("Modules/Outer");
  EXPECT_EQ(Var("trace"), "outer-inner-after");
}

TEST_F(EngineTest, IncludedScriptRunsInItsOwnFile) {
  engine_->Parser().SetVariable("includeFile", kIncluded);
  RunModule("Modules/Include");
  EXPECT_EQ(Var("included"), kScript);  // ThisScriptFileName names the main file
  EXPECT_EQ(Var("second"), "yes");      // RunAtPath inside it found Lib/Second in its file
  EXPECT_EQ(Var("back"), "yes");
  // The main file and the included file are each cached once.
  EXPECT_EQ(engine_->FilerCache().Count(), 2);
}

TEST_F(EngineTest, CurrentReaderFileNameNamesTheInnermostRunningFile) {
  TestSet set("t");
  engine_->AddInterface(&set);
  EXPECT_EQ(engine_->CurrentReaderFileName(), kScript);
  const std::string file = dir_.Write(
      "Probe.xml", "<R><M><s>[SetVar(\"file\",[RunningFile()])][SetVar(\"n\",[RunningCount()])]</s></M></R>");
  engine_->Parser().SetVariable("probe", file);
  engine_->ResolveStatement("[IncludeScript({probe},\"M\")]");
  EXPECT_EQ(Var("file"), file);
  // The include runs from ResolveStatement, outside any module, so its own reader is the only one
  // on the stack.
  EXPECT_EQ(Var("n"), "1");
  EXPECT_EQ(engine_->CurrentReaderFileName(), kScript);
}

TEST_F(EngineTest, ErrorsLeaveTheReaderStackAsItWas) {
  EXPECT_EQ(RunError("Modules/Failing"), "Stopped by script");
  EXPECT_EQ(Var("before"), "1");
  EXPECT_EQ(Var("after"), "");
  EXPECT_EQ(engine_->RunningReaderCount(), 0);
  // After the error the stack is empty again and the current file is back to the main script.
  EXPECT_EQ(engine_->CurrentReaderFileName(), kScript);
  // The engine goes on working after the error.
  RunModule("Modules/Outer");
  EXPECT_EQ(Var("trace"), "outer-inner-after");
}

TEST_F(EngineTest, MissingModuleOfRunAtPathRunsNothing) {
  RunModule("Modules/Missing");
  EXPECT_EQ(Var("afterMissing"), "yes");
}

TEST_F(EngineTest, EndlessModuleRecursionEndsWithAnError) {
  const std::string expected = "Modules nested more than 100 levels deep: Recurse in " + kScript;
  EXPECT_EQ(RunError("Recurse"), expected);
  EXPECT_EQ(engine_->RunningReaderCount(), 0);

  engine_->Parser().SetVariable("includeFile", kIncluded);
  // A plain statement still resolves between the two recursion failures, showing the first one
  // left the engine usable.
  EXPECT_EQ(engine_->ResolveStatement("[IfThen(\"1\",\"ok\",\"no\")]"), "ok");
  try {
    engine_->ResolveStatement("[IncludeScript({includeFile},\"Lib/Self\")]");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Modules nested more than 100 levels deep: Lib/Self in " + kIncluded);
  }
  EXPECT_EQ(engine_->RunningReaderCount(), 0);
}

TEST_F(EngineTest, ModulesNestUpToTheLimit) {
  engine_->Parser().SetVariable("limit", std::to_string(Tzuv_cpI::kMaxReaderDepth));
  RunModule("Deep");
  // Nesting exactly kMaxReaderDepth levels raises no error; only going past the limit does.
  EXPECT_EQ(Var("d").size(), static_cast<std::size_t>(Tzuv_cpI::kMaxReaderDepth));
}

TEST_F(EngineTest, DeeplyNestedCallsResolve) {
  std::string statement = "\"x\"";
  // 200 nested calls, twice the module limit: call nesting inside a statement is not bound by the
  // reader depth.
  for (int i = 0; i < 200; ++i) statement = "[Trim(" + statement + ")]";
  EXPECT_EQ(engine_->ResolveStatement(statement), "x");
}

TEST_F(EngineTest, ReadAppendsStatementsOfTheCurrentFile) {
  engine_->SetInstructionPath("Vars/Main");
  std::vector<std::string> lines{"kept"};
  engine_->Read("Vars/Multi", lines);
  // Read appends to the vector and keeps "kept", so lines[1] is Multi's first statement.
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "[SetVar(\"ran\",\"first\")]");
}

TEST_F(EngineTest, ProcessingInstructionsOfTheCurrentFile) {
  engine_->SetInstructionPath("Vars/Main");
  const std::vector<std::string>& pis = engine_->ProcessingInstructions();
  ASSERT_EQ(pis.size(), 1u);
  EXPECT_EQ(pis[0],
            "InstructionProcessor=<Init=\"True\" InitPath=\"Vars/Main\" "
            "BaseRunPathVar=\"APPVAR_RunPath\">");
}

TEST_F(EngineTest, InputStreamGoesToTheSystemSetOnly) {
  engine_->SetInputStream("<data/>");
  EXPECT_EQ(engine_->SystemSet().InputStream(), "<data/>");
  // The string set's input stream stays empty.
  EXPECT_EQ(engine_->StrUtilsSet().InputStream(), "");
}

TEST_F(EngineTest, MissingInstructionFileFailsAndLeavesTheStackEmpty) {
  engine_->SetFileName(dir_.Path("none.xml"));
  EXPECT_EQ(RunError("Any"), "Storage name invalid (" + dir_.Path("none.xml") +
                                 ").  Cannot load storage data.");
  EXPECT_EQ(engine_->RunningReaderCount(), 0);
}

TEST_F(EngineTest, DestroyingTheEngineFreesTheGlobalLogger) {
  EXPECT_NE(GlobalLogger(), nullptr);
  engine_.reset();
  // Destroying the engine resets the global logger to null.
  EXPECT_EQ(GlobalLogger(), nullptr);
}

}  // namespace
}  // namespace zuv
