/*
 * Exercises the engine's built-in routine set by resolving statements and by running named
 * sections of a test script. SystemRoutinesTest points the engine at that script, so RunModule
 * only sets an instruction path and runs. Derived fixtures hand the engine a different process
 * command line, whose arguments are already Parameter_ variables when a test body starts. Cases
 * cover the registration table, argument-count errors, parameters and start-folder file names,
 * comparisons, Abort, the variable routines, the Repeat, RepeatWhile, CacheVar and IfThenInst
 * constructs, user messages, logging, Echo and the process log.
 */
#include "engine/system_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/parser.h"
#include "foundation/logger.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/command_line.h"
#include "platform/paths.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

// ZUV_TEST_DATA_DIR comes from the build; the script holds the sections RunModule names, such as
// "Params" and "Constructs/Repeat".
const std::string kEngineScript = std::string(ZUV_TEST_DATA_DIR) + "/engine_script.xml";

// An engine over the test script, with its temporary folder (and so "Messages.txt") in a
// fresh folder and the given process command line.
class SystemRoutinesTest : public EngineFixture {
 protected:
  // The command line goes to the base fixture, so it is in place before any test body reads
  // parameters.
  explicit SystemRoutinesTest(const std::string& commandLine = "prog")
      : EngineFixture(commandLine) {
    engine_->SetFileName(kEngineScript);
  }
  // SetConsoleProgram is static, so without this reset a test that turned it on would make Echo
  // print in later tests.
  ~SystemRoutinesTest() override { TzuvIISystem_cpII::SetConsoleProgram(false); }

  std::string Var(const std::string& name) { return engine_->Parser().GetVariable(name); }
  void SetVar(const std::string& name, const std::string& value) {
    engine_->Parser().SetVariable(name, value);
  }
  // The path selects a section of the script file; Run executes it against the same parser that
  // Var and SetVar use.
  void RunModule(const std::string& path) {
    engine_->SetInstructionPath(path);
    engine_->Run();
  }
  // Messages.txt is read from the fixture's folder, which serves as the engine's temporary folder.
  std::string Messages() { return dir_.Read("Messages.txt"); }
  // Lines are matched by their end, so any text a log line carries before the message does not
  // matter.
  bool GlobalLogHas(const std::string& line) {
    const std::vector<std::string>& lines = GlobalLogger()->Lines();
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
             // The size check comes first because compare throws std::out_of_range when the start
             // position is past the line's length.
             return l.size() >= line.size() && l.compare(l.size() - line.size(), line.size(), line) == 0;
           }) != lines.end();
  }
};

// The broker keeps routines in registration order, duplicates included.
TEST_F(SystemRoutinesTest, RoutinesAreRegisteredInTableOrder) {
  const TInstructionsBroker& broker = engine_->SystemSet().InstructionsBroker();
  // 111 entries for 109 names: ResolveVar and XXX stand twice.
  const std::vector<std::string> expected = {
      "GetParamCount", "GetParamByIndex", "GetParamByName", "SetParamVars", "Sum", "Multiply",
      "Abort", "RunAtPath", "IncludeScript", "ScriptPathExists", "ThisScriptFileName",
      "LessThan", "GreaterThan", "Equal", "NotEqual", "IfThen", "DATE", "TIME", "FormatDate",
      "SERIALDATE", "SERIALTIME", "CurrentYear", "DaysBetween", "SecondsBetween", "IncDay",
      "IncMonth", "IncYear", "Yesterday", "APPNAME", "APPVERSION", "RunProgram", "APPDATE",
      "NEWGUID", "LOGGING", "GetVar", "SetVar", "ResolveVar", "ResolveVar", "GetIniSectionCount",
      "GetIniSectionByIndex", "GetIniValue", "GetIniNameValuesCount", "GetIniNameValues",
      "SetIniValue", "GetRegValue", "DirFileExists", "DeleteFile", "RenameFile", "IndexOfValue",
      "ValueByIndex", "CopyFile", "ForceDirectories", "list_Create", "list_Release",
      "list_Count", "list_GetByIndex", "list_SetByIndex", "list_Add", "list_Delete",
      "list_Remove", "list_IndexOf", "list_Insert", "list_Clear", "list_Pack",
      "list_DelimitedText", "array_list_Create", "array_list_Release", "array_list_Count",
      "array_list_GetByIndex", "array_list_Add", "array_list_Delete", "array_list_Remove",
      "array_list_IndexOf", "array_list_Insert", "array_list_Clear", "Echo", "UserMessageClear",
      "UserMessageAdd", "UserMessageGetList", "AddToLog", "UserMessageShow", "ShowMessage",
      "InputBox", "OpenDialog", "FormatIn", "FormatOut", "LoadFromFile", "SaveToFile",
      "AppendToFile", "FileDateStr", "EncryptText", "DecryptText", "EncryptTextNoSpace",
      "DecryptTextNoSpace", "ExtractFilePath", "ExtractFileName", "GetTempFile",
      "DeleteTempFiles", "GetVarCount", "GetVarNameByIndex", "GetVarValueByIndex", "Sleep",
      "ValidObjAlias", "ExpandFileName", "ChangeFileExt", "XXX", "XXX", "USA2Num",
      "GetInputStream", "HMACSignRequest", "GetISOUTCTime"};
  std::vector<std::string> names;
  for (int i = 0; i < broker.Count(); ++i) names.push_back(broker.Name(i));
  EXPECT_EQ(names, expected);
  // GetIndex ignores case and returns the first of two equal names: 36 rather than 37, and 105
  // rather than 106.
  EXPECT_EQ(broker.GetIndex("resolvevar"), 36);
  EXPECT_EQ(broker.GetIndex("xxx"), 105);
  // Each of these resolves to empty text.
  EXPECT_EQ(Resolve("[ResolveVar(\"none\")][XXX()][xxx()]"), "");
}

