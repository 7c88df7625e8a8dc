// The built programs' standard error through the relay beside them: the relay killed in the
// middle of an upload, and a relay planted by another user.
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "rater_settings.h"
#include "support/planted_links.h"
#include "support/privileges.h"
#include "support/program_run.h"
#include "support/rater_folder.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

#ifndef ZUV_RATER_DIR
TEST(StandardErrorRelay, NeedsTheLaidOutRaterFolder) { GTEST_SKIP() << "no rater folder in this build"; }
#else

// The process running the relay program at `relay`, 0 when there is none.
pid_t RelayRunningFrom(const std::string& relay) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) == relay) return std::stoi(name);
  }
  return 0;
}

// Whether `pid` has ended (it may stay a zombie of its parent).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// A carrier on 127.0.0.1 that answers every POST with 500 and a page quoting the request,
// after doing `first` (once the request has come, before the answer).
class Carrier {
 public:
  explicit Carrier(std::function<void()> first) {
    server_.Post(".*", [first](const httplib::Request& request, httplib::Response& response) {
      first();
      response.status = 500;
      response.set_content("<html><body><pre>" + request.body + "</pre></body></html>", "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Carrier() {
    server_.stop();
    thread_.join();
  }
  Carrier(const Carrier&) = delete;
  Carrier& operator=(const Carrier&) = delete;

  int Port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class StandardErrorRelay : public ::testing::Test {
 protected:
  StandardErrorRelay() { rater_.AddPrograms(ZUV_RATER_DIR); }

  ProgramRun Upload(const Carrier& carrier) const {
    rater_.UseServicePort(carrier.Port());
    return RunInFolder(rater_.Path(), "Upvex.exe", {"carrierid=SAMPLE", "silent=1"}, {{"TMPDIR", home_.Path()}});
  }

  testsupport::TempDir home_;
  testsupport::ScopedEnv xdg_{"XDG_DATA_HOME", (home_.Path() + "share").c_str()};
  RaterFolder rater_;
  const std::string password_ = sample::ReadRaterAgencyPassword(rater_.Path());
};

// The relay is killed while the program waits for the carrier: the program reports the
// carrier's error on standard error, masked, saves its log and ends as it would have.
TEST_F(StandardErrorRelay, AKilledRelayLeavesTheUploadRunning) {
  const std::string relay = rater_.Path() + "zuv_stderr_mask";
  std::atomic<bool> killed = false;
  const Carrier carrier([&] {
    if (const pid_t pid = RelayRunningFrom(relay); pid > 0 && ::kill(pid, SIGKILL) == 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!Ended(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      killed = Ended(pid);
    }
  });
  const ProgramRun run = Upload(carrier);
  ASSERT_TRUE(killed) << run.output;
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "answered with HTTP status 500")) << run.output;
  EXPECT_FALSE(Contains(run.output, password_)) << run.output;
  EXPECT_TRUE(Contains(ReadFile(rater_.Path() + "Upvex.log"), "answered with HTTP status 500"));
}

// The programs in a folder that anyone may add to, without a relay of their own beside them:
// the one that another user put there is not started, and the program's lines still come.
TEST_F(StandardErrorRelay, ARelayPlantedByAnotherUserIsNotStarted) {
  ZUV_SKIP_UNLESS_ROOT("a file that belongs to another user");
  const testsupport::TempDir elsewhere;
  const std::string ran = elsewhere.Path("planted relay ran");
  const std::string relay = rater_.Path() + "zuv_stderr_mask";
  fs::remove(relay);
  ASSERT_EQ(::chmod(rater_.Path().c_str(), 01777), 0);
  rater_.Write("zuv_stderr_mask", "#!/bin/sh\necho ran > '" + ran + "'\nexec cat <&3 >&2\n");
  ASSERT_EQ(::chmod(relay.c_str(), 0755), 0);
  ASSERT_EQ(::chown(relay.c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);

  const Carrier carrier([] {});
  const ProgramRun run = Upload(carrier);
  EXPECT_FALSE(fs::exists(ran));
  // Nor is the browser engine's module taken from such a folder; the program says so.
  EXPECT_TRUE(Contains(run.output, "zuv_browser_engine.so cannot be loaded: its folder may be written by other users.\n"))
      << run.output;
  EXPECT_FALSE(Contains(run.output, password_)) << run.output;
}

#endif

}  // namespace
}  // namespace e2e
