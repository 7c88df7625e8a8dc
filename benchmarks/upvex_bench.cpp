// The Upvex program's own costs.
//
// - QuorinStartToRaterStarted: Quorin.exe (the built binary in a laid-out rater folder with the
//   shipped data) from its start until the desktop rater (the stand-in) has started, beside
//   EmptyQtWidgetsProgramStart, a separate program that links only Qt Widgets and makes and
//   ends a QApplication (start to exit). The integration mode loads no part of the browser
//   engine: the counter webengine_mapped says whether Quorin.exe had any Qt WebEngine, Quick
//   or QML library (or the engine module) mapped when the rater had started. Each round also
//   runs the empty program, untimed, so that the two are measured side by side. Counters:
//   start_cpu_ms, the CPU time (user and system) that Quorin.exe and the relay masking its
//   standard error had taken when the rater had started (relay_cpu_ms: the relay's part);
//   empty_cpu_ms, that of the empty program, start to exit; start_cpu_ratio, their ratio;
//   wall_ratio, the ratio of the wall times; run_cpu_ms, the CPU time of Quorin.exe's whole
//   run, every process it started included (the relay, the rater), until the last has ended.
// - QuorinWithManyArguments: Quorin.exe from start to exit with 2,000 and 8,000 arguments
//   after the vendor (named pairs, words and switches in turn, then the data file), run from
//   the agency folder; the time should grow with the count, no faster.
// - UpvexSilentUpload: Upvex.exe carrierid=SAMPLE silent=1 against the sample carrier service,
//   from start to exit.
// - UploadParts: the same upload in-process, split into its parts: start-up (window, request
//   bridge and the carrier's settings), script (building the request and reading the answer
//   into a page), HTTP (signing and the round trip) and page render (until the response
//   browser has completed the page).
//
// The rater folder comes from ZUV_RATER_DIR, else <build>/rater; the sample service from
// ZUV_CARRIER_SERVICE, else <build>/samples/carrier_service/carrier_service.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bench_rater.h"
#include "engine/ui/ui_instruction_processor.h"
#include "foundation/logger.h"
#include "platform/command_line.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "toolkit/application.h"
#include "upvex/gui/main_window.h"
#include "upvex/gui/request_bridge.h"
#include "upvex/integration_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::BuildFolder;
using bench::Setting;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time (user and system) of the children that were waited for so far, in milliseconds.
double ChildrenCpuMilliseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// CPU time (user and system) that the running process `pid` has taken so far, all its threads
// included, in milliseconds; 0 when it cannot be read.
double ProcessCpuMilliseconds(pid_t pid) {
  clockid_t clock{};
  timespec time{};
  if (pid <= 0 || ::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &time) != 0) return 0;
  return time.tv_sec * 1e3 + time.tv_nsec / 1e6;
}

// The relay that masks the standard error of process `pid`: its child of that name; 0 when
// there is none.
pid_t RelayOf(pid_t pid) {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child = 0; children >> child;) {
      std::string name;
      std::ifstream("/proc/" + std::to_string(child) + "/comm") >> name;
      if (name == "zuv_stderr_mask") return child;
    }
  }
  return 0;
}