// The WrongCount section calls SetVar with one argument; Run must throw, so reaching FAIL means no
// error came.
TEST_F(SystemRoutinesTest, WrongArgumentCountFailsWithTheItemCountMessage) {
  engine_->SetInstructionPath("WrongCount");
  try {
    engine_->Run();
    FAIL();
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "SetVar: 1 items found but 2 expected.\r\na\r\n");
  }
  // The last variable is still the one the command line made, so the failing SetVar added nothing.
  EXPECT_EQ(engine_->Parser().VariableListName(engine_->Parser().VariableListCount() - 1),
            "Parameter_Count");  // nothing was set
  // With no arguments, the message ends right after the counts line.
  EXPECT_EQ(Error("[GetVar()]"), "GetVar: 0 items found but 1 expected.\r\n");
  EXPECT_EQ(Error("[IfThen(\"1\",\"a\")]"), "IfThen: 2 items found but 3 expected.\r\n1\r\na\r\n");
}

class CommandLineTest : public SystemRoutinesTest {
 protected:
  // The line mixes pairs, a bare flag, a pair whose value holds '=', and a quoted argument with a
  // space.
  CommandLineTest()
      : SystemRoutinesTest("prog carrierid=X silent=1 -debug a=b=c \"two words\"") {}
};

// A pair splits at its first '=' and names ignore case; Parameter_INDEXn holds a pair's value or a
// bare argument's text, INDEX0 holds the program's path rather than "prog", and the count leaves
// out index 0.
TEST_F(CommandLineTest, ParametersBecomeVariablesAndAreLogged) {
  EXPECT_EQ(Var("Parameter_carrierid"), "X");
  EXPECT_EQ(Var("PARAMETER_SILENT"), "1");
  EXPECT_EQ(Var("Parameter_a"), "b=c");
  EXPECT_EQ(Var("Parameter_INDEX0"), platform::ProgramPath());
  EXPECT_EQ(Var("Parameter_INDEX1"), "X");
  EXPECT_EQ(Var("Parameter_INDEX2"), "1");
  EXPECT_EQ(Var("Parameter_INDEX3"), "-debug");
  EXPECT_EQ(Var("Parameter_INDEX4"), "b=c");
  EXPECT_EQ(Var("Parameter_INDEX5"), "two words");
  EXPECT_EQ(Var("Parameter_Count"), "5");
  // A bare flag sets no named variable.
  EXPECT_EQ(Var("Parameter_-debug"), "");
  // The raw command line and each Parameter_ variable are logged, but Parameter_Count is not.
  EXPECT_TRUE(GlobalLogHas("CommandLine: prog carrierid=X silent=1 -debug a=b=c \"two words\""));
  EXPECT_TRUE(GlobalLogHas("Parameter_carrierid=X"));
  EXPECT_TRUE(GlobalLogHas("Parameter_INDEX1=X"));
  EXPECT_TRUE(GlobalLogHas("Parameter_INDEX5=two words"));
  EXPECT_FALSE(GlobalLogHas("Parameter_Count=5"));
}

