#include "upvex/integration_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "integration_rater_folder.h"
#include "platform/command_line.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "upvex/integration_dialogs.h"
#include "upvex/integration_result_file.h"
#include "support/message_of.h"

namespace zuv {
namespace {

using integration_test::ActivityService;
using integration_test::RaterFolder;
using integration_test::TReceivedReport;
using platform::utf8::AsciiUpperCase;

// Answers the rater choice as a person would have; the wait as the headless one does.
class AnsweringDialogs : public THeadlessIntegrationDialogs {
 public:
  explicit AnsweringDialogs(TRatingTypeChoice answer)
      : THeadlessIntegrationDialogs(std::chrono::milliseconds(20), std::chrono::minutes(2)),
        answer_(std::move(answer)) {}
  TRatingTypeChoice ChooseRatingType() override {
    ++asked;
    return answer_;
  }
  int asked = 0;

 private:
  TRatingTypeChoice answer_;
};

// Remembers how many reports the service had when each message box was shown.
class CountingDialogService : public platform::ScriptedDialogService {
 public:
  explicit CountingDialogService(ActivityService& service) : service_(service) {}
  platform::ModalResult ShowMessage(const platform::MessageRequest& request) override {
    reportsWhenShown.push_back(service_.Reports().size());
    return ScriptedDialogService::ShowMessage(request);
  }
  std::vector<std::size_t> reportsWhenShown;

 private:
  ActivityService& service_;
};

class IntegrationRunTest : public ::testing::Test {
 protected:
  std::string Upper(std::string_view text) const { return AsciiUpperCase(text); }
  std::string CallerValue(std::string_view key) const {
    return platform::MemIniFile(rater_.Path("CallRate.ini")).ReadString("Caller", key, "(missing)");
  }
  std::string DataFile(std::string_view content = "DATA|LINE|ONE\r\nsecond\r\n") const {
    rater_.Write("../agency/data.txt", content);
    return rater_.Base("agency/data.txt");
  }
  // The detail without its line ends: the report's XML round trip does not keep them as sent.
  static std::string Flat(std::string text) {
    std::erase(text, '\r');
    std::erase(text, '\n');
    return text;
  }
  void ExpectReports(std::vector<std::vector<std::string>> expected) {
    const std::vector<TReceivedReport> reports = service_.Reports();
    ASSERT_EQ(reports.size(), expected.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].problem, "") << i;
      const std::vector<std::string> data{reports[i].data1, reports[i].data2, reports[i].data3,
                                          reports[i].data4, Flat(reports[i].detail)};
      expected[i][4] = Flat(expected[i][4]);
      EXPECT_EQ(data, expected[i]) << i;
    }
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    if (GlobalLogger()) {
      for (const std::string& line : GlobalLogger()->Lines()) {
        // The time stamp and its blank: "yyyy-mm-dd hh:nn:ss.zzz ".
        lines.push_back(line.size() > 24 ? line.substr(24) : line);
      }
    }
    return lines;
  }

  ActivityService service_;
  RaterFolder rater_{service_.Address()};
};

TEST_F(IntegrationRunTest, DesktopRaterGetsTheParameterFileAndTheRunIsReported) {
  const std::string others = "; kept as written\r\n[Rater]\r\n  Skin = blue \r\n\r\n";
  rater_.Write("CallRate.ini", others + "[Caller]\r\nCaller=STALE\r\n");
  rater_.SetCommandLine({"/SYSTEM", "VendorA", DataFile(), "carrierid=X"});
  StartIntegration("Corvana", "");

  // Not resident: the run does not wait for the rater.
  ASSERT_TRUE(rater_.WaitForFile(rater_.Base("rater-call.txt")));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string call = rater_.RaterCall();
  // The path as it is, so that a rater on a case-sensitive file system opens it.
  const std::string folder = rater_.Path();
  EXPECT_NE(call.find("argv[1]=/NOQSM\nargv[2]=/IntCallSet\nargv[3]=" + folder + "CallRate.ini\n"),
            std::string::npos)
      << call;
  const std::string paramFile = rater_.Read("CallRate.ini");
  EXPECT_NE(call.find("----- begin parameter file -----\n" + paramFile), std::string::npos) << call;
  EXPECT_TRUE(paramFile.starts_with(others + "[Caller]\r\n; ===== fyi =====\r\nDateTime=")) << paramFile;
  EXPECT_EQ(CallerValue("Caller"), "VENDORA");
  EXPECT_EQ(CallerValue("File"), DataFile());
  EXPECT_EQ(CallerValue("CARRIERID"), "X");
  EXPECT_EQ(CallerValue("LongACTID"), "AB4711");

  ExpectReports({{"VENDORA", "two-way", "ab4711", "", ""}});
  EXPECT_TRUE(rater_.Messages().messages.empty());
  // Without the ".logit" marker the log holds nothing and no file is written.
  EXPECT_TRUE(LogLines().empty());
  FreeGlobalLogger();
  EXPECT_FALSE(rater_.Exists("Quorin.log"));
}

