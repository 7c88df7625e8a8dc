// The built programs in a rater folder with the shipped data, started as the user, an agency
// system or the integration mode starts them, against the sample carrier service: the upload
// and its page (and a screenshot of it), every way a run can go wrong, and the integration
// mode through Quorin.exe and Tolvane.exe with the stand-in rater.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/answer_encodings.h"
#include "support/fixed_answer_carrier.h"
#include "support/program_run.h"
#include "support/service_fixture.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

#ifndef ZUV_RATER_DIR
// Built without the programs (the rater folder is laid out only when they are built).
TEST(UploadWithShippedData, NeedsTheLaidOutRaterFolder) { GTEST_SKIP() << "no rater folder in this build"; }
#else

class UploadWithShippedData : public ServiceFixture {
 protected:
  UploadWithShippedData() {
    rater_.AddPrograms(ZUV_RATER_DIR);
    fs::create_directories(tmp_);
  }

  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"TMPDIR", tmp_}, {"ZUV_SCREENSHOT", screenshot_}, {"ZUV_STAND_IN_RATER_RECORD", record_}};
  }
  ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments) {
    return RunInFolder(rater_.Path(), program, arguments, Environment());
  }

  // The pages Upvex showed (its ZUV*.tmp files), the texts of those that name `part`.
  std::vector<std::string> PagesWith(const std::string& part) const {
    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator(tmp_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("ZUV", 0) != 0) continue;
      const std::string text = ReadFile(entry.path());
      if (Contains(text, part)) pages.push_back(text);
    }
    return pages;
  }

  std::string MakerFile(const std::string& name) const { return home_.Path() + "share/Harwelt Software/" + name; }
  std::string DataFile(const std::string& text) const { return rater_.Write("agency/QUOTE.TXT", text); }

  const std::string tmp_ = home_.Path() + "tmp/";
  const std::string screenshot_ = home_.Path() + "upvex.png";
  const std::string record_ = home_.Path() + "rater-record.txt";
};

TEST_F(UploadWithShippedData, ASilentUploadGetsTheQuoteShowsItAndRemembersIt) {
  const ProgramRun run = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1"});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const std::vector<std::string> pages = PagesWith("Annual premium");
  ASSERT_EQ(pages.size(), 1u) << run.output;
  EXPECT_TRUE(Contains(pages[0], "Quote <b>SMQ-00001</b> received.")) << pages[0];
  EXPECT_TRUE(Contains(pages[0], "2019 Subaru Outback"));
  // The shipped quote's names come back in the service's UTF-8 answer, as the same characters.
  EXPECT_TRUE(Contains(pages[0], "Insured: José Müller")) << pages[0];
  EXPECT_TRUE(Contains(pages[0], "Driver surcharge: Zoë Dvořák")) << pages[0];
  // The page links the carrier's own page of the quote.
  const std::size_t link = pages[0].find("/quotes/");
  ASSERT_NE(link, std::string::npos) << pages[0];
  EXPECT_TRUE(Contains(Get("http://127.0.0.1:" + std::to_string(service_->Port()) +
                           pages[0].substr(link, pages[0].find('"', link) - link)),
                       "Personal auto quote SMQ-00001"));
  // The hidden, read-only setting is saved in the user's layer for the next run.
  EXPECT_TRUE(Contains(ReadFile(MakerFile("Upvexu.xml")), "<LastQuoteNumber>SMQ-00001</LastQuoteNumber>"));
}

TEST_F(UploadWithShippedData, TheScreenshotShowsTheRenderedResponsePage) {
  const ProgramRun run = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const QImage shot(QString::fromStdString(screenshot_));
  ASSERT_FALSE(shot.isNull()) << "no screenshot at " << screenshot_;

  // The page's green confirmation box and its blue heading are drawn only when the page has
  // rendered; a blank or unloaded browser shows neither.
  int green = 0, blue = 0;
  const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) {
      const QColor c = rgb.pixelColor(x, y);
      if (c.red() == 225 && c.green() == 242 && c.blue() == 225) ++green;
      if (std::abs(c.red() - 20) < 30 && std::abs(c.green() - 70) < 30 && std::abs(c.blue() - 130) < 30) ++blue;
    }
  EXPECT_GT(green, 1000) << shot.width() << "x" << shot.height();
  EXPECT_GT(blue, 20);
}

