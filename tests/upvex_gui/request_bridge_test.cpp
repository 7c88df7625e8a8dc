/*
 * Tests the request bridge, the global layer that starts, drives and stops one instruction
 * processor over the rater folder's instruction file. TransformerStart builds the processor with
 * four instruction sets in a fixed order and runs the start-up module. TransformerProcess runs an
 * operation for a carrier, run variables are set and read through the bridge, and TransformerStop
 * drops the processor. Every call must be harmless when no processor exists. Failures are shown as
 * messages, and the bridge logs its own lines only in debug mode.
 */
#include "upvex/gui/request_bridge.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/http_routines.h"
#include "engine/xml_routines.h"
#include "engine/ui/ui_instruction_processor.h"
#include "foundation/logger.h"
#include "upvex/gui/main_window.h"
#include "upvex/gui/upload_routines.h"
#include "upvex/integration_routines.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

using upvextest::UpvexFixture;

class RequestBridgeTest : public UpvexFixture {
 protected:
  // A processor over the rater folder's instruction file, with a window for the upload set.
  void Start() { TransformerStart(window_); }

  std::string Var(std::string_view name) { return TransformerRunVariable(name); }

  TfrmMain window_;
};

TEST_F(RequestBridgeTest, StartDefinesTheSetsInOrderAndRunsTheStartUp) {
  Start();
  TzuvUIInstructionProcessor* processor = TransformerProcessor();
  ASSERT_NE(processor, nullptr);
  // Interfaces are checked by index, so their order is part of what Start must keep.
  ASSERT_EQ(processor->InterfaceCount(), 4);
  EXPECT_NE(dynamic_cast<TUpvexInterface*>(&processor->Interface(0)), nullptr);
  EXPECT_NE(dynamic_cast<TzuvXML_cpIII*>(&processor->Interface(1)), nullptr);
  EXPECT_NE(dynamic_cast<TzuvHTTP_cpIII*>(&processor->Interface(2)), nullptr);
  EXPECT_NE(dynamic_cast<TzuvQztIntegration_cpII*>(&processor->Interface(3)), nullptr);
  EXPECT_EQ(Var("UIVAR_FormTagName"), "TfrmMain");
  EXPECT_EQ(Var("APPVAR_RunPath"), "Dispatch");  // the start-up module ran
  EXPECT_EQ(processor->InstructionFile(), rater_.Path("DATA/Upvex.xml"));
  TransformerStop();
  EXPECT_EQ(TransformerProcessor(), nullptr);
}

TEST_F(RequestBridgeTest, MissingInstructionFileLeavesNoProcessor) {
  std::filesystem::remove(rater_.Path("DATA/Upvex.xml"));
  // The error must name the exact path, and a failed start must leave no half-built processor
  // behind.
  try {
    Start();
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Instruction file \"" + rater_.Path("DATA/Upvex.xml") + "\" not found.");
  }
  EXPECT_EQ(TransformerProcessor(), nullptr);
}

TEST_F(RequestBridgeTest, BrokenInstructionFileLeavesNoProcessor) {
  rater_.Write("DATA/Upvex.xml", "<?xml version=\"1.0\"?><Upvex><Startup>");
  EXPECT_THROW(Start(), std::exception);
  EXPECT_EQ(TransformerProcessor(), nullptr);
}

TEST_F(RequestBridgeTest, InstructionFolderIsFoundInAnyCase) {
  std::filesystem::rename(rater_.Path("DATA"), rater_.Path("Data"));
  Start();
  EXPECT_NE(TransformerProcessor(), nullptr);
}

TEST_F(RequestBridgeTest, CarrierComesFromTheCallTheCommandLineOrTheDefault) {
  // An explicit carrier wins and is upper-cased; an empty one falls back to the command line's
  // carrierid, also upper-cased.
  SetCommandLine({"carrierid=broken"});
  Start();
  ASSERT_TRUE(TransformerProcess("hush", "APPVAR_UpvexLoadSettings"));
  EXPECT_EQ(Var("APPVAR_CarrierID"), "HUSH");
  EXPECT_EQ(Var("APPVAR_Operation"), "APPVAR_UpvexLoadSettings");
  ASSERT_TRUE(TransformerProcess("", "APPVAR_UpvexLoadSettings"));
  EXPECT_EQ(Var("APPVAR_CarrierID"), "BROKEN");
  TransformerStop();

  // Without a command-line carrier, the default from the run variables applies; emptying it leaves
  // no carrier, which fails the carrier list check.
  SetCommandLine({});
  Start();
  ASSERT_TRUE(TransformerProcess("", "APPVAR_UpvexLoadSettings"));
  EXPECT_EQ(Var("APPVAR_CarrierID"), "ACME");
  TransformerSetRunVariable("APPVAR_DefaultCarrierID", "");
  EXPECT_FALSE(TransformerProcess("", "APPVAR_UpvexLoadSettings"));  // no carrier: not in the list
  EXPECT_EQ(Var("APPVAR_CarrierID"), "");
  EXPECT_EQ(Messages().back(), "CarrierID '' is not in the carrier list.");
}