TEST_F(IntegrationRunTest, ResidentRunWaitsForTheRaterAndLogsWithTheMarker) {
  rater_.Write("Quorin.logit", "");
  rater_.SetEnv("ZUV_STAND_IN_RATER_WAIT_MS", "300");
  rater_.SetCommandLine({"/SYSTEM", "VENDORA", "/SR"});
  const auto start = std::chrono::steady_clock::now();
  StartIntegration("Corvana", "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_NE(rater_.RaterCall().find("argv[1]=/NOQSM"), std::string::npos);
  EXPECT_EQ(CallerValue("StayResident"), "1");

  const std::vector<std::string> log = LogLines();
  const std::vector<std::string> expected = {
      "Quorin.StartIntegration", platform::ProcessCommandLine(), "Rater Location: " + rater_.Path(),
      "LAID: ab4711", "Param File: " + rater_.Path("CallRate.ini"), "begin CreateParamFile",
      "end CreateParamFile", "launch rater", "post activity", "Activity logged.",
      "exit Quorin.StartIntegration"};
  EXPECT_EQ(log, expected);
  FreeGlobalLogger();
  const std::string written = rater_.Read("Quorin.log");
  EXPECT_NE(written.find("launch rater\r\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("[MachineInfo]"), std::string::npos);
}

TEST_F(IntegrationRunTest, ResidentOnlineRoundTripRewritesTheAppliedResult) {
  const std::string result = rater_.Base("drive_c/zuvrate/APPLIEDQZT.dat");
  rater_.Write("../drive_c/zuvrate/APPLIEDQZT.dat", "stale result");
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_RESULT", result.c_str());
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_RESULT_TEXT", "a|b|c\r\nmore|lines\r\n");
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_DELAY_MS", "200");
  // Five words without a vendor: the vendor is APPLIED.
  rater_.SetCommandLine({DataFile(), "OPT", "5", "/SR"});
  StartIntegration("QZT", "");

  std::string content;
  {
    std::ifstream in(result, std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(content, "a\xFE" "b\xFE" "c\r\n");
  const std::string request = rater_.Base("agency/") + "data_Out.txt";
  EXPECT_EQ(rater_.UpvexCall(), rater_.Path("Upvex.Exe") +
                                    "\ncarrierid=FLKSERVICES\naction=VNINTEGRATION\nfile=" + request +
                                    "\nsilent=1\n");
  const std::string requestText = rater_.Read("../agency/data_Out.txt");
  for (const char* part : {"vendorId=APPLIED", "dataFlow=roundtrip", "Option=OPT", "Version=5",
                           "<![CDATA[DATA|LINE|ONE]]>"})
    EXPECT_NE(requestText.find(part), std::string::npos) << part;
  ExpectReports({{"APPLIED", "two-way", "ab4711", "", ""}});
}

TEST_F(IntegrationRunTest, OnlineRoundTripWithoutDataFileAndWithoutWaiting) {
  const std::string result = rater_.Base("drive_c/zuvrate/VENDORAQZT.dat");
  rater_.Write("../drive_c/zuvrate/VENDORAQZT.dat", "stale");
  rater_.SetCommandLine({"/SYSTEM", "VENDORA", rater_.Base("agency/none.txt")});
  StartIntegration("QZT", "");
  EXPECT_FALSE(std::filesystem::exists(result));  // deleted before the round trip
  ASSERT_TRUE(rater_.WaitForFile(rater_.Base("upvex-call.txt")));
  EXPECT_NE(rater_.UpvexCall().find("\nfile=\nsilent=1\n"), std::string::npos) << rater_.UpvexCall();
  ExpectReports({{"VENDORA", "two-way", "ab4711", "", ""}});

  // A result file named by the script is used instead.
  const std::string named = rater_.Base("named-result.dat");
  rater_.Write("../named-result.dat", "old");
  StartIntegration("QZT", "", named);
  EXPECT_FALSE(std::filesystem::exists(named));
}

// The program started from the agency's folder with the given arguments as bytes; the
// folder and the start are undone at the end.
class StartedFromFolder {
 public:
  StartedFromFolder(const std::string& folder, std::vector<std::string> words)
      : previousFolder_(platform::GetCurrentDir()) {
    EXPECT_TRUE(platform::SetCurrentDir(folder));
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    platform::InitProcess(static_cast<int>(argv.size()), argv.data());
  }
  ~StartedFromFolder() {
    (void)platform::SetCurrentDir(previousFolder_);
    platform::SetStartFolder({});
  }

 private:
  const std::string previousFolder_;
};

// The agency's data file named in Latin-1 bytes, in a folder where another user's file has
// the UTF-8 form of that name, and a file named like a pair made after the start: CallRate.ini
// names the agency's file (in those bytes: the file is ANSI), the service request carries its
// data, and the pair stays a pair.
TEST_F(IntegrationRunTest, TheDataFileIsTheFileItsArgumentNamedAtTheStart) {
  const std::string agency = rater_.Base("agency/");
  rater_.Write("../agency/M\xFCller.txt", "AGENCY|DATA\r\n");
  rater_.Write("../agency/M\xC3\xBCller.txt", "PLANTED|DATA\r\n");
  const std::string result = rater_.Base("drive_c/zuvrate/VENDORAQZT.dat");
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_RESULT", result.c_str());
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_RESULT_TEXT", "ok\r\n");
  const StartedFromFolder started(
      agency, {rater_.Path("Quorin.exe"), "/SYSTEM", "VENDORA", "M\xFCller.txt", "carrierid=X", "/SR"});
  rater_.Write("../agency/carrierid=X", "made later");
  StartIntegration("QZT", "");

  EXPECT_EQ(CallerValue("File"), agency + "M\xC3\xBCller.txt");
  EXPECT_NE(rater_.Read("CallRate.ini").find("\r\nFile=" + agency + "M\xFCller.txt\r\n"), std::string::npos);
  EXPECT_EQ(CallerValue("CARRIERID"), "X");
  const std::string request = agency + "M\xC3\xBCller_Out.txt";
  EXPECT_EQ(rater_.UpvexCall(), rater_.Path("Upvex.Exe") +
                                    "\ncarrierid=FLKSERVICES\naction=VNINTEGRATION\nfile=" + request +
                                    "\nsilent=1\n");
  const std::string requestText = rater_.Read("../agency/M\xC3\xBCller_Out.txt");
  EXPECT_NE(requestText.find("<![CDATA[AGENCY|DATA]]>"), std::string::npos) << requestText;
  EXPECT_EQ(requestText.find("PLANTED"), std::string::npos) << requestText;
  EXPECT_EQ(rater_.Read("../agency/M\xC3\xBCller.txt"), "PLANTED|DATA\r\n");  // left alone
  ExpectReports({{"VENDORA", "two-way", "ab4711", "", ""}});
}

TEST_F(IntegrationRunTest, HeadlessWaitEndsWhenTheResultAppears) {
  const std::string result = rater_.Base("drive_c/zuvrate/VENDORWQZT.dat");
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_RESULT", result.c_str());
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_RESULT_TEXT", "x|y\r\n");
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_DELAY_MS", "300");
  rater_.SetCommandLine({"/SYSTEM", "VENDORW", DataFile()});  // VENDORW waits by its definition
  const auto start = std::chrono::steady_clock::now();
  StartIntegration("QZT", "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  // Ended by the file, not by the grace after the sender's end: counted from the file's
  // making, whatever the start of the programs took on this machine.
  EXPECT_LT(std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(result),
            kResultFileGrace);
  EXPECT_EQ(rater_.Read("../drive_c/zuvrate/VENDORWQZT.dat"), "x|y\r\n");  // only APPLIED is rewritten
}

// The sender ended without a result file: the wait ends a short grace later with a message,
// reported as every failure of the run is, instead of waiting out its hour.
TEST_F(IntegrationRunTest, TheWaitEndsWhenTheSenderEndedWithoutAResult) {
  SetIntegrationDialogs(std::make_unique<THeadlessIntegrationDialogs>(std::chrono::milliseconds(20),
                                                                      std::chrono::minutes(5)));
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_EXIT_CODE", "1");
  rater_.SetCommandLine({"/SYSTEM", "VENDORW", DataFile()});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MessageOf([] { StartIntegration("QZT", ""); }), "(no exception)");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::seconds(5));
  EXPECT_LT(waited, std::chrono::seconds(30));
  const std::string result = rater_.Base("drive_c/zuvrate/VENDORWQZT.dat");
  const std::string message = "The online round trip brought back no result file c:\\zuvrate\\VENDORWQZT.dat: " +
                              rater_.Path("Upvex.Exe") + " ended without writing it.";
  EXPECT_EQ(rater_.MessageTexts(), std::vector<std::string>{message});
  ExpectReports({{"EXCEPTION", "VENDORW", "two-way", "ab4711", message}});
  EXPECT_FALSE(std::filesystem::exists(result));
}

// The headless wait, kept in step with a writer that adds to the result file piece by piece:
// after each poll that goes on, it waits until the file has grown or is whole, as on a machine
// where the writer is never late. So the file grows between every two polls until it is whole,
// however loaded this machine is.
class InStepWithTheWriter : public THeadlessIntegrationDialogs {
 public:
  InStepWithTheWriter(std::string hostPath, std::size_t wholeSize)
      : THeadlessIntegrationDialogs(std::chrono::milliseconds(20), std::chrono::minutes(2)),
        hostPath_(std::move(hostPath)),
        wholeSize_(wholeSize) {}
  bool WaitForIntegrationFile(const std::string& fileName, const std::function<bool()>& stopWaiting) override {
    return THeadlessIntegrationDialogs::WaitForIntegrationFile(fileName, [&] {
      const std::uintmax_t before = Size();
      testsupport::WaitFor([&] { return Size() != before || Size() == wholeSize_; });
      return stopWaiting && stopWaiting();
    });
  }

 private:
  std::uintmax_t Size() const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(hostPath_, error);
    return error ? 0 : size;
  }
  const std::string hostPath_;
  const std::size_t wholeSize_;
};

// A result file written in place is taken only once it stops growing.
TEST_F(IntegrationRunTest, AResultFileIsTakenOnceComplete) {
  const std::string result = rater_.Base("drive_c/zuvrate/APPLIEDQZT.dat");
  const std::string text = "first|second|third|fourth|fifth\r\nmore\r\n";
  SetIntegrationDialogs(std::make_unique<InStepWithTheWriter>(result, text.size()));
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_RESULT", result.c_str());
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_RESULT_TEXT", text.c_str());
  rater_.SetEnv("ZUV_STAND_IN_UPVEX_SLOW_WRITE_MS", "30");
  rater_.SetCommandLine({DataFile(), "OPT", "5", "/SR"});
  StartIntegration("QZT", "");
  EXPECT_EQ(rater_.Read("../drive_c/zuvrate/APPLIEDQZT.dat"),
            "first\xFEsecond\xFEthird\xFE" "fourth\xFE" "fifth\r\n");
  EXPECT_TRUE(rater_.Messages().messages.empty());
}

// Paths with quotes reach the programs started as they are.
TEST_F(IntegrationRunTest, PathsWithQuotesReachTheStartedProgramsAsTheyAre) {
  rater_.Write("../agency/q\" callexe=x \"b.txt", "DATA|LINE\r\n");
  const std::string dataFile = rater_.Base("agency/q\" callexe=x \"b.txt");
  rater_.SetCommandLine({"/SYSTEM", "VENDORA", dataFile});
  StartIntegration("QZT", "");
  ASSERT_TRUE(rater_.WaitForFile(rater_.Base("upvex-call.txt")));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rater_.UpvexCall(), rater_.Path("Upvex.Exe") +
                                    "\ncarrierid=FLKSERVICES\naction=VNINTEGRATION\nfile=" +
                                    rater_.Base("agency/q\" callexe=x \"b_Out.txt") + "\nsilent=1\n");
}

TEST_F(IntegrationRunTest, ErrorTextEndsTheRunBeforeAnything) {
  rater_.SetCommandLine({"/SYSTEM", "VENDORA"});
  StartIntegration("Corvana", "The script says no.");
  EXPECT_EQ(rater_.MessageTexts(), std::vector<std::string>{"The script says no."});
  EXPECT_FALSE(rater_.Exists("CallRate.ini"));
  EXPECT_TRUE(service_.Reports().empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rater_.RaterCall(), "");
}

TEST_F(IntegrationRunTest, OneWayRunOnlyReports) {
  rater_.Write("CallRate.ini", "[Caller]\r\nCaller=OLD\r\n");
  rater_.SetCommandLine({"/SYSTEM", "vendora", "/cvout"});
  StartIntegration("Corvana", "");
  ExpectReports({{"VENDORA", "one-way", "ab4711", "", ""}});
  EXPECT_EQ(rater_.Read("CallRate.ini"), "[Caller]\r\nCaller=OLD\r\n");
  EXPECT_TRUE(rater_.Messages().messages.empty());

  // "/CVOUT" counts only as a parameter of its own.
  rater_.SetCommandLine({"/SYSTEM", "VENDORA", "/CVOUTX"});
  StartIntegration("None", "");
  EXPECT_EQ(service_.Reports().back().data2, "two-way");
}

TEST_F(IntegrationRunTest, FailuresAreReportedBeforeTheyAreShown) {
  auto counting = std::make_unique<CountingDialogService>(service_);
  CountingDialogService& dialogs = *counting;
  auto previous = platform::SetDialogService(std::move(counting));
  rater_.Write("CallRate.ini", "[Caller]\r\nCaller=OLD\r\n");
  rater_.SetCommandLine({"/SYSTEM", "NOBODY"});
  StartIntegration("Corvana", "");
  const std::string message =
      "Integration vendor NOBODY is not recognized.\r\n\r\nIt is possible the integration bridge "
      "has not been installed or is not up-to-date.\r\n\r\nFile: " +
      rater_.Path() + "Data/CvIntgrd.ini";
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, message);
  EXPECT_EQ(dialogs.reportsWhenShown, std::vector<std::size_t>{1});
  ExpectReports({{"EXCEPTION", "", "two-way", "ab4711", message}});
  EXPECT_EQ(rater_.Read("CallRate.ini"), "[Caller]\r\nCaller=OLD\r\n");
  platform::SetDialogService(std::move(previous));
}

TEST_F(IntegrationRunTest, RunDetectedFailuresAreShown) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string message;
    const char* vendor;
  };
  const Case cases[] = {
      {"switched off", {"/SYSTEM", "VENDOROFF"},
       "Integration vendor VENDOROFF is not recognized.\r\n\r\nIt is possible the integration bridge "
       "has not been installed or is not up-to-date.\r\n\r\nFile: " + rater_.Path() + "Data/CvIntgrd.ini",
       "VENDOROFF"},
      {"rater missing", {"/SYSTEM", "VENDORA", "callexe=/opt/cv_tam/corvana.exe"},
       "File not found: /OPT/CV_TAM/CORVANA.EXE\r\nIntegration support is not available.\r\n"
       "Install the `Applied - MA Auto` integration bridge.\r\nThen install `Corvana Suite "
       "Integration Support`.",
       "VENDORA"},
      {"rater missing, AL3 bridge", {"/SYSTEM", "VENDORA", "callexe=/opt/cv_tam/cvma_al3/cv.exe"},
       "File not found: /OPT/CV_TAM/CVMA_AL3/CV.EXE\r\nIntegration support is not available.\r\n"
       "Install the `Standard AL3 - MA Auto` integration bridge.",
       "VENDORA"},
  };
  for (const Case& c : cases) {
    rater_.Messages().messages.clear();
    const std::size_t before = service_.Reports().size();
    rater_.SetCommandLine(c.words);
    StartIntegration("Corvana", "");
    EXPECT_EQ(rater_.MessageTexts(), std::vector<std::string>{c.message}) << c.name;
    ASSERT_EQ(service_.Reports().size(), before + 1) << c.name;
    const TReceivedReport report = service_.Reports().back();
    EXPECT_EQ(report.data1, "EXCEPTION") << c.name;
    EXPECT_EQ(report.data2, c.vendor) << c.name;
    EXPECT_EQ(Flat(report.detail), Flat(c.message)) << c.name;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rater_.RaterCall(), "");
}

