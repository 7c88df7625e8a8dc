/*
 * Tests the foundation helpers: reading values from a version block embedded in a file, starting
 * programs with or without waiting, making and deleting temp files, building GUID strings,
 * checking item counts, and looking up name=value items. Version blocks are written into temp
 * files, so each lookup case controls the exact bytes. Program tests start a child that blocks
 * until the test creates a "go" file, which fixes whether the child can have finished when
 * RunProgram returns. TempDir and ScopedEnv keep each test's files and TMPDIR setting to that
 * test.
 */
#include "foundation/general.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "platform/exception.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace zuv {
namespace {

using testsupport::ChildProgram;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Keeps paths that contain blanks as one argument on the command line given to RunProgram.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Used after Release to show that a child that was not waited for still finishes its work.
bool WaitForFile(const TempDir& dir, const char* name) { return testsupport::WaitForFile(dir.Path(name)); }

// Creates the file that a child started with "await <file>" waits for.
void Release(const TempDir& dir, const char* name) { dir.Write(name, ""); }

// A version block as our binaries carry it: translation, then key/value pairs. The marker is
// put together at run time so that this test program holds it only in its own block.
std::string VersionBlock(const std::string& translation,
                         const std::vector<std::pair<std::string, std::string>>& values) {
  using namespace std::string_literals;
  // The "junk" before the marker makes the reader search for it rather than find it at the start.
  // The "\0"s literal is needed because a plain "\0" would end the string there and add no byte.
  std::string block = "junk"s + "\x01ZUV-VERSION" + "-BLOCK\x01" + translation + "\0"s;
  // Key and value each end in their own nul, so {"FileVersion","7.1"} adds FileVersion, nul, 7.1,
  // nul after the translation.
  for (const auto& [key, value] : values) block += key + "\0"s + value + "\0"s;
  // The extra nul leaves an empty key that ends the table before the trailing junk.
  return block + "\0"s + "junk"s;
}

TEST(GetVersionInfoValue, ReadsTheKeyOfEachIndexFromTheUsEnglishTable) {
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> values;
  // Each value is "v-" plus its key, so reading the wrong key for an index shows as a wrong value.
  for (std::string_view key : kVersionInfoKeys) values.emplace_back(key, "v-" + std::string(key));
  const std::string file = dir.Write("us.bin", VersionBlock("040904E4", values));
  // Indices 0 to 9 all read their key, while -1 and 10 give empty strings, so the valid range is 0
  // to 9.
  for (int index = 0; index < 10; ++index) {
    EXPECT_EQ(GetVersionInfoValue(file, index),
              "v-" + std::string(kVersionInfoKeys[static_cast<std::size_t>(index)]));
  }
  EXPECT_EQ(GetVersionInfoValue(file, 2), "v-FileVersion");
  EXPECT_EQ(GetVersionInfoValue(file, -1), "");
  EXPECT_EQ(GetVersionInfoValue(file, 10), "");
}

TEST(GetVersionInfoValue, EmptyWithoutAUsEnglishTable) {
  TempDir dir;
  // A table under another translation is passed over even when it holds the requested key.
  EXPECT_EQ(GetVersionInfoValue(dir.Write("de.bin", VersionBlock("040704B0", {{"FileVersion", "7.1"}})), 2),
            "");
  // The expected translation without the requested key also gives an empty string.
  EXPECT_EQ(GetVersionInfoValue(dir.Write("us.bin", VersionBlock("040904E4", {{"Comments", "c"}})), 2),
            "");
  // Files with no marker, missing paths and empty paths all give an empty string rather than an
  // error.
  EXPECT_EQ(GetVersionInfoValue(dir.Write("plain.txt", "no version here"), 2), "");
  EXPECT_EQ(GetVersionInfoValue(dir.Path("missing.exe"), 2), "");
  EXPECT_EQ(GetVersionInfoValue("", 2), "");
}

TEST(GetVersionInfoValue, ReadsTheRunningProgram) {
  const std::string self = platform::ProgramPath();
  // The expected strings are the version values built into this test program itself.
  EXPECT_EQ(GetVersionInfoValue(self, 0), "Harwelt Software");
  EXPECT_EQ(GetVersionInfoValue(self, 6), "foundation_tests");
  EXPECT_FALSE(GetVersionInfoValue(self, kFileVersionKey).empty());
  EXPECT_EQ(GetVersionInfoValue(self, 9), "");  // no Comments
}

// The program goes on only once the wait has let events through a few times.
TEST(RunProgram, WaitsForTheProgramWhilePumpingEvents) {
  TempDir dir;
  int pumps = 0;
  // RunProgram calls the pump while it waits; the fifth call releases the child, so the child can
  // only finish if the wait pumps at least five times.
  platform::SetEventPump([&] {
    if (++pumps == 5) Release(dir, "go");
  });
  const std::string commandLine = Quoted(ChildProgram()) + " await " + Quoted(dir.Path("go")) +
                                  " write " + Quoted(dir.Path("done.txt")) + " yes";
  EXPECT_TRUE(RunProgram(commandLine, true));
  // Cleared before the assertions so later code never calls a lambda that refers to this test's
  // locals.
  platform::SetEventPump(nullptr);
  EXPECT_EQ(dir.Read("done.txt"), "yes");  // the program had ended
  EXPECT_GE(pumps, 5);
}

// The program waits for the test's word, so it cannot have written its file when RunProgram
// returns, however loaded the machine.
TEST(RunProgram, DoesNotWaitWhenNotAsked) {
  TempDir dir;
  // An empty first argument leaves the command line alone to name the program.
  EXPECT_TRUE(RunProgram("", Quoted(ChildProgram()) + " await " + Quoted(dir.Path("go")) +
                                 " write " + Quoted(dir.Path("late.txt")) + " x",
                         false));
  // Checked before Release: the child is still blocked on "go", so a missing file shows RunProgram
  // returned without waiting.
  EXPECT_FALSE(platform::FileExists(dir.Path("late.txt")));
  Release(dir, "go");
  EXPECT_TRUE(WaitForFile(dir, "late.txt"));
}

TEST(RunProgram, FallsBackToTheDesktopOpenerWithoutWaiting) {
  TempDir dir;
  // The command line alone names no program ("args" is none), so the program file is opened
  // with the command line as its parameters.
  const std::string parameters = "args " + Quoted(dir.Path("args.txt")) + " await " +
                                 Quoted(dir.Path("go")) + " write " + Quoted(dir.Path("shell.txt")) +
                                 " via-shell";
  // Waiting is asked for, yet the opener path returns at once, as the next check shows.
  EXPECT_TRUE(RunProgram(ChildProgram(), parameters, true));
  EXPECT_FALSE(platform::FileExists(dir.Path("shell.txt")));  // not waited for
  Release(dir, "go");
  EXPECT_TRUE(WaitForFile(dir, "shell.txt"));
  // The child writes its arguments into args.txt, so this shows the parameter string reached it.
  EXPECT_NE(dir.Read("args.txt").find("via-shell"), std::string::npos);
}

TEST(RunProgram, NothingToStartGivesFalse) {
  TempDir dir;
  // A missing program gives false in both overloads, and so does an empty command line.
  EXPECT_FALSE(RunProgram(dir.Path("no-such-program") + " arg", true));
  EXPECT_FALSE(RunProgram(dir.Path("no-such-program"), "arg", false));
  EXPECT_FALSE(RunProgram("", false));
}

TEST(TempFiles, GetTempFileCreatesAUniqueFile) {
  TempDir dir;
  // Points TMPDIR at the test folder so GetTempFile creates its files there.
  ScopedEnv tmp("TMPDIR", dir.Path().c_str());
  const std::string first = GetTempFile("ABC");
  const std::string second = GetTempFile("ABC");
  // An empty prefix is accepted.
  const std::string bare = GetTempFile("");
  for (const std::string& name : {first, second, bare}) {
    EXPECT_TRUE(platform::FileExists(name)) << name;
    EXPECT_EQ(platform::ExtractFilePath(name), dir.Path());
    EXPECT_EQ(platform::FileSize(name), 0);
  }
  EXPECT_NE(first, second);
  // rfind with position 0 is a starts-with check on the prefix.
  EXPECT_EQ(platform::ExtractFileName(first).rfind("ABC", 0), 0u);
  EXPECT_EQ(platform::ExtractFileExt(first), ".TMP");
}

TEST(TempFiles, PrefixOfFourCharactersIsRefused) {
  TempDir dir;
  ScopedEnv tmp("TMPDIR", dir.Path().c_str());
  try {
    GetTempFile("ABCD");
    FAIL() << "no error";
  } catch (const platform::Exception& error) {
    EXPECT_STREQ(error.what(), "GetTempFile prefix can be a maximum of 3 characters: ABCD");
  }
  // Characters, not bytes, are counted.
  EXPECT_TRUE(platform::FileExists(GetTempFile("\u00e9\u00e9\u00e9")));
  EXPECT_THROW(GetTempFile("\u00e9\u00e9\u00e9\u00e9"), platform::Exception);
  EXPECT_EQ(platform::ListFolder(dir.Path(), "*").size(), 1u);
}

TEST(TempFiles, DeleteTempFilesMatchesTheMaskInTheTempFolderOnly) {
  TempDir dir;
  ScopedEnv tmp("TMPDIR", dir.Path().c_str());
  // The lower-case name shows matching ignores case. The name without an extension still matches
  // "*.*". The file in "sub" shows subfolders are not searched.
  for (const char* name : {"ZUV1A.TMP", "zuv2.html", "ZUVnoext", "other.txt", "sub/ZUV3.TMP"})
    dir.Write(name, "x");
  // A folder matching the mask survives, so only files are deleted.
  std::filesystem::create_directory(dir.Path("ZUVfolder"));
  DeleteTempFiles("ZUV*.*");
  std::set<std::string> left;
  for (const auto& entry : platform::ListFolder(dir.Path(), "*")) left.insert(entry.name);
  EXPECT_EQ(left, (std::set<std::string>{"other.txt", "sub", "ZUVfolder"}));
  EXPECT_TRUE(platform::FileExists(dir.Path("sub/ZUV3.TMP")));
  DeleteTempFiles("nothing*.xyz");  // no match, no error
}

TEST(NewGUIDString, RegistryFormAndRandom) {
  // {XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}: upper-case hex, version 4, variant Y in 8..B.
  const auto registryForm = [](const std::string& guid) {
    // 'h' is any upper-case hex digit and 'v' is the variant digit. Every other position must hold
    // that exact character: braces, hyphens and the version 4.
    const std::string pattern = "{hhhhhhhh-hhhh-4hhh-vhhh-hhhhhhhhhhhh}";
    if (guid.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < guid.size(); ++i) {
      const char c = guid[i];
      const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
      if (pattern[i] == 'h' && !hex) return false;
      if (pattern[i] == 'v' && std::string_view("89AB").find(c) == std::string_view::npos)
        return false;
      if (pattern[i] != 'h' && pattern[i] != 'v' && pattern[i] != c) return false;
    }
    return true;
  };
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string guid = NewGUIDString();
    // 38 is 32 hex digits plus 4 hyphens plus 2 braces.
    EXPECT_EQ(guid.size(), 38u);
    EXPECT_TRUE(registryForm(guid)) << guid;
    seen.insert(guid);
  }
  // Fifty distinct values mean no repeat over fifty calls.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(ValidItemCount, CountsAndMessages) {
  const std::vector<std::string> three{"a", "b", "c"};
  EXPECT_TRUE(ValidItemCount("Routine", 3, three));
  // With the fourth argument true, a mismatch returns false instead of throwing.
  EXPECT_FALSE(ValidItemCount("Routine", 4, three, true));
  try {
    ValidItemCount("MyRoutine", 4, three);
    FAIL() << "no error";
  } catch (const platform::Exception& error) {
    // The message gives the routine name, the found and expected counts, then each item on its own
    // CR LF line.
    EXPECT_STREQ(error.what(), "MyRoutine: 3 items found but 4 expected.\r\na\r\nb\r\nc\r\n");
  }
  const std::vector<std::string> none;
  EXPECT_TRUE(ValidItemCount("Empty", 0, none));
  try {
    ValidItemCount("Empty", 1, none);
    FAIL() << "no error";
  } catch (const platform::Exception& error) {
    EXPECT_STREQ(error.what(), "Empty: 0 items found but 1 expected.\r\n");
  }
  // A negative expected count throws even against an empty list.
  EXPECT_THROW(ValidItemCount("Negative", -1, none), platform::Exception);
}