TEST_F(CommandLineTest, ParameterRoutines) {
  RunModule("Params");
  EXPECT_EQ(Var("cid"), "X");
  EXPECT_EQ(Var("pc"), "5");
  EXPECT_EQ(Var("p1"), "carrierid=X");
  // GetParamByIndex returns the whole argument text, and empty text past the end or below 0;
  // GetParamByName ignores case and answers "1" for a bare flag.
  const struct {
    const char* statement;
    const char* result;
  } cases[] = {
      {"[GetParamByName(\"SILENT\")]", "1"},  {"[GetParamByName(\"-Debug\")]", "1"},
      {"[GetParamByName(\"a\")]", "b=c"},     {"[GetParamByName(\"absent\")]", ""},
      {"[GetParamByIndex(\"3\")]", "-debug"}, {"[GetParamByIndex(\"5\")]", "two words"},
      {"[GetParamByIndex(\"6\")]", ""},       {"[GetParamByIndex(\"-1\")]", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve(c.statement), c.result) << c.statement;
  EXPECT_EQ(Resolve("[GetParamByIndex(\"0\")]"), platform::ProgramPath());
  EXPECT_EQ(Error("[GetParamByIndex(\"one\")]"), "'one' is not a valid integer value");
  // SetParamVars sets the variables again, over what scripts changed.
  SetVar("Parameter_silent", "0");
  // SetParamVars builds the variables again from the command line, overwriting the value the
  // script set.
  Resolve("[SetParamVars()]");
  EXPECT_EQ(Var("Parameter_silent"), "1");
}

// The folder the program was started in, holding files named like parameters; set before the
// engine reads its command line.
class StartFolderWithPairNamedFiles {
 protected:
  // Files whose names read like pairs; the start folder must be set here, because this base is
  // built before the engine fixture.
  StartFolderWithPairNamedFiles() {
    for (const char* name : {"carrierid=EVIL", "silent=1"}) start_.Write(name, "x");
    platform::SetStartFolder(start_.Path());
  }
  ~StartFolderWithPairNamedFiles() { platform::SetStartFolder({}); }

  testsupport::TempDir start_;
};

// Bases are built in the order they are listed, so the start folder is set before
// SystemRoutinesTest builds the engine that reads the command line; destruction runs in reverse
// order.
class FileArgumentsTest : protected StartFolderWithPairNamedFiles, public SystemRoutinesTest {
 protected:
  // The first two arguments name files in the start folder, and only the last one is a pair.
  FileArgumentsTest() : SystemRoutinesTest("prog carrierid=EVIL silent=1 carrierid=X") {}
};

// A parameter that names an existing file from the start folder is a file name, never a
// pair: it sets no variable of its own and answers no name.
TEST_F(FileArgumentsTest, AParameterNamingAFileIsNoNamedPair) {
  // Only the third argument sets Parameter_carrierid, and "silent=1" sets no variable, though the
  // raw texts still fill INDEX1 and INDEX2.
  EXPECT_EQ(Var("Parameter_carrierid"), "X");
  EXPECT_EQ(Var("Parameter_silent"), "");
  EXPECT_EQ(Var("Parameter_INDEX1"), "carrierid=EVIL");
  EXPECT_EQ(Var("Parameter_INDEX2"), "silent=1");
  EXPECT_EQ(Var("Parameter_INDEX3"), "X");
  EXPECT_EQ(Resolve("[GetParamByName(\"carrierid\")]"), "X");
  EXPECT_EQ(Resolve("[GetParamByName(\"silent\")]"), "");
  // The file-name argument answers to its full text with "1", as a bare flag does.
  EXPECT_EQ(Resolve("[GetParamByName(\"silent=1\")]"), "1");
}

// Two numbers compare as numbers; if either side is not a number they compare as text, where case
// counts for order, so "abc" is greater than "ABC" and "B" is less than "a". Equal and NotEqual
// trim and ignore case but keep inner spaces. IfThen takes "yes" and "TRUE" as true, while "2",
// empty text and " 1" choose the else value.
TEST_F(SystemRoutinesTest, ComparisonsAndChoice) {
  const struct {
    const char* statement;
    const char* result;
  } cases[] = {
      {"[LessThan(\"10\",\"9\")]", "0"},      // numbers
      {"[LessThan(\"10\",\"9x\")]", "1"},     // text
      {"[LessThan(\"-3\",\"2.5\")]", "1"},
      {"[LessThan(\"2\",\"2\")]", "0"},
      {"[GreaterThan(\"2\",\"2\")]", "0"},
      {"[GreaterThan(\"abc\",\"ABC\")]", "1"},
      {"[LessThan(\"B\",\"a\")]", "1"},
      {"[LessThan(\"\",\"1\")]", "1"},         // empty text is no number
      {"[Equal(\" Yes \",\"yes\")]", "1"},
      {"[Equal(\"a b\",\"ab\")]", "0"},
      {"[NotEqual(\"a\",\"b\")]", "1"},
      {"[NotEqual(\"A\",\"a\")]", "0"},
      {"[IfThen(\"yes\",\"A\",\"B\")]", "A"},
      {"[IfThen(\"TRUE\",\"A\",\"B\")]", "A"},
      {"[IfThen(\"2\",\"A\",\"B\")]", "B"},
      {"[IfThen(\"\",\"A\",\"B\")]", "B"},
      {"[IfThen(\" 1\",\"A\",\"B\")]", "B"},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve(c.statement), c.result) << c.statement;
  SetVar("cr", "x\r\n");
  // The trailing CR LF is trimmed like spaces, so "x\r\n" equals "X".
  EXPECT_EQ(Resolve("[Equal({cr},\"X\")]"), "1");
  // Text that looks like a number but does not convert raises an error rather than falling back to
  // a text comparison.
  EXPECT_EQ(Error("[LessThan(\"1-2\",\"3\")]"), "'1-2' is not a valid floating point value");
  EXPECT_EQ(Error("[GreaterThan(\"1\",\"1..2\")]"), "'1..2' is not a valid floating point value");
}

// Arguments are resolved before IfThen picks one, so both SetVar calls run.
TEST_F(SystemRoutinesTest, IfThenRunsBothSidesBeforeChoosing) {
  Resolve("[IfThen(\"1\",[SetVar(\"t\",\"ran\")],[SetVar(\"e\",\"ran\")])]");
  EXPECT_EQ(Var("t"), "ran");
  EXPECT_EQ(Var("e"), "ran");
}

// Statements before Abort keep their effect, the rest of the statement is skipped, and the error
// message is the script's own text.
TEST_F(SystemRoutinesTest, AbortStopsTheStatementWithTheScriptsText) {
  EXPECT_EQ(Error("[SetVar(\"a\",\"1\")][Abort(\"Carrier not found\")][SetVar(\"b\",\"1\")]"),
            "Carrier not found");
  EXPECT_EQ(Var("a"), "1");
  EXPECT_EQ(Var("b"), "");
  // Even an empty Abort text raises EParserObj, with an empty message.
  try {
    Resolve("[Abort(\"\")]");
    FAIL();
  } catch (const EParserObj& e) {
    EXPECT_STREQ(e.what(), "");
  }
}

// GetVarCount matches the parser's variable count; an index that is empty, negative or past the
// end gives empty text, and a non-integer index raises an error.
TEST_F(SystemRoutinesTest, VariableRoutines) {
  const int count = engine_->Parser().VariableListCount();
  EXPECT_EQ(Resolve("[GetVarCount()]"), std::to_string(count));
  EXPECT_EQ(Resolve("[GetVarNameByIndex(\"0\")]"), "$WinDir");
  EXPECT_EQ(Resolve("[GetVarValueByIndex(\"3\")]"), "\r\n");
  EXPECT_EQ(Resolve("[GetVarNameByIndex(\"\")][GetVarValueByIndex(\"\")]"), "");
  EXPECT_EQ(Resolve("[GetVarNameByIndex(\"9999\")][GetVarValueByIndex(\"-1\")]"), "");
  EXPECT_EQ(Error("[GetVarNameByIndex(\"x\")]"), "'x' is not a valid integer value");
  // Variable names ignore case, so the second SetVar overwrites the first and the count rises by
  // one only.
  Resolve("[SetVar(\"Name\",\"v1\")][SetVar(\"NAME\",\"v2\")]");
  EXPECT_EQ(Resolve("[GetVarCount()]"), std::to_string(count + 1));
  EXPECT_EQ(Resolve("[GetVar(\"name\")]"), "v2");
  SetVar("stmt", "[Uppercase(\"run\")]");
  // ResolveVar resolves the stored text as a statement, while GetVar returns it unchanged.
  EXPECT_EQ(Resolve("[ResolveVar(\"stmt\")]"), "RUN");
  EXPECT_EQ(Resolve("[GetVar(\"stmt\")]"), "[Uppercase(\"run\")]");
}

TEST_F(SystemRoutinesTest, ScriptPathExistsLooksInTheRunningFile) {
  RunModule("Modules/Exists");
  EXPECT_EQ(Var("hasInner"), "1");
  EXPECT_EQ(Var("hasNone"), "0");
  // ThisScriptFileName gives the full path the fixture set.
  EXPECT_EQ(Resolve("[ThisScriptFileName()]"), kEngineScript);
}

TEST_F(SystemRoutinesTest, RepeatRunsTheBodyWithTheLoopVariable) {
  RunModule("Constructs/Repeat");
  EXPECT_EQ(Messages(), "Round 1\r\nRound 2\r\nRound 3\r\n");
  // After the loop, the variable keeps the last round's number.
  EXPECT_EQ(Var("i"), "3");

  SetVar("n", "0");
  // A count of 0 never runs the body, so the Abort does not fire and n keeps its value; the
  // construct resolves to empty text.
  EXPECT_EQ(Resolve("<[Repeat#COUNT#0#/COUNT##VAR#n#/VAR#[Abort(\"ran\")]]>"), "<>");
  EXPECT_EQ(Var("n"), "0");
  SetVar("times", "2");
  // Sections may come in any order and are resolved first: the variable name becomes "K" and the
  // count comes from {times}, so after two rounds K holds 2.
  Resolve("[Repeat#VAR#[Uppercase(\"k\")]#/VAR##COUNT#{times}#/COUNT#[SetVar(\"seen\",{K})]]");
  EXPECT_EQ(Var("seen"), "2");
}

// A count that is not a number or is negative, and a missing VAR section, are refused; each
// message is followed by CR LF and the bracket's content.
TEST_F(SystemRoutinesTest, RepeatErrors) {
  const std::string badCount = "Repeat#COUNT#x#/COUNT##VAR#i#/VAR#body";
  EXPECT_EQ(Error("[" + badCount + "]"),
            "Repeat count must be set with #COUNT#999#/COUNT#.\r\n" + badCount);
  EXPECT_EQ(Error("[Repeat#COUNT#-999#/COUNT##VAR#i#/VAR#]"),
            "Repeat count must be set with #COUNT#999#/COUNT#.\r\nRepeat#COUNT#-999#/COUNT##VAR#i#/VAR#");
  EXPECT_EQ(Error("[Repeat#COUNT#2#/COUNT#body]"),
            "Repeat variable must be set with #VAR#Variable#/VAR#.\r\nRepeat#COUNT#2#/COUNT#body");
  // Any bracket that begins with the word is the construct.
  EXPECT_EQ(Error("[RepeatCount(1)]"),
            "Repeat count must be set with #COUNT#999#/COUNT#.\r\nRepeatCount(1)");
}

TEST_F(SystemRoutinesTest, RepeatWhileLoopsUntilTheConditionFails) {
  RunModule("Constructs/While");
  EXPECT_EQ(Var("s"), "xxx");
  // An empty condition and a condition whose own evaluation fails end the loop with the
  // construct's messages, while an Abort inside the condition ends it with the Abort's own text.
  EXPECT_EQ(Error("[RepeatWhile#BOOL##/BOOL#[SetVar(\"a\",\"1\")]]"),
            "RepeatWhile condition must be set with #BOOL#Condition#/BOOL#.\r\n"
            "RepeatWhile#BOOL##/BOOL#[SetVar(\"a\",\"1\")]");
  EXPECT_EQ(Error("[RepeatWhile#BOOL#[LessThan(\"1-2\",\"3\")]#/BOOL#x]"),
            "RepeatWhile condition count must result in boolean #BOOL#1#/BOOL#.\r\n"
            "RepeatWhile#BOOL#[LessThan(\"1-2\",\"3\")]#/BOOL#x");
  EXPECT_EQ(Error("[RepeatWhile#BOOL#[Abort(\"stop\")]#/BOOL#x]"), "stop");
}

// CacheVar stores the statement text as it stands, so the statement runs only when the variable is
// later resolved.
TEST_F(SystemRoutinesTest, CacheVarStoresTheStatementUnresolved) {
  RunModule("Constructs/Cache");
  EXPECT_EQ(Var("cmd"), "[SetVar(\"cached\",\"ran\")]");
  EXPECT_EQ(Var("afterCache"), "");
  EXPECT_EQ(Var("cached"), "ran");

  Resolve("[CacheVar(#VAR#logIt#/VAR#\"[AddToLog(\"hello from cache\")]\")]");
  EXPECT_FALSE(GlobalLogHas("hello from cache"));
  // Only now does the cached AddToLog run.
  Resolve("[ResolveVar(\"logIt\")]");
  EXPECT_TRUE(GlobalLogHas("hello from cache"));

  // The variable name is itself resolved, giving "V", and the stored text keeps the space that
  // follows the VAR section.
  Resolve("[CacheVar(#VAR#[Uppercase(\"v\")]#/VAR# \"x\")]");
  EXPECT_EQ(Var("V"), " \"x");
  EXPECT_EQ(Error("[CacheVar(\"x\")]"),
            "ProcessSetInstVar must be set with #VAR#VarName#/VAR#.\r\nCacheVar(\"x\")");
}

// IfThenInst resolves only the chosen branch and yields the condition's value; the If section sets
// r and b from the variable a.
TEST_F(SystemRoutinesTest, IfThenInstRunsOneBranchAndYieldsTheCondition) {
  for (const auto& [a, r, b] : {std::tuple{"1", "1", "yes"}, std::tuple{"0", "0", "no"}}) {
    SetVar("a", a);
    RunModule("Constructs/If");
    EXPECT_EQ(Var("r"), r);
    EXPECT_EQ(Var("b"), b);
  }
  EXPECT_EQ(Resolve("[IfThenInst(#IF#0#/IF##THEN#[Abort(\"x\")]#/THEN##ELSE#[SetVar(\"e\",\"1\")]#/ELSE#)]"),
            "0");
  EXPECT_EQ(Var("e"), "1");
  // Marker words ignore case, the condition is trimmed to "1", and ELSE may be left out.
  EXPECT_EQ(Resolve("[IfThenInst(#if# 1 #/if##then#[SetVar(\"t\",\"1\")]#/then#)]"), "1");
  EXPECT_EQ(Var("t"), "1");
  // Without an IF section the construct fails with its syntax text, followed by the statement.
  EXPECT_EQ(Error("[IfThenInst(#THEN#x#/THEN#)]"),
            "Syntax: IfThenInst(#IF#statement#/IF# #THEN#statement#/THEN# #ELSE#statement#/ELSE#)"
            "\r\nIf nested, all outer statements must contain at least IF and THEN.\r\n\r\n"
            "IfThenInst(#THEN#x#/THEN#)");
  // A missing closing marker leaves the section empty.
  EXPECT_EQ(Error("[IfThenInst(#IF#1)]").substr(0, 7), "Syntax:");
}

TEST_F(SystemRoutinesTest, NestedIfThenInstKeepsItsOwnSections) {
  const struct {
    const char* outer;
    const char* inner;
    const char* path;
  } cases[] = {{"1", "1", "both"}, {"1", "0", "outer only"}, {"0", "1", "none"}, {"0", "0", "none"}};
  // Each run starts with path empty, so its final value shows which nested branches ran.
  for (const auto& c : cases) {
    SetVar("outer", c.outer);
    SetVar("inner", c.inner);
    SetVar("path", "");
    RunModule("Constructs/Nested");
    EXPECT_EQ(Var("path"), c.path) << c.outer << c.inner;
  }
}

TEST_F(SystemRoutinesTest, UserMessagesGoToMessagesTxtInTheTemporaryFolder) {
  // UserMessageAdd keeps messages in memory and writes the whole list to Messages.txt in the
  // temporary folder.
  RunModule("Messages");
  EXPECT_EQ(Messages(), "First message\r\nSecond message\r\n");
  EXPECT_EQ(Var("list"), "First message\r\nSecond message\r\n");
  EXPECT_EQ(Resolve("[UserMessageGetList(\"5\")]"), "");
  EXPECT_EQ(Resolve("[UserMessageGetList(\"x\")]"), "First message\r\nSecond message\r\n");
  EXPECT_EQ(Resolve("[UserMessageShow(\"0\")]"), "");
  Resolve("[UserMessageClear()]");
  EXPECT_EQ(Resolve("[UserMessageGetList(\"0\")]"), "");
  EXPECT_EQ(Messages(), "First message\r\nSecond message\r\n");  // cleared in memory only
  // An empty message log is never saved, so the file keeps the earlier messages.
  Resolve("[UserMessageAdd(\"\")]");
  EXPECT_EQ(Messages(), "First message\r\nSecond message\r\n");
  Resolve("[UserMessageAdd(\"Third\")]");
  // The file is rewritten whole, so after the clear it holds only the new message.
  EXPECT_EQ(Messages(), "Third\r\n");
}

TEST_F(SystemRoutinesTest, LoggingSwitchesTheProcessLog) {
  // LOGGING("0") stops AddToLog from reaching the process log, and LOGGING("Yes") turns it back
  // on.
  Resolve("[AddToLog(\"line one\")][LOGGING(\"0\")][AddToLog(\"line two\")][LOGGING(\"Yes\")]"
          "[AddToLog(\"line three\")]");
  EXPECT_TRUE(GlobalLogHas("line one"));
  EXPECT_FALSE(GlobalLogHas("line two"));
  EXPECT_TRUE(GlobalLogHas("line three"));
}

TEST_F(SystemRoutinesTest, EchoWritesOnlyInAConsoleProgram) {
  testing::internal::CaptureStdout();
  // Outside a console program, Echo prints nothing, logs nothing and is not count-checked.
  EXPECT_EQ(Resolve("[Echo(\"quiet\")][Echo()]"), "");  // no count check either
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(GlobalLogHas("quiet"));

  // With the flag set, Echo prints its text and a newline, logs it, and has its argument count
  // checked.
  TzuvIISystem_cpII::SetConsoleProgram(true);
  testing::internal::CaptureStdout();
  Resolve("[Echo(\"hello\")]");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
  EXPECT_TRUE(GlobalLogHas("hello"));
  EXPECT_EQ(Error("[Echo(\"a\",\"b\")]"), "Echo: 2 items found but 1 expected.\r\na\r\nb\r\n");
}

TEST_F(SystemRoutinesTest, ProcessLogIsWrittenWhenTheEngineEnds) {
  const std::string logFile = GlobalLogger()->FileName();
  // The log is moved into the fixture's folder so its file can be read after the engine ends.
  GlobalLogger()->SetFileName(dir_.Path("process.log"));
  Resolve("[AddToLog(\"last words\")]");
  // Ending the engine writes the process log to its file, and the global logger is null
  // afterwards.
  engine_.reset();
  EXPECT_EQ(GlobalLogger(), nullptr);
  EXPECT_NE(dir_.Read("process.log").find("last words\r\n"), std::string::npos);
  EXPECT_FALSE(logFile.empty());
}

}  // namespace
}  // namespace zuv

namespace zuv {
namespace {

TEST(SystemRoutineSet, NeedsAParser) {
  // Building the set without a parser throws.
  EXPECT_THROW(TzuvIISystem_cpII set(nullptr), platform::Exception);
}

TEST_F(SystemRoutinesTest, EndlessResolveVarRecursionEndsWithAnError) {
  // The cached statement resolves its own variable, so resolving it recurses until the engine's
  // nesting limit stops it.
  Resolve("[CacheVar(#VAR#self#/VAR#\"[ResolveVar(\"self\")]\")]");
  // rfind from position 0 checks only that the message begins with the text.
  EXPECT_EQ(Error("[ResolveVar(\"self\")]").rfind("Statement nesting too deep", 0), 0u);
  // The engine still resolves statements after the failure.
  EXPECT_EQ(Resolve("[Uppercase(\"still works\")]"), "STILL WORKS");
}

}  // namespace
}  // namespace zuv