TEST_F(IntegrationRunTest, OldDefinitionsFileAndNoVendor) {
  rater_.Write("Data/CvIntgr8.Ini", "[Type Sections]\r\n5=VENDORA\r\n[VENDORA]\r\nInUse=1\r\n");
  rater_.SetCommandLine({"two", "words"});
  StartIntegration("Corvana", "");
  EXPECT_EQ(rater_.MessageTexts(),
            std::vector<std::string>{"Quorin.exe is to be used for integration and requires parameters."});
  ExpectReports({{"EXCEPTION", "", "two-way", "ab4711",
                  "Quorin.exe is to be used for integration and requires parameters."}});
  EXPECT_EQ(CallerValue("IntId"), "0");
}

TEST_F(IntegrationRunTest, ShowMarkerOpensTheParameterFileInsteadOfTheRater) {
  // The desktop's opener is a script that notes what it was asked to open.
  rater_.Write("../bin/xdg-open", "#!/bin/sh\necho \"$@\" > \"" + rater_.Base("opened.txt") + "\"\n");
  std::filesystem::permissions(rater_.Base("bin/xdg-open"), std::filesystem::perms::owner_all);
  rater_.SetEnv("PATH", rater_.Base("bin").c_str());
  rater_.Write("Quorin.show", "");
  rater_.SetCommandLine({"/SYSTEM", "VENDORA"});
  StartIntegration("Corvana", "");

  const std::string paramFile = rater_.Path("CallRate.ini");
  EXPECT_EQ(CallerValue("Caller"), "VENDORA");
  const std::string message = rater_.Path("Quorin.show") + " found. See " + paramFile + " for details.";
  EXPECT_EQ(rater_.MessageTexts(), std::vector<std::string>{message});
  ExpectReports({{"EXCEPTION", "VENDORA", "two-way", "ab4711", message}});
  // The note is whole once its line has ended.
  ASSERT_TRUE(testsupport::WaitFor([&] { return rater_.Read("../opened.txt").ends_with("\n"); }));
  {
    std::ifstream in(rater_.Base("opened.txt"));
    std::string opened;
    std::getline(in, opened);
    EXPECT_EQ(opened, paramFile);
  }
  EXPECT_EQ(rater_.RaterCall(), "");
}

