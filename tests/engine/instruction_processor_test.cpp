/*
 * Tests TzuvInstructionProcessor, which wraps an engine reached through cpI. Setting the
 * instruction file immediately runs the start-up module named in the file's InstructionProcessor
 * processing instruction. That start-up may also set the instruction path from a variable, and
 * each Process call then runs the module at that path. Run variables pass between host and script
 * unchanged. Sets of routines defined by the host are built from factories, asked after the
 * engine's own sets, and freed in definition order before the engine. The fixture points TMPDIR at
 * a temporary folder for each test.
 */
#include "engine/instruction_processor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/http_request_object.h"
#include "engine/http_routines.h"
#include "engine/parser.h"
#include "foundation/logger.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

const std::string kProcessorData = ZUV_TEST_DATA_DIR;
const std::string kProcessorScript = kProcessorData + "/processor_script.xml";

// A routine set of an application that writes its destruction into a shared trace, noting
// whether the engine's system set (which owns GlobalLogger) is still alive at that moment.
class TRecordingSet : public Tzuv_cpI_InstructionInterface {
 public:
  // PopulateLists runs here, and pData is recorded so a test can compare it with the Data that the
  // processor assigns.
  TRecordingSet(void* pData, std::vector<std::string>* trace, std::string tag)
      : trace_(trace), tag_(std::move(tag)) {
    PopulateLists();
    constructedWith_ = pData;
  }
  ~TRecordingSet() override {
    // GlobalLogger turning null means the engine's system set is already gone. The destruction
    // test expects "engine alive" for every set.
    if (trace_)
      trace_->push_back("~" + tag_ + (GlobalLogger() ? " (engine alive)" : " (engine gone)"));
  }

  void PopulateLists() override {
    // Clearing first means a repeated call leaves a single Probe routine.
    ClearRoutines();
    // Probe takes zero arguments and returns the tag, so a test can tell which set answered a
    // call.
    AddRoutine("Probe", [this](const std::string&, const TStringList&) { return tag_; }, 0);
  }

  void* constructedWith_ = nullptr;

 private:
  std::vector<std::string>* trace_;
  std::string tag_;
};

// This class only differs in its name, which shows up in the destruction log as "Free interface
// TOtherRecordingSet".
class TOtherRecordingSet : public TRecordingSet {
 public:
  using TRecordingSet::TRecordingSet;
};

template <class T>
Tzuv_cpI_InterfaceClass RecordingClass(std::vector<std::string>* trace, std::string tag) {
  // The factory captures trace and tag by value and forwards the processor's pData to the set's
  // constructor.
  return [trace, tag](void* pData) -> std::unique_ptr<Tzuv_cpI_InstructionInterface> {
    return std::make_unique<T>(pData, trace, tag);
  };
}

class InstructionProcessorTest : public ::testing::Test {
 protected:
  // dir_ is declared before tmp_, so the folder exists before TMPDIR points at it. processor_ is
  // declared last, so it is destroyed first, before TMPDIR is restored.
  InstructionProcessorTest()
      : tmp_("TMPDIR", dir_.Path().c_str()),
        processor_(std::make_unique<TzuvInstructionProcessor>()) {}

  std::string Var(const std::string& name) { return processor_->cpI().Parser().GetVariable(name); }
  // An instruction file in the temporary folder with the processing instruction given.
  std::string WriteScript(const std::string& name, const std::string& processingInstruction) {
    // In this script, Startup sets "started" and sets APPVAR_RunPath to "Work", and the Work
    // module sets "worked".
    return dir_.Write(name, "<?xml version=\"1.0\"?>\n" + processingInstruction +
                                "\n<Root><Startup><S>[SetVar(\"started\",\"yes\")]"
                                "[SetVar(\"APPVAR_RunPath\",\"Work\")]</S></Startup>"
                                "<Work><S>[SetVar(\"worked\",\"yes\")]</S></Work></Root>\n");
  }

  testsupport::TempDir dir_;
  testsupport::ScopedEnv tmp_;
  std::unique_ptr<TzuvInstructionProcessor> processor_;
};

