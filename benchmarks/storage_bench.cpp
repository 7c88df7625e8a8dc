// Reading storage files as they grow: a CallRate.ini-like parameter file with 1,000 and 16,000
// sections besides its Caller section, and one selection-values list of 1,000 and 16,000 items
// loaded through the values loader as a combo box loads it (a fresh loader each time, so the
// file is parsed too). Both should grow linearly: after the table the program prints, for each
// benchmark, the time at the larger size divided by the time at the smaller one (linear: 16).
// Besides, the case-blind compare of INI names, with the allocations it makes per compare.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/values_loader.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/ini_text.h"

// Every allocation of the program is counted, so that a benchmark can tell how many it makes.
namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

// A folder of its own for the generated files, removed at the end of the run.
class BenchFolder {
 public:
  BenchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/zuv_storage_bench_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

// The Caller section as an integration run writes it, then `sections` sections of the rater's
// own with a few keys each.
std::string CallRateIni(int sections) {
  const std::string path = Folder().File("CallRate" + std::to_string(sections) + ".ini");
  if (platform::FileExists(path)) return path;
  std::string text =
      "[Caller]\r\nProgram=QUORIN\r\nVendor=APPLIED\r\nLOB=AUTOP\r\nDataFile=C:\\DATA\\QUOTE.DAT\r\n"
      "Location=C:\\CORVANA\\\r\nLongACTID=123456\r\nStayResident=1\r\n\r\n";
  for (int i = 0; i < sections; ++i) {
    const std::string n = std::to_string(i);
    text += "[Rate Session " + n + "]\r\nQuoteID=Q" + n + "\r\nCarrier=Carrier " + n +
            "\r\nPremium=" + std::to_string(500 + i % 997) + ".00\r\n\r\n";
  }
  platform::WriteFileBytes(path, text);
  return path;
}

void BM_ReadCallRateIni(benchmark::State& state) {
  const std::string path = CallRateIni(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    platform::MemIniFile ini(path);
    benchmark::DoNotOptimize(ini.ReadString("Caller", "Vendor", ""));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadCallRateIni)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Section names of other case and length, as a file's headers are compared with a sought name.
void BM_CompareIniNames(benchmark::State& state) {
  static constexpr std::string_view kPairs[][2] = {
      {"Caller", "CALLER"},
      {"Rate Session 15999", "rate session 15998"},
      {"Caller", "Rate Session 1"},
      {"Rate Session 15999", "Rate Session 999"},
      {"ProcessingInstructions", "PROCESSINGINSTRUCTIONS"},
      {"ProcessingInstructions", "Integration Definitions"},
  };
  long same = 0;
  const long before = allocations.load();
  for (auto _ : state)
    for (const auto& pair : kPairs) same += platform::SameIniName(pair[0], pair[1]) ? 1 : 0;
  const long made = allocations.load() - before;
  benchmark::DoNotOptimize(same);
  const double compares = static_cast<double>(state.iterations()) * std::size(kPairs);
  state.counters["allocs/compare"] = static_cast<double>(made) / compares;
  state.SetItemsProcessed(static_cast<std::int64_t>(compares));
}
BENCHMARK(BM_CompareIniNames);

// A selection-values file: a few short lists around one list of `items` items (ID 1000,
// integer codes, as the forms' largest lists are).
std::string SelectionValues(int items) {
  const std::string path = Folder().File("Values" + std::to_string(items) + ".xml");
  if (platform::FileExists(path)) return path;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Upvex>\n\t<SelectionValues>\n";
  auto shortList = [&xml](int id) {
    xml += "\t\t<List id=\"" + std::to_string(id) + "\">\n";
    for (int i = 0; i < 5; ++i)
      xml += "\t\t\t<Item><Data>Choice " + std::to_string(i) + "</Data><Code>" +
             std::to_string(i) + "</Code></Item>\n";
    xml += "\t\t</List>\n";
  };
  shortList(1);
  shortList(2);
  xml += "\t\t<Makes id=\"1000\">\n";
  for (int i = 0; i < items; ++i)
    xml += "\t\t\t<Item><Data>Make " + std::to_string(i) + "</Data><Code>" + std::to_string(i) +
           "</Code></Item>\n";
  xml += "\t\t</Makes>\n";
  shortList(3);
  xml += "\t</SelectionValues>\n</Upvex>\n";
  platform::WriteFileBytes(path, xml);
  return path;
}

void BM_LoadSelectionValues(benchmark::State& state) {
  const std::string path = SelectionValues(static_cast<int>(state.range(0)));
  zuv::TzuvValueItems items;
  for (auto _ : state) {
    zuv::TzuvValuesLoader loader(path);
    loader.SetValuesPath("Upvex/SelectionValues");
    loader.GetValues(1000, items);
    if (items.size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("the list did not load whole");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSelectionValues)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The console table, then the growth of each benchmark from its smallest to its largest size.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    // With repetitions the median stands for the size; else the one run.
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      const long size = std::atol(run.run_name.args.c_str());
      times_[run.run_name.function_name][size] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, bySize] : times_) {
      if (bySize.size() < 2) continue;
      const auto& [small, smallTime] = *bySize.begin();
      const auto& [large, largeTime] = *bySize.rbegin();
      std::printf("%s: %ld takes %.1fx the time of %ld (linear: %.0fx)\n", name.c_str(), large,
                  largeTime / smallTime, small, static_cast<double>(large) / small);
    }
  }

 private:
  std::map<std::string, std::map<long, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