TEST_F(IntegrationRunTest, RatingTypeChoice) {
  rater_.SetCommandLine({"/SYSTEM", "VENDORA"});
  // Headless: the choice answers Cancel, and a cancelled run reports nothing.
  StartIntegration("Ask", "");
  EXPECT_TRUE(service_.Reports().empty());

  // Types are compared exactly: 'ask' shows nothing and starts nothing, but is reported.
  auto dialogs = std::make_unique<AnsweringDialogs>(TRatingTypeChoice{false, "Corvana"});
  AnsweringDialogs& answering = *dialogs;
  auto previous = SetIntegrationDialogs(std::move(dialogs));
  StartIntegration("ask", "");
  EXPECT_EQ(answering.asked, 0);
  ExpectReports({{"VENDORA", "two-way", "ab4711", "", ""}});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rater_.RaterCall(), "");

  // The chosen rater is started.
  StartIntegration("Ask", "");
  EXPECT_EQ(answering.asked, 1);
  EXPECT_TRUE(rater_.WaitForFile(rater_.Base("rater-call.txt")));
  EXPECT_EQ(service_.Reports().size(), 2u);

  SetIntegrationDialogs(std::move(previous));
  StartIntegration("Cancel", "");
  EXPECT_EQ(service_.Reports().size(), 2u);
}