TEST_F(InstructionProcessorTest, ProcessNeedsTheFileThenThePath) {
  EXPECT_EQ(ErrorMessageOf([&] { processor_->Process(); }), "Instruction file has not been defined");
  processor_->SetInstructionPath("Work");
  // A path alone is not enough: the file check comes first.
  EXPECT_EQ(ErrorMessageOf([&] { processor_->Process(); }), "Instruction file has not been defined");
  processor_->SetInstructionPath("");

  // A file whose start-up sets no path.
  processor_->SetInstructionFile(WriteScript("plain.xml", ""));
  // An empty processing instruction means no start-up ran, so "started" stays empty and no path
  // exists yet.
  EXPECT_EQ(ErrorMessageOf([&] { processor_->Process(); }), "Instruction Path has not been defined");
  EXPECT_EQ(Var("started"), "");
  processor_->SetInstructionPath("Work");
  processor_->Process();
  EXPECT_EQ(Var("worked"), "yes");
}

TEST_F(InstructionProcessorTest, StartUpRunsTheInitModuleAndSetsTheRunPath) {
  // Setting the file runs the start-up at once, which gives "startups" one "x" and sets the path
  // from the run path variable.
  processor_->SetInstructionFile(kProcessorScript);
  EXPECT_EQ(processor_->InstructionFile(), kProcessorScript);
  EXPECT_EQ(Var("startups"), "x");
  EXPECT_EQ(processor_->InstructionPath(), "Requests/Main");

  processor_->SetRunVariable("question", "what");
  processor_->Process();
  EXPECT_EQ(processor_->GetRunVariable("answer"), "WHAT");
  processor_->Process();
  // Each Process runs the module again, while the start-up ran only once, so "runs" grows to "xx".
  EXPECT_EQ(Var("runs"), "xx");

  // The same file in other letter case: no second start-up.
  std::string otherCase = kProcessorScript;
  for (char& c : otherCase) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The upper-case name matches the loaded file, so the first spelling is kept and "startups"
  // stays "x".
  processor_->SetInstructionFile(otherCase);
  EXPECT_EQ(processor_->InstructionFile(), kProcessorScript);
  EXPECT_EQ(Var("startups"), "x");

  // Another path runs another module until the application sets another one.
  processor_->SetInstructionPath("Requests/Other");
  processor_->Process();
  EXPECT_EQ(Var("answer"), "other module");
  // A path differing only in letter case keeps the stored spelling.
  processor_->SetInstructionPath("REQUESTS/OTHER");
  EXPECT_EQ(processor_->InstructionPath(), "Requests/Other");
}