TEST_F(UploadWithShippedData, AServiceThatFailsIsReportedAndNoSettingIsLost) {
  struct Case {
    const char* name;
    bool garbage;
    std::string key;
    bool down;
    const char* message;
  };
  const Case cases[] = {
      {"down", false, "", true, "did not complete.\r\nCouldn't connect to server"},
      {"other key", false, std::string(32, 'b'), false, "The request's signature does not match"},
      {"garbage", true, "", false, "The carrier service's answer is not an ACORD document."},
  };
  for (const Case& c : cases) {
    sample::TCarrierServiceOptions options = ShippedOptions();
    options.answerGarbage = c.garbage;
    if (!c.key.empty()) options.signingKey = c.key;
    RestartService(options);
    if (c.down) service_->Stop();
    const std::string host = "<ServiceHost>127.0.0.1:" + std::to_string(service_->Port()) + "</ServiceHost>";

    const ProgramRun run = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1"});
    EXPECT_TRUE(Contains(run.output, c.message)) << c.name << ":\n" << run.output;
    // Nobody saw the failure (no display): the exit code tells whoever started the run.
    EXPECT_EQ(run.exitCode, 1) << c.name << ":\n" << run.output;
    EXPECT_TRUE(PagesWith("Annual premium").empty()) << c.name;
    // The end of the run writes the layers back; what they held is still there, and no
    // quote was remembered.
    EXPECT_TRUE(Contains(rater_.Read("Data/Upvexa.xml"), host)) << c.name;
    EXPECT_FALSE(Contains(ReadFile(MakerFile("Upvexu.xml")), "LastQuoteNumber>SMQ")) << c.name;
  }
}

TEST_F(UploadWithShippedData, ARunWithTheWindowKeepsItsCarrierAndBoundsForTheNextRun) {
  const ProgramRun run = Run("Upvex.exe", {"carrierid=sample"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string user = ReadFile(MakerFile("Upvexu.xml"));
  EXPECT_TRUE(Contains(user, "<APPVAR_LastCarrierID>SAMPLE</APPVAR_LastCarrierID>")) << user;
  for (const char* bound : {"APPVAR_GlobalWindowHeight", "APPVAR_GlobalWindowLeft", "APPVAR_GlobalWindowWidth",
                            "APPVAR_GlobalWindowTop"})
    EXPECT_TRUE(Contains(user, std::string("<") + bound + ">")) << bound << "\n" << user;
  EXPECT_TRUE(PagesWith("Annual premium").empty()) << "no Connect was asked for";
}

// Every file under the folders with its bytes.
std::map<std::string, std::string> FilesUnder(const std::vector<std::string>& folders) {
  std::map<std::string, std::string> files;
  for (const std::string& folder : folders)
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
  return files;
}

TEST_F(UploadWithShippedData, InAReadOnlyInstallationARunThatChangesNoSettingWritesNothing) {
  if (!CanMakeFoldersReadOnly()) GTEST_SKIP() << "this system allows no mount namespace of a user namespace";
  // First runs as usual: the window's run keeps its carrier and bounds, the upload its quote
  // number. An upload run opens no integration settings.
  ASSERT_EQ(Run("Upvex.exe", {"carrierid=SAMPLE"}).exitCode, 0);
  const ProgramRun first = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1"});
  ASSERT_EQ(first.exitCode, 0) << first.output;
  for (const std::string& file : {MakerFile("Quorinu.xml"), rater_.DataFile("CvIntgra.ini")})
    EXPECT_FALSE(fs::exists(file)) << file;
  RestartService(ShippedOptions());  // numbers its quotes from 1 again

  // The same runs again with the Data folder and the per-user folder read-only (also for
  // root): they store what the layers already hold.
  const std::vector<std::string> readOnly{rater_.Path() + "Data", MakerFile("")};
  const auto before = FilesUnder(readOnly);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"carrierid=SAMPLE", "silent=1"}, std::vector<std::string>{"carrierid=SAMPLE"}}) {
    const ProgramRun run = RunInFolderWithReadOnly(rater_.Path(), "Upvex.exe", arguments, Environment(), readOnly);
    EXPECT_EQ(run.exitCode, 0) << arguments.size() << ":\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Read-only file system")) << run.output;
  }
  EXPECT_EQ(PagesWith("Quote <b>SMQ-00001</b> received.").size(), 2u);
  EXPECT_EQ(FilesUnder(readOnly), before);
}

