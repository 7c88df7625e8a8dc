#include "engine/parser.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/logger.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "|" : "") + items[i];
  return out;
}

// A parser with a few routines of its own: GetVar reads the parser's variables, Args shows
// the arguments it received ("count:a|b"), Raw returns its first argument, Nothing returns
// "NOTSET", Boom throws, Eval resolves the statement stored in a variable. Every call is recorded in order.
class ParserTest : public ::testing::Test {
 protected:
  ParserTest() : env_("TMPDIR", temp_.Path().c_str()) {
    parser_ = std::make_unique<TParserObj>();
    parser_->OnExecuteRoutineEvent = [this](const std::string& name, std::vector<std::string>& args,
                                            std::string& value) {
      calls_.push_back(name + "(" + Join(args) + ")");
      if (name == "GetVar" && args.size() == 1) value = parser_->GetVariable(args[0]);
      if (name == "Args") value = std::to_string(args.size()) + ":" + Join(args);
      if (name == "Raw" && !args.empty()) value = args[0];
      if (name == "Nothing") value = "NOTSET";
      if (name == "Boom") throw std::runtime_error("boom");
      if (name == "Eval" && args.size() == 1) value = parser_->ResolveVariable(args[0]);
    };
  }

  std::string Resolve(const std::string& statement) { return parser_->ResolveStatement(statement); }

  std::string ErrorOf(const std::string& statement) {
    try {
      parser_->ResolveStatement(statement);
    } catch (const EParserObj& e) {
      return e.what();
    }
    return "(no error)";
  }

  TempDir temp_;
  ScopedEnv env_;
  std::unique_ptr<TParserObj> parser_;
  std::vector<std::string> calls_;
};

// A global logger that keeps its lines in memory only.
void QuietGlobalLogger() {
  CreateGlobalLogger();
  GlobalLogger()->SetDenyDiskWrite(true);
  GlobalLogger()->SetIncludeTimeStamp(false);
  GlobalLogger()->SetIncludeMachineInfo(false);
  GlobalLogger()->ClearLog();
}

struct Case {
  const char* statement;
  const char* expected;
};

TEST_F(ParserTest, ResolvesTextLiteralsReferencesAndCalls) {
  parser_->SetVariable("name", "V");
  parser_->SetVariable("a", "n");
  parser_->SetVariable("nb", "deep");
  const Case cases[] = {
      {"plain letters", "plain letters"},
      {"a]b}c)d(e", "a]b}c)d(e"},
      {"\"say \"\"hi\"\"\"", "say \"hi\""},
      {"x\"lit, [not] {a call}\"y", "xlit, [not] {a call}y"},
      {"ab\"cd", "abcd"},  // ends inside a literal: kept, no error
      {"\"\"", ""},
      {"x{name}y", "xVy"},
      {"{NAME}", "V"},
      {"{{a}b}", "deep"},
      {"{missing}", ""},
      {"[Args(a,[Args(b,c)])]", "2:a|2:b|c"},
      {"[Raw(\"[Args()]\")]", "[Args()]"},  // results are never scanned again
      {"[Args()][Args( )]", "0:1:"},
      {"é[Raw(ü)]ß", "éüß"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.statement), c.expected) << c.statement;
}

TEST_F(ParserTest, NestedCallsRunInnermostAndLeftToRight) {
  EXPECT_EQ(Resolve("[Args(a,[Raw(x)],[Raw(y)])]"), "3:a|x|y");
  EXPECT_EQ(calls_, (std::vector<std::string>{"Raw(x)", "Raw(y)", "Args(a|x|y)"}));
}

TEST_F(ParserTest, ReferenceIsReadThroughGetVar) {
  parser_->SetVariable("v", "1");
  EXPECT_EQ(Resolve("{v}"), "1");
  EXPECT_EQ(calls_, (std::vector<std::string>{"GetVar(v)"}));
  calls_.clear();
  EXPECT_EQ(Resolve("{\"v\"}"), "1");  // quotes inside braces reach the argument splitter
  EXPECT_EQ(calls_, (std::vector<std::string>{"GetVar(v)"}));
}

