/*
 * Tests the files exchanged with integration partners. BuildServiceRequestFile wraps a data file's
 * first line in an XML request next to it. RewriteAppliedResultFile cuts a result file down to its
 * first line. WriteExportFile writes export text to a path that may carry quotes.
 * ProcessIntegrationOutbound takes a list of name-value settings, writes the export and may start
 * a configured program without waiting for it. The outbound tests set the busy cursor first, and
 * then check that it is back to the default afterwards.
 */
#include "upvex/integration_exchange_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/routine_registry.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "support/message_of.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace zuv {
namespace {

using testsupport::ChildProgram;
using testsupport::TempDir;
using testsupport::WaitForFile;

// --- Service request

TEST(ServiceRequestFileTest, WrapsTheFirstDataLineWithTheParameters) {
  TempDir dir;
  const std::string data = dir.Write("DATA.TXT", "first|line\r\nsecond line\r\n");
  const std::string request = BuildServiceRequestFile(data, "VENDORA", "OPT", "5");
  // The returned path is the request file's, so callers need not rebuild the name themselves.
  EXPECT_EQ(request, dir.Path("DATA_Out.TXT"));
  EXPECT_EQ(dir.Read("DATA_Out.TXT"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VantoraService>\r\n"
            "\t<Parameters>\r\n"
            "\t\t<Parameter>vendorId=VENDORA</Parameter>\r\n"
            "\t\t<Parameter>dataFlow=roundtrip</Parameter>\r\n"
            "\t\t<Parameter>Option=OPT</Parameter>\r\n"
            "\t\t<Parameter>Version=5</Parameter>\r\n"
            "\t</Parameters>\r\n"
            "\t<InputStream><![CDATA[first|line]]></InputStream>\r\n"
            "</VantoraService>\r\n");

  // Without option and version their parameters are left out; an older request is replaced.
  BuildServiceRequestFile(data, "VENDORA", "", "");
  const std::string text = dir.Read("DATA_Out.TXT");
  EXPECT_EQ(text.find("Option="), std::string::npos);
  EXPECT_EQ(text.find("Version="), std::string::npos);
  EXPECT_NE(text.find("dataFlow=roundtrip"), std::string::npos);
}

TEST(ServiceRequestFileTest, NameKeepsTheFolderAndTheExtension) {
  TempDir dir;
  struct Case {
    const char* data;
    const char* request;
  };
  // The expected names follow one rule: the data file's name loses its last four characters,
  // "_Out" is added, then its own extension follows. For example, "quote.json" becomes "quote." +
  // "_Out" + ".json", and "ABC" becomes "_Out" with no extension.
  for (const Case& c : {Case{"agency/DATA.TXT", "agency/DATA_Out.TXT"},
                        Case{"agency/ABC", "agency/_Out"},
                        Case{"agency/LONGNAME", "agency/LONG_Out"},
                        Case{"agency/quote.json", "agency/quote._Out.json"}}) {
    const std::string data = dir.Write(c.data, "x\r\n");
    EXPECT_EQ(BuildServiceRequestFile(data, "V", "", ""), dir.Path(c.request)) << c.data;
    EXPECT_TRUE(std::filesystem::exists(dir.Path(c.request))) << c.data;
  }
}

TEST(ServiceRequestFileTest, CharactersArriveAsTheDocumentsUtf8) {
  TempDir dir;
  // No signature: the data is Windows-1252, the request holds the document's UTF-8 bytes.
  BuildServiceRequestFile(dir.Write("ansi.txt", "Caf\xE9 \x80\r\n"), "V", "", "");
  // 0xE9 and 0x80 are read as Windows-1252 and arrive as the UTF-8 sequences for é and the euro
  // sign.
  EXPECT_NE(dir.Read("ansi_Out.txt").find("<![CDATA[Caf\xC3\xA9 \xE2\x82\xAC]]>"), std::string::npos);
  // A UTF-8 signature is kept and the characters are not encoded twice.
  BuildServiceRequestFile(dir.Write("utf8.txt", "\xEF\xBB\xBF" "Caf\xC3\xA9\r\n"), "V", "", "");
  const std::string utf8 = dir.Read("utf8_Out.txt");
  // The signature stays ahead of the XML declaration rather than inside the CDATA.
  EXPECT_TRUE(utf8.starts_with("\xEF\xBB\xBF<?xml")) << utf8;
  EXPECT_NE(utf8.find("<![CDATA[Caf\xC3\xA9]]>"), std::string::npos);
}

TEST(ServiceRequestFileTest, MissingAndEmptyDataFiles) {
  TempDir dir;
  // A missing data file gives an empty path and no request, while an empty one throws, as the next
  // check shows.
  EXPECT_EQ(BuildServiceRequestFile(dir.Path("none.txt"), "V", "", ""), "");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("none_Out.txt")));
  const std::string empty = dir.Write("empty.txt", "");
  EXPECT_EQ(MessageOf([&] { BuildServiceRequestFile(empty, "V", "", ""); }),
            "List index out of bounds (0)");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("empty_Out.txt")));
}

// --- APPLIED result file

