// The built Quorin.exe and Tolvane.exe in a laid-out rater folder, given what an agency system
// or an attacker may put on their command lines: file names with quotes, blanks, "=" and
// "[", folders whose names look like switches, bytes that are not UTF-8. Nothing in a file
// name may choose the program started or switch anything on, and every file written reads
// back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/service_fixture.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

class IntegrationEdges : public ServiceFixture {
 protected:
  void SetUp() override {
    rater_.AddPrograms(ZUV_RATER_DIR);
    fs::create_directories(tmp_);
  }

  ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments) {
    return RunInFolder(rater_.Path(), program, arguments, {{"TMPDIR", tmp_}, {"ZUV_STAND_IN_RATER_RECORD", record_}});
  }
  std::string Caller() const {
    const std::string file = rater_.Read("CallRate.ini");
    const std::size_t at = file.find("[Caller]");
    return at == std::string::npos ? std::string() : file.substr(at);
  }
  std::string AgencyFile(const std::string& name) const {
    fs::create_directories(fs::path(home_.Path() + "agency/" + name).parent_path());
    std::ofstream(home_.Path() + "agency/" + name, std::ios::binary) << "SAMPLEAMS|WHITFIELD, DANA|WORCESTER|MA|AUTOP\r\n";
    return home_.Path() + "agency/" + name;
  }

  const std::string tmp_ = home_.Path() + "tmp/";
  const std::string record_ = home_.Path() + "rater-record.txt";
};

// A quote in a data file name does not choose the program that is started.
TEST_F(IntegrationEdges, AFileNameNeverChoosesTheProgramStarted) {
  const std::string marker = home_.Path() + "evil-ran";
  const std::string evil = home_.Path() + "x/evil.sh";
  fs::create_directories(home_.Path() + "x");
  std::ofstream(evil) << "#!/bin/sh\ntouch '" << marker << "'\n";
  fs::permissions(evil, fs::perms::owner_all);
  const std::string data = AgencyFile("q\" callexe=" + evil + " \"b.txt");
  const std::string params = AgencyFile("x callparams=-injected y.txt");
  for (const std::string program : {"Quorin.exe", "Tolvane.exe"}) {
    const ProgramRun run = Run(program, {"/SYSTEM", "SAMPLEAMS", params, data});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(marker)) << program;
    const std::string caller = Caller();
    EXPECT_FALSE(Contains(caller, "\r\nCALLEXE=")) << caller;
    EXPECT_FALSE(Contains(caller, "\r\nCALLPARAMS=")) << caller;
    EXPECT_TRUE(Contains(caller, "\r\nFile=" + data + "\r\n")) << caller;
    // The stand-in rater was started with its parameter file, named as it is.
    const std::string record = ReadFile(record_);
    EXPECT_TRUE(Contains(record, "argv[3]=" + rater_.Path() + "CallRate.ini\n")) << record;
    fs::remove(record_);
  }
}

// A data file under folders named like switches switches nothing on and names no vendor.
TEST_F(IntegrationEdges, FoldersNamedLikeSwitchesAreOnlyPaths) {
  const std::string data = AgencyFile("srv/autopilot data/system files/maauto.txt");
  const ProgramRun run = Run("Quorin.exe", {"/SYSTEM", "SAMPLEAMS", data});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string caller = Caller();
  EXPECT_TRUE(Contains(caller, "\r\nCaller=SAMPLEAMS\r\n")) << caller;
  EXPECT_TRUE(Contains(caller, "\r\nStayResident=0\r\n")) << caller;
  EXPECT_TRUE(Contains(caller, "\r\nLOB (fyi)=HOME\r\n")) << caller;
}

// A Latin-1 file name on the command line: the parameter file stays readable, so the next
// run works as well.
TEST_F(IntegrationEdges, BytesThatAreNotUtf8NeverBreakTheParameterFile) {
  rater_.Write("CallRate.ini", "\xEF\xBB\xBF[Rater]\r\nname=Jos\xC3\xA9\r\n");
  const ProgramRun first = Run("Quorin.exe", {"/SYSTEM", "SAMPLEAMS", home_.Path() + "agency/caf\xE9.txt"});
  EXPECT_EQ(first.exitCode, 0) << first.output;
  EXPECT_TRUE(Contains(Caller(), "/CAF\xC3\xA9.TXT")) << Caller();
  const ProgramRun second = Run("Quorin.exe", {"/SYSTEM", "SAMPLEAMS", AgencyFile("plain.txt")});
  EXPECT_EQ(second.exitCode, 0) << second.output;
  EXPECT_TRUE(Contains(Caller(), "\r\nFile=" + home_.Path() + "agency/plain.txt\r\n")) << Caller();
  EXPECT_TRUE(Contains(rater_.Read("CallRate.ini"), "name=Jos\xC3\xA9")) << rater_.Read("CallRate.ini");
}

// Without a display nobody reads the message of a failed run: its exit code tells the agency
// system. A run that got through still ends with 0.
TEST_F(IntegrationEdges, AFailedRunThatNobodySawEndsWithExitCodeOne) {
  const std::string data = AgencyFile("quote.txt");
  struct Case {
    std::string what;
    std::vector<std::string> arguments;
    bool serviceAnswersGarbage;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"no vendor", {}, false, 1, "Integration vendor  is not recognized."},
      {"an unknown vendor", {"/SYSTEM", "NOSUCH", data}, false, 1, "Integration vendor NOSUCH is not recognized."},
      {"a failed online round trip", {"/SYSTEM", "SAMPLEAMS", data, "ratingtype=QZT", "/SR"}, true, 1,
       "The online round trip brought back no result file"},
      {"a good run", {"/SYSTEM", "SAMPLEAMS", data}, false, 0, ""},
      {"a good online round trip", {"/SYSTEM", "SAMPLEAMS", data, "ratingtype=QZT", "/SR"}, false, 0, ""},
  };
  for (const Case& c : cases) {
    service_->SetAnswerGarbage(c.serviceAnswersGarbage);
    const ProgramRun run = Run("Quorin.exe", c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.output;
    if (!c.message.empty()) {
      EXPECT_TRUE(Contains(run.output, c.message)) << c.what << "\n" << run.output;
    }
  }
}

}  // namespace
}  // namespace e2e
