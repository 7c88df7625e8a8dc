// What a large carrier answer costs in memory along the real path: Upvex.exe (the built binary
// in a laid-out rater folder with the shipped data) runs carrierid=SAMPLE silent=1 against a
// carrier service on 127.0.0.1 whose ACORD quote answer carries an attachment (base64 lines)
// of the size given, and the benchmark reads the program's peak resident size (its VmHWM,
// read every 2 ms while it runs).
//
// - UpvexPeakForAnswer/0/0 is the baseline: the same upload with the quote alone (a few KiB).
// - UpvexPeakForAnswer/10/0 and /40/0: answers of 10 and 40 MiB, all ASCII.
// - UpvexPeakForAnswer/10/1 and /40/1: the same with the insured's name in accented letters
//   (UTF-8), so that the answer's bytes read as text differ from the bytes (the parser turns
//   them back into bytes in their own buffer).
//
// Counters: peak_mb (the largest peak of the runs), answer_mb (the answer's size),
// baseline_mb (the baseline's peak in this run) and answer_copies = (peak - baseline) /
// answer, the number of answers the program holds at its worst.
//
// The rater folder comes from ZUV_RATER_DIR, else <build>/rater.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_rater.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

// The quote answer the shipped script reads, with `attachment` bytes of base64 lines in it.
std::string QuoteAnswer(std::size_t attachment, bool accented) {
  std::string answer =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ACORD><SignonRs><Status><StatusCd>0</StatusCd>"
      "<StatusDesc>Signed on</StatusDesc></Status></SignonRs><InsuranceSvcRs><RqUID>1</RqUID>"
      "<PersAutoPolicyQuoteInqRs><MsgStatus><MsgStatusCd>Success</MsgStatusCd></MsgStatus>"
      "<InsuredOrPrincipal><GeneralPartyInfo><NameInfo><PersonName><GivenName>" +
      std::string(accented ? "Jos\xC3\xA9" : "Dana") + "</GivenName><Surname>" +
      (accented ? "M\xC3\xBCller" : "Whitfield") + "</Surname></PersonName></NameInfo></GeneralPartyInfo></InsuredOrPrincipal>"
      "<PersPolicy><QuoteInfo><CompanysQuoteNumber>Q-1</CompanysQuoteNumber></QuoteInfo>"
      "<ContractTerm><EffectiveDt>2030-01-01</EffectiveDt></ContractTerm>"
      "<CurrentTermAmt><Amt>1234.00</Amt></CurrentTermAmt></PersPolicy>"
      "<PersAutoLineBusiness><PersVeh id=\"V1\"><Manufacturer>Volvo</Manufacturer><Model>V70</Model>"
      "<ModelYear>2019</ModelYear><FullTermAmt><Amt>1234.00</Amt></FullTermAmt></PersVeh>"
      "</PersAutoLineBusiness>";
  if (attachment > 0) {
    answer += "<FileAttachmentInfo><MIMEContentTypeCd>application/pdf</MIMEContentTypeCd><AttachmentData>";
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string line;
    for (std::size_t i = 0; i < 76; ++i) line += kBase64[(i * 7) % 64];
    line += '\n';
    answer.reserve(answer.size() + attachment + 200);
    const std::size_t end = answer.size() + attachment;
    while (answer.size() + line.size() <= end) answer += line;
    answer.append(end - answer.size(), 'A');
    answer += "</AttachmentData></FileAttachmentInfo>";
  }
  answer += "</PersAutoPolicyQuoteInqRs></InsuranceSvcRs></ACORD>\n";
  return answer;
}

// A carrier service on 127.0.0.1 that answers every POST with the answer it holds.
class LargeAnswerService {
 public:
  LargeAnswerService() {
    server_.Post(".*", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(answer_, "text/xml; charset=UTF-8");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LargeAnswerService() {
    server_.stop();
    thread_.join();
  }
  void SetAnswer(std::string answer) { answer_ = std::move(answer); }
  int Port() const { return port_; }

 private:
  httplib::Server server_;
  std::string answer_;
  int port_ = 0;
  std::thread thread_;
};

// VmHWM of a running process in bytes (0 once it has ended).
long HighWaterMark(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024L;  // kB
  return 0;
}

// A rater folder laid out as the build lays it out, in a fresh temporary folder, whose SAMPLE
// carrier is the service on `port`.
class RaterCopy {
 public:
  explicit RaterCopy(int port) : copy_("zuv_answer_memory_bench_") {
    copy_.GiveFolder("XDG_DATA_HOME", "home");
    copy_.GiveFolder("XDG_CONFIG_HOME", "config");
    copy_.GiveFolder("TMPDIR", "tmp");
    copy_.SetSampleHost("127.0.0.1:" + std::to_string(port));
  }
  ~RaterCopy() {
    if (std::getenv("ZUV_KEEP")) copy_.Keep();
  }
  bool Ready() const { return fs::exists(copy_.Folder() + "Upvex.exe"); }

  // Runs Upvex.exe carrierid=SAMPLE silent=1; its peak resident size in bytes, or -1 when
  // the upload failed.
  long PeakOfSilentUpload() const {
    std::vector<std::string> words = {copy_.Folder() + "Upvex.exe", "carrierid=SAMPLE", "silent=1"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = copy_.Base() + "/output.txt";
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    // The program's own high-water mark, read while it runs: wait4's ru_maxrss would also
    // count the benchmark's own size at the spawn (the child shares its memory until exec)
    // and the browser engine's helper processes that the program reaps.
    long peak = 0;
    int status = 0;
    while (true) {
      const pid_t ended = ::waitpid(pid, &status, WNOHANG);
      if (ended == pid) break;
      if (ended < 0) return -1;
      peak = std::max(peak, HighWaterMark(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return peak;
  }

 private:
  bench::RaterFolderCopy copy_;
};

// The peak of the baseline upload, measured once per run of the benchmark program.
double gBaselineBytes = 0;

void UpvexPeakForAnswer(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  const auto attachment = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
  LargeAnswerService service;
  const std::string answer = QuoteAnswer(attachment, state.range(1) != 0);
  service.SetAnswer(answer);
  RaterCopy rater(service.Port());
  if (!rater.Ready()) {
    state.SkipWithError("no laid-out rater folder");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    const long run = rater.PeakOfSilentUpload();
    if (run < 0) {
      state.SkipWithError("the upload failed");
      return;
    }
    peak = std::max(peak, run);
  }
  if (attachment == 0) gBaselineBytes = static_cast<double>(peak);
  state.counters["peak_mb"] = static_cast<double>(peak) / kMiB;
  state.counters["answer_mb"] = static_cast<double>(answer.size()) / kMiB;
  state.counters["baseline_mb"] = gBaselineBytes / kMiB;
  if (attachment > 0 && gBaselineBytes > 0)
    state.counters["answer_copies"] = (static_cast<double>(peak) - gBaselineBytes) / static_cast<double>(answer.size());
}
// The baseline runs first, so the larger answers have it.
BENCHMARK(UpvexPeakForAnswer)->Args({0, 0})->Args({10, 0})->Args({40, 0})->Args({10, 1})->Args({40, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
