// The system set's routines for files, INI files, the registry, programs, dialogs,
// formatting, the scrambler, temporary files and paths, run through an engine.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/system_routines.h"
#include "foundation/scrambler.h"
#include "platform/command_line.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "support/engine_fixture.h"
#include "support/file_modes.h"
#include "support/pipe_wait.h"
#include "support/planted_links.h"
#include "support/privileges.h"

namespace zuv {
namespace {

// An engine whose program lives in a folder of its own (not the current folder), with a
// private temporary folder, maker data folder (registry store) and drive C (Windows folder).
class SystemFilesTest : public ::testing::Test {
 protected:
  // dir_ is declared before the ScopedEnv members, so it exists when their initialisers call
  // dir_.Path; the old program path and current folder are read here, before the body changes
  // them.
  SystemFilesTest()
      : tmp_("TMPDIR", dir_.Path("tmp").c_str()),
        data_("XDG_DATA_HOME", dir_.Path("data").c_str()),
        driveC_("ZUV_DRIVE_C", dir_.Path("c").c_str()),
        oldProgram_(platform::ProgramPath()),
        oldDir_(platform::GetCurrentDir()) {
    // Each placeholder file makes its folder exist before the engine looks for it.
    dir_.Write("tmp/.keep", "");
    dir_.Write("c/Windows/.keep", "");
    dir_.Write("prog/.keep", "");
    dir_.Write("elsewhere/.keep", "");
    // The program's folder and the current folder differ on purpose, so each test can see which
    // one a relative name resolves against.
    platform::SetProgramPath(dir_.Path("prog/Upvex.exe"));
    platform::SetCurrentDir(dir_.Path("elsewhere"));
    platform::SetProcessCommandLine("prog");
    // The engine is built last, after the environment, program path and command line it reads are
    // in place.
    engine_ = std::make_unique<Tzuv_cpI>();
  }
  // The engine goes first, while the folders and program path it was built under still hold; only
  // then are those restored.
  ~SystemFilesTest() override {
    engine_.reset();
    platform::SetCurrentDir(oldDir_);
    platform::SetProgramPath(oldProgram_);
  }

  // Runs the routine through the engine's system set with the arguments as they are (no
  // statement quoting in the way).
  std::string Call(const std::string& name, std::vector<std::string> args) {
    return CallSystemRoutine(*engine_, name, std::move(args));
  }
  std::string CallError(const std::string& name, std::vector<std::string> args) {
    return ErrorMessageOf([&] { Call(name, std::move(args)); });
  }
  // The absolute path of a name in the program's folder.
  std::string Prog(const std::string& name) { return dir_.Path("prog/" + name); }

