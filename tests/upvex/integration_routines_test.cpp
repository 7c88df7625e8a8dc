/*
 * Tests the routines that an engine gains once the integration set is added to it as an interface.
 * The fixture writes an instruction file whose Start and Export modules call those routines, and
 * each test either resolves single statements or runs a module by its path. Results are checked in
 * the rater folder's files, in the reports the activity service receives, and in the name–value
 * list that the set keeps between calls. That list persists across statements until
 * InitIntegrationItem empties it.
 */
#include "upvex/integration_routines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/engine.h"
#include "integration_rater_folder.h"
#include "support/message_of.h"

namespace zuv {
namespace {

using integration_test::ActivityService;
using integration_test::RaterFolder;

// The engine of a run with the integration set added, and an instruction file in the rater
// folder whose modules reach the set as the shipped one does.
class IntegrationRoutinesTest : public ::testing::Test {
 protected:
  IntegrationRoutinesTest() {
    // The {exportPath} placeholder in Export is filled from the engine variable that
    // ExportFromAScript sets with SetVar before running the module.
    rater_.Write("DATA/Upvex.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Upvex>\r\n"
                 "  <Integration>\r\n"
                 "    <Start><S>[StartIntegration(\"Corvana\",\"\")]</S></Start>\r\n"
                 "    <Export><S>[InitIntegrationItem()]"
                 "[AddIntegrationValue(\"ExportFilePath\",{exportPath})]"
                 "[AddIntegrationValue(\"ExportFileName\",\"quote.dat\")]"
                 "[ProcessIntegrationOutbound(\"EXPORT TEXT\")]</S></Export>\r\n"
                 "  </Integration>\r\n</Upvex>\r\n");
    // Adding the set is what lets resolved statements reach its routines. The file name is where
    // RunModule's paths, such as "Integration/Start", are looked up.
    engine_->AddInterface(&set_);
    engine_->SetFileName(rater_.Path("DATA/Upvex.xml"));
  }

  std::string Resolve(const std::string& statement) { return engine_->ResolveStatement(statement); }
  void RunModule(const std::string& path) {
    engine_->SetInstructionPath(path);
    engine_->Run();
  }

