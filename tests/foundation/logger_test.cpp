/*
 * Tests TLoggerObj and its global instance: defaults, buffered lines with optional time stamps and
 * a machine-information block, adding and copying whole lists, saving as CR LF lines that either
 * replace or extend the file, the flush interval, enabling, and write denial. They also cover
 * saving on destruction, error handling, the COM flag, and masking of registered secrets. The
 * fixture makes each logger write to test.log in a fresh folder. FileLines reads that file back.
 * Tests set DenyDiskWrite before the logger dies wherever the save that destruction performs must
 * not touch the file again.
 */
#include "foundation/logger.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/general.h"
#include "foundation/scrambler.h"
#include "platform/environment.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/secret_mask.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

using Lines = std::vector<std::string>;

// The lines of a CR LF file.
Lines FileLines(const std::string& path) {
  Lines lines;
  // A missing file gives an empty list, so tests can compare against no lines when nothing was
  // saved.
  if (!platform::FileExists(path)) return lines;
  std::string bytes = platform::ReadFileBytes(path);
  std::size_t start = 0;
  // Splits on each CR LF; text after the last CR LF is not returned but is caught by the check
  // below.
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", start)) {
    lines.push_back(bytes.substr(start, at - start));
    start = at + 2;
  }
  // Every line, the last included, must end in CR LF: "a\r\nb" gives {"a"} with start 3 against
  // size 4, and fails.
  EXPECT_EQ(start, bytes.size()) << "file does not end with CR LF";
  return lines;
}

class LoggerTest : public ::testing::Test {
 protected:
  // A logger writing into the test's folder, plain unless a test switches things on.
  std::unique_ptr<TLoggerObj> MakeLogger(bool stamps = false, bool machineInfo = false) {
    // Pointing every logger at file_ means the save on destruction also lands in the test folder.
    auto logger = std::make_unique<TLoggerObj>();
    logger->SetFileName(file_);
    logger->SetIncludeTimeStamp(stamps);
    logger->SetIncludeMachineInfo(machineInfo);
    return logger;
  }

  testsupport::TempDir dir_;
  // Members start in declaration order, so dir_ exists before file_ asks it for a path.
  std::string file_ = dir_.Path("test.log");
};

TEST_F(LoggerTest, Defaults) {
  TLoggerObj logger;
  // By default the log sits beside the program with the extension changed to .log.
  EXPECT_EQ(logger.FileName(), platform::ChangeFileExt(platform::ProgramPath(), ".log"));
  EXPECT_EQ(logger.TempDir(), platform::TempFolder());
  // As the Windows call gives it and as $WinDir and %WinDir% read: no closing separator.
  EXPECT_EQ(logger.WinDir(), "C:\\Windows");
  EXPECT_FALSE(logger.TempDir().empty());
  EXPECT_FALSE(logger.WinDir().empty());
  EXPECT_TRUE(logger.IncludeTimeStamp());
  EXPECT_TRUE(logger.IncludeMachineInfo());
  EXPECT_EQ(logger.FlushInterval(), 0);
  EXPECT_TRUE(logger.Enabled());
  EXPECT_FALSE(logger.Append());
  EXPECT_FALSE(logger.DenyDiskWrite());
  // Console output is off by default.
  EXPECT_TRUE(logger.DenyConsoleWrite());
  logger.SetFileName("bare.log");
  EXPECT_EQ(logger.FileName(), "bare.log");
  logger.SetDenyDiskWrite(true);  // leave nothing behind
}

TEST_F(LoggerTest, PlainLinesAndClear) {
  auto logger = MakeLogger();
  logger->AddToLog("First");
  // ClearLog drops "First", so only lines added afterwards remain.
  logger->ClearLog();
  logger->AddToLog("Test");
  EXPECT_EQ(logger->Lines(), Lines{"Test"});
}