  testsupport::TempDir dir_;
  testsupport::ScopedEnv tmp_;
  testsupport::ScopedEnv data_;
  testsupport::ScopedEnv driveC_;
  std::string oldProgram_;
  std::string oldDir_;
  // Constructed in the body, after the environment is set, and released first in the destructor.
  std::unique_ptr<Tzuv_cpI> engine_;
};

TEST_F(SystemFilesTest, SaveAppendAndLoadCountBytesInTheAnsiCodePage) {
  // The result is the number of bytes written.
  EXPECT_EQ(Call("SaveToFile", {"out.txt", "abc"}), "3");
  EXPECT_EQ(dir_.Read("prog/out.txt"), "abc");  // relative: the program's folder
  // Appending reports only the bytes it added.
  EXPECT_EQ(Call("AppendToFile", {"out.txt", "de"}), "2");
  EXPECT_EQ(Call("LoadFromFile", {"out.txt"}), "abcde");

  // One byte per character in the code page; a character it lacks becomes "?".
  EXPECT_EQ(Call("SaveToFile", {"out.txt", "\xC3\xA9\xE2\x82\xAC\xE4\xB8\x80"}), "3");
  // Three characters go in and three bytes come out, one per character; the third character is
  // missing from the code page, so its byte is "?".
  EXPECT_EQ(dir_.Read("prog/out.txt"), "\xE9\x80?");
  // Loading turns the code-page bytes back into UTF-8; the "?" stays a "?".
  EXPECT_EQ(Call("LoadFromFile", {"out.txt"}), "\xC3\xA9\xE2\x82\xAC?");
  dir_.Write("prog/zero.bin", std::string("a\0b", 3));
  // A zero byte inside the file survives loading; both strings are built with an explicit length
  // of 3.
  EXPECT_EQ(Call("LoadFromFile", {"zero.bin"}), std::string("a\0b", 3));

  // Saving empty text still creates the file and reports 0 bytes.
  EXPECT_EQ(Call("SaveToFile", {"empty.txt", ""}), "0");
  EXPECT_TRUE(platform::FileExists(Prog("empty.txt")));
  EXPECT_EQ(dir_.Read("prog/empty.txt"), "");
  EXPECT_EQ(Call("AppendToFile", {"new.txt", "x"}), "1");  // created when missing
  // A missing file loads as empty text rather than raising.
  EXPECT_EQ(Call("LoadFromFile", {"missing.txt"}), "");
  EXPECT_EQ(Call("LoadFromFile", {dir_.Path("prog")}), "");  // a folder is no file
}

TEST_F(SystemFilesTest, FileErrorsPassToTheCallerAndKeepTheOldFile) {
  dir_.Write("prog/keep.txt", "old");
  // Only the start of the message is fixed; the text after it may vary.
  EXPECT_NE(CallError("SaveToFile", {"nofolder/x.txt", "a"}).find("Cannot create file"),
            std::string::npos);
  EXPECT_NE(CallError("AppendToFile", {"nofolder/x.txt", "a"}).find("Cannot create file"),
            std::string::npos);
  // A folder of that name: the write fails and nothing is lost.
  dir_.Write("prog/sub/inner.txt", "inner");
  // Saving onto the name of a folder raises and leaves the folder's contents alone.
  EXPECT_NE(CallError("SaveToFile", {"sub", "a"}), "(no error)");
  EXPECT_EQ(dir_.Read("prog/sub/inner.txt"), "inner");
  EXPECT_EQ(dir_.Read("prog/keep.txt"), "old");
}

// The order of calls matters: LoadFromFile moves the current folder to the program's folder as a
// side effect, which changes where later relative names resolve.
TEST_F(SystemFilesTest, FolderRoutinesMakeTheProgramFolderCurrentForLaterRoutines) {
  dir_.Write("prog/here.txt", "in program folder");
  dir_.Write("elsewhere/here.txt", "elsewhere");
  // ExpandFileName alone does not move the current folder.
  EXPECT_EQ(Call("ExpandFileName", {"here.txt"}), dir_.Path("elsewhere/here.txt"));
  EXPECT_EQ(Call("LoadFromFile", {"here.txt"}), "in program folder");
  EXPECT_EQ(Call("ExpandFileName", {"here.txt"}), Prog("here.txt"));
  // Dot and dot-dot segments are collapsed against the program's folder.
  EXPECT_EQ(Call("ExpandFileName", {"a/../b/./c.txt"}), Prog("b/c.txt"));
}

TEST_F(SystemFilesTest, ExistsDeleteRenameCopyAndForceDirectories) {
  dir_.Write("prog/a.txt", "A");
  dir_.Write("prog/b.txt", "B");
  // DirFileExists answers "1" or "0", for folders as well as files.
  EXPECT_EQ(Call("DirFileExists", {"a.txt"}), "1");
  EXPECT_EQ(Call("DirFileExists", {dir_.Path("prog")}), "1");  // folders too
  EXPECT_EQ(Call("DirFileExists", {"none.txt"}), "0");

  // The third argument refuses an existing target: "TRUE" keeps b.txt unchanged and returns "0".
  EXPECT_EQ(Call("CopyFile", {"a.txt", "b.txt", "TRUE"}), "0");
  EXPECT_EQ(dir_.Read("prog/b.txt"), "B");
  // Empty text means overwrite, so b.txt now holds a.txt's contents.
  EXPECT_EQ(Call("CopyFile", {"a.txt", "b.txt", ""}), "1");
  EXPECT_EQ(dir_.Read("prog/b.txt"), "A");
  // Lower-case "true" also refuses an existing target, but c.txt does not exist yet, so the copy
  // goes ahead.
  EXPECT_EQ(Call("CopyFile", {"a.txt", "c.txt", "true"}), "1");  // no target yet
  EXPECT_EQ(Call("CopyFile", {"none.txt", "d.txt", "false"}), "0");

  EXPECT_EQ(Call("RenameFile", {"c.txt", "moved.txt"}), "1");
  EXPECT_EQ(dir_.Read("prog/moved.txt"), "A");
  // c.txt was renamed away, so a second rename of it fails.
  EXPECT_EQ(Call("RenameFile", {"c.txt", "again.txt"}), "0");

  EXPECT_EQ(Call("DeleteFile", {"moved.txt"}), "1");
  // The file is already gone, so a second delete reports "0".
  EXPECT_EQ(Call("DeleteFile", {"moved.txt"}), "0");
  EXPECT_FALSE(platform::FileExists(Prog("moved.txt")));

  EXPECT_EQ(Call("ForceDirectories", {dir_.Path("deep/er/folder")}), "1");
  EXPECT_TRUE(platform::DirectoryExists(dir_.Path("deep/er/folder")));
  // An existing folder counts as success.
  EXPECT_EQ(Call("ForceDirectories", {dir_.Path("deep/er/folder")}), "1");  // already there
  dir_.Write("blocker", "file");
  // A file standing in the way makes the answer "0" rather than an error.
  EXPECT_EQ(Call("ForceDirectories", {dir_.Path("blocker/sub")}), "0");
  // Empty text raises instead of answering "0".
  EXPECT_EQ(CallError("ForceDirectories", {""}), "Unable to create directory");
}

// A path that goes on after a file's name is no folder, whatever look-alike stands beside the
// file: a folder in another letter case, or a Latin-1 folder of the same reading.
TEST_F(SystemFilesTest, APathGoingOnAfterAFileNameNamesNoFolder) {
  // The first pair differs only in letter case; the second names the file in UTF-8 and the folder
  // by a single byte of the same reading.
  for (const auto& [file, folder] : {std::pair{"d", "D"}, std::pair{"U\xC3\x9C", "U\xDC"}}) {
    SCOPED_TRACE(file);
    const std::string asText = dir_.Path("prog/") + file;
    dir_.Write(std::string("prog/") + file, "file");
    dir_.Write(std::string("prog/") + folder + "/kept.txt", "folder");
    // Three spellings: absolute with a slash, absolute with a backslash, and relative with a
    // backslash.
    for (const std::string& path : {asText + "/", asText + "\\", std::string(file) + "\\"}) {
      EXPECT_EQ(Call("DirFileExists", {path}), "0") << path;
      EXPECT_EQ(Call("ForceDirectories", {path}), "0") << path;
      EXPECT_EQ(Call("ForceDirectories", {path + "sub"}), "0") << path;
    }
    // Without a trailing separator the same name is found as the file.
    EXPECT_EQ(Call("DirFileExists", {asText}), "1");
    // The look-alike folder still holds only kept.txt, so nothing was made inside it.
    EXPECT_EQ(platform::ListFolder(dir_.Path("prog/") + folder, "*").size(), 1u);
  }
}

// Adding to something that is no file (a pipe nobody reads, a folder) fails at once, saying
// why, and adds nothing anywhere.
TEST_F(SystemFilesTest, AppendToFileOntoAPipeOrAFolderFailsAtOnce) {
  // A pipe and a folder take names that a script would take for files.
  ASSERT_EQ(mkfifo(Prog("pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Prog("folder.txt").c_str(), 0700), 0);
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case c :
       {Case{"pipe.txt", "Not a regular file"}, Case{"folder.txt", "Is a directory"}}) {
    for (const char* routine : {"AppendToFile", "SaveToFile"}) {
      SCOPED_TRACE(std::string(routine) + " " + c.name);
      // The helper is given the pipe's path along with the call.
      const std::string message = testsupport::RunNotWaitingOnPipe(
          Prog("pipe.txt"), [&] { return CallError(routine, {c.name, "line"}); });
      // AppendToFile reports "open" and SaveToFile reports "create", each followed by the reason.
      const std::string verb = std::string(routine) == "AppendToFile" ? "open" : "create";
      EXPECT_EQ(message, "Cannot " + verb + " file \"" + c.name + "\". " + c.reason);
    }
  }
  // Both entries keep their kind: neither is replaced by a regular file.
  EXPECT_EQ(testsupport::EntryKind(Prog("pipe.txt")), S_IFIFO);
  EXPECT_EQ(testsupport::EntryKind(Prog("folder.txt")), S_IFDIR);
}

// The scripts' message log, "Messages.txt" in the temporary folder, where a pipe took the
// name: a message never waits for a reader and never reaches one.
TEST_F(SystemFilesTest, UserMessagesNeverGoIntoAPipe) {
  // The pipe takes the name of the message log in the private temporary folder.
  const std::string fifo = dir_.Path("tmp/Messages.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const bool readByTheTest : {false, true}) {
    SCOPED_TRACE(readByTheTest ? "someone reads" : "nobody reads");
    // The reader is opened without blocking, so the test itself does not wait for a writer; -1
    // stands for no reader.
    const testsupport::OpenFd reader(readByTheTest ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK)
                                                   : -1);
    const std::string answer = testsupport::RunNotWaitingOnPipe(
        fifo, [&] { return Call("UserMessageAdd", {"Quote Q-17 for Whitfield"}); });
    // UserMessageAdd answers with empty text.
    EXPECT_EQ(answer, "");
    if (readByTheTest) {
      char byte = 0;
      // A read of 0 or -1 means no byte came through the pipe.
      EXPECT_LE(read(reader.Get(), &byte, 1), 0);  // nothing came through
    }
  }
  EXPECT_EQ(testsupport::EntryKind(fifo), S_IFIFO);
}

// Files that another user can steer: a copy of their program does not run with our rights, and
// a value written into an INI file they planted as a link to a file of ours holds nothing of
// that file.
TEST_F(SystemFilesTest, CopyFileOfAnotherUsersProgramDropsSetUserId) {
  // Changing a file's owner to another user needs root, so the test is skipped otherwise.
  ZUV_SKIP_UNLESS_ROOT("makes files of another user");
  const std::string program = dir_.Write("theirs/tool", "#!/bin/sh\necho tool\n");
  ASSERT_EQ(chown(program.c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
  // 04755 sets the set-user-ID bit on the other user's program.
  ASSERT_EQ(chmod(program.c_str(), 04755), 0);
  // The first copy creates the target; the second, with "false", overwrites it.
  EXPECT_EQ(Call("CopyFile", {program, "tool", "true"}), "1");
  EXPECT_EQ(Call("CopyFile", {program, "tool", "false"}), "1");
  // The copy keeps the permission bits 0755 but loses the set-user-ID bit.
  EXPECT_EQ(testsupport::ModeOf(Prog("tool")), 0755u);
  EXPECT_EQ(dir_.Read("prog/tool"), "#!/bin/sh\necho tool\n");
}

TEST_F(SystemFilesTest, SetIniValueOnAPlantedLinkHoldsNothingOfItsTarget) {
  ZUV_SKIP_UNLESS_ROOT("makes links of another user");
  // With umask 022 a newly made file gets mode 0644, which the mode check below relies on.
  testsupport::ScopedUmask mask(022);
  const std::string secret = dir_.Write("own/secret.ini", "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  // Only the owner may read the target of the link.
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  testsupport::MakeSharedFolder(dir_.Path("shared"));
  const std::string link = dir_.Path("shared/exchange.ini");
  testsupport::PlantLink(secret, link);

  // SetIniValue returns the value it stored.
  EXPECT_EQ(Call("SetIniValue", {link, "Exchange", "Quote", "Q-17"}), "Q-17");
  // The name now holds a fresh file with only the new section.
  EXPECT_EQ(dir_.Read("shared/exchange.ini"), "[Exchange]\r\nQuote=Q-17\r\n");
  // A regular file, no longer the link.
  EXPECT_EQ(testsupport::EntryKind(link), S_IFREG);
  // The mode comes from the umask, not from the link's target.
  EXPECT_EQ(testsupport::ModeOf(link), 0644u);
  EXPECT_EQ(dir_.Read("own/secret.ini"), "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  // Reading the target's section through the same name gives the default, since nothing of the
  // target was copied.
  EXPECT_EQ(Call("GetIniValue", {link, "Account", "hash", "(none)"}), "(none)");
}

// A script's writes at a folder that another user's link in a shared folder leads to stop at
// that link, naming it, and nothing reaches our folder behind it; nor does a line go into a log
// that another user made in the shared folder first.
TEST_F(SystemFilesTest, ScriptWritesTakeNoLinkOrFileAnotherUserPlantedInASharedFolder) {
  ZUV_SKIP_UNLESS_ROOT("makes links and files of another user");
  const std::string secret =
      dir_.Write("own/secret.ini", "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  // The folder behind the link is private to its owner.
  ASSERT_EQ(chmod(dir_.Path("own").c_str(), 0700), 0);
  const std::string quote = dir_.Write("quote.txt", "Quote Q-17\r\n");
  ASSERT_NO_FATAL_FAILURE(testsupport::MakeSharedFolder(dir_.Path("shared")));
  ASSERT_NO_FATAL_FAILURE(testsupport::PlantLink(dir_.Path("own"), dir_.Path("shared/sub")));
  const std::string sub = dir_.Path("shared/sub/");
  // The message names the link by its resolved folder path, so the expected text uses the
  // canonical path of the shared folder.
  const std::string link = std::filesystem::canonical(dir_.Path("shared")).string() + "/sub";
  const std::string stopped = "Cannot create file \"" + sub + "secret.ini\". The way passes \"" +
                              link + "\", a link that a write does not follow";
  for (const char* routine : {"SaveToFile", "AppendToFile"})
    EXPECT_EQ(CallError(routine, {sub + "secret.ini", "x"}).rfind(stopped, 0), 0u) << routine;
  EXPECT_EQ(CallError("SetIniValue", {sub + "secret.ini", "Account", "hash", "0"}),
            "Unable to write to " + sub + "secret.ini");
  // Each of these routines answers "0" instead of raising, and none reaches the private folder.
  EXPECT_EQ(Call("CopyFile", {quote, sub + "secret.ini", "false"}), "0");
  EXPECT_EQ(Call("CopyFile", {quote, sub + "quote.txt", "true"}), "0");
  EXPECT_EQ(Call("ForceDirectories", {sub + "made"}), "0");
  EXPECT_EQ(Call("DeleteFile", {sub + "secret.ini"}), "0");
  EXPECT_EQ(Call("RenameFile", {sub + "secret.ini", dir_.Path("shared/taken.ini")}), "0");
  EXPECT_EQ(dir_.Read("own/secret.ini"), "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  EXPECT_EQ(testsupport::ModeOf(secret), 0600u);
  // The private folder still holds only its one file.
  EXPECT_EQ(platform::ListFolder(dir_.Path("own"), "*").size(), 1u);

  const std::string log = dir_.Write("shared/app.log", "planted\n");
  ASSERT_EQ(chown(log.c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
  // Owned by another user and writable by everyone, in the shared folder.
  ASSERT_EQ(chmod(log.c_str(), 0666), 0);
  // The append is refused even though the mode would allow it.
  EXPECT_EQ(CallError("AppendToFile", {log, "Quote Q-17 for Whitfield"}),
            "Cannot open file \"" + log + "\". It is another user's file in a shared folder with "
            "the sticky bit");
  EXPECT_EQ(dir_.Read("shared/app.log"), "planted\n");
}

TEST_F(SystemFilesTest, FileDateStrFormatsTheLastWriteTimeInTwoSecondSteps) {
  const std::string file = dir_.Write("prog/dated.txt", "x");
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 7;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  // tm_year counts from 1900 and tm_mon from 0, so this is 5 March 2024 at 14:07:09 local;
  // tm_isdst = -1 lets mktime decide daylight saving.
  const std::time_t when = std::mktime(&local);
  // Sets both the access time and the last-write time.
  const utimbuf times{when, when};
  ASSERT_EQ(utime(file.c_str(), &times), 0);
  // 14:07:09 is reported as 14:07:08: the seconds drop to the even value below.
  EXPECT_EQ(Call("FileDateStr", {file, "yyyy-mm-dd hh:nn:ss"}), "2024-03-05 14:07:08");
  EXPECT_EQ(Call("FileDateStr", {file, "mm/dd/yyyy"}), "03/05/2024");
  EXPECT_EQ(CallError("FileDateStr", {dir_.Path("none.txt"), "yyyy"}),
            "Invalid argument to date encode");
}

TEST_F(SystemFilesTest, IniRoutinesReadAndWriteThroughTheProfileFunctions) {
  // A bare name: the file of the Windows folder.
  dir_.Write("c/Windows/app.ini",
             "[Paths]\r\nData=C:\\Data\\\r\nUrl=http://host/\r\n[ Second ]\r\na=1\r\nb=x y\r\n"
             "c=say \"hi\"\r\n[Empty]\r\n");
  // Three sections: Paths, Second (blanks inside the brackets trimmed) and Empty.
  EXPECT_EQ(Call("GetIniSectionCount", {"app.ini"}), "3");
  EXPECT_EQ(Call("GetIniSectionCount", {"missing.ini"}), "0");
  // Indexes start at 0; the section name comes back without brackets or blanks.
  EXPECT_EQ(Call("GetIniSectionByIndex", {"app.ini", "1"}), "Second");
  // Negative, past the end, non-numeric and empty indexes all give empty text.
  for (const char* bad : {"-1", "3", "x", ""})
    EXPECT_EQ(Call("GetIniSectionByIndex", {"app.ini", bad}), "") << bad;

  // Section and key names match regardless of letter case; a trailing backslash is trimmed from
  // the value.
  EXPECT_EQ(Call("GetIniValue", {"app.ini", "PATHS", "data", "d"}), "C:\\Data");
  // Only a trailing backslash is trimmed; a trailing slash stays.
  EXPECT_EQ(Call("GetIniValue", {"app.ini", "Paths", "Url", ""}), "http://host/");
  EXPECT_EQ(Call("GetIniValue", {"app.ini", "Paths", "none", "x"}), "x");
  // The default is trimmed of a trailing backslash too.
  EXPECT_EQ(Call("GetIniValue", {"app.ini", "Paths", "none", "y\\"}), "y");
  EXPECT_EQ(Call("GetIniValue", {"missing.ini", "s", "k", "def"}), "def");

  EXPECT_EQ(Call("GetIniNameValuesCount", {"app.ini", "second"}), "3");
  EXPECT_EQ(Call("GetIniNameValuesCount", {"app.ini", "Empty"}), "0");
  // Pairs are joined with commas; a pair holding a blank or a quote is quoted, with inner quotes
  // doubled.
  EXPECT_EQ(Call("GetIniNameValues", {"app.ini", "Second"}),
            "a=1,\"b=x y\",\"c=say \"\"hi\"\"\"");
  EXPECT_EQ(Call("GetIniNameValues", {"app.ini", "none"}), "");

  EXPECT_EQ(Call("SetIniValue", {"app.ini", "Paths", "New", "v 1"}), "v 1");
  EXPECT_EQ(Call("GetIniValue", {"app.ini", "paths", "new", ""}), "v 1");
  // A new bare-named file is created in the Windows folder.
  EXPECT_EQ(Call("SetIniValue", {"made.ini", "S", "K", "V"}), "V");
  EXPECT_NE(dir_.Read("c/Windows/made.ini").find("K=V"), std::string::npos);
}

TEST_F(SystemFilesTest, BareIniNamesLiveInTheWindowsFolder) {
  dir_.Write("c/Windows/rater.ini", "[Main]\r\nKey=windows\r\n");
  dir_.Write("prog/rater.ini", "[Main]\r\nKey=program\r\n");
  // A bare name takes the Windows folder's file even when the program's folder has one of the same
  // name.
  EXPECT_EQ(Call("GetIniValue", {"rater.ini", "Main", "Key", ""}), "windows");
  // A name with a folder part resolves against the program's folder.
  EXPECT_EQ(Call("GetIniValue", {".\\rater.ini", "Main", "Key", ""}), "program");
  dir_.Write("prog/ini/sub.ini", "[Main]\r\nKey=sub\r\n");
  // A relative name with a backslash folder part resolves against the program's folder.
  EXPECT_EQ(Call("GetIniValue", {"ini\\sub.ini", "Main", "Key", ""}), "sub");
  EXPECT_EQ(Call("SetIniValue", {"fresh.ini", "A", "B", "C"}), "C");
  // The new file starts with the section header.
  EXPECT_EQ(dir_.Read("c/Windows/fresh.ini").substr(0, 3), "[A]");
}

TEST_F(SystemFilesTest, MalformedIniFilesReadAsEmptyAndFailedWritesRaise) {
  // A byte-order mark followed by bytes that are no UTF-8, a folder, and binary garbage:
  // they read as empty, nothing crashes and the file stays as it was.
  const std::string bad = "\xEF\xBB\xBF[S]\r\nk=\xFF\xFE\r\n";
  dir_.Write("prog/bad.ini", bad);
  // ".\\" names the program's folder itself, which reads as an INI file with no sections.
  for (const char* file : {".\\bad.ini", ".\\"}) {
    EXPECT_EQ(Call("GetIniSectionCount", {file}), "0");
    EXPECT_EQ(Call("GetIniSectionByIndex", {file, "0"}), "");
    EXPECT_EQ(Call("GetIniValue", {file, "S", "k", "d"}), "d");
    EXPECT_EQ(Call("GetIniNameValuesCount", {file, "S"}), "0");
    EXPECT_EQ(Call("GetIniNameValues", {file, "S"}), "");
  }
  // Twelve bytes with a leading zero byte and stray brackets.
  dir_.Write("prog/garbage.ini", std::string("\0\x01[\xFF=\n]]==\r[", 12));
  // Such bytes are still scanned, and they yield two sections.
  EXPECT_EQ(Call("GetIniSectionCount", {".\\garbage.ini"}), "2");
  EXPECT_EQ(Call("GetIniNameValues", {".\\garbage.ini", "]]"}), "");
  // The reads leave the malformed file byte for byte as it was.
  EXPECT_EQ(dir_.Read("prog/bad.ini"), bad);
  // A file that cannot be written is not reported as stored.
  EXPECT_EQ(CallError("SetIniValue", {"nofolder/x.ini", "S", "K", "V"}),
            "Unable to write to nofolder/x.ini");
}

TEST_F(SystemFilesTest, GetRegValueReadsUnderLocalMachine) {
  platform::RegistryKey key;
  // The registry store lives in the private data folder, so the value written here exists for this
  // test only.
  ASSERT_TRUE(key.Open(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Maker\\App", true));
  ASSERT_TRUE(key.WriteString("Path", "C:\\Maker\\App\\"));
  ASSERT_TRUE(key.WriteString("Empty", ""));
  // The root part and the subkey are joined into one key path; a trailing backslash is trimmed
  // from the value.
  EXPECT_EQ(Call("GetRegValue", {"SOFTWARE\\", "Maker\\App", "Path", "d"}), "C:\\Maker\\App");
  // A missing value gives the default, itself trimmed of a trailing backslash.
  EXPECT_EQ(Call("GetRegValue", {"SOFTWARE\\", "Maker\\App", "None", "def\\"}), "def");
  // An empty stored value is replaced by the default.
  EXPECT_EQ(Call("GetRegValue", {"SOFTWARE\\", "Maker\\App", "Empty", "dflt"}), "dflt");
  // A missing key gives the default.
  EXPECT_EQ(Call("GetRegValue", {"SOFTWARE\\", "Other", "Path", "x"}), "x");
}

TEST_F(SystemFilesTest, RunProgramStartsTheCommandLineAndWaitsWhenAsked) {
  const std::string out = dir_.Path("child.txt");
  // Program and output paths are quoted, since they may contain blanks.
  const std::string line =
      "\"" + testsupport::ChildProgram() + "\" sleep 100 write \"" + out + "\" \"hello there\"";
  // "TRUE" waits: the child sleeps before writing, yet the file is complete when the call returns.
  EXPECT_EQ(Call("RunProgram", {line, "TRUE"}), "");
  EXPECT_EQ(dir_.Read("child.txt"), "hello there");  // waited for the end

  // Any other text runs the child without waiting.
  const std::string later = dir_.Path("later.txt");
  EXPECT_EQ(Call("RunProgram", {"\"" + testsupport::ChildProgram() + "\" write \"" + later + "\" x",
                                "no"}),
            "");
  // Polls for up to 500 × 10 ms = 5 seconds for the child to write its file.
  for (int i = 0; i < 500 && !platform::FileExists(later); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(platform::FileExists(later));
}

TEST_F(SystemFilesTest, SleepWaitsAndRefusesNonNumbers) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Call("Sleep", {"30"}), "");
  // Sleep waits at least the given number of milliseconds.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  // A negative count returns instead of waiting.
  EXPECT_EQ(Call("Sleep", {"-5"}), "");  // no endless wait
  EXPECT_EQ(CallError("Sleep", {"soon"}), "'soon' is not a valid integer value");
}

class SystemDialogsTest : public SystemFilesTest {
 protected:
  SystemDialogsTest() {
    // The raw pointer is kept before ownership moves into the service slot; it stays valid while
    // the scripted service is installed.
    auto scripted = std::make_unique<platform::ScriptedDialogService>();
    dialogs_ = scripted.get();
    // SetDialogService hands back the service it replaces, which the destructor puts back.
    old_ = platform::SetDialogService(std::move(scripted));
  }
  ~SystemDialogsTest() override { platform::SetDialogService(std::move(old_)); }

  platform::ScriptedDialogService* dialogs_ = nullptr;
  std::unique_ptr<platform::DialogService> old_;
};

TEST_F(SystemDialogsTest, ShowMessageInputBoxAndOpenDialog) {
  EXPECT_EQ(Call("ShowMessage", {"Done."}), "");
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_EQ(dialogs_->messages[0].text, "Done.");
  EXPECT_EQ(dialogs_->messages[0].buttons, platform::mbOK);

  // Answers are taken in order: the first is accepted, the second is cancelled.
  dialogs_->inputAnswers = {{true, "typed"}, {false, "ignored"}};
  EXPECT_EQ(Call("InputBox", {"Caption", "Prompt", "default"}), "typed");
  // A cancelled box gives empty text, whatever text it carries.
  EXPECT_EQ(Call("InputBox", {"Caption", "Prompt", "default"}), "");  // cancelled
  ASSERT_EQ(dialogs_->inputs.size(), 2u);
  // Each box records its caption and prompt; the default is not part of the pair.
  EXPECT_EQ(dialogs_->inputs[0], (std::pair<std::string, std::string>("Caption", "Prompt")));

  dialogs_->fileAnswers = {{true, "/data/chosen.xml"}, {false, ""}};
  EXPECT_EQ(Call("OpenDialog", {"Pick", "a.xml", "C:\\Data", "XML files|*.xml|All|*.*"}),
            "/data/chosen.xml");
  // A cancelled file dialog gives empty text.
  EXPECT_EQ(Call("OpenDialog", {"Pick", "", "", ""}), "");
  ASSERT_EQ(dialogs_->files.size(), 2u);
  EXPECT_EQ(dialogs_->files[0].title, "Pick");
  EXPECT_EQ(dialogs_->files[0].fileName, "a.xml");
  EXPECT_EQ(dialogs_->files[0].initialFolder, "C:\\Data");
  EXPECT_EQ(dialogs_->files[0].filter, "XML files|*.xml|All|*.*");
}

TEST_F(SystemFilesTest, FormattingAndTheScrambler) {
  // A US date is turned into ISO year-month-day order.
  EXPECT_EQ(Call("FormatIn", {"3/4/2021", "DATE"}), "2021-03-04");
  EXPECT_EQ(Call("FormatIn", {"yes", "BOOL"}), "1");
  // An unknown kind raises.
  EXPECT_NE(CallError("FormatIn", {"x", "NOKIND"}), "(no error)");
  EXPECT_EQ(Call("FormatOut", {"5", "BOOL"}), "FormatOut not implemented yet. 5 BOOL");

  const std::string secret = "pass word \xC3\xA9";
  const std::string scrambled = Call("EncryptText", {secret});
  EXPECT_NE(scrambled, secret);
  EXPECT_EQ(Call("DecryptText", {scrambled}), secret);
  // The routine's scrambled text also decodes with the scrambler the program itself uses.
  EXPECT_EQ(DecryptText(scrambled), secret);  // the same scrambler the program uses
  const std::string noSpace = Call("EncryptTextNoSpace", {"NoBlanks"});
  // The NoSpace variant produces text without blanks and round-trips as well.
  EXPECT_EQ(noSpace.find(' '), std::string::npos);
  EXPECT_EQ(Call("DecryptTextNoSpace", {noSpace}), "NoBlanks");
}

TEST_F(SystemFilesTest, TemporaryFiles) {
  // A prefix may be at most three characters.
  EXPECT_EQ(CallError("GetTempFile", {"ABCD"}),
            "GetTempFile prefix can be a maximum of 3 characters: ABCD");
  const std::string made = Call("GetTempFile", {"ABC"});
  // Temporary files are made in the folder that TMPDIR names.
  EXPECT_EQ(platform::ExtractFilePath(made), dir_.Path("tmp/"));
  EXPECT_EQ(platform::ExtractFileName(made).substr(0, 3), "ABC");
  EXPECT_TRUE(platform::FileExists(made));
  const std::string other = Call("GetTempFile", {"ZZZ"});
  // The pattern removes only the files with the matching prefix, and the call answers with empty
  // text.
  EXPECT_EQ(Call("DeleteTempFiles", {"ABC*.*"}), "");
  EXPECT_FALSE(platform::FileExists(made));
  EXPECT_TRUE(platform::FileExists(other));
}

TEST_F(SystemFilesTest, PathArithmetic) {
  struct Case {
    const char* routine;
    std::vector<std::string> args;
    const char* expected;
  };
  // Note the cases "C:y.txt", whose path part is "C:", the dot in the folder "d.x", which is not
  // taken as an extension, and "C:\\..", which stops at the root.
  const Case cases[] = {
      {"ExtractFilePath", {"C:\\x\\y.txt"}, "C:\\x\\"},
      {"ExtractFileName", {"C:\\x\\y.txt"}, "y.txt"},
      {"ExtractFilePath", {"y.txt"}, ""},
      {"ExtractFilePath", {"C:y.txt"}, "C:"},
      {"ExtractFileName", {"/a/b"}, "b"},
      {"ChangeFileExt", {"a.txt", ".xml"}, "a.xml"},
      {"ChangeFileExt", {"a", ".xml"}, "a.xml"},
      {"ChangeFileExt", {"a.txt", ""}, "a"},
      {"ChangeFileExt", {"C:\\d.x\\a", ".xml"}, "C:\\d.x\\a.xml"},
      {"ExpandFileName", {"C:\\a\\..\\b\\.\\c.txt"}, "C:\\b\\c.txt"},
      {"ExtractFilePath", {""}, ""},
      {"ExtractFileName", {""}, ""},
      {"ChangeFileExt", {"", ".x"}, ".x"},
      {"ExpandFileName", {""}, ""},
      {"ExpandFileName", {"C:\\.."}, "C:\\"},
  };
  // Every case has at least one argument, so c.args[0] is always there for the failure message.
  for (const Case& c : cases) EXPECT_EQ(Call(c.routine, c.args), c.expected) << c.routine << " " << c.args[0];
}

TEST_F(SystemFilesTest, ScriptsReachTheRoutinesAndWrongCountsFail) {
  // Routines are reached from a script statement as well as directly.
  EXPECT_EQ(engine_->ResolveStatement("[SaveToFile(\"s.txt\",\"abc\")]"), "3");
  // Routine names match regardless of letter case.
  EXPECT_EQ(engine_->ResolveStatement("[loadfromfile(\"s.txt\")]"), "abc");
  try {
    engine_->ResolveStatement("[CopyFile(\"a\",\"b\")]");
    // Reached only if the statement did not raise.
    FAIL();
  } catch (const platform::Exception& e) {
    // The error is a platform::Exception and lists both arguments after the count line.
    EXPECT_STREQ(e.what(), "CopyFile: 2 items found but 3 expected.\r\na\r\nb\r\n");
  }
}

}  // namespace
}  // namespace zuv
