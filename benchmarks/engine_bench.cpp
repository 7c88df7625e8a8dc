// Running modules through the engine: the cached filer and the reused current reader, and a
// loop construct whose body resolves a nested call per round.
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

}  // namespace