TEST_F(IntegrationRunTest, OtherErrorsOfATwoWayRunGoOnToTheCaller) {
  // An empty data file has no line for the request.
  rater_.SetCommandLine({"/SYSTEM", "VENDORA", DataFile("")});
  EXPECT_EQ(MessageOf([] { StartIntegration("QZT", ""); }), "List index out of bounds (0)");
  ExpectReports({{"EXCEPTION", "VENDORA", "two-way", "ab4711", "List index out of bounds (0)"}});
  EXPECT_TRUE(rater_.Messages().messages.empty());
}

TEST_F(IntegrationRunTest, MissingDefaultLayerFailsTwoWayRunsAndIsDroppedInOneWayRuns) {
  std::filesystem::remove(rater_.Path("Data/Quorind.xml"));
  rater_.SetCommandLine({"/SYSTEM", "VENDORA"});
  const std::string error = MessageOf([] { StartIntegration("Corvana", ""); });
  EXPECT_NE(error.find("Quorind.xml"), std::string::npos) << error;
  // Without settings there is no address to report to.
  EXPECT_TRUE(service_.Reports().empty());

  rater_.SetCommandLine({"/SYSTEM", "VENDORA", "/CVOUT"});
  EXPECT_EQ(MessageOf([] { StartIntegration("Corvana", ""); }), "(no exception)");
  EXPECT_TRUE(rater_.Messages().messages.empty());
}