TEST_F(InstructionProcessorTest, StartUpFollowsTheProcessingInstruction) {
  struct Case {
    const char* name;
    std::string instruction;
    const char* started;  // the start-up module ran
    const char* path;     // the module path afterwards
  };
  // The start-up runs only when the target matches InstructionProcessor in any case, Init is the
  // quoted word True in any case, and InitPath names an element. The path is set only when
  // BaseRunPathVar names the variable that the start-up writes.
  const std::vector<Case> cases = {
      {"no instruction", "", "", ""},
      {"other target", "<?Processor Init=\"True\" InitPath=\"Startup\"?>", "", ""},
      {"Init missing", "<?InstructionProcessor InitPath=\"Startup\" BaseRunPathVar=\"APPVAR_RunPath\"?>",
       "", ""},
      {"Init false", "<?InstructionProcessor Init=\"False\" InitPath=\"Startup\"?>", "", ""},
      {"Init not quoted", "<?InstructionProcessor Init=True InitPath=\"Startup\"?>", "", ""},
      {"Init upper case",
       "<?InstructionProcessor Init=\"TRUE\" InitPath=\"Startup\" BaseRunPathVar=\"APPVAR_RunPath\"?>",
       "yes", "Work"},
      {"target in other case",
       "<?instructionprocessor InitPath=\"Startup\" Init=\"True\" BaseRunPathVar=\"APPVAR_RunPath\"?>",
       "yes", "Work"},
      {"InitPath names no element",
       "<?InstructionProcessor Init=\"True\" InitPath=\"Nowhere\" BaseRunPathVar=\"APPVAR_RunPath\"?>",
       "", ""},
      {"no BaseRunPathVar", "<?InstructionProcessor Init=\"True\" InitPath=\"Startup\"?>", "yes", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own processor and its own file, so one case's start-up cannot affect the
    // next.
    TzuvInstructionProcessor processor;
    processor.SetInstructionFile(WriteScript("pi" + std::to_string(++n) + ".xml", c.instruction));
    EXPECT_EQ(processor.cpI().Parser().GetVariable("started"), c.started);
    EXPECT_EQ(processor.InstructionPath(), c.path);
  }
}

TEST_F(InstructionProcessorTest, StartUpErrorsReachTheCallerWithTheFileSet) {
  const std::string noInitPath = WriteScript("noinitpath.xml", "<?InstructionProcessor Init=\"True\"?>");
  // Init without InitPath leaves the module path empty, so the storage error reaches the caller.
  // The file name is still recorded.
  EXPECT_EQ(ErrorMessageOf([&] { processor_->SetInstructionFile(noInitPath); }),
            "Data path location not specified on ReadValues");
  EXPECT_EQ(processor_->InstructionFile(), noInitPath);

  TzuvInstructionProcessor missing;
  const std::string absent = dir_.Path("absent.xml");
  EXPECT_EQ(ErrorMessageOf([&] { missing.SetInstructionFile(absent); }),
            "Storage name invalid (" + absent + ").  Cannot load storage data.");
  EXPECT_EQ(missing.InstructionFile(), absent);
}

TEST_F(InstructionProcessorTest, ProcessingInstructionAttributes) {
  struct Case {
    const char* data;
    const char* name;
    const char* value;
  };
  // Names match exactly and must be followed directly by =". For example, with "<InitPath=\"A/B\"
  // Init=\"True\">" and the name "Init", the first attribute fails because "Path" follows the
  // name, and the second gives "True". An unclosed value runs to the end of the data, including
  // the ">".
  const std::vector<Case> cases = {
      {"<InitPath=\"A/B\" Init=\"True\">", "Init", "True"},
      {"<InitPath=\"A/B\" Init=\"True\">", "InitPath", "A/B"},
      {"<InitPath=\"A/B\">", "Init", ""},
      {"<Init=\"True\">", "init", ""},          // the name's letter case counts
      {"<Init = \"True\">", "Init", ""},        // nothing may stand between name and ="
      {"<Init=\"\" InitPath=\"x\">", "Init", ""},
      {"<Init=\"open to the end>", "Init", "open to the end>"},
      {"<Init=\"True\">", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " / " + c.name);
    EXPECT_EQ(TzuvInstructionProcessor::GetPIAttribute(c.data, c.name), c.value);
  }
}

TEST_F(InstructionProcessorTest, ProcessAndExecutePassErrorsThrough) {
  processor_->SetInstructionFile(kProcessorScript);
  processor_->SetInstructionPath("Requests/Failing");
  // Execution stops at the failing statement: "before" is set, "after" is not, and no reader is
  // left running.
  EXPECT_EQ(ErrorMessageOf([&] { processor_->Process(); }), "Request failed");
  EXPECT_EQ(Var("before"), "1");
  EXPECT_EQ(Var("after"), "");
  EXPECT_EQ(processor_->cpI().RunningReaderCount(), 0);

  // Execute runs a statement string directly, with the inner Uppercase call giving the value that
  // SetVar stores.
  processor_->Execute("[SetVar(\"executed\",[Uppercase(\"done\")])]");
  EXPECT_EQ(Var("executed"), "DONE");
  EXPECT_EQ(ErrorMessageOf([&] { processor_->Execute("[NoSuchRoutine()]"); }),
            "Routine or variable not recognized: NoSuchRoutine()");
}

TEST_F(InstructionProcessorTest, RunVariablesArriveUnchanged) {
  // Quotes, brackets, braces, commas and line breaks must all survive the round trip, and
  // "[Abort(...)]" must be stored as text, not run.
  const std::vector<std::string> values = {
      "",
      "plain",
      "say \"hello\"",
      "\"",
      "\"\"",
      "a, b,, c,",
      "[Abort(\"must not run\")]",
      "{APPVAR_RunPath} and {",
      "}] closing brace and bracket",
      "(balanced (parentheses))",
      " leading and trailing blanks ",
      "line\r\nbreak",
      "Grüße €",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    processor_->SetRunVariable("APPVAR_Value", value);
    EXPECT_EQ(Var("APPVAR_Value"), value);
    EXPECT_EQ(processor_->GetRunVariable("APPVAR_Value"), value);
  }
  // Names travel the same way.
  processor_->SetRunVariable("name with \"quotes\", [brackets] and {braces}", "v");
  EXPECT_EQ(processor_->GetRunVariable("name with \"quotes\", [brackets] and {braces}"), "v");
  EXPECT_EQ(processor_->GetRunVariable("never set"), "");
}

TEST_F(InstructionProcessorTest, UnbalancedParenthesesFailWithTheParserError) {
  processor_->SetRunVariable("v", "before");
  const std::string error = ErrorMessageOf([&] { processor_->SetRunVariable("v", "smile :)"); });
  // rfind with position 0 checks that the message starts with the parser's mismatch text. The
  // failed call leaves "v" at its old value.
  EXPECT_EQ(error.rfind("Square bracket mismatch of 1\r\n", 0), 0u) << error;
  EXPECT_EQ(Var("v"), "before");
  EXPECT_EQ(ErrorMessageOf([&] { processor_->GetRunVariable("open ("); })
                .rfind("Square bracket mismatch of 1\r\n", 0),
            0u);
}

TEST_F(InstructionProcessorTest, DefinedSetsAreAskedAfterTheEngineSetsInDefinitionOrder) {
  int first = 0, second = 0;
  processor_->DefineInsInterface(&first, RecordingClass<TRecordingSet>(nullptr, "first"));
  processor_->DefineInsInterface(&second, RecordingClass<TOtherRecordingSet>(nullptr, "second"));
  ASSERT_EQ(processor_->InterfaceCount(), 2);
  // Interface(0) is the first set defined. Both Data and the pData given to the constructor are
  // the object passed to DefineInsInterface.
  auto& set = static_cast<TRecordingSet&>(processor_->Interface(0));
  EXPECT_EQ(set.Data(), &first);
  EXPECT_EQ(set.constructedWith_, &first);
  EXPECT_EQ(set.cpI(), &processor_->cpI());
  EXPECT_EQ(processor_->Interface(1).Data(), &second);

  // Both sets know Probe: the one defined first answers.
  processor_->SetInstructionFile(kProcessorScript);
  processor_->SetInstructionPath("Requests/Probe");
  processor_->Process();
  // Both sets define Probe, and the set defined first answers.
  EXPECT_EQ(Var("probe"), "first");
  // The engine's count check applies to defined sets.
  EXPECT_EQ(ErrorMessageOf([&] { processor_->Execute("[Probe(\"extra\")]"); }),
            "Probe: 1 items found but 0 expected.\r\nextra\r\n");
}

TEST_F(InstructionProcessorTest, SetsCannotBeUndefined) {
  int data = 0, other = 0;
  // Undefining with no sets, or for an object that has no set, does nothing. Only a matching
  // object throws, and the set stays.
  processor_->UndefineInsInterface(&data);  // no sets: nothing happens
  processor_->DefineInsInterface(&data, RecordingClass<TRecordingSet>(nullptr, "a"));
  processor_->UndefineInsInterface(&other);  // no set of that object
  EXPECT_EQ(ErrorMessageOf([&] { processor_->UndefineInsInterface(&data); }),
            "RemoveInterface not implemented");
  EXPECT_EQ(processor_->InterfaceCount(), 1);
}

TEST_F(InstructionProcessorTest, AnEmptySetClassIsRefused) {
  // Both an empty function and a factory returning nullptr are refused, and no set is added.
  EXPECT_EQ(ErrorMessageOf([&] { processor_->DefineInsInterface(nullptr, {}); }),
            "The interface class made no interface");
  EXPECT_EQ(ErrorMessageOf([&] {
              processor_->DefineInsInterface(nullptr, [](void*) { return nullptr; });
            }),
            "The interface class made no interface");
  EXPECT_EQ(processor_->InterfaceCount(), 0);
}

TEST_F(InstructionProcessorTest, DestructionFreesTheSetsInOrderBeforeTheEngine) {
  std::vector<std::string> trace;
  // The handler collects the processor's log lines, which interleave with the sets' destructor
  // traces.
  processor_->OnLogMessage = [&trace](const std::string& msg) { trace.push_back(msg); };
  processor_->DefineInsInterface(nullptr, RecordingClass<TRecordingSet>(&trace, "A"));
  processor_->DefineInsInterface(nullptr, RecordingClass<TOtherRecordingSet>(&trace, "B"));
  processor_->DefineInsInterface(nullptr, RecordingClass<TRecordingSet>(&trace, "C"));
  ASSERT_NE(GlobalLogger(), nullptr);
  processor_.reset();
  // Sets A, B and C are freed in definition order, each while the engine is still alive, and only
  // then is the cpI object freed.
  const std::vector<std::string> expected = {
      "TzuvInstructionProcessor.Destroy",
      "Free 3 cpI interfaces",
      "Free interface TRecordingSet",
      "~A (engine alive)",
      "Free interface TOtherRecordingSet",
      "~B (engine alive)",
      "Free interface TRecordingSet",
      "~C (engine alive)",
      "Free interfaces list",
      "free cpI object",
      "TzuvInstructionProcessor inherited destroy",
  };
  EXPECT_EQ(trace, expected);
  // Once the processor is gone, the engine's logger is gone too.
  EXPECT_EQ(GlobalLogger(), nullptr);
}

TEST_F(InstructionProcessorTest, LogMessagesGoToTheHandlerWhenOneIsSet) {
  // With no handler set, the message is simply dropped.
  processor_->AddLogMessage("nobody listens");
  std::vector<std::string> trace;
  processor_->OnLogMessage = [&trace](const std::string& msg) { trace.push_back(msg); };
  processor_->AddLogMessage("first");
  EXPECT_EQ(trace, std::vector<std::string>{"first"});
  // The handler refers to the local trace, which ends before the fixture destroys processor_.
  processor_->OnLogMessage = nullptr;  // nothing logged on destruction
}

TEST_F(InstructionProcessorTest, InputStreamReachesTheSystemSet) {
  // GetInputStream is a routine of the system set, which returns the text given to SetInputStream.
  processor_->SetInputStream("<request/>");
  processor_->Execute("[SetVar(\"in\",[GetInputStream()])]");
  EXPECT_EQ(Var("in"), "<request/>");
}

// The HTTP set reads its time-outs from the same variables that SetRunVariable writes.
TEST_F(InstructionProcessorTest, HttpSetReadsTheRunVariables) {
  // The HTTP set is the only set defined here, so it sits at index 0.
  processor_->DefineInsInterface(nullptr, InterfaceClassOf<TzuvHTTP_cpIII>());
  processor_->SetRunVariable("APPVAR_Timeout_Connect", "7");
  processor_->Execute("[HTTPInitServer()]");
  const auto& http = static_cast<TzuvHTTP_cpIII&>(processor_->Interface(0));
  ASSERT_NE(http.ServerObject(), nullptr);
  // The connect time-out is given in seconds, so 7 becomes 7000 ms.
  EXPECT_EQ(http.ServerObject()->ConnectTimeoutMs(), 7000);
}

}  // namespace
}  // namespace zuv