// A started child process, in a process group of its own; killed when still running at the
// end. This process is the subreaper of its children's children (see main), so that waiting
// for the child waits for every process of its group too, and their CPU time counts.
class Child {
 public:
  Child(std::vector<std::string> words, const std::string& outputFile, int* pipeRead = nullptr) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    int fds[2] = {-1, -1};
    if (pipeRead && ::pipe(fds) == 0) {
      posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
      posix_spawn_file_actions_addclose(&actions, fds[0]);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (::posix_spawn(&pid_, words[0].c_str(), &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pipeRead) {
      ::close(fds[1]);
      *pipeRead = fds[0];
    }
  }
  ~Child() {
    if (pid_ > 0 && !done_) {
      ::kill(pid_, SIGTERM);
      Wait();
    }
  }
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Waits for the child, then for every process left in its group.
  int Wait() {
    int status = 0;
    if (pid_ > 0 && !done_) {
      ::waitpid(pid_, &status, 0);
      while (::waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
      }
    }
    done_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
};

// The sample carrier service as its own process; the port comes from its first line.
class SampleService {
 public:
  explicit SampleService(const std::string& raterFolder) {
    const std::string program =
        Setting("ZUV_CARRIER_SERVICE", BuildFolder() / "samples/carrier_service/carrier_service");
    int out = -1;
    child_ = std::make_unique<Child>(
        std::vector<std::string>{program, "--port", "0", "--rater-folder", raterFolder, "--quiet"}, "", &out);
    std::string line;
    char c = 0;
    while (out >= 0 && ::read(out, &c, 1) == 1 && c != '\n') line += c;
    if (out >= 0) ::close(out);
    const std::size_t colon = line.rfind(':');
    if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
  }
  int Port() const { return port_; }

 private:
  std::unique_ptr<Child> child_;
  int port_ = 0;
};

// A rater folder laid out as the build lays it out, in a fresh temporary folder, with the
// sample service's port in its application layers.
class RaterCopy {
 public:
  RaterCopy() : copy_("zuv_upvex_bench_") {
    copy_.GiveFolder("XDG_DATA_HOME", "home");
    copy_.GiveFolder("TMPDIR", "tmp");
    ::setenv("ZUV_STAND_IN_RATER_RECORD", Record().c_str(), 1);
    service_ = std::make_unique<SampleService>(Folder());
    const std::string host = "127.0.0.1:" + std::to_string(service_->Port());
    copy_.SetSampleHost(host);
    std::ofstream(Folder() + "Data/Quorina.xml")
        << "<ZUVSettings><Quorin><ActivityURI>http://" << host
        << "/webapps/ferrolink/svc/logger/log.aspx</ActivityURI></Quorin></ZUVSettings>";
    std::ofstream(copy_.Base() + "/agency.txt") << "SAMPLEAMS|WHITFIELD, DANA|WORCESTER|MA|AUTOP\r\n";
  }
  // The service ends before its folder goes.
  ~RaterCopy() { service_.reset(); }
  bool Ready() const { return fs::exists(Folder() + "Quorin.exe") && service_->Port() > 0; }
  const std::string& Folder() const { return copy_.Folder(); }
  std::string Record() const { return copy_.Base() + "/rater-call.txt"; }
  std::string AgencyFile() const { return copy_.Base() + "/agency.txt"; }
  std::string Output() const { return copy_.Base() + "/output.txt"; }

 private:
  bench::RaterFolderCopy copy_;
  std::unique_ptr<SampleService> service_;
};

// Whether the process has any library of the browser engine mapped.
bool MapsTheBrowserEngine(pid_t pid) {
  const std::string maps = ReadFile("/proc/" + std::to_string(pid) + "/maps");
  for (const char* library : {"libQt6WebEngine", "libQt6Quick", "libQt6Qml", "zuv_browser_engine"})
    if (maps.find(library) != std::string::npos) return true;
  return false;
}

void EmptyQtWidgetsProgramStart(benchmark::State& state) {
  const std::string program = (BuildFolder() / "benchmarks/empty_qt_widgets_program").string();
  for (auto _ : state) {
    Child child({program}, "/dev/null");
    if (child.Wait() != 0) state.SkipWithError("the empty Qt Widgets program failed");
  }
}
BENCHMARK(EmptyQtWidgetsProgramStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void QuorinStartToRaterStarted(benchmark::State& state) {
  RaterCopy rater;
  if (!rater.Ready()) {
    state.SkipWithError("no laid-out rater folder or sample service");
    return;
  }
  const std::string empty = (BuildFolder() / "benchmarks/empty_qt_widgets_program").string();
  bool engineMapped = false;
  double startCpu = 0, relayCpu = 0, runCpu = 0, emptyCpu = 0, wall = 0, emptyWall = 0;
  for (auto _ : state) {
    fs::remove(rater.Record());
    double cpuBefore = ChildrenCpuMilliseconds();
    const auto start = Clock::now();
    Child quorin({rater.Folder() + "Quorin.exe", "/SYSTEM", "SAMPLEAMS", rater.AgencyFile()}, rater.Output());
    while (!fs::exists(rater.Record()) && Clock::now() - start < std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double relay = ProcessCpuMilliseconds(RelayOf(quorin.Pid()));
    startCpu += ProcessCpuMilliseconds(quorin.Pid()) + relay;
    relayCpu += relay;
    state.SetIterationTime(seconds);
    wall += seconds * 1e3;
    engineMapped |= MapsTheBrowserEngine(quorin.Pid());
    quorin.Wait();
    runCpu += ChildrenCpuMilliseconds() - cpuBefore;
    if (!fs::exists(rater.Record())) state.SkipWithError("the rater was not started");

    state.PauseTiming();
    cpuBefore = ChildrenCpuMilliseconds();
    const auto emptyStart = Clock::now();
    Child baseline({empty}, "/dev/null");
    if (baseline.Wait() != 0) state.SkipWithError("the empty Qt Widgets program failed");
    emptyWall += Milliseconds(Clock::now() - emptyStart);
    emptyCpu += ChildrenCpuMilliseconds() - cpuBefore;
    state.ResumeTiming();
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["webengine_mapped"] = engineMapped ? 1 : 0;
  state.counters["start_cpu_ms"] = startCpu / rounds;
  state.counters["empty_cpu_ms"] = emptyCpu / rounds;
  state.counters["start_cpu_ratio"] = emptyCpu > 0 ? startCpu / emptyCpu : 0;
  state.counters["wall_ratio"] = emptyWall > 0 ? wall / emptyWall : 0;
  state.counters["run_cpu_ms"] = runCpu / rounds;
  state.counters["relay_cpu_ms"] = relayCpu / rounds;
}
BENCHMARK(QuorinStartToRaterStarted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void QuorinWithManyArguments(benchmark::State& state) {
  RaterCopy rater;
  if (!rater.Ready()) {
    state.SkipWithError("no laid-out rater folder or sample service");
    return;
  }
  std::vector<std::string> words = {rater.Folder() + "Quorin.exe", "/SYSTEM", "SAMPLEAMS"};
  for (int i = 0; i < state.range(0) - 1; ++i) {
    const std::string n = std::to_string(i);
    words.push_back(i % 3 == 0 ? "name" + n + "=value" + n : i % 3 == 1 ? "word" + n : "/SW" + n);
  }
  words.push_back(fs::path(rater.AgencyFile()).filename().string());
  const std::string previousFolder = fs::current_path().string();
  fs::current_path(fs::path(rater.AgencyFile()).parent_path());
  for (auto _ : state) {
    Child quorin(words, rater.Output());
    if (quorin.Wait() != 0) state.SkipWithError("Quorin.exe failed");
  }
  fs::current_path(previousFolder);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(QuorinWithManyArguments)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void UpvexSilentUpload(benchmark::State& state) {
  RaterCopy rater;
  if (!rater.Ready()) {
    state.SkipWithError("no laid-out rater folder or sample service");
    return;
  }
  for (auto _ : state) {
    Child upvex({rater.Folder() + "Upvex.exe", "carrierid=SAMPLE", "silent=1"}, rater.Output());
    if (upvex.Wait() != 0) state.SkipWithError("the upload failed");
  }
}
BENCHMARK(UpvexSilentUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void UploadParts(benchmark::State& state) {
  RaterCopy rater;
  if (!rater.Ready()) {
    state.SkipWithError("no laid-out rater folder or sample service");
    return;
  }
  platform::SetProgramPath(rater.Folder() + "Upvex.exe");
  platform::SetProcessCommandLine(rater.Folder() + "Upvex.exe carrierid=SAMPLE");
  double startup = 0, script = 0, http = 0, page = 0, firstPage = 0;
  int rounds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto window = std::make_unique<zuv::TfrmMain>();
    zuv::TransformerStart(*window);
    zuv::TransformerProcess("SAMPLE", "APPVAR_UpvexLoadSettings");
    auto t1 = Clock::now();
    zuv::TzuvUIInstructionProcessor& processor = *zuv::TransformerProcessor();
    processor.Execute("[RunAtPath(\"Carriers/SAMPLE/BuildRequest\")]");
    auto t2 = Clock::now();
    processor.Execute("[RunAtPath(\"Shared/PostSigned\")]");
    auto t3 = Clock::now();
    processor.Execute("[RunAtPath(\"Carriers/SAMPLE/ReadAnswer\")][RunAtPath(\"Carriers/SAMPLE/BuildPage\")]");
    auto t4 = Clock::now();
    processor.Execute("[RunAtPath(\"Carriers/SAMPLE/Show\")]");
    while (window->wbResponse->Busy() && Clock::now() - t4 < std::chrono::seconds(30))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    auto t5 = Clock::now();
    startup += Milliseconds(t1 - t0);
    script += Milliseconds((t2 - t1) + (t4 - t3));
    http += Milliseconds(t3 - t2);
    if (rounds == 0)
      firstPage = Milliseconds(t5 - t4);
    else
      page += Milliseconds(t5 - t4);
    ++rounds;
    state.PauseTiming();
    window->EndRun();
    window.reset();
    state.ResumeTiming();
  }
  state.counters["startup_ms"] = startup / rounds;
  state.counters["script_ms"] = script / rounds;
  state.counters["http_ms"] = http / rounds;
  state.counters["page_render_ms"] = rounds > 1 ? page / (rounds - 1) : 0;
  state.counters["first_page_render_ms"] = firstPage;
}
// The first round starts the browser engine: its page is reported on its own
// (first_page_render_ms); the other figures are averages.
BENCHMARK(UploadParts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
  // The processes that the programs leave behind (the relay that masks their standard error)
  // come to this one, to be waited for and counted.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  tk::Application().Initialize();
  platform::SetDialogService(std::make_unique<platform::HeadlessDialogService>());
  zuv::InitializeIntegrationUnit();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zuv::FinalizeIntegrationUnit();
  return 0;
}