TEST_F(LoggerTest, TimeStamps) {
  auto logger = MakeLogger(true);
  logger->AddToLog("Test");
  // An empty line is kept without a stamp, as checked at the end.
  logger->AddToLog("");
  ASSERT_EQ(logger->Lines().size(), 2u);
  // yyyy-mm-dd hh:nn:ss.zzz, a blank, the text.
  const std::string& line = logger->Lines()[0];
  // Each '0' stands for any digit, for example 2024-05-01 09:03:07.045 Test.
  const std::string pattern = "0000-00-00 00:00:00.000 Test";
  ASSERT_EQ(line.size(), pattern.size()) << line;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (pattern[i] == '0') {
      EXPECT_TRUE(line[i] >= '0' && line[i] <= '9') << line;
    } else {
      EXPECT_EQ(line[i], pattern[i]) << line;
    }
  }
  EXPECT_EQ(logger->Lines()[1], "");
}

TEST_F(LoggerTest, MachineInformationBlockOpensAnEmptyLog) {
  auto logger = MakeLogger(true, true);
  logger->AddToLog("Test");
  const Lines& lines = logger->Lines();
  const std::string version = GetVersionInfoValue(platform::ProgramPath(), kFileVersionKey);
  const auto orElse = [](const std::string& value, const char* placeholder) {
    // Host values that come back empty are replaced by a placeholder in the block.
    return value.empty() ? std::string(placeholder) : value;
  };
  // The last framing line carries its own CR LF, so the saved file has a blank line before
  // "[Log]".
  const Lines expectedBlock = {
      "",
      "[MachineInfo]",
      "---< MachineInfo >---",
      "Application=" + platform::ProgramPath(),
      "ApplicationVersion=" + orElse(version, "UnknownVersion"),
      "UserDomain=" + orElse(platform::HostDomainName(), "UnnamedDomain"),
      "ComputerName=" + orElse(platform::HostComputerName(), "UnnamedComputer"),
      "UserName=" + orElse(platform::HostUserName(), "UnnamedUser"),
      "WinDir=C:\\Windows",
      "TempDir=" + logger->TempDir(),
      "---< MachineInfo >---\r\n",
      "[Log]",
  };
  // The block plus the single line that was logged.
  ASSERT_EQ(lines.size(), expectedBlock.size() + 1);
  EXPECT_EQ(Lines(lines.begin(), lines.end() - 1), expectedBlock);
  EXPECT_NE(lines.back(), "Test");  // stamped again after the block
  EXPECT_TRUE(logger->IncludeTimeStamp());

  logger->SaveToDisk();
  const std::string bytes = platform::ReadFileBytes(file_);
  // The block's first line is empty, so the file begins with CR LF.
  EXPECT_EQ(bytes.rfind("\r\n[MachineInfo]\r\n", 0), 0u);
  EXPECT_NE(bytes.find("---< MachineInfo >---\r\n\r\n[Log]\r\n"), std::string::npos);
}

TEST_F(LoggerTest, NoBlockWithoutMachineInfoOrWhenAppendingToAFile) {
  auto logger = MakeLogger(false, false);
  logger->AddToLog("Test");
  EXPECT_EQ(logger->Lines().size(), 1u);

  dir_.Write("test.log", "old\r\n");
  auto appending = MakeLogger(false, true);
  appending->SetAppend(true);
  appending->AddToLog("Test");
  // With Append set and a file already present, no block is added, though machine info is on.
  EXPECT_EQ(appending->Lines(), Lines{"Test"});
  appending->SaveToDisk();
  EXPECT_EQ(FileLines(file_), (Lines{"old", "Test"}));
  appending->SetDenyDiskWrite(true);
  logger->SetDenyDiskWrite(true);
}