  // service_ must be declared before rater_, because rater_ is built from service_.Address() and
  // members are initialized in declaration order.
  ActivityService service_;
  RaterFolder rater_{service_.Address()};
  std::unique_ptr<Tzuv_cpI> engine_ = std::make_unique<Tzuv_cpI>();
  TzuvQztIntegration_cpII set_;
};

TEST_F(IntegrationRoutinesTest, RoutinesAreRegisteredInOrder) {
  const TInstructionsBroker& routines = set_.InstructionsBroker();
  std::vector<std::string> names;
  for (int i = 0; i < routines.Count(); ++i) names.push_back(routines.Name(i));
  // The expected order is the registration order, not alphabetical, so StartIntegration2 comes
  // after StartIntegration.
  EXPECT_EQ(names, (std::vector<std::string>{"ProcessIntegrationOutbound", "InitIntegrationItem",
                                             "AddIntegrationValue", "StartIntegration",
                                             "StartIntegration2"}));
}

TEST_F(IntegrationRoutinesTest, ScriptStartsTheIntegrationRun) {
  rater_.SetCommandLine({"/SYSTEM", "VENDORA"});
  RunModule("Integration/Start");
  EXPECT_TRUE(rater_.WaitForFile(rater_.Base("rater-call.txt")));
  ASSERT_EQ(service_.Reports().size(), 1u);
  EXPECT_EQ(service_.Reports()[0].data1, "VENDORA");
}

TEST_F(IntegrationRoutinesTest, StartIntegration2NamesTheResultFile) {
  rater_.SetCommandLine({"/SYSTEM", "VENDORA"});
  rater_.Write("../drive_c/zuvrate/VENDORAQZT.dat", "default result");
  rater_.Write("../mine.dat", "named result");
  // An empty third argument means the default result file.
  Resolve("[StartIntegration2(\"QZT\",\"\",\"\")]");
  // The default name joins the command-line vendor VENDORA with the first argument QZT and lies in
  // drive_c/zuvrate. So only VENDORAQZT.dat is removed, and mine.dat stays.
  EXPECT_FALSE(std::filesystem::exists(rater_.Base("drive_c/zuvrate/VENDORAQZT.dat")));
  EXPECT_TRUE(std::filesystem::exists(rater_.Base("mine.dat")));
  Resolve("[StartIntegration2(\"QZT\",\"\",\"" + rater_.Base("mine.dat") + "\")]");
  EXPECT_FALSE(std::filesystem::exists(rater_.Base("mine.dat")));
  // Each StartIntegration2 call posts one report, so two calls give two.
  EXPECT_EQ(service_.Reports().size(), 2u);
}

TEST_F(IntegrationRoutinesTest, ExportFromAScript) {
  std::filesystem::create_directories(rater_.Base("out"));
  Resolve("[SetVar(\"exportPath\",\"" + rater_.Base("out/") + "\")]");
  RunModule("Integration/Export");
  EXPECT_EQ(rater_.Read("../out/quote.dat"), "EXPORT TEXT");
  // InitIntegrationItem at the head of Export empties the list first, leaving just the path and
  // the name.
  ASSERT_EQ(set_.IntegrationValues().size(), 2u);
}

TEST_F(IntegrationRoutinesTest, ValuesStayUntilTheNextInit) {
  std::filesystem::create_directories(rater_.Base("out"));
  Resolve("[AddIntegrationValue(\"ExportFilePath\",\"" + rater_.Base("out/") + "\")]"
          "[AddIntegrationValue(\"ExportFileName\",\"first.dat\")]"
          "[ProcessIntegrationOutbound(\"one\")]");
  // The second export keeps the path of the first and overrides its name.
  Resolve("[AddIntegrationValue(\"ExportFileName\",\"second.dat\")][ProcessIntegrationOutbound(\"two\")]");
  EXPECT_EQ(rater_.Read("../out/first.dat"), "one");
  EXPECT_EQ(rater_.Read("../out/second.dat"), "two");
  // The second ExportFileName is appended, not replaced, so the list holds path, first.dat and
  // second.dat, and the later name decides the second export.
  EXPECT_EQ(set_.IntegrationValues().size(), 3u);
  Resolve("[InitIntegrationItem()]");
  EXPECT_TRUE(set_.IntegrationValues().empty());
}

TEST_F(IntegrationRoutinesTest, WrongArgumentCountsChangeNothing) {
  Resolve("[AddIntegrationValue(\"Name\",\"Value\")]");
  struct Case {
    const char* statement;
    const char* message;
  };
  // Each message echoes the routine name as the statement spelled it, gives the found and expected
  // counts, then lists each argument on its own CRLF line; an empty argument gives an empty line.
  const Case cases[] = {
      {"[AddIntegrationValue(\"Name\")]", "AddIntegrationValue: 1 items found but 2 expected.\r\nName\r\n"},
      {"[addintegrationvalue(\"a\",\"b\",\"c\")]",
       "addintegrationvalue: 3 items found but 2 expected.\r\na\r\nb\r\nc\r\n"},
      {"[InitIntegrationItem(\"x\")]", "InitIntegrationItem: 1 items found but 0 expected.\r\nx\r\n"},
      {"[StartIntegration(\"Corvana\")]", "StartIntegration: 1 items found but 2 expected.\r\nCorvana\r\n"},
      {"[StartIntegration2(\"Corvana\",\"\")]",
       "StartIntegration2: 2 items found but 3 expected.\r\nCorvana\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf([&] { Resolve(c.statement); }), c.message);
  // The value added before the loop survives every rejected call.
  ASSERT_EQ(set_.IntegrationValues().size(), 1u);
  EXPECT_EQ(set_.IntegrationValues()[0].Name, "Name");
  EXPECT_EQ(set_.IntegrationValues()[0].Value, "Value");
  EXPECT_EQ(service_.Reports().size(), 0u);
}

TEST_F(IntegrationRoutinesTest, ErrorsOfTheExportReachTheScript) {
  Resolve("[AddIntegrationValue(\"IntegrationID\",\"twelve\")]");
  // IntegrationID must convert to an integer during the export, and the conversion's failure
  // reaches the resolving statement unchanged.
  EXPECT_EQ(MessageOf([&] { Resolve("[ProcessIntegrationOutbound(\"x\")]"); }),
            "'twelve' is not a valid integer value");
}

}  // namespace
}  // namespace zuv
