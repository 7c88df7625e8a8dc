// Running modules through the engine: the cached filer and the reused current reader, a
// loop construct whose body resolves a nested call per round, and calls nested deep in one
// statement, each level offered to the language constructs before it runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/parser.h"
#include "platform/command_line.h"

namespace {

// An instruction file in a fresh temporary folder, removed at the end.
class ScriptFile {
 public:
  ScriptFile() {
    char pattern[] = "/tmp/zuv_engine_bench_XXXXXX";
    folder_ = ::mkdtemp(pattern);
    path_ = folder_ + "/Script.xml";
    std::ofstream(path_) << "<Script>"
                            "<Run><S>[SetVar(\"n\",[Uppercase(\"abc\")])]</S></Run>"
                            "<Loop><S>[Repeat#COUNT#1000#/COUNT##VAR#i#/VAR#"
                            "[SetVar(\"last\",[Uppercase({i})])]]</S></Loop>"
                            "</Script>";
    ::setenv("TMPDIR", folder_.c_str(), 1);
  }
  ~ScriptFile() { std::filesystem::remove_all(folder_); }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

void RunModuleRepeatedly(benchmark::State& state) {
  ScriptFile script;
  platform::SetProcessCommandLine("bench");
  zuv::Tzuv_cpI engine;
  engine.SetFileName(script.Path());
  engine.SetInstructionPath("Run");
  for (auto _ : state) engine.Run();
  benchmark::DoNotOptimize(engine.Parser().GetVariable("n"));
}
BENCHMARK(RunModuleRepeatedly);

void RepeatThousandRounds(benchmark::State& state) {
  ScriptFile script;
  platform::SetProcessCommandLine("bench");
  zuv::Tzuv_cpI engine;
  engine.SetFileName(script.Path());
  engine.SetInstructionPath("Loop");
  for (auto _ : state) engine.Run();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(RepeatThousandRounds);

// Depth d: [Uppercase([Uppercase(...x...)])]. Compare the rows of depths 100 and 1,000: the
// cost grows with the depth, not with its square. Medians of 5 repetitions.
void NestedCallsThroughTheEngine(benchmark::State& state) {
  ScriptFile script;
  platform::SetProcessCommandLine("bench");
  zuv::Tzuv_cpI engine;
  const auto depth = static_cast<int>(state.range(0));
  std::string statement;
  for (int i = 0; i < depth; ++i) statement += "[Uppercase(";
  statement += "x";
  for (int i = 0; i < depth; ++i) statement += ")]";
  for (auto _ : state) benchmark::DoNotOptimize(engine.ResolveStatement(statement));
  state.counters["ns_per_level"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * depth,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(NestedCallsThroughTheEngine)->Arg(100)->Arg(1000)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