TEST_F(LoggerTest, AddingAndCopyingLists) {
  auto logger = MakeLogger();
  const Lines three{"Line1", "Line2", "Line3"};
  logger->AddToLog("Test");
  // false makes the list replace the log; true adds it after the existing lines.
  logger->AddToLog(three, false);
  EXPECT_EQ(logger->Lines(), three);
  logger->ClearLog();
  logger->AddToLog("Test");
  logger->AddToLog(three, true);
  EXPECT_EQ(logger->Lines(), (Lines{"Test", "Line1", "Line2", "Line3"}));

  logger->ClearLog();
  logger->AddToLog("Test");
  Lines target = three;
  // LogToStrings follows the same rule: false replaces the target, true adds the log after its
  // contents.
  logger->LogToStrings(target, false);
  EXPECT_EQ(target, Lines{"Test"});
  target = three;
  logger->LogToStrings(target, true);
  EXPECT_EQ(target, (Lines{"Line1", "Line2", "Line3", "Test"}));

  // Lists are taken unchanged: no stamps and no block.
  auto stamped = MakeLogger(true, true);
  stamped->AddToLog(three, true);
  EXPECT_EQ(stamped->Lines(), three);
  // Disabled, the logger still copies out but drops lists that are added.
  stamped->SetEnabled(false);
  stamped->LogToStrings(target, false);
  EXPECT_EQ(target, three);  // copying works while disabled
  stamped->AddToLog(Lines{"dropped"}, true);
  EXPECT_EQ(stamped->Lines(), three);
}

TEST_F(LoggerTest, SaveWritesAnsiLinesWithCrLf) {
  auto logger = MakeLogger();
  logger->AddToLog("caf\u00e9 \u20ac");
  logger->AddToLog("Last line");
  EXPECT_FALSE(platform::FileExists(file_));
  logger->SaveToDisk();
  // Each line is saved in the single-byte ANSI form and ends in CR LF.
  EXPECT_EQ(platform::ReadFileBytes(file_), "caf\xE9 \x80\r\nLast line\r\n");
  EXPECT_EQ(logger->Lines().size(), 2u);  // the lines stay
  // A line whose bytes are not valid UTF-8 still saves.
  logger->AddToLog("More \xC3(");
  logger->SaveToDisk();  // replaces the file with the whole log
  EXPECT_EQ(FileLines(file_).size(), 3u);
}

TEST_F(LoggerTest, FlushInterval) {
  auto logger = MakeLogger();
  // With an interval of 2, the log is saved after every second added line: nothing after 1, two
  // lines after 2, still two after 3, four after 4.
  logger->SetFlushInterval(2);
  logger->AddToLog("1");
  EXPECT_FALSE(platform::FileExists(file_));
  logger->AddToLog("2");
  EXPECT_EQ(FileLines(file_).size(), 2u);
  logger->AddToLog("3");
  EXPECT_EQ(FileLines(file_).size(), 2u);
  logger->AddToLog("4");
  EXPECT_EQ(FileLines(file_).size(), 4u);
  logger->SetFlushInterval(0);
  for (const char* line : {"5", "6", "7", "8"}) logger->AddToLog(line);
  EXPECT_EQ(FileLines(file_).size(), 4u);
  logger->SetFlushInterval(3);
  // Three lines added at once reach the interval of 3 and save all eleven lines (eight plus
  // three).
  logger->AddToLog(Lines{"a", "b", "c"}, true);  // counts three lines at once
  EXPECT_EQ(FileLines(file_).size(), 11u);
  logger->SetDenyDiskWrite(true);
}

TEST_F(LoggerTest, DisabledLoggerDropsLinesAndDoesNotSave) {
  auto logger = MakeLogger();
  logger->AddToLog("one");
  logger->SetEnabled(false);
  logger->AddToLog("dropped");
  // Disabled, saving writes nothing, and "dropped" never entered the log.
  logger->SaveToDisk();
  EXPECT_FALSE(platform::FileExists(file_));
  logger->SetEnabled(true);
  logger->AddToLog("two");
  logger->SaveToDisk();
  EXPECT_EQ(FileLines(file_), (Lines{"one", "two"}));
}

TEST_F(LoggerTest, DenyDiskWriteAndEmptyLogWriteNothing) {
  {
    auto logger = MakeLogger();
    logger->SaveToDisk();  // empty log
    EXPECT_FALSE(platform::FileExists(file_));
    logger->AddToLog("x");
    logger->SetDenyDiskWrite(true);
    // With writes denied, neither this call nor destruction creates the file.
    logger->SaveToDisk();
  }
  EXPECT_FALSE(platform::FileExists(file_));
}