TEST(GetParamValue, FindsNamedItems) {
  // Items are split on blanks and tabs. A quoted item keeps its blank, "~" in a value reads as a
  // blank, a bare name is a flag, and only the first "=" separates name from value.
  const std::string text = "a=1 \"b=x y\"  c=d~e f\tg=1=2 UPPER=u";
  struct Case {
    const char* name;
    const char* expected;
  };
  // Names match without regard to case. The flag f reads "TRUE". "x", which appears only inside
  // b's value, is not found, and an empty name finds nothing.
  const Case cases[] = {{"a", "1"},     {"b", "x y"}, {"c", "d e"},  {"f", "TRUE"},
                        {"g", "1=2"},   {"upper", "u"}, {"A", "1"}, {"h", ""},
                        {"x", ""},      {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(GetParamValue(text, c.name), c.expected) << c.name;
  EXPECT_EQ(GetParamValue("", "a"), "");
  EXPECT_EQ(GetParamValue("a=1 a=2", "a"), "1");  // the first match wins
  EXPECT_EQ(GetParamValue("\"unclosed x=1", "x"), "");  // the quote runs to the end
  // Backslashes and blanks inside quotes are kept as they stand.
  EXPECT_EQ(GetParamValue("p=\"C:\\My Files\\x.dat\"", "P"), "C:\\My Files\\x.dat");
}

// Each argument is one item: quotes, blanks, "=" and "[" inside it are data and never make
// an item of their own.
TEST(GetParamValue, ArgumentsAreItemsOfTheirOwn) {
  // The first item has quotes and "callexe=" inside one argument, so no item named callexe is
  // found.
  const std::vector<std::string> items = {"/agency/q\" callexe=/tmp/x/evil.sh \"b.txt",
                                          "callparams=/NOQSM a", "x y=1", "note=two words",
                                          "flag", "a=1", "A=2", "t=d~e"};
  EXPECT_EQ(GetParamValue(items, "callexe"), "");
  EXPECT_EQ(GetParamValue(items, "CALLPARAMS"), "/NOQSM a");
  // "x y=1" is one item named "x y"; the blank does not split it.
  EXPECT_EQ(GetParamValue(items, "y"), "");
  EXPECT_EQ(GetParamValue(items, "x y"), "1");
  EXPECT_EQ(GetParamValue(items, "note"), "two words");
  EXPECT_EQ(GetParamValue(items, "FLAG"), "TRUE");
  EXPECT_EQ(GetParamValue(items, "a"), "1");
  // "~" becomes a blank in the list form too.
  EXPECT_EQ(GetParamValue(items, "t"), "d e");
  EXPECT_EQ(GetParamValue(std::vector<std::string>{}, "a"), "");
}

TEST(TNameValue, PlainPair) {
  TNameValue item;
  item.Name = "ExportFilePath";
  item.Value = "C:\\Out";
  EXPECT_EQ(item.Name, "ExportFilePath");
  EXPECT_EQ(item.Value, "C:\\Out");
}

}  // namespace
}  // namespace zuv