TEST(AppliedResultFileTest, KeepsTheFirstLineWithThornsForBars) {
  TempDir dir;
  struct Case {
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"a|b|c\r\nmore|lines\r\n", "a\xFE" "b\xFE" "c\r\n"},
      {"a|b\nmore\n", "a\xFE" "b\r\n"},
      {"|caf\xE9|", "\xFE" "caf\xE9\xFE\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The same file is rewritten for each case, so each result is only that case's own output. A
    // lone LF becomes CRLF, and an empty file stays empty with no line end added.
    const std::string path = dir.Write("APPLIEDQZT.dat", c.before);
    RewriteAppliedResultFile(path);
    EXPECT_EQ(dir.Read("APPLIEDQZT.dat"), c.after) << c.before;
  }
}

// --- Export file and the agency system's program

TEST(ExportFileTest, QuotesAreRemovedAndTheTextIsWrittenAsItIs) {
  TempDir dir;
  dir.Write("out/old.txt", "an older and longer export");
  // The quotes around the folder part are dropped before the path is used. The UTF-8 é comes out
  // as the single byte 0xE9, and the older, longer content is cut off rather than kept past the
  // new end.
  WriteExportFile("Caf\xC3\xA9 line\r\nlast", "\"" + dir.Path("out/") + "\"old.txt");
  EXPECT_EQ(dir.Read("out/old.txt"), "Caf\xE9 line\r\nlast");
  EXPECT_THROW(WriteExportFile("x", dir.Path("missing/folder/x.txt")), platform::FileError);
}

class OutboundTest : public ::testing::Test {
 protected:
  // The test body can then tell whether the outbound call restored the default cursor itself.
  void SetUp() override { platform::SetScreenCursor(platform::ScreenCursor::HourGlass); }
  void TearDown() override { platform::SetScreenCursor(platform::ScreenCursor::Default); }

  std::vector<TNameValue> TwoWayValues(const std::string& record) const {
    // The child program records its arguments in the record file, then writes "1" to record +
    // ".done", marking that the record is whole.
    return {
        {"IntegrationID", "12"},
        {"ExportFilePath", dir_.Path("out/")},
        {"ExportFileName", "first.dat"},
        {"TwoWay", "1"},
        {"CallIntegrationProgram", "1"},
        {"CallProgName", ChildProgram()},
        // The record, then a mark that it is whole.
        {"CallProgParameters", "args " + record + " %FILENAME% %RESULTFILE% write " + record + ".done 1"},
        {"ExportFileName", "quote.dat"},       // a later value wins
        {"exportfilename", "ignored.dat"},     // names are compared exactly
    };
  }

  TempDir dir_;
};

TEST_F(OutboundTest, TwoWayExportStartsTheIntegrationProgram) {
  std::filesystem::create_directories(dir_.Path("out"));
  const std::string record = dir_.Path("program-args.txt");
  ProcessIntegrationOutbound(TwoWayValues(record), "EXPORT|TEXT");
  EXPECT_EQ(dir_.Read("out/quote.dat"), "EXPORT|TEXT");
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("out/ignored.dat")));
  EXPECT_EQ(platform::GetScreenCursor(), platform::ScreenCursor::Default);
  // The program runs without being waited for, so its record is read only after the ".done" mark
  // appears.
  ASSERT_TRUE(WaitForFile(record + ".done"));
  const std::string args = dir_.Read("program-args.txt");
  // %FILENAME% has become the export file's full path, built from the folder and the winning name.
  EXPECT_NE(args.find("\nargs\n" + record + "\n" + dir_.Path("out/quote.dat") + "\n"),
            std::string::npos)
      << args;
}

TEST_F(OutboundTest, OneWayOrNoProgramFlagWritesOnlyTheFile) {
  std::filesystem::create_directories(dir_.Path("out"));
  const std::string record = dir_.Path("program-args.txt");
  for (const char* flag : {"TwoWay", "CallIntegrationProgram"}) {
    std::vector<TNameValue> values = TwoWayValues(record);
    // The appended "yes" comes after the "1" and wins, so that flag counts as off.
    values.push_back({flag, "yes"});  // only "1" is true
    ProcessIntegrationOutbound(values, flag);
    EXPECT_EQ(dir_.Read("out/quote.dat"), flag);
  }
  // This gives a program that was started by mistake time to write its record before its absence
  // is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(OutboundTest, ErrorsReachTheCaller) {
  std::filesystem::create_directories(dir_.Path("out"));
  std::vector<TNameValue> values = TwoWayValues(dir_.Path("args.txt"));
  // The later, unparsable id wins and fails before any export is written.
  values.push_back({"IntegrationID", "twelve"});
  EXPECT_EQ(MessageOf([&] { ProcessIntegrationOutbound(values, "x"); }),
            "'twelve' is not a valid integer value");
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("out/quote.dat")));

  values = TwoWayValues(dir_.Path("args.txt"));
  values.push_back({"CallProgName", dir_.Path("no-such-program")});
  // Description names the partner in the launch error message.
  values.push_back({"Description", "Agency"});
  const std::string error = MessageOf([&] { ProcessIntegrationOutbound(values, "written first"); });
  EXPECT_TRUE(error.starts_with("Cannot launch export program for Agency. Program not found.")) << error;
  // The export file is written before the launch fails, and it stays in place.
  EXPECT_EQ(dir_.Read("out/quote.dat"), "written first");
}

}  // namespace
}  // namespace zuv