TEST_F(LoggerTest, DestructionSaves) {
  {
    auto logger = MakeLogger();
    logger->AddToLog("kept");
  }
  // Destruction saved the line.
  EXPECT_EQ(FileLines(file_), Lines{"kept"});
}

TEST_F(LoggerTest, MissingFolderIsPassedOverButWriteErrorsRaise) {
  auto logger = MakeLogger();
  // A path into a missing folder is skipped without error and the lines are kept.
  logger->SetFileName(dir_.Path("no/such/folder/x.log"));
  logger->AddToLog("line");
  EXPECT_NO_THROW(logger->SaveToDisk());
  EXPECT_EQ(logger->Lines(), Lines{"line"});

  // Writes to /dev/full fail, raising FileError whether the file is replaced or added to.
  logger->SetFileName("/dev/full");
  EXPECT_THROW(logger->SaveToDisk(), platform::FileError);
  logger->SetAppend(true);
  EXPECT_THROW(logger->SaveToDisk(), platform::FileError);
  logger->SetDenyDiskWrite(true);
}

TEST_F(LoggerTest, DestructionSurvivesAWriteError) {
  auto logger = MakeLogger();
  logger->SetFileName("/dev/full");
  logger->AddToLog("line");
  // The save on destruction meets the same write error but does not let it escape.
  EXPECT_NO_THROW(logger.reset());
}

TEST_F(LoggerTest, ComFlagFollowsTheLoggers) {
  // Freed first so a global logger left by an earlier test does not hold the flag.
  FreeGlobalLogger();
  auto first = MakeLogger();
  EXPECT_TRUE(LoggerComInitialized());
  auto second = MakeLogger();
  second.reset();
  // The flag does not count live loggers: one destruction clears it while the first logger lives.
  EXPECT_FALSE(LoggerComInitialized());  // the first destroyed logger releases it
  first.reset();
  EXPECT_FALSE(LoggerComInitialized());
  // A new logger sets it again.
  auto third = MakeLogger();
  EXPECT_TRUE(LoggerComInitialized());
}

TEST_F(LoggerTest, GlobalLoggerLifeCycleAndAbsentLogger) {
  FreeGlobalLogger();
  ASSERT_EQ(GlobalLogger(), nullptr);
  // Everything on an absent logger does nothing.
  Lines target{"x"};
  // Each free function accepts a null logger and does nothing.
  EXPECT_NO_THROW({
    GlobalLog("nothing");
    AddToLog(GlobalLogger(), "nothing");
    AddToLog(GlobalLogger(), Lines{"a"}, false);
    LogToStrings(GlobalLogger(), target, false);
    ClearLog(GlobalLogger());
    SaveToDisk(GlobalLogger());
    FreeGlobalLogger();
  });
  EXPECT_EQ(target, Lines{"x"});

  CreateGlobalLogger();
  TLoggerObj* logger = GlobalLogger();
  ASSERT_NE(logger, nullptr);
  // A second Create keeps the existing instance.
  CreateGlobalLogger();
  EXPECT_EQ(GlobalLogger(), logger);
  logger->SetFileName(file_);
  logger->SetIncludeMachineInfo(false);
  logger->SetIncludeTimeStamp(false);
  GlobalLog("global line");
  AddToLog(GlobalLogger(), "second");
  // Freeing the global logger saves it, as the file check shows.
  FreeGlobalLogger();
  EXPECT_EQ(GlobalLogger(), nullptr);
  EXPECT_EQ(FileLines(file_), (Lines{"global line", "second"}));
}

