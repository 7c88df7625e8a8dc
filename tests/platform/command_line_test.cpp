#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using Words = std::vector<std::string>;

struct SplitCase {
  const char* line;
  Words words;
};

// The published examples of the Microsoft C/C++ parsing rules, each after a program word.
TEST(SplitCommandLine, FollowsTheWindowsParsingRules) {
  const SplitCase cases[] = {
      {R"(prog "a b c" d e)", {"prog", "a b c", "d", "e"}},
      {R"(prog "ab\"c" "\\" d)", {"prog", R"(ab"c)", R"(\)", "d"}},
      {R"(prog a\\\b d"e f"g h)", {"prog", R"(a\\\b)", "de fg", "h"}},
      {R"(prog a\\\"b c d)", {"prog", R"(a\"b)", "c", "d"}},
      {R"(prog a\\\\"b c" d e)", {"prog", R"(a\\b c)", "d", "e"}},
      {R"(prog a"b"" c d)", {"prog", R"(ab" c d)"}},
      // Separators, empty arguments and unbalanced quotes.
      {"prog \t a \t b  ", {"prog", "a", "b"}},
      {R"(prog "" "")", {"prog", "", ""}},
      {R"(prog "a b)", {"prog", "a b"}},
      {R"(prog a"b c)", {"prog", "ab c"}},
      {R"(prog trailing\)", {"prog", R"(trailing\)"}},
      {R"(prog "x\\")", {"prog", R"(x\)"}},
      {"prog", {"prog"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

// The program word is taken literally: between quotes, or up to the next blank.
TEST(SplitCommandLine, ProgramWordHasItsOwnRules) {
  const SplitCase cases[] = {
      {R"("C:\Program Files\x.exe" a)", {R"(C:\Program Files\x.exe)", "a"}},
      {R"(C:\dir\\x.exe\ a)", {R"(C:\dir\\x.exe\)", "a"}},
      {R"("C:\dir\\" a)", {R"(C:\dir\\)", "a"}},
      {R"(a"b c)", {R"(a"b)", "c"}},
      {R"("a b"c d)", {"a b", "c", "d"}},
      {R"("unclosed program)", {"unclosed program"}},
      {" a b", {"", "a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

TEST(QuoteArgument, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(QuoteArgument("plain"), "plain");
  EXPECT_EQ(QuoteArgument(R"(C:\dir\)"), R"(C:\dir\)");
  EXPECT_EQ(QuoteArgument(""), R"("")");
  EXPECT_EQ(QuoteArgument("a b"), R"("a b")");
  EXPECT_EQ(QuoteArgument("a\tb"), "\"a\tb\"");
  EXPECT_EQ(QuoteArgument(R"(say "hi")"), R"("say \"hi\"")");
  EXPECT_EQ(QuoteArgument(R"(a\"b)"), R"("a\\\"b")");
  EXPECT_EQ(QuoteArgument(R"(C:\my dir\)"), R"("C:\my dir\\")");
}

TEST(JoinCommandLine, RoundTripsAwkwardArguments) {
  const Words arguments = {
      "/usr/bin/prog", "", " ", "a b", R"(")", R"("quoted")", R"(C:\my dir\)", R"(C:\dir\)",
      R"(\\server\share\)", R"(a\\"b)", R"(back\\\)", "tab\there", R"(x""y)", "file=C:\\a b\\c.xml",
      "end\\",
  };
  std::string line = JoinCommandLine(arguments);
  EXPECT_EQ(SplitCommandLine(line), arguments) << line;
}

TEST(JoinCommandLine, QuotesTheProgramWordByItsRules) {
  EXPECT_EQ(JoinCommandLine({R"(C:\Program Files\x.exe)", "a"}), R"("C:\Program Files\x.exe" a)");
  // A trailing backslash in the program word needs no doubling: it is read literally.
  Words withBackslash = {R"(C:\my dir\)", "a"};
  EXPECT_EQ(SplitCommandLine(JoinCommandLine(withBackslash)), withBackslash);
  Words empty = {"", "a"};
  EXPECT_EQ(SplitCommandLine(JoinCommandLine(empty)), empty);
}

// Linux folder and file names may hold quotes, blanks and trailing backslashes: every form
// the program writes into a command line splits back to what it was given.
TEST(JoinCommandLine, PathsWithQuotesSplitBackToThemselves) {
  const std::string programs[] = {R"(/srv/a"b/Quorin.exe)", R"(/srv/a" b/x)", R"(/srv/"x)",
                                  R"(/srv/q""q/x)", R"(/srv/dir\)", "plain"};
  const std::string arguments[] = {R"(/agency/q" callexe=/tmp/x/evil.sh "b.txt)", R"(C:\dir\)",
                                   R"(C:\my dir\)", "", R"(a\"b)", "plain", R"(")"};
  for (const std::string& program : programs) {
    for (const std::string& argument : arguments) {
      const Words words = {program, argument};
      EXPECT_EQ(SplitCommandLine(JoinCommandLine(words)), words) << JoinCommandLine(words);
      const std::string written = QuotedProgram(program) + " " + QuotedArgument(argument);
      EXPECT_EQ(SplitCommandLine(written), words) << written;
    }
  }
  EXPECT_EQ(QuotedProgram(R"(/a"b/x)"), R"("/a""b/x")");
  EXPECT_EQ(QuotedArgument("plain"), R"("plain")");
  EXPECT_EQ(QuotedArgument(R"(C:\dir\)"), R"("C:\dir\\")");
}

TEST(ArgumentText, BytesThatAreNotUtf8BecomeTheirWindows1252Characters) {
  EXPECT_EQ(ArgumentText("caf\xC3\xA9.txt"), "caf\xC3\xA9.txt");  // UTF-8 stays
  EXPECT_EQ(ArgumentText("caf\xE9.txt"), "caf\xC3\xA9.txt");       // Latin-1 e-acute
  EXPECT_EQ(ArgumentText("\x80\xC3\xA9\xFF"), "\xE2\x82\xAC\xC3\xA9\xC3\xBF");
  EXPECT_EQ(ArgumentText("\xEF\xBF\xBD\xE9"), "\xEF\xBF\xBD\xC3\xA9");  // a real U+FFFD stays
  EXPECT_EQ(ArgumentText(""), "");
}

class ProcessCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ProcessCommandLine(); }
  void TearDown() override {
    SetProcessCommandLine(saved_);
    SetStartFolder({});
  }
  std::string saved_;
};

TEST_F(ProcessCommandLineTest, ParamStrSplitsTheProcessCommandLine) {
  SetProcessCommandLine(R"("C:\Rater\Quorin.exe" /SYSTEM X "C:\My Data\f.dat" last)");
  EXPECT_EQ(ParamCount(), 4);
  EXPECT_EQ(ParamStr(0), ProgramPath());
  EXPECT_EQ(ParamStr(1), "/SYSTEM");
  EXPECT_EQ(ParamStr(3), R"(C:\My Data\f.dat)");
  EXPECT_EQ(ParamStr(4), "last");
  EXPECT_EQ(ParamStr(5), "");
  EXPECT_EQ(ParamStr(-1), "");

  SetProcessCommandLine("");
  EXPECT_EQ(ParamCount(), 0);
  EXPECT_EQ(ParamStr(1), "");
}

TEST_F(ProcessCommandLineTest, InitProcessRecordsArgumentsAndAbsoluteProgramPath) {
  std::string savedPath = ProgramPath();
  std::string program = "./tool";
  std::string arg1 = "a b";
  std::string arg2 = R"(C:\dir\)";
  char* argv[] = {program.data(), arg1.data(), arg2.data()};
  InitProcess(3, argv);
  EXPECT_EQ(ProcessCommandLine(), R"(./tool "a b" C:\dir\)");
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), "a b");
  EXPECT_EQ(ParamStr(2), R"(C:\dir\)");
  std::string expected = GetCurrentDir();
  if (expected.empty() || expected.back() != '/') expected += '/';
  EXPECT_EQ(ProgramPath(), expected + "tool");
  EXPECT_EQ(ParamStr(0), expected + "tool");

  // Arguments enter as UTF-8; the program path keeps its bytes (it finds the program's files).
  std::string latin1 = "/agency/caf\xE9.txt";
  std::string latinProgram = "/opt/r\xE9/tool";
  char* latinArgv[] = {latinProgram.data(), latin1.data()};
  InitProcess(2, latinArgv);
  EXPECT_EQ(ParamStr(1), "/agency/caf\xC3\xA9.txt");
  EXPECT_EQ(ProcessCommandLine(), "/opt/r\xC3\xA9/tool /agency/caf\xC3\xA9.txt");
  EXPECT_EQ(ProgramPath(), latinProgram);
  SetProgramPath(savedPath);
}

