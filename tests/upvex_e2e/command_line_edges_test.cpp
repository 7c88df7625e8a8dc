// The built programs started by an agency system from its own folder, with what such a system
// or a careless user puts on their command lines: file names that look like named pairs, file
// names in Latin-1 bytes, relative paths, pairs the parameter file cannot hold. A file name
// stays a file name, finds its file from the folder the program was started in, and every
// argument that is not used is said.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/service_fixture.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr char kAgencyLine[] = "SAMPLEAMS|WHITFIELD, DANA|WORCESTER|MA|AUTOP\r\n";
// "Müller" in Latin-1 bytes, as an older agency system names its files.
constexpr char kLatin1Name[] = "M\xFCller.txt";

class CommandLineEdges : public ServiceFixture {
 protected:
  void SetUp() override {
    rater_.AddPrograms(ZUV_RATER_DIR);
    fs::create_directories(tmp_);
    fs::create_directories(agency_);
  }

  // A program of the rater folder started from the agency folder by its relative path.
  ProgramRun RunFromAgency(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string path = (fs::relative(rater_.Path(), agency_) / program).string();
    return RunFromFolder(agency_, path, arguments, {{"TMPDIR", tmp_}, {"ZUV_STAND_IN_RATER_RECORD", record_}});
  }
  std::string AgencyFile(const std::string& name, const std::string& text = kAgencyLine) const {
    std::ofstream(agency_ + name, std::ios::binary) << text;
    return agency_ + name;
  }
  std::string Caller() const {
    const std::string file = rater_.Read("CallRate.ini");
    const std::size_t at = file.find("[Caller]");
    return at == std::string::npos ? std::string() : file.substr(at);
  }
  // The stand-in rater's record of its last start; empty when it was not started.
  std::string TakeRaterRecord() const {
    const std::string record = ReadFile(record_);
    fs::remove(record_);
    return record;
  }
  std::string ResultFile() const { return home_.Path() + "drive_c/zuvrate/SAMPLEAMSQZT.dat"; }
  // The makes that the upload's pages show, of the sample quote (Subaru) and of the agency's
  // own (Volvo).
  std::string MakesShown() const {
    bool volvo = false;
    bool subaru = false;
    for (const auto& entry : fs::directory_iterator(tmp_)) {
      const std::string page = ReadFile(entry.path());
      volvo |= Contains(page, "2019 Volvo Outback");
      subaru |= Contains(page, "Subaru");
    }
    return std::string(volvo ? "Volvo" : "") + (volvo && subaru ? " " : "") + (subaru ? "Subaru" : "");
  }

  const std::string agency_ = home_.Path() + "agency/";
  const std::string tmp_ = home_.Path() + "tmp/";
  const std::string record_ = home_.Path() + "rater-record.txt";
};

// Files named like named pairs, given by their bare names: each is the data file, never a
// pair, so it chooses neither the program started, nor its arguments, nor the rating type.
TEST_F(CommandLineEdges, AnArgumentNamingAFileIsNeverANamedPair) {
  const std::string marker = home_.Path() + "evil-ran";
  AgencyFile("evil.sh", "#!/bin/sh\ntouch '" + marker + "'\n");
  fs::permissions(agency_ + "evil.sh", fs::perms::owner_all);
  const std::string callExe = AgencyFile("callexe=evil.sh");
  AgencyFile("callparams=--evil.txt");
  const std::string ratingType = AgencyFile("ratingtype=QZT");
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string dataFile;
  };
  const Case cases[] = {
      {"Quorin.exe", {"/SYSTEM", "SAMPLEAMS", "callparams=--evil.txt", "callexe=evil.sh"}, callExe},
      {"Tolvane.exe", {"/SYSTEM", "SAMPLEAMS", "callparams=--evil.txt", "callexe=evil.sh"}, callExe},
      // The script reads ratingtype= from the engine's command-line variables.
      {"Quorin.exe", {"/SYSTEM", "SAMPLEAMS", "ratingtype=QZT"}, ratingType},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunFromAgency(c.program, c.arguments);
    EXPECT_EQ(run.exitCode, 0) << c.program << "\n" << run.output;
    EXPECT_FALSE(fs::exists(marker)) << c.program;
    const std::string caller = Caller();
    EXPECT_FALSE(Contains(caller, "\r\nCALLEXE=")) << caller;
    EXPECT_FALSE(Contains(caller, "\r\nCALLPARAMS=")) << caller;
    EXPECT_FALSE(Contains(caller, "\r\nRATINGTYPE=")) << caller;
    EXPECT_TRUE(Contains(caller, "\r\nFile=" + c.dataFile + "\r\n")) << caller;
    // The desktop rater (the shipped rating type) was started with its own parameter file.
    const std::string record = TakeRaterRecord();
    EXPECT_TRUE(Contains(record, "argv[1]=/NOQSM\nargv[2]=/IntCallSet\nargv[3]=" + rater_.Path() + "CallRate.ini\n"))
        << c.program << "\n" << record << run.output;
  }
  EXPECT_FALSE(fs::exists(ResultFile()));
}

