// An integration run that starts the desktop rater, from the routine call until the rater has
// been started (the run writes CallRate.ini, starts the rater without waiting and posts its
// report to a local activity service), beside a bare posix_spawn and wait of the same
// program: the run's own work should cost no more than starting one process.
//
// QuorinCommandLine: what an integration run does with a long command line (2,000 and 8,000
// arguments: named pairs, words, switches and the data file), in-process: the engine's
// command-line variables, the switch searches and the parameter file. Its cost should grow
// with the argument count, no faster: 8,000 arguments within 5x of 2,000.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "foundation/logger.h"
#include "foundation/settings.h"
#include "foundation/str_utils.h"
#include "platform/command_line.h"
#include "platform/paths.h"
#include "upvex/integration_param_file.h"
#include "upvex/integration_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The stand-in rater built beside the benchmarks, or the one ZUV_STAND_IN_RATER names.
std::string StandInRater() {
  if (const char* named = std::getenv("ZUV_STAND_IN_RATER")) return named;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "samples/stand_in_rater/StandInRater").string();
}

// Raters started without waiting may still be writing their record for a moment.
void RemoveFolder(const std::string& folder) {
  std::error_code error;
  for (int i = 0; i < 100 && fs::remove_all(folder, error) == static_cast<std::uintmax_t>(-1); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A minimal activity service on 127.0.0.1: reads each request whole and answers 200.
class LocalActivityService {
 public:
  LocalActivityService() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 16);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LocalActivityService() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string Address() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/webapps/ferrolink/svc/logger/log.aspx";
  }

 private:
  void Serve() {
    while (!stopping_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      std::size_t needed = std::string::npos;
      while (needed == std::string::npos || request.size() < needed) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
        const std::size_t end = request.find("\r\n\r\n");
        if (needed == std::string::npos && end != std::string::npos) {
          std::size_t length = 0;
          const std::size_t at = request.find("Content-Length: ");
          if (at != std::string::npos && at < end) length = std::stoul(request.substr(at + 16));
          needed = end + 4 + length;
        }
      }
      static constexpr char kAnswer[] =
          "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 4\r\nConnection: close\r\n\r\n<ok/>";
      (void)::send(client, kAnswer, sizeof kAnswer - 2, MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A rater folder in a fresh temporary folder, with the stand-in rater as Corvana.exe; the
// process set up as Quorin.exe started for the vendor VENDORA.
class RaterFolder {
 public:
  explicit RaterFolder(const std::string& activityAddress) {
    char pattern[] = "/tmp/zuv_integration_bench_XXXXXX";
    base_ = ::mkdtemp(pattern);
    rater_ = base_ + "/Rater/";
    fs::create_directories(rater_ + "Data");
    fs::create_directories(base_ + "/home");
    ::setenv("XDG_DATA_HOME", (base_ + "/home").c_str(), 1);
    ::setenv("ZUV_STAND_IN_RATER_RECORD", (base_ + "/rater-call.txt").c_str(), 1);
    std::ofstream(rater_ + "Data/Quorind.xml")
        << "<ZUVSettings><Quorin><CallExe>Corvana.exe</CallExe><ActivityURI>" << activityAddress
        << "</ActivityURI><ActivityPassword>k7m2q9</ActivityPassword></Quorin></ZUVSettings>";
    std::ofstream(rater_ + "Data/CvIntgrd.ini")
        << "[Available]\r\n1=5\r\n[Type Sections]\r\n5=VENDORA\r\n[VENDORA]\r\nInUse=1\r\n";
    std::ofstream(rater_ + "c5_user.ver") << "[General]\r\nLongACTID=ab4711\r\n";
    std::ofstream(rater_ + "CallRate.ini") << "[Rater]\r\nSkin=blue\r\n";
    fs::create_symlink(StandInRater(), rater_ + "Corvana.exe");
    platform::SetProgramPath(rater_ + "Quorin.exe");
    platform::SetProcessCommandLine(rater_ + "Quorin.exe /SYSTEM VENDORA carrierid=X");
    zuv::InitializeIntegrationUnit();
  }
  ~RaterFolder() {
    // Raters started without waiting may still run: let them finish before their folder goes.
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
    zuv::FinalizeIntegrationUnit();
    RemoveFolder(base_);
  }
  const std::string& Path() const { return rater_; }
  std::string Record() const { return base_ + "/rater-call.txt"; }

 private:
  std::string base_;
  std::string rater_;
};

void IntegrationRunStartsTheRater(benchmark::State& state) {
  if (!fs::exists(StandInRater())) {
    state.SkipWithError("StandInRater not built");
    return;
  }
  LocalActivityService service;
  RaterFolder folder(service.Address());
  for (auto _ : state) zuv::StartIntegration("Corvana", "");
  // The last rater must have run for the figure to mean anything.
  for (int i = 0; i < 200 && !fs::exists(folder.Record()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!fs::exists(folder.Record())) state.SkipWithError("the rater did not run");
}
BENCHMARK(IntegrationRunStartsTheRater)->Unit(benchmark::kMillisecond)->UseRealTime();

void ParameterFileAlone(benchmark::State& state) {
  LocalActivityService service;
  RaterFolder folder(service.Address());
  zuv::TSettingsObj settings;
  settings.SetStorageType(zuv::stXML);
  settings.SetFileNameBase(folder.Path() + "Data/Quorin");
  for (auto _ : state)
    zuv::CreateParamFile(settings, folder.Path() + "CallRate.ini", folder.Path(),
                         platform::ProcessCommandLine(), "ab4711");
}
BENCHMARK(ParameterFileAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// Quorin.exe's command line with `count` arguments after the vendor: named pairs, plain words
// and switches in turn, then the data file, all named from the agency folder.
std::string LongQuorinCommandLine(const std::string& raterFolder, int count) {
  std::vector<std::string> words = {raterFolder + "Quorin.exe", "/SYSTEM", "VENDORA"};
  for (int i = 0; i < count - 1; ++i) {
    const std::string n = std::to_string(i);
    words.push_back(i % 3 == 0 ? "name" + n + "=value" + n : i % 3 == 1 ? "word" + n : "/SW" + n);
  }
  words.push_back("quote.txt");
  return platform::JoinCommandLine(words);
}

void QuorinCommandLine(benchmark::State& state) {
  LocalActivityService service;
  RaterFolder folder(service.Address());
  // Run from an agency folder holding the data file, as an agency system starts it.
  const std::string agency = folder.Path() + "../agency/";
  fs::create_directories(agency);
  for (const char* name : {"quote.txt", "other.txt", "notes.txt"})
    std::ofstream(agency + name) << "VENDORA|WHITFIELD, DANA|WORCESTER|MA|AUTOP\r\n";
  const std::string previousFolder = platform::GetCurrentDir();
  (void)platform::SetCurrentDir(agency);
  const std::string line = LongQuorinCommandLine(folder.Path(), static_cast<int>(state.range(0)));
  zuv::TSettingsObj settings;
  settings.SetStorageType(zuv::stXML);
  settings.SetFileNameBase(folder.Path() + "Data/Quorin");
  for (auto _ : state) {
    platform::SetProcessCommandLine(line);
    zuv::Tzuv_cpI engine;  // sets the command-line variables
    std::string vendor;
    benchmark::DoNotOptimize(zuv::HasCommandLineSwitch("/CVOUT"));
    benchmark::DoNotOptimize(zuv::GetCommandLineSwitchValue("/SYSTEM", vendor));
    zuv::CreateParamFile(settings, folder.Path() + "CallRate.ini", folder.Path(),
                         platform::ProcessCommandLine(), "ab4711");
  }
  (void)platform::SetCurrentDir(previousFolder);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(QuorinCommandLine)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BareSpawnOfTheRater(benchmark::State& state) {
  const std::string program = StandInRater();
  if (!fs::exists(program)) {
    state.SkipWithError("StandInRater not built");
    return;
  }
  char pattern[] = "/tmp/zuv_integration_bench_XXXXXX";
  const std::string base = ::mkdtemp(pattern);
  ::setenv("ZUV_STAND_IN_RATER_RECORD", (base + "/rater-call.txt").c_str(), 1);
  std::ofstream(base + "/CallRate.ini") << "[Caller]\r\nCaller=VENDORA\r\n";
  std::vector<std::string> words = {program, "/NOQSM", "/IntCallSet", base + "/CallRate.ini"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  RemoveFolder(base);
}
BENCHMARK(BareSpawnOfTheRater)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