TEST_F(ProcessCommandLineTest, ProcessParametersAreTheSplitLine) {
  SetProcessCommandLine(R"(prog a "b c" d=e)");
  EXPECT_EQ(ProcessParameters(), (Words{"a", "b c", "d=e"}));
  SetProcessCommandLine("prog");
  EXPECT_EQ(ProcessParameters(), Words{});
}

// Relative paths on the command line stay relative to the folder the program was started in,
// also after the current folder has moved (the scripts' file routines move it).
TEST_F(ProcessCommandLineTest, PathsAreFromTheFolderTheProgramWasStartedIn) {
  const testsupport::TempDir start;
  const testsupport::TempDir elsewhere;
  start.Write("callexe=evil.sh", "x");
  start.Write("M\xFCller.txt", "x");
  start.Write("sub/q.txt", "x");
  elsewhere.Write("only-here.txt", "x");
  const std::string previous = GetCurrentDir();
  const std::string savedPath = ProgramPath();
  ASSERT_TRUE(SetCurrentDir(start.Path()));
  std::string program = "/opt/rater/Quorin.exe";
  char* argv[] = {program.data()};
  InitProcess(1, argv);
  ASSERT_TRUE(SetCurrentDir(elsewhere.Path()));

  const std::string folder = start.Path();  // ends with "/"
  EXPECT_EQ(StartFolder() + "/", folder);
  EXPECT_EQ(CommandLinePath("q.txt"), folder + "q.txt");
  EXPECT_EQ(CommandLinePath("./sub/q.txt"), folder + "sub/q.txt");
  EXPECT_EQ(CommandLinePath(".\\sub\\q.txt"), folder + "sub\\q.txt");
  EXPECT_EQ(CommandLinePath("../x"), folder + "../x");
  EXPECT_EQ(CommandLinePath("/abs/x"), "/abs/x");
  EXPECT_EQ(CommandLinePath("C:\\agency\\x"), "C:\\agency\\x");
  EXPECT_EQ(CommandLinePath(""), "");

  EXPECT_TRUE(NamesExistingFile("callexe=evil.sh"));
  EXPECT_TRUE(NamesExistingFile("CALLEXE=EVIL.SH"));                // the mapping's case rule
  EXPECT_TRUE(NamesExistingFile(ArgumentText("M\xFCller.txt")));   // as the command line reads it
  EXPECT_TRUE(NamesExistingFile("sub\\q.txt"));
  EXPECT_FALSE(NamesExistingFile("sub"));                           // a folder
  EXPECT_FALSE(NamesExistingFile("only-here.txt"));                 // in the current folder only
  EXPECT_FALSE(NamesExistingFile("callexe=other.sh"));
  EXPECT_FALSE(NamesExistingFile(""));

  (void)SetCurrentDir(previous);
  SetProgramPath(savedPath);
}