TEST_F(RequestBridgeTest, FailuresAreShownAndAnEmptyAbortCountsAsSuccess) {
  Start();
  // ConnectMode steers the connect. Fail shows one OK-only message, while Quiet aborts without a
  // message and still counts as success.
  TransformerSetRunVariable("ConnectMode", "Fail");
  EXPECT_FALSE(TransformerProcess("ACME", "APPVAR_UpvexConnect"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "The carrier service is down.");
  EXPECT_EQ(dialogs_->messages[0].buttons, platform::mbOK);

  TransformerSetRunVariable("ConnectMode", "Quiet");
  EXPECT_TRUE(TransformerProcess("ACME", "APPVAR_UpvexConnect"));
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(RequestBridgeTest, WithoutAProcessorEverythingIsHarmless) {
  // Before Start, every call does nothing: it returns false, leaves the output value alone and
  // shows no message.
  EXPECT_FALSE(TransformerProcess("ACME", "APPVAR_UpvexConnect"));
  TransformerSetRunVariable("X", "1");
  std::string value = "unchanged";
  TransformerGetRunVariable("X", value);
  EXPECT_EQ(value, "unchanged");
  TransformerStop();
  EXPECT_TRUE(Messages().empty());

  Start();
  // After a stop, the bridge behaves as if it was never started.
  TransformerStop();
  EXPECT_FALSE(TransformerProcess("ACME", "APPVAR_UpvexConnect"));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RequestBridgeTest, OnlyDebugModeWritesTheBridgesLines) {
  Start();
  TransformerSetRunVariable("Quiet", "1");
  TransformerProcess("ACME", "APPVAR_UpvexLoadSettings");
  std::vector<std::string> lines;
  // None of the bridge's tagged lines may appear while debug mode is off.
  LogToStrings(GlobalLogger(), lines, false);
  for (const std::string& line : lines) EXPECT_EQ(line.find("(upvexsupport)"), std::string::npos) << line;

  // From here on, sets, reads and process calls each log a line tagged with the bridge's name.
  SetTransformerDebugMode(true);
  TransformerSetRunVariable("Loud", "1");
  (void)Var("Loud");
  TransformerProcess("acme", "APPVAR_UpvexLoadSettings");
  LogToStrings(GlobalLogger(), lines, false);
  const std::string all = [&] {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    return joined;
  }();
  EXPECT_NE(all.find("(upvexsupport) SetRunVariable Loud=1"), std::string::npos);
  EXPECT_NE(all.find("(upvexsupport) GetRunVariable Loud"), std::string::npos);
  EXPECT_NE(all.find("(upvexsupport) TransformerProcess acme APPVAR_UpvexLoadSettings"), std::string::npos);
  EXPECT_NE(all.find("(iiupvex_cpi) Do_LoadSettings LoadSettings"), std::string::npos);
}

TEST_F(RequestBridgeTest, HttpTimeOutsAreReadThroughTheBridge) {
  Start();
  SetTransformerDebugMode(true);
  // The timeout is set before the HTTP server object is made; the debug log then shows that making
  // it asked the bridge for that variable.
  TransformerSetRunVariable("APPVAR_Timeout_Connect", "7");
  auto& http = dynamic_cast<TzuvHTTP_cpIII&>(TransformerProcessor()->Interface(2));
  TransformerProcessor()->Execute("[HTTPInitServer()]");
  ASSERT_NE(http.ServerObject(), nullptr);
  std::vector<std::string> lines;
  LogToStrings(GlobalLogger(), lines, false);
  bool asked = false;
  for (const std::string& line : lines) asked |= line.find("GetRunVariable APPVAR_Timeout_Connect") != std::string::npos;
  EXPECT_TRUE(asked);
}

TEST_F(RequestBridgeTest, AnUnusableSigningKeyIsReportedWithoutTheKey) {
  // A scrambled value that is not a valid key in the shipped layer. Start reports it once without
  // the key text and still builds the processor.
  rater_.Write("DATA/Upvexd.xml",
               "<ZUVSettings><Program><RequestSigningKey>" +
                   upvextest::XmlEscaped(EncryptText("my secret key")) +
                   "</RequestSigningKey></Program></ZUVSettings>");
  Start();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("RequestSigningKey"), std::string::npos);
  EXPECT_EQ(Messages()[0].find("secret"), std::string::npos);
  EXPECT_NE(TransformerProcessor(), nullptr);  // the program goes on
}

}  // namespace
}  // namespace zuv
