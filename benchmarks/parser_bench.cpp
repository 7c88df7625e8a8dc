// Statement resolution: many sequential calls and deep nesting, side by side with Tcl 8.6
// `subst` doing the same bracket substitutions (when tclsh is installed).
//
// What is compared. The engine keeps no compiled form of a statement: every round parses the
// text and resolves it. Tcl is measured two ways:
//   - recompiled: a fresh copy of the text each round, so Tcl compiles it again, as the engine
//     parses it again (the like-for-like comparison);
//   - cached: the same text object each round, so Tcl runs the bytecode it compiled once.
//
// How it is reported. Every benchmark runs kRepetitions times and shows the aggregates of
// those runs; read the "_median" rows. "Time" is one statement; the counter ns_per_call is
// that time divided by the number of routine calls in the statement. Each row's label says
// what ran.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/parser.h"
#include "engine/routine_registry.h"

namespace {

using zuv::TStringList;

constexpr int kRepetitions = 5;

// A routine set with a routine that echoes its arguments joined by commas, and GetVar.
class TEchoSet : public zuv::Tzuv_cpI_InstructionInterface {
 public:
  explicit TEchoSet(zuv::TParserObj& parser) : parser_(parser) { PopulateLists(); }
  void PopulateLists() override {
    ClearRoutines();
    AddRoutine("GetVar", [this](const std::string&, const TStringList& args) {
      return parser_.GetVariable(args[0]);
    }, 1);
    AddRoutine("Echo", [](const std::string&, const TStringList& args) {
      std::string out;
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ',';
        out += args[i];
      }
      return out;
    });
  }

 private:
  zuv::TParserObj& parser_;
};

struct Engine {
  Engine() {
    parser.OnExecuteRoutineEvent = [this](const std::string& name, TStringList& args, std::string& value) {
      set.ExecuteRoutine(name, args, value);
    };
  }
  zuv::TParserObj parser;
  TEchoSet set{parser};
};

std::string Sequential(int calls, bool tcl) {
  std::string s;
  for (int i = 0; i < calls; ++i) s += tcl ? "[Echo a b]" : "[Echo(a,b)]";
  return s;
}

std::string Nested(int depth, bool tcl) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += tcl ? "[Echo a " : "[Echo(a,";
  s += "x";
  for (int i = 0; i < depth; ++i) s += tcl ? "]" : ")]";
  return s;
}

void SetPerCall(benchmark::State& state, double secondsPerStatement, int calls) {
  state.counters["ns_per_call"] = secondsPerStatement * 1e9 / calls;
}

// Resolves the statement each round; `calls` routine calls a statement.
void RunEngine(benchmark::State& state, const std::string& statement, int calls) {
  Engine engine;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(engine.parser.ResolveStatement(statement));
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  SetPerCall(state, elapsed.count() / static_cast<double>(state.iterations()), calls);
  state.SetLabel("engine: parses and resolves the text each round");
}

void BM_SequentialCalls(benchmark::State& state) {
  const auto calls = static_cast<int>(state.range(0));
  RunEngine(state, Sequential(calls, false), calls);
}
BENCHMARK(BM_SequentialCalls)->Arg(1000)->Arg(10000)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_NestedCalls(benchmark::State& state) {
  const auto depth = static_cast<int>(state.range(0));
  RunEngine(state, Nested(depth, false), depth);
}
BENCHMARK(BM_NestedCalls)->Arg(100)->Arg(1000)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Arguments(benchmark::State& state) {
  Engine engine;
  engine.parser.SetVariable("v", "value");
  const std::string statement = "[Echo(\"literal, text\", {v}, \"pre\"{v}\"post\",  plain  )]";
  for (auto _ : state) benchmark::DoNotOptimize(engine.parser.ResolveStatement(statement));
  state.SetItemsProcessed(state.iterations() * 4);  // the call and three variable reads
}
BENCHMARK(BM_Arguments)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// --- Tcl 8.6 for comparison

const char* TclShell() {
  for (const char* path : {"/usr/bin/tclsh8.6", "/usr/bin/tclsh"})
    if (access(path, X_OK) == 0) return path;
  return nullptr;
}

enum class TclMode { Recompiled, Cached };

// Seconds per `subst` of the statement, measured by Tcl's own `time` over about a quarter of
// a second of rounds after one warm-up round; negative when tclsh is not available or failed.
// Each call starts its own tclsh, so every repetition is a measurement of its own.
double TclSeconds(const std::string& text, TclMode mode) {
  const char* tclsh = TclShell();
  if (tclsh == nullptr) return -1;
  char path[] = "/tmp/zuv_tcl_subst_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  {
    std::ofstream script(path);
    script << "interp recursionlimit {} 10000\n"
           << "proc Echo {args} {join $args ,}\n"
           << "set s {" << text << "}\n"
           // An unshared copy holds no compiled form: subst compiles it again.
           << "proc recompiled {s} { set t $s; append t {}; subst $t }\n"
           // The same object every round: subst keeps its bytecode in it.
           << "proc cached {s} { subst $s }\n";
    const char* proc = mode == TclMode::Cached ? "cached" : "recompiled";
    script << "set one [lindex [time {" << proc << " $s} 1] 0]\n"
           << "set rounds [expr {max(1, int(250000.0 / max($one, 1)))}]\n"
           << "puts [lindex [time {" << proc << " $s} $rounds] 0]\n";
  }
  double seconds = -1;
  if (FILE* pipe = popen((std::string(tclsh) + " " + path + " 2>&1").c_str(), "r")) {
    char line[256] = {};
    if (fgets(line, sizeof line, pipe)) seconds = std::atof(line) / 1e6;
    pclose(pipe);
  }
  std::remove(path);
  return seconds;
}

void RunTcl(benchmark::State& state, const std::string& text, int calls, TclMode mode) {
  const double seconds = TclSeconds(text, mode);
  if (seconds <= 0) {
    state.SkipWithError("tclsh 8.6 not available");
    return;
  }
  for (auto _ : state) state.SetIterationTime(seconds);
  SetPerCall(state, seconds, calls);
  state.SetLabel(mode == TclMode::Cached ? "Tcl subst: cached bytecode"
                                         : "Tcl subst: compiles the text each round");
}

void BM_TclSequentialCalls(benchmark::State& state) {
  const auto calls = static_cast<int>(state.range(0));
  RunTcl(state, Sequential(calls, true), calls, TclMode::Recompiled);
}
BENCHMARK(BM_TclSequentialCalls)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)
    ->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_TclSequentialCallsCached(benchmark::State& state) {
  const auto calls = static_cast<int>(state.range(0));
  RunTcl(state, Sequential(calls, true), calls, TclMode::Cached);
}
BENCHMARK(BM_TclSequentialCallsCached)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)
    ->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_TclNestedCalls(benchmark::State& state) {
  const auto depth = static_cast<int>(state.range(0));
  RunTcl(state, Nested(depth, true), depth, TclMode::Recompiled);
}
BENCHMARK(BM_TclNestedCalls)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(1)
    ->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_TclNestedCallsCached(benchmark::State& state) {
  const auto depth = static_cast<int>(state.range(0));
  RunTcl(state, Nested(depth, true), depth, TclMode::Cached);
}
BENCHMARK(BM_TclNestedCallsCached)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(1)
    ->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace
