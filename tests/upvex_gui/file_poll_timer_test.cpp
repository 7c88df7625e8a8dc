#include "upvex/gui/file_poll_timer.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QMetaObject>
#include <QMetaProperty>
#include <stdexcept>

#include "support/temp_dir.h"
#include "toolkit/application.h"
#include "toolkit/extra_controls.h"
#include "toolkit/support/qt_wait.h"

namespace zuv {
namespace {

using testsupport::TempDir;
using tktest::Pump;
using tktest::WaitUntil;

// A timer polling every 10 ms, and what its events saw.
struct PollingTimer {
  PollingTimer() {
    timer.SetInterval(10);
    timer.OnFileFound = [this](tk::TComponent* sender) {
      ++found;
      EXPECT_EQ(sender, &timer);
    };
    timer.OnTimeout = [this](tk::TComponent*) { ++timedOut; };
  }
  void Run() { timer.SetOnTimer([this](tk::TComponent*) { ++ticks; }); }

  TFilePollTimer timer;
  int found = 0;
  int timedOut = 0;
  int ticks = 0;
};

TEST(FilePollTimerTest, ANewTimerRunsOnlyOnceOnTimerIsAssigned) {
  TFilePollTimer timer;
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_EQ(timer.TimeOut(), 0u);
  EXPECT_EQ(timer.ProgressBar(), nullptr);
  EXPECT_EQ(timer.Data, nullptr);
  timer.SetFileName("anything");
  EXPECT_FALSE(timer.Armed());
  timer.SetOnTimer([](tk::TComponent*) {});
  EXPECT_TRUE(timer.Armed());
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Armed());
  timer.SetInterval(10);
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Armed());
}

TEST(FilePollTimerTest, PublishesItsSettings) {
  const QMetaObject& meta = TFilePollTimer::staticMetaObject;
  for (const char* name : {"FileName", "TimeOut", "Enabled", "Interval", "ProgressBar"})
    EXPECT_GE(meta.indexOfProperty(name), 0) << name;
  TFilePollTimer timer;
  timer.setProperty("FileName", QString("x.dat"));
  timer.setProperty("TimeOut", 30u);
  EXPECT_EQ(timer.FileName(), "x.dat");
  EXPECT_EQ(timer.TimeOut(), 30u);
}

// A file is taken once its size is the same at two polls: one already complete at the second.
TEST(FilePollTimerTest, AnExistingFileIsFoundAtTheSecondPoll) {
  TempDir dir;
  PollingTimer polling;
  polling.timer.SetTimeOut(3600);
  polling.timer.SetFileName(dir.Write("result.dat", "x"));
  polling.Run();
  ASSERT_TRUE(WaitUntil([&] { return polling.found > 0; }));
  Pump(50);
  EXPECT_EQ(polling.found, 1);
  EXPECT_EQ(polling.ticks, 1);  // the first poll; a stopped timer calls no OnTimer
  EXPECT_FALSE(polling.timer.Enabled());
  EXPECT_FALSE(polling.timer.Armed());
  EXPECT_EQ(polling.timer.Elapsed(), 20);
}

// A file still being written (growing between polls) is not taken until it stops growing. The
// writer adds a piece after every poll, so the file grows between every two polls until it is
// whole, however loaded the machine is.
TEST(FilePollTimerTest, AFileStillGrowingIsNotTaken) {
  TempDir dir;
  const std::string file = dir.Write("result.dat", "");
  PollingTimer polling;
  polling.timer.SetTimeOut(3600);
  polling.timer.SetFileName(file);
  std::ofstream out(file, std::ios::binary);
  int pieces = 0;
  polling.timer.SetOnTimer([&](tk::TComponent*) {
    if (pieces < 20) out << "piece " << pieces++ << "|" << std::flush;
  });
  ASSERT_TRUE(WaitUntil([&] { return polling.found > 0; }));
  EXPECT_EQ(pieces, 20);
}

TEST(FilePollTimerTest, WithoutTimeOutOrFileNameItTicksOnForever) {
  TempDir dir;
  for (const char* fileName : {"", "   ", "present"}) {
    PollingTimer polling;
    // Five polls outlast the time-out of one second that a blank name ignores.
    polling.timer.SetInterval(210);
    const std::string present = dir.Write("present", "x");
    polling.timer.SetFileName(std::string(fileName) == "present" ? present : fileName);
    polling.timer.SetTimeOut(std::string(fileName) == "present" ? 0 : 1);
    polling.Run();
    ASSERT_TRUE(WaitUntil([&] { return polling.ticks >= 5; })) << fileName;
    EXPECT_EQ(polling.found, 0);
    EXPECT_EQ(polling.timedOut, 0);
    EXPECT_TRUE(polling.timer.Armed());
  }
}

TEST(FilePollTimerTest, TimeOutStopsThePollingAndStepsTheProgressBar) {
  TempDir dir;
  tk::TProgressBar bar;
  bar.SetMax(1000);
  bar.SetStep(1);
  PollingTimer polling;
  polling.timer.SetInterval(20);
  polling.timer.SetProgressBar(&bar);
  polling.timer.SetTimeOut(1);
  polling.timer.SetFileName(dir.Path("never.dat"));
  polling.Run();
  ASSERT_TRUE(WaitUntil([&] { return polling.timedOut > 0; }));
  Pump(60);
  EXPECT_EQ(polling.timedOut, 1);
  EXPECT_EQ(polling.found, 0);
  EXPECT_EQ(polling.ticks, 49);        // the 50th poll stopped the timer
  EXPECT_EQ(bar.Position(), 49);       // stepped by every poll that found nothing
  EXPECT_EQ(polling.timer.Elapsed(), 1000);
  EXPECT_FALSE(polling.timer.Armed());
  // Enabled again, it polls again from the start.
  polling.timer.SetEnabled(true);
  EXPECT_TRUE(polling.timer.Armed());
  EXPECT_EQ(polling.timer.Elapsed(), 0);
}

TEST(FilePollTimerTest, EveryChangeRestartsTheElapsedCount) {
  PollingTimer polling;
  polling.timer.SetTimeOut(3600);
  polling.timer.SetFileName("/nowhere/never.dat");
  polling.Run();
  ASSERT_TRUE(WaitUntil([&] { return polling.timer.Elapsed() >= 50; }));
  polling.timer.SetFileName("/nowhere/other.dat");
  EXPECT_EQ(polling.timer.Elapsed(), 0);
  ASSERT_TRUE(WaitUntil([&] { return polling.timer.Elapsed() >= 30; }));
  polling.timer.SetTimeOut(7200);
  EXPECT_EQ(polling.timer.Elapsed(), 0);
}

TEST(FilePollTimerTest, HandlerExceptionsGoToTheApplicationAndTheTimerGoesOn) {
  std::vector<std::string> handled;
  tk::Application().OnException = [&](tk::TComponent*, const std::exception& error) {
    handled.push_back(error.what());
  };
  TFilePollTimer timer;
  timer.SetInterval(10);
  int ticks = 0;
  timer.SetOnTimer([&](tk::TComponent*) {
    ++ticks;
    throw std::runtime_error("handler failed");
  });
  ASSERT_TRUE(WaitUntil([&] { return ticks >= 3; }));
  tk::Application().OnException = nullptr;
  EXPECT_GE(handled.size(), 3u);
  EXPECT_EQ(handled.front(), "handler failed");
  EXPECT_TRUE(timer.Armed());
}

}  // namespace
}  // namespace zuv