// A value the program restored from its scrambled form never reaches the log file, also when
// an answer quotes it escaped; the time stamp stays readable.
TEST_F(LoggerTest, SecretsAreMaskedInEveryLine) {
  // The value becomes a secret by being decrypted here; no RegisterSecret call is made.
  const std::string stored = platform::AnsiToUtf8(Cryptogram("smpl42x9", 2, true, 0, 0, 32, 255));
  ASSERT_EQ(DecryptText(stored), "smpl42x9");
  {
    auto logger = MakeLogger(true);
    logger->AddToLog("Transfer failed with status 500: <Pwd>smpl42x9</Pwd>");
    // The escaped and percent-encoded forms are masked as well.
    logger->AddToLog(Lines{"&lt;Pwd&gt;smpl42x9&lt;/Pwd&gt;", "pw=smpl42%78%39"}, true);
    EXPECT_EQ(logger->Lines().size(), 3u);
    for (const std::string& line : logger->Lines()) EXPECT_EQ(line.find("smpl42"), std::string::npos) << line;
  }
  // Runs after the logger's scope, so the save on destruction still masks, and later tests start
  // with no secrets.
  platform::ForgetSecrets();
  const Lines lines = FileLines(file_);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].ends_with(" Transfer failed with status 500: <Pwd>********</Pwd>")) << lines[0];
  // The stamp is left whole: the length is the stamp plus the masked text.
  EXPECT_EQ(lines[0].size(), std::string("yyyy-mm-dd hh:nn:ss.zzz ").size() +
                                 std::string("Transfer failed with status 500: <Pwd>********</Pwd>").size());
  EXPECT_EQ(lines[1], "&lt;Pwd&gt;********&lt;/Pwd&gt;");
  // The twelve-character encoded form also becomes eight asterisks, so the mask length does not
  // follow the secret's length.
  EXPECT_EQ(lines[2], "pw=********");
}

// A line logged before its value became a secret (the command line, which is logged first)
// is masked wherever the log goes afterwards: Lines(), LogToStrings and the file. The time
// stamp is never masked, even where a secret reads like part of it.
TEST_F(LoggerTest, LinesLoggedBeforeAValueBecameASecretAreMaskedOnTheWayOut) {
  // No secrets yet, so the value is stored in plain form.
  platform::ForgetSecrets();
  auto logger = MakeLogger(true);
  logger->AddToLog("CommandLine: Upvex.exe carrierid=SAMPLE note=Kx7-late-Pw2");
  logger->AddToLog(Lines{"pw=Kx7-late-Pw2"}, true);
  // The stamp's own year is later made a secret, to show that stamps are never masked.
  const std::string year = logger->Lines()[0].substr(0, 4);
  logger->AddToLog("in the year " + year);
  // The stored line is still plain; masking happens only when lines are read, copied or saved.
  ASSERT_NE(logger->Lines()[0].find("Kx7-late-Pw2"), std::string::npos);

  platform::RegisterSecret("Kx7-late-Pw2");
  platform::RegisterSecret(year);
  Lines copied;
  logger->LogToStrings(copied, false);
  logger->SaveToDisk();
  // Lines(), the copy and the file must all read the same.
  for (const Lines& lines : {logger->Lines(), copied, FileLines(file_)}) {
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with(year + "-")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" CommandLine: Upvex.exe carrierid=SAMPLE note=********")) << lines[0];
    EXPECT_EQ(lines[1], "pw=********");
    EXPECT_TRUE(lines[2].starts_with(year + "-")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with(" in the year ********")) << lines[2];
  }
  // Cleared so later tests do not mask these values.
  platform::ForgetSecrets();
}

// The global logger that the program leaves to the end of the process is saved with the
// secrets of the whole run masked: they are wiped only after it is written.
TEST_F(LoggerTest, TheGlobalLogSavedAtExitIsMasked) {
  // A child process lets std::exit run exit-time cleanup without ending the test program.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::ForgetSecrets();
    CreateGlobalLogger();
    GlobalLogger()->SetFileName(file_);
    GlobalLogger()->SetIncludeMachineInfo(false);
    GlobalLogger()->SetIncludeTimeStamp(false);
    // Logged before the value is registered, so only masking at exit can hide it.
    GlobalLog("CommandLine: Quorin.exe Kx7-exit-Pw9");
    platform::RegisterSecret("Kx7-exit-Pw9");
    // The global logger is not freed, so it is saved during process exit.
    std::exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(FileLines(file_), Lines{"CommandLine: Quorin.exe ********"});
}

}  // namespace
}  // namespace zuv
