#include "upvex/integration_dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/process.h"
#include "support/quiet_global_logger.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

using namespace std::chrono_literals;
using testsupport::ScopedEnv;
using testsupport::TempDir;

TEST(HeadlessIntegrationDialogsTest, RaterChoiceAnswersCancel) {
  THeadlessIntegrationDialogs dialogs;
  const TRatingTypeChoice choice = dialogs.ChooseRatingType();
  EXPECT_TRUE(choice.Canceled);
  EXPECT_EQ(choice.SelectedRatingType, "");
}

// The file appears only once the wait has let events through a few times: the wait pumps
// events while it polls, and ends with the file, long before its time-out.
TEST(HeadlessIntegrationDialogsTest, WaitEndsWhenTheFileAppearsAndPumpsEvents) {
  TempDir dir;
  const std::string file = dir.Path("result.dat");
  int pumped = 0;
  platform::SetEventPump([&] {
    if (++pumped == 6) std::ofstream(file) << "done";
  });
  THeadlessIntegrationDialogs dialogs(30ms, 2min);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(dialogs.WaitForIntegrationFile(file));
  const auto waited = std::chrono::steady_clock::now() - start;
  platform::SetEventPump({});
  EXPECT_GE(pumped, 6);
  EXPECT_LT(waited, 1min);
}

TEST(HeadlessIntegrationDialogsTest, WaitGivesUpAfterTheTimeOut) {
  TempDir dir;
  THeadlessIntegrationDialogs dialogs(20ms, 100ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(dialogs.WaitForIntegrationFile(dir.Path("never.dat")));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  // A file that is there already ends the wait at the second poll (its size did not change):
  // the question asked after each poll that goes on is asked once.
  const std::string present = dir.Write("present.dat", "x");
  int polls = 0;
  EXPECT_TRUE(THeadlessIntegrationDialogs(50ms, 1min).WaitForIntegrationFile(present, [&polls] {
    ++polls;
    return false;
  }));
  EXPECT_EQ(polls, 1);
}

// A file still growing is not taken; the wait ends once its size stays the same. The writer
// adds a piece each time the wait lets events through, so the file grows between every two
// polls until it is whole, however the machine is loaded.
TEST(HeadlessIntegrationDialogsTest, WaitTakesTheFileOnceItStopsGrowing) {
  TempDir dir;
  const std::string file = dir.Path("result.dat");
  std::ofstream out;
  int pieces = 0;
  platform::SetEventPump([&] {
    if (pieces == 8) return;
    if (!out.is_open()) out.open(file);
    out << "piece " << pieces++ << "|" << std::flush;
  });
  EXPECT_TRUE(THeadlessIntegrationDialogs(20ms, 1min).WaitForIntegrationFile(file));
  platform::SetEventPump({});
  EXPECT_EQ(pieces, 8);
}

// The wait ends when the caller says the file will not come.
TEST(HeadlessIntegrationDialogsTest, WaitEndsWhenToldToStop) {
  TempDir dir;
  int asked = 0;
  EXPECT_FALSE(THeadlessIntegrationDialogs(20ms, 1min).WaitForIntegrationFile(
      dir.Path("never.dat"), [&asked] { return ++asked == 3; }));
  EXPECT_EQ(asked, 3);
}

// The file waited for is named as it is found on this machine, its drive letter mapped.
TEST(HeadlessIntegrationDialogsTest, SaysWhichFileOfThisMachineItWaitsFor) {
  TempDir drive;
  const ScopedEnv driveC("ZUV_DRIVE_C", drive.Path().c_str());
  testsupport::QuietGlobalLogger();
  EXPECT_FALSE(THeadlessIntegrationDialogs(20ms, 1min).WaitForIntegrationFile(
      "c:\\zuvrate\\VENDORAQZT.dat", [] { return true; }));
  EXPECT_EQ(GlobalLogger()->Lines(),
            std::vector<std::string>{"Vantora Integration: Waiting for " +
                                     drive.Path("zuvrate/VENDORAQZT.dat") + " from Vantora"});
  FreeGlobalLogger();
}

class NamedDialogs : public THeadlessIntegrationDialogs {
 public:
  TRatingTypeChoice ChooseRatingType() override { return {false, "QZT"}; }
};

TEST(HeadlessIntegrationDialogsTest, InstalledDialogsAnswerTheRun) {
  auto previous = SetIntegrationDialogs(std::make_unique<NamedDialogs>());
  EXPECT_EQ(IntegrationDialogs().ChooseRatingType().SelectedRatingType, "QZT");
  // Installing nothing brings the headless dialogs back.
  SetIntegrationDialogs(nullptr);
  EXPECT_TRUE(IntegrationDialogs().ChooseRatingType().Canceled);
  SetIntegrationDialogs(std::move(previous));
}

}  // namespace
}  // namespace zuv