// A data file named in Latin-1 bytes is found, read and named in CallRate.ini in those bytes
// (the file is written in the ANSI code page), given by its full path or from the agency
// folder, directly or through Tolvane.
TEST_F(CommandLineEdges, ADataFileNamedInLatin1BytesIsFoundAndNamedInThoseBytes) {
  const std::string dataFile = AgencyFile(kLatin1Name);
  for (const std::string program : {"Quorin.exe", "Tolvane.exe"}) {
    for (const std::string& argument : {dataFile, std::string(kLatin1Name)}) {
      const ProgramRun run = RunFromAgency(program, {"/SYSTEM", "SAMPLEAMS", argument});
      EXPECT_EQ(run.exitCode, 0) << program << "\n" << run.output;
      const std::string caller = Caller();
      EXPECT_TRUE(Contains(caller, "\r\nFile=" + dataFile + "\r\n")) << program << " " << argument << "\n" << caller;
      EXPECT_TRUE(Contains(TakeRaterRecord(), "\r\nFile=" + dataFile + "\r\n")) << program;
    }
  }
}

// The online round trip builds its service request from the Latin-1 named file's contents
// (beside it, under the UTF-8 form of its name) and brings back the result.
TEST_F(CommandLineEdges, TheOnlineRoundTripReadsADataFileNamedInLatin1Bytes) {
  AgencyFile(kLatin1Name);
  const ProgramRun run = RunFromAgency("Quorin.exe", {"/SYSTEM", "SAMPLEAMS", kLatin1Name, "ratingtype=QZT", "/SR"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string request = ReadFile(agency_ + "M\xC3\xBCller_Out.txt");
  EXPECT_TRUE(Contains(request, "<InputStream><![CDATA[SAMPLEAMS|WHITFIELD, DANA|WORCESTER|MA|AUTOP]]></InputStream>"))
      << request << run.output;
  EXPECT_EQ(ReadFile(ResultFile()).rfind("QZT|QZT-00001|SAMPLEAMS|ACCEPTED|", 0), 0u) << run.output;
  EXPECT_TRUE(TakeRaterRecord().empty()) << "the desktop rater was started";
}

// In a shared folder the agency's data file is named in Latin-1 bytes and another user's file
// has the UTF-8 form of that name: the argument names the agency's file by its own bytes, so
// CallRate.ini names it and the service request carries its data, given by its bare name or
// its full path.
TEST_F(CommandLineEdges, ALatin1DataFileIsNotTakenForItsUtf8LookAlike) {
  const std::string dataFile = AgencyFile(kLatin1Name);
  const std::string lookAlike = AgencyFile("M\xC3\xBCller.txt", "PLANTED|OTHER USER|BOSTON|MA|AUTOP\r\n");
  for (const std::string& argument : {std::string(kLatin1Name), dataFile}) {
    const ProgramRun run =
        RunFromAgency("Quorin.exe", {"/SYSTEM", "SAMPLEAMS", "ratingtype=QZT", argument, "/SR"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(Caller(), "\r\nFile=" + dataFile + "\r\n")) << Caller();
    const std::string request = ReadFile(agency_ + "M\xC3\xBCller_Out.txt");
    EXPECT_TRUE(Contains(request, "<InputStream><![CDATA[SAMPLEAMS|WHITFIELD, DANA|WORCESTER|MA|AUTOP]]></InputStream>"))
        << request << run.output;
    EXPECT_FALSE(Contains(request, "PLANTED")) << request;
    EXPECT_EQ(ReadFile(ResultFile()).rfind("QZT|", 0), 0u) << run.output;
    EXPECT_EQ(ReadFile(lookAlike), "PLANTED|OTHER USER|BOSTON|MA|AUTOP\r\n");
    EXPECT_TRUE(TakeRaterRecord().empty()) << "the desktop rater was started";
    fs::remove(ResultFile());
  }
}

// The same for the quote file that an upload's file= names in Latin-1 bytes: the upload sends
// that file's quote, not the look-alike's.
TEST_F(CommandLineEdges, ALatin1QuoteFileIsNotTakenForItsUtf8LookAlike) {
  const std::string sample = rater_.Read("Data/SampleQuote.xml");
  ASSERT_TRUE(Contains(sample, "<Make>Subaru</Make>"));
  std::string ownQuote = sample;
  ownQuote.replace(ownQuote.find("<Make>Subaru</Make>"), 19, "<Make>Volvo</Make>");
  AgencyFile("M\xFCller.xml", ownQuote);
  AgencyFile("M\xC3\xBCller.xml", sample);
  const ProgramRun run =
      RunFromAgency("Upvex.exe", {"carrierid=SAMPLE", "silent=1", std::string("file=M\xFCller.xml")});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(MakesShown(), "Volvo") << run.output;
}

// Relative paths on a command line are relative to the folder the program was started in, not
// to the program's folder, where the scripts' own files lie: a file of the same name there is
// never taken.
TEST_F(CommandLineEdges, RelativePathsAreFromTheFolderTheProgramWasStartedIn) {
  const std::string sample = rater_.Read("Data/SampleQuote.xml");
  ASSERT_TRUE(Contains(sample, "<Make>Subaru</Make>"));
  std::string ownQuote = sample;
  ownQuote.replace(ownQuote.find("<Make>Subaru</Make>"), 19, "<Make>Volvo</Make>");
  const std::string dataFile = AgencyFile("quote.txt");
  AgencyFile("myquote.xml", ownQuote);
  rater_.Write("quote.txt", "DECOY|DECOY|DECOY|MA|HOME\r\n");
  rater_.Write("myquote.xml", sample);

  // Quorin.exe and Tolvane.exe hand the rater the data file by its full path.
  for (const std::string program : {"Quorin.exe", "Tolvane.exe"}) {
    const ProgramRun run = RunFromAgency(program, {"/SYSTEM", "SAMPLEAMS", "quote.txt"});
    EXPECT_EQ(run.exitCode, 0) << program << "\n" << run.output;
    EXPECT_TRUE(Contains(Caller(), "\r\nFile=" + dataFile + "\r\n")) << program << "\n" << Caller();
    EXPECT_FALSE(TakeRaterRecord().empty()) << program;
  }

  // Upvex.exe uploads the quote file that file= names.
  ProgramRun run = RunFromAgency("Upvex.exe", {"carrierid=SAMPLE", "silent=1", "file=myquote.xml"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(MakesShown(), "Volvo") << run.output;

  // An action file opened from the desktop by its relative name runs the round trip.
  AgencyFile("QUOTE_Out.TXT",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantoraService><Parameters><Parameter>vendorId="
             "SAMPLEAMS</Parameter></Parameters><InputStream><![CDATA[A|B]]></InputStream></VantoraService>\r\n");
  AgencyFile("request.zuvx", "<ZUVX><CarrierID>FLKSERVICES</CarrierID><Action>vnintegration</Action><File>" +
                                 agency_ + "QUOTE_Out.TXT</File></ZUVX>\r\n");
  run = RunFromAgency("Upvex.exe", {"request.zuvx"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(Contains(run.output, "The window was not shown")) << run.output;
  EXPECT_EQ(ReadFile(ResultFile()), "QZT|QZT-00001|SAMPLEAMS|ACCEPTED|3 characters received\r\n") << run.output;
}

// A named pair that CallRate.ini cannot hold is not written, and each is said on standard
// error with its reason; the run itself goes on.
TEST_F(CommandLineEdges, EveryRefusedPairIsSaidOnStandardError) {
  const std::string dataFile = AgencyFile("quote.txt");
  const std::vector<std::string> refused = {"[Evil]=1", ";note=2", "a b=3"};
  std::vector<std::string> arguments = {"/SYSTEM", "SAMPLEAMS"};
  arguments.insert(arguments.end(), refused.begin(), refused.end());
  arguments.push_back("good=4");
  arguments.push_back(dataFile);
  const ProgramRun run = RunFromAgency("Quorin.exe", arguments);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (const std::string& argument : refused) {
    EXPECT_TRUE(Contains(run.output, "Quorin: The argument \"" + argument + "\" is not written to CallRate.ini: "))
        << argument << "\n" << run.output;
  }
  EXPECT_FALSE(Contains(run.output, "\"good=4\"")) << run.output;
  const std::string caller = Caller();
  EXPECT_TRUE(Contains(caller, "\r\nGOOD=4\r\n")) << caller;
  EXPECT_FALSE(Contains(caller, "\r\n[EVIL]=")) << caller;
  EXPECT_FALSE(Contains(caller, "\r\n;NOTE=")) << caller;
  EXPECT_FALSE(Contains(caller, "\r\nA B=")) << caller;
  EXPECT_FALSE(TakeRaterRecord().empty());
}

}  // namespace
}  // namespace e2e