// The failures a run handles itself (shown, or dropped by a one-way run) are counted, so that
// the program can tell a failed run; raised ones reach the caller, and a run that got through
// or was cancelled counts nothing.
TEST_F(IntegrationRunTest, FailuresTheRunHandlesItselfAreCounted) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* ratingType;
    const char* errorText;
    bool withoutDefaultLayer;
    int handled;
    const char* raised;
  };
  const Case cases[] = {
      {"got through", {"/SYSTEM", "VENDORA"}, "None", "", false, 0, "(no exception)"},
      {"cancelled", {"/SYSTEM", "VENDORA"}, "Cancel", "", false, 0, "(no exception)"},
      {"error text", {"/SYSTEM", "VENDORA"}, "Corvana", "The script says no.", false, 1, "(no exception)"},
      {"shown", {"/SYSTEM", "NOBODY"}, "Corvana", "", false, 1, "(no exception)"},
      {"raised", {"/SYSTEM", "VENDORA", DataFile("")}, "QZT", "", false, 0, "List index out of bounds (0)"},
      {"dropped by a one-way run", {"/SYSTEM", "VENDORA", "/CVOUT"}, "Corvana", "", true, 1, "(no exception)"},
  };
  for (const Case& c : cases) {
    if (c.withoutDefaultLayer) std::filesystem::remove(rater_.Path("Data/Quorind.xml"));
    rater_.SetCommandLine(c.words);
    const int before = HandledIntegrationFailures();
    EXPECT_EQ(MessageOf([&] { StartIntegration(c.ratingType, c.errorText); }), c.raised) << c.name;
    EXPECT_EQ(HandledIntegrationFailures() - before, c.handled) << c.name;
  }
}