TEST_F(ParserTest, SplitsArguments) {
  parser_->SetVariable("v", "V");
  const Case cases[] = {
      {"[Args(\"a,b\",c)]", "2:a,b|c"},
      {"[Args([Args(1,2)],3)]", "2:2:1|2|3"},
      {"[Args(x,,y)]", "3:x||y"},
      {"[Args(x,)]", "1:x"},
      {"[Args( )]", "1:"},
      {"[Args(f(1,2))]", "2:f(1|2)"},  // commas inside parentheses split
      {"[Args(\" a \",  b  )]", "2: a |b"},
      {"[Args( \"b\" )]", "1:b"},
      {"[Args(\"x\"\"y\")]", "1:x\"y"},
      // Plain stretches of two or more characters glued to a literal are resolved.
      {"[Args({v}\"y\")]", "1:Vy"},
      {"[Args(\"x\"{v})]", "1:xV"},
      {"[Args(\"x\"{v}\"y\")]", "1:xVy"},
      {"[Args(\"x\"{v}, z)]", "2:xV|z"},
      // A single glued character stays unresolved with the quote beside it.
      {"[Args(a\"b\")]", "1:a\"b"},
      {"[Args(\"a\"b\"c\")]", "1:a\"b\"c"},
      {"[Args(\"a\"b)]", "1:a\"b"},
      {"[Args(\"a\",b)]", "2:a|b"},
      {"[Args(é\"b\")]", "1:é\"b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.statement), c.expected) << c.statement;
}

// Glued stretches never eat into the literals beside them: the blanks inside the quotes
// stay, and text a routine returns keeps its own quotes and commas.
TEST_F(ParserTest, LiteralTextSurvivesGluedStretches) {
  const Case cases[] = {
      {"[Args(\"  a  \"  ,x)]", "2:  a  |x"},
      {"[Args(  \"  a  \"  )]", "1:  a  "},
      {"[Args(\"a\"[Raw(\"\"\"\")])]", "1:a\""},
      {"[Args([Raw(\"\"\"\")]\"a\")]", "1:\"a"},
      {"[Args(\"a\"[Raw(\"q,\")])]", "1:aq,"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.statement), c.expected) << c.statement;
}

TEST_F(ParserTest, ReportsUnbalancedStatements) {
  const Case cases[] = {
      {"[Args(a)", "Square bracket mismatch of 1\r\n[Args(a)"},
      {"x[Args(a)] [[Args(b)", "Square bracket mismatch of 2\r\nx[Args(a)] [[Args(b)"},
      {"{abc", "Curly bracket mismatch of 1\r\n{abc"},
      {"[Args(\"(\")]", "Square bracket mismatch of 1\r\n[Args(\"(\")]"},  // parentheses count in literals
      {"[Args(a[b)]", "Bracket mismatch of 1\r\na[b"},
      {"[Args(a])]", "Bracket mismatch of -1\r\na]"},
      {"[Args(\"abc)]", "Quote mismatch of 1\r\n\"abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.statement), c.expected) << c.statement;
  EXPECT_EQ(calls_, (std::vector<std::string>{"Args(a)"}));  // only the complete call ran
}

TEST_F(ParserTest, ReportsCallsThatNoRoutineAnswers) {
  QuietGlobalLogger();
  const Case cases[] = {
      {"[abc]", "Routine requires parenthesis (): abc"},
      {"x[Unknown(1)]", "Routine or variable not recognized: Unknown(1)"},
      {"[ Args(1)]", "Routine or variable not recognized:  Args(1)"},
      {"[Nothing()]", "Routine or variable not recognized: Nothing()"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.statement), c.expected) << c.statement;
  const auto& lines = GlobalLogger()->Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Routine or variable not recognized: Unknown(1)");
  FreeGlobalLogger();
  EXPECT_EQ(ErrorOf("[abc]"), "Routine requires parenthesis (): abc");  // no logger: only raised
}

TEST_F(ParserTest, WithoutHandlersEveryCallFails) {
  TParserObj bare;
  EXPECT_EQ(bare.ResolveStatement("\"a\"b"), "ab");
  EXPECT_THROW(bare.ResolveStatement("[Any()]"), EParserObj);
}

TEST_F(ParserTest, HandlerExceptionsPassUnchanged) {
  EXPECT_THROW(Resolve("a[Boom()]"), std::runtime_error);
  EXPECT_EQ(Resolve("[Raw(ok)]"), "ok");  // the parser is usable afterwards
}

TEST_F(ParserTest, LanguageConstructTakesTheBracketedText) {
  parser_->OnCheckLanguageConstruct = [](std::string_view text, std::string& result) {
    if (!text.starts_with("Take")) return false;
    result = "<" + std::string(text) + ">";
    return true;
  };
  EXPECT_EQ(Resolve("a[Take it, [Args(x)] {v}]b[Raw(r)]"), "a<Take it, [Args(x)] {v}>br");
  EXPECT_EQ(calls_, (std::vector<std::string>{"Raw(r)"}));
}

std::string Nested(int depth, const std::string& inner) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "[Raw(";
  s += inner;
  for (int i = 0; i < depth; ++i) s += ")]";
  return s;
}

TEST_F(ParserTest, DeepNestingResolvesAndEndlessNestingFails) {
  EXPECT_EQ(Resolve(Nested(1000, "x")), "x");
  // The limit is the level count, or less when the stack runs short first (as it may in
  // builds with large frames).
  const std::string error = ErrorOf(Nested(TParserObj::kMaxNestingDepth + 10, "x"));
  ASSERT_EQ(error.rfind("Statement nesting too deep (", 0), 0u) << error.substr(0, 80);
  const int levels = std::stoi(error.substr(error.find('(') + 1));
  EXPECT_GT(levels, 1000);
  EXPECT_LE(levels, TParserObj::kMaxNestingDepth);
  // A stored statement that runs itself would never end either.
  parser_->SetVariable("loop", "[Eval(loop)]");
  EXPECT_NE(ErrorOf("[Eval(loop)]").find("Statement nesting too deep"), std::string::npos);
  EXPECT_EQ(Resolve(Nested(10, "y")), "y");  // the depth count is back at zero
}

// Every call and every argument is a level: 1,999 nested calls with their innermost argument
// take exactly the 2,000 levels allowed.
TEST_F(ParserTest, TheNestingLimitCountsEveryLevel) {
  const int limit = TParserObj::kMaxNestingDepth;
  if (ErrorOf(Nested(limit - 1, "x")) != "(no error)")
    GTEST_SKIP() << "the stack runs short before the level limit in this build";
  EXPECT_EQ(ErrorOf(Nested(limit, "x")),
            "Statement nesting too deep (" + std::to_string(limit) + " levels)\r\nx");
}

// Long statements are resolved with the help of a map of where their brackets close; what
// they resolve to, and every error with its count and text, is what a short one gives.
TEST_F(ParserTest, DeepAndLongStatementsResolveAsShortOnesDo) {
  parser_->SetVariable("v", "V");
  parser_->SetVariable("a", "n");
  parser_->SetVariable("nb", "deep");
  parser_->OnCheckLanguageConstruct = [](std::string_view text, std::string& result) {
    if (!text.starts_with("Take")) return false;
    result = "<" + std::string(text) + ">";
    return true;
  };
  const std::string pad(300, 'x');
  // Two calls at every level: 256 innermost calls in one statement.
  std::string tree = "x";
  std::string treeValue = "x";
  for (int i = 0; i < 8; ++i) {
    tree = "[Args(" + tree + "," + tree + ")]";
    treeValue = "2:" + treeValue + "|" + treeValue;
  }
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Nested(150, "x"), "x"},
      // Brackets, braces and parentheses inside literal arguments.
      {Nested(150, "\"a]b[c)d(\""), "a]b[c)d("},
      {Nested(150, "\"{x\""), "{x"},
      {Nested(150, "\"p\"[Raw(q)]"), "pq"},
      {Nested(150, "[Args(a,b)]"), "2:a|b"},
      {Nested(150, "[Take it]"), "<Take it>"},
      {Nested(150, "f(1,2)"), "f(1"},
      {tree, treeValue},
      {pad + "{v}" + Nested(150, "{v}") + "{{a}b}", pad + "VVdeep"},
      {"\"[(\"" + pad + "\"{\"" + Nested(150, "y") + "]}", "[(" + pad + "{y]}"},
  };
  for (const auto& [statement, expected] : cases)
    EXPECT_EQ(Resolve(statement), expected) << statement.substr(0, 80);

  const std::string deep = Nested(150, "x");
  const std::vector<std::pair<std::string, std::string>> errors = {
      {Nested(150, "[Raw(x"), "Square bracket mismatch of 1\r\n" + Nested(150, "[Raw(x")},
      {deep + "[Raw(", "Square bracket mismatch of 1\r\n" + deep + "[Raw("},
      {deep + "[[" + pad, "Square bracket mismatch of 2\r\n" + deep + "[[" + pad},
      {deep + "{{" + pad, "Curly bracket mismatch of 2\r\n" + deep + "{{" + pad},
      // The argument splitter counts square brackets only: the first level reports.
      {Nested(150, "a[b"), "Bracket mismatch of 1\r\n" + Nested(149, "a[b")},
      {Nested(150, "a]b"), "Bracket mismatch of -1\r\n" + Nested(149, "a]b")},
      {Nested(150, "{abc"), "Curly bracket mismatch of 1\r\n{abc"},
      {Nested(150, "\"abc"), "Quote mismatch of 1\r\n\"abc"},
      // Within brackets quotes are plain characters to the splitter.
      {Nested(150, "\"[\""), "Bracket mismatch of 1\r\n" + Nested(149, "\"[\"")},
      {Nested(150, "[Raw(\"]\")]"), "Bracket mismatch of -1\r\n" + Nested(149, "[Raw(\"]\")]")},
  };
  for (const auto& [statement, expected] : errors)
    EXPECT_EQ(ErrorOf(statement), expected) << statement.substr(0, 80);
}

TEST_F(ParserTest, StatementListResolvesEveryLine) {
  parser_->ResolveStatement(std::vector<std::string>{"[Raw(1)]", "[Raw(2)]"});
  EXPECT_EQ(calls_, (std::vector<std::string>{"Raw(1)", "Raw(2)"}));
}

TEST_F(ParserTest, VariablesIgnoreCaseAndKeepTheirOrder) {
  EXPECT_EQ(parser_->GetVariable("nothing"), "");
  parser_->SetVariable("Color", "red");
  parser_->SetVariable("COLOR", "blue");
  const int last = parser_->VariableListCount() - 1;
  EXPECT_EQ(last, 5);
  EXPECT_EQ(parser_->VariableListName(last), "COLOR");
  EXPECT_EQ(parser_->VariableListValue(last), "blue");
  EXPECT_EQ(parser_->GetVariable("color"), "blue");
  EXPECT_EQ(parser_->VariableListName(-1), "");
  EXPECT_EQ(parser_->VariableListValue(last + 1), "");
  parser_->SetVariable("empty", "");
  EXPECT_EQ(parser_->VariableListValue(last + 1), "");
  EXPECT_EQ(parser_->VariableListName(last + 1), "empty");
}

TEST_F(ParserTest, NameWithEqualsSignIsStoredButNotFoundAgain) {
  parser_->SetVariable("a=b", "c");
  EXPECT_EQ(parser_->GetVariable("a=b"), "");
  EXPECT_EQ(parser_->GetVariable("a"), "b=c");
  parser_->SetVariable("a=b", "d");  // not found, so one more line
  EXPECT_EQ(parser_->VariableListCount(), 7);
  EXPECT_THROW(
      {
        try {
          parser_->VariableListValidate();
        } catch (const EParserObj& e) {
          EXPECT_STREQ(e.what(), "Variable duplication not allowed: a");
          throw;
        }
      },
      EParserObj);
}

TEST_F(ParserTest, ValidateFindsDirectSelfReference) {
  parser_->VariableListValidate();
  parser_->SetVariable("x", "pre{X}post");
  try {
    parser_->VariableListValidate();
    FAIL() << "no error";
  } catch (const EParserObj& e) {
    EXPECT_STREQ(e.what(), "Circular reference not allowed in x=pre{X}post.");
  }
}

TEST_F(ParserTest, BuiltinVariablesAndClear) {
  parser_->SetVariable("extra", "1");
  parser_->VariableListClear();
  ASSERT_EQ(parser_->VariableListCount(), 5);
  const char* names[] = {"$WinDir", "$TempDir", "$AppPath", "$CRLF", "$LocalZUVDataPath"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(parser_->VariableListName(i), names[i]);
  EXPECT_EQ(parser_->GetVariable("$tempdir"), temp_.Path());
  EXPECT_EQ(parser_->GetVariable("$CRLF"), "\r\n");
  EXPECT_EQ(parser_->GetVariable("$WinDir"), "C:\\Windows");
  EXPECT_EQ(parser_->GetVariable("$AppPath"), platform::ProgramFolder());
  const std::string data = parser_->GetVariable("$LocalZUVDataPath");
  EXPECT_FALSE(data.empty());
  EXPECT_TRUE(platform::DirectoryExists(data));
}

TEST_F(ParserTest, ResolveVariableRunsTheStoredStatement) {
  parser_->SetVariable("cmd", "[Args(1,2)]");
  EXPECT_EQ(parser_->ResolveVariable("CMD"), "2:1|2");
  EXPECT_EQ(parser_->ResolveVariable("missing"), "");
  EXPECT_TRUE(calls_.size() == 1);
}

TEST_F(ParserTest, MessageLogIsWrittenToTheTemporaryFolder) {
  TLoggerObj& log = parser_->MessageList();
  EXPECT_EQ(log.FileName(), temp_.Path("Messages.txt"));
  EXPECT_FALSE(log.IncludeTimeStamp());
  EXPECT_FALSE(log.IncludeMachineInfo());
  EXPECT_TRUE(log.Enabled());
  log.AddToLog("first");
  log.AddToLog("second");
  parser_.reset();
  EXPECT_EQ(temp_.Read("Messages.txt"), "first\r\nsecond\r\n");
}

TEST_F(ParserTest, NamedObjects) {
  int one = 1;
  int two = 2;
  parser_->SetPointer("Doc", &one);
  EXPECT_EQ(parser_->GetPointer("DOC"), &one);
  EXPECT_EQ(parser_->GetPointer("other"), nullptr);
  try {
    parser_->SetPointer("doc", &two);
    FAIL() << "no error";
  } catch (const EParserObj& e) {
    EXPECT_STREQ(e.what(),
                 "Previous instance of doc exists. Free the object and use RemovePointer before "
                 "reassigning.");
  }
  EXPECT_THROW(parser_->CheckObjectList(), EParserObj);
  parser_->RemovePointer("dOc");
  EXPECT_EQ(parser_->GetPointer("Doc"), nullptr);
  parser_->CheckObjectList();
  parser_->SetPointer("doc", &two);
  EXPECT_EQ(parser_->GetPointer("doc"), &two);

  // Destroyed with a name still registered: reported to the global log, not raised.
  QuietGlobalLogger();
  parser_.reset();
  ASSERT_EQ(GlobalLogger()->Lines().size(), 1u);
  EXPECT_EQ(GlobalLogger()->Lines()[0], "Item doc in parser object list was not removed.");
  FreeGlobalLogger();
}

}  // namespace
}  // namespace zuv