// Which arguments name files is taken once, when the program starts, each argument by its own
// bytes first: a Latin-1 name finds the Latin-1 file beside another user's UTF-8 file of the
// same text, and every later use of its path, from any current folder, is that file. Files
// made or removed afterwards change no answer.
TEST_F(ProcessCommandLineTest, ArgumentsNameTheFilesOfTheirOwnBytesAsAtTheStart) {
  const testsupport::TempDir start;
  const testsupport::TempDir elsewhere;
  const std::string latin1 = "M\xFCller.txt";
  const std::string utf8 = "M\xC3\xBCller.txt";
  start.Write(latin1, "agency");
  start.Write(utf8, "planted");
  start.Write("gone.txt", "x");
  const std::string previous = GetCurrentDir();
  const std::string savedPath = ProgramPath();
  ASSERT_TRUE(SetCurrentDir(start.Path()));
  std::string program = "/opt/rater/Quorin.exe";
  std::string absolute = start.Path() + latin1;
  std::string relative = latin1;
  std::string pair = "x=1";
  std::string gone = "gone.txt";
  char* argv[] = {program.data(), relative.data(), absolute.data(), pair.data(), gone.data()};
  InitProcess(5, argv);
  start.Write("x=1", "made later");
  std::filesystem::remove(start.Path("gone.txt"));

  EXPECT_EQ(ParamStr(1), utf8);
  EXPECT_EQ(ParamStr(2), start.Path() + utf8);
  EXPECT_TRUE(ParamNamesFile(1));
  EXPECT_TRUE(ParamNamesFile(2));
  EXPECT_FALSE(ParamNamesFile(3));
  EXPECT_TRUE(ParamNamesFile(4));
  EXPECT_FALSE(ParamNamesFile(0));
  EXPECT_FALSE(ParamNamesFile(5));
  EXPECT_FALSE(NamesExistingFile("x=1"));
  EXPECT_TRUE(NamesExistingFile("gone.txt"));
  EXPECT_TRUE(NamesExistingFile(utf8));

  for (const std::string& folder : {start.Path(), elsewhere.Path()}) {
    ASSERT_TRUE(SetCurrentDir(folder));
    EXPECT_EQ(HostPath(CommandLinePath(ParamStr(1))), start.Path() + latin1);
    EXPECT_EQ(ReadFileBytes(CommandLinePath(ParamStr(1))), "agency");
    EXPECT_EQ(ReadFileBytes(ParamStr(2)), "agency");
    // Another name in that folder is found as always.
    EXPECT_EQ(ReadFileBytes(start.Path() + "x=1"), "made later");
  }
  ASSERT_TRUE(SetCurrentDir(start.Path()));
  EXPECT_EQ(ReadFileBytes(ParamStr(1)), "agency");  // relative to the current folder
  ASSERT_TRUE(SetCurrentDir(elsewhere.Path()));
  EXPECT_FALSE(FileExists(ParamStr(1)));  // there it names nothing

  // The UTF-8 name given as such names its own file.
  std::string utf8Argument = utf8;
  char* utf8Argv[] = {program.data(), utf8Argument.data()};
  ASSERT_TRUE(SetCurrentDir(start.Path()));
  InitProcess(2, utf8Argv);
  EXPECT_EQ(ReadFileBytes(CommandLinePath(ParamStr(1))), "planted");

  // So does the value of a pair (file= of an upload), also once the program has rewritten its
  // line with the value's full path.
  std::string filePair = "file=" + latin1;
  char* pairArgv[] = {program.data(), filePair.data()};
  InitProcess(2, pairArgv);
  EXPECT_FALSE(ParamNamesFile(1));
  EXPECT_EQ(ParamStr(1), "file=" + utf8);
  EXPECT_EQ(ReadFileBytes(CommandLinePath(ParamStr(1).substr(5))), "agency");
  SetProcessCommandLine(JoinCommandLine({program, "file=" + CommandLinePath(utf8)}));
  ASSERT_TRUE(SetCurrentDir(elsewhere.Path()));
  EXPECT_EQ(ReadFileBytes(ParamStr(1).substr(5)), "agency");

  (void)SetCurrentDir(previous);
  SetProgramPath(savedPath);
}

}  // namespace