TEST_F(UploadWithShippedData, AnUnknownCarrierIsNamed) {
  const ProgramRun run = Run("Upvex.exe", {"carrierid=acme", "silent=1"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "CarrierID 'ACME' is not in the carrier list.")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Carrier ACME has no upload in this installation.")) << run.output;
}

TEST_F(UploadWithShippedData, AMissingOrBrokenInstructionFileEndsTheRunWithItsReason) {
  const std::string defaults = rater_.Read("Data/Upvexd.xml");
  fs::rename(rater_.DataFile("Upvex.xml"), rater_.Path() + "Upvex.xml.aside");
  const ProgramRun missing = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1"});
  EXPECT_EQ(missing.exitCode, 1) << missing.output;
  EXPECT_TRUE(Contains(missing.output, "Instruction file \"")) << missing.output;
  EXPECT_TRUE(Contains(missing.output, "Upvex.xml\" not found.")) << missing.output;

  rater_.Write("Data/Upvex.xml", "<Upvex><Startup><S>[SetVar(\"a\",\"1\")]</S></Startup>");
  const ProgramRun broken = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1"});
  EXPECT_EQ(broken.exitCode, 1) << broken.output;
  EXPECT_TRUE(Contains(broken.output, "Upvex.xml")) << broken.output;
  EXPECT_EQ(rater_.Read("Data/Upvexd.xml"), defaults);
}

TEST_F(UploadWithShippedData, AUserLayerThatDoesNotParseIsSetAsideAndTheUploadGoesOn) {
  const std::string broken = "<?xml version=\"1.0\"?>\n<ZUVSettings><Carriers><SAMPLE><ProducerName>Kim";
  fs::create_directories(MakerFile(""));
  { std::ofstream(MakerFile("Upvexu.xml"), std::ios::binary) << broken; }

  const ProgramRun run = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1"});
  EXPECT_TRUE(Contains(run.output, "was unreadable and had to be replaced with a new file")) << run.output;
  std::vector<std::string> setAside;
  for (const auto& entry : fs::directory_iterator(MakerFile("")))
    if (Contains(entry.path().filename().string(), "Upvexu.xmlCannotParse")) setAside.push_back(ReadFile(entry.path()));
  ASSERT_EQ(setAside.size(), 1u);
  EXPECT_EQ(setAside[0], broken);
  EXPECT_EQ(PagesWith("Annual premium").size(), 1u) << run.output;
}

// The quote comes to the page in UTF-16 of either byte order, with or without a byte-order
// mark, and in an encoding only its declaration names (the other encodings are the shipped
// scripts' tests).
TEST_F(UploadWithShippedData, AQuoteInUtf16OrADeclaredEncodingIsShown) {
  testsupport::FixedAnswerCarrier carrier;
  rater_.UseServicePort(carrier.Port());
  for (const TDocumentEncoding& e : kDocumentEncodings) {
    const std::string_view charset = e.charset;
    if (!charset.starts_with("UTF-16") && charset != "ISO-8859-1") continue;
    SCOPED_TRACE(e.name);
    fs::remove_all(tmp_);
    fs::create_directories(tmp_);
    carrier.Answer(EncodedDocument(AcordQuoteAnswer(), e), "text/xml");  // the document alone says its encoding
    const ProgramRun run = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> pages = PagesWith("Annual premium");
    ASSERT_EQ(pages.size(), 1u) << run.output;
    for (const char* seen : {"Quote <b>Q-ÄÖÜ-7</b> received.", "Insured: José Müller", "2019 Citroën C4"})
      EXPECT_TRUE(Contains(pages[0], seen)) << seen << "\n" << pages[0];
  }
}

class IntegrationWithShippedData : public UploadWithShippedData {
 protected:
  std::string CallerSection() const {
    const std::string file = rater_.Read("CallRate.ini");
    const std::size_t caller = file.find("[Caller]");
    return caller == std::string::npos ? std::string() : file.substr(caller);
  }
  const std::string data_ = DataFile("SAMPLEAMS|WHITFIELD, DANA|WORCESTER|MA|AUTOP\r\n");
};

TEST_F(IntegrationWithShippedData, QuorinStartsTheRaterWithItsParameterFileAndReportsTheRun) {
  const ProgramRun run = Run("Quorin.exe", {"/SYSTEM", "SAMPLEAMS", data_});
  EXPECT_EQ(run.exitCode, 0) << run.output;

  const std::string caller = CallerSection();
  EXPECT_TRUE(Contains(caller, "Caller=SAMPLEAMS")) << caller;
  EXPECT_TRUE(Contains(caller, "StandInRater")) << caller;
  const std::string record = ReadFile(record_);
  EXPECT_TRUE(Contains(record, "/IntCallSet")) << record;
  EXPECT_TRUE(Contains(record, "Caller=SAMPLEAMS")) << record;
  const std::vector<std::string> activity = service_->ActivityLines();
  ASSERT_EQ(activity.size(), 1u) << run.output;
  EXPECT_TRUE(Contains(activity[0], "QUORIN | Integration Activity | SAMPLEAMS | two-way")) << activity[0];
}

TEST_F(IntegrationWithShippedData, TolvaneRestartsQuorinForTheAgencySystem) {
  const ProgramRun run = Run("Tolvane.exe", {"/SYSTEM", "SAMPLEAMS", data_});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string caller = CallerSection();
  EXPECT_TRUE(Contains(caller, "/AUTOP")) << caller;
  EXPECT_TRUE(Contains(caller, "LOB (fyi)=AUTOP")) << caller;
  EXPECT_TRUE(Contains(ReadFile(record_), "Caller=SAMPLEAMS"));
}

TEST_F(IntegrationWithShippedData, TheOnlineRoundTripBringsBackTheResultFile) {
  const ProgramRun run = Run("Quorin.exe", {"/SYSTEM", "SAMPLEAMS", data_, "ratingtype=QZT", "/SR"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(rater_.Read("agency/QUOTE_Out.TXT"), "<Parameter>vendorId=SAMPLEAMS</Parameter>"));
  EXPECT_EQ(ReadFile(home_.Path() + "drive_c/zuvrate/SAMPLEAMSQZT.dat").rfind("QZT|QZT-00001|SAMPLEAMS|ACCEPTED|", 0), 0u)
      << run.output;
  EXPECT_FALSE(fs::exists(record_)) << "the desktop rater was started";
}

TEST_F(IntegrationWithShippedData, AnActionFileFromTheDesktopRunsTheRoundTripSilently) {
  const std::string request = rater_.Write(
      "agency/QUOTE_Out.TXT",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantoraService><Parameters><Parameter>vendorId=APPLIED"
      "</Parameter></Parameters><InputStream><![CDATA[A|B]]></InputStream></VantoraService>\r\n");
  const std::string action = rater_.Write(
      "agency/request.zuvx", "<ZUVX><CarrierID>FLKSERVICES</CarrierID><Action>vnintegration</Action><File>" +
                                 request + "</File></ZUVX>\r\n");
  const ProgramRun run = Run("Upvex.exe", {action});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(Contains(run.output, "The window was not shown")) << run.output;
  EXPECT_EQ(ReadFile(home_.Path() + "drive_c/zuvrate/APPLIEDQZT.dat"),
            "QZT|QZT-00001|APPLIED|ACCEPTED|3 characters received\r\n");
}

#endif  // ZUV_RATER_DIR

}  // namespace
}  // namespace e2e