TEST_F(IntegrationRunTest, AServiceThatCannotBeReachedFailsTheRun) {
  rater_.Write("Data/Quorina.xml",
               "<ZUVSettings><Quorin><ActivityURI>http://127.0.0.1:1/log</ActivityURI></Quorin>"
               "</ZUVSettings>");
  rater_.SetCommandLine({"/SYSTEM", "VENDORA"});
  // The failed two-way report is reported in turn; that failure reaches the caller and says
  // that the activity report failed.
  const std::string failure = MessageOf([] { StartIntegration("None", ""); });
  EXPECT_EQ(failure.rfind("The activity report could not be posted to http://127.0.0.1:1/log: ", 0), 0u)
      << failure;
  EXPECT_TRUE(rater_.Messages().messages.empty());

  // A status other than 200 is no error.
  rater_.Write("Data/Quorina.xml", "<ZUVSettings/>");
  service_.SetStatus(500);
  EXPECT_EQ(MessageOf([] { StartIntegration("None", ""); }), "(no exception)");
  EXPECT_EQ(service_.Reports().size(), 1u);
}

TEST_F(IntegrationRunTest, RaterFolderMustExist) {
  platform::SetProgramPath(rater_.Base("gone/Quorin.exe"));
  rater_.SetCommandLine({"/SYSTEM", "VENDORA"});
  StartIntegration("Corvana", "");
  EXPECT_EQ(rater_.MessageTexts(),
            std::vector<std::string>{"Rater location not found: " + rater_.Base("gone/")});
  // The settings are not read yet, so no address is known to report to.
  EXPECT_TRUE(service_.Reports().empty());
}

TEST_F(IntegrationRunTest, UnitStartMakesTheLogWithoutMachineInformation) {
  FreeGlobalLogger();
  InitializeIntegrationUnit();
  ASSERT_NE(GlobalLogger(), nullptr);
  EXPECT_FALSE(GlobalLogger()->IncludeMachineInfo());
  EXPECT_EQ(GlobalLogger()->FileName(), rater_.Path("Quorin.log"));
  GlobalLogger()->AddToLog("line");
  FinalizeIntegrationUnit();
  EXPECT_EQ(GlobalLogger(), nullptr);
  EXPECT_TRUE(rater_.Exists("Quorin.log"));
}

}  // namespace
}  // namespace zuv
