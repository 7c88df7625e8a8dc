#include "upvex/integration_dialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;

TEST(HeadlessIntegrationDialogsTest, RaterChoiceAnswersCancel) {
  THeadlessIntegrationDialogs dialogs;
  const TRatingTypeChoice choice = dialogs.ChooseRatingType();
  EXPECT_TRUE(choice.Canceled);
  EXPECT_EQ(choice.SelectedRatingType, "");
}

TEST(HeadlessIntegrationDialogsTest, WaitEndsWhenTheFileAppearsAndPumpsEvents) {
  TempDir dir;
  const std::string file = dir.Path("result.dat");
  std::atomic<int> pumped{0};
  platform::SetEventPump([&] { ++pumped; });
  std::thread writer([&] {
    std::this_thread::sleep_for(150ms);
    std::ofstream(file) << "done";
  });
  THeadlessIntegrationDialogs dialogs(30ms, 5s);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(dialogs.WaitForIntegrationFile(file));
  const auto waited = std::chrono::steady_clock::now() - start;
  writer.join();
  platform::SetEventPump({});
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 2s);
  EXPECT_GT(pumped.load(), 5);
}

TEST(HeadlessIntegrationDialogsTest, WaitGivesUpAfterTheTimeOut) {
  TempDir dir;
  THeadlessIntegrationDialogs dialogs(20ms, 100ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(dialogs.WaitForIntegrationFile(dir.Path("never.dat")));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  // A file that is there already ends the wait at the second poll (its size did not change).
  const std::string present = dir.Write("present.dat", "x");
  const auto again = std::chrono::steady_clock::now();
  EXPECT_TRUE(THeadlessIntegrationDialogs(50ms, 1h).WaitForIntegrationFile(present));
  EXPECT_LT(std::chrono::steady_clock::now() - again, 1s);
}

// A file still growing is not taken; the wait ends once its size stays the same.
TEST(HeadlessIntegrationDialogsTest, WaitTakesTheFileOnceItStopsGrowing) {
  TempDir dir;
  const std::string file = dir.Path("result.dat");
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::ofstream out(file);
    for (int i = 0; i < 8; ++i) {
      out << "piece " << i << "|" << std::flush;
      std::this_thread::sleep_for(60ms);
    }
    done = true;
  });
  EXPECT_TRUE(THeadlessIntegrationDialogs(100ms, 1h).WaitForIntegrationFile(file));
  EXPECT_TRUE(done.load());
  writer.join();
}

// The wait ends when the caller says the file will not come.
TEST(HeadlessIntegrationDialogsTest, WaitEndsWhenToldToStop) {
  TempDir dir;
  int asked = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(THeadlessIntegrationDialogs(20ms, 1h).WaitForIntegrationFile(
      dir.Path("never.dat"), [&asked] { return ++asked == 3; }));
  EXPECT_EQ(asked, 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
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
