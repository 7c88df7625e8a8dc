// Statement resolution: many sequential calls, deep nesting, and the same bracket
// substitutions done by Tcl 8.6 `subst` (when tclsh is installed) for a side-by-side
// per-call cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/parser.h"
#include "engine/routine_registry.h"

namespace {

using zuv::TStringList;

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

void BM_SequentialCalls(benchmark::State& state) {
  Engine engine;
  const auto calls = static_cast<int>(state.range(0));
  const std::string statement = Sequential(calls, false);
  for (auto _ : state) benchmark::DoNotOptimize(engine.parser.ResolveStatement(statement));
  state.SetItemsProcessed(state.iterations() * calls);  // items = routine calls
}
BENCHMARK(BM_SequentialCalls)->Arg(1000)->Arg(10000);

void BM_NestedCalls(benchmark::State& state) {
  Engine engine;
  const auto depth = static_cast<int>(state.range(0));
  const std::string statement = Nested(depth, false);
  for (auto _ : state) benchmark::DoNotOptimize(engine.parser.ResolveStatement(statement));
  state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_NestedCalls)->Arg(100)->Arg(1000);

void BM_Arguments(benchmark::State& state) {
  Engine engine;
  engine.parser.SetVariable("v", "value");
  const std::string statement = "[Echo(\"literal, text\", {v}, \"pre\"{v}\"post\",  plain  )]";
  for (auto _ : state) benchmark::DoNotOptimize(engine.parser.ResolveStatement(statement));
  state.SetItemsProcessed(state.iterations() * 4);  // the call and three variable reads
}
BENCHMARK(BM_Arguments);

// --- Tcl 8.6 for comparison

const char* TclShell() {
  for (const char* path : {"/usr/bin/tclsh8.6", "/usr/bin/tclsh"})
    if (access(path, X_OK) == 0) return path;
  return nullptr;
}

// Seconds per `subst` of the statement, measured by Tcl's own `time`; a fresh copy of the
// text is substituted each round so that Tcl parses it every time as the parser does.
// Negative when tclsh is not available.
double TclSeconds(const std::string& kind, int size) {
  static std::map<std::string, double> cache;
  const std::string key = kind + std::to_string(size);
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  double seconds = -1;
  if (const char* tclsh = TclShell()) {
    char path[] = "/tmp/zuv_tcl_subst_XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) {
      close(fd);
      const std::string text = kind == "seq" ? Sequential(size, true) : Nested(size, true);
      const int rounds = size >= 1000 ? 50 : 2000;
      std::ofstream(path) << "interp recursionlimit {} 10000\n"
                          << "proc Echo {args} {join $args ,}\n"
                          << "set s {" << text << "}\n"
                          << "proc run {s} { set t $s; append t {}; subst $t }\n"
                          << "run $s\n"
                          << "puts [lindex [time {run $s} " << rounds << "] 0]\n";
      if (FILE* pipe = popen((std::string(tclsh) + " " + path + " 2>&1").c_str(), "r")) {
        char line[256] = {};
        if (fgets(line, sizeof line, pipe)) seconds = std::atof(line) / 1e6;
        pclose(pipe);
      }
      std::remove(path);
    }
  }
  cache[key] = seconds;
  return seconds;
}

void RunTcl(benchmark::State& state, const std::string& kind) {
  const auto size = static_cast<int>(state.range(0));
  const double seconds = TclSeconds(kind, size);
  if (seconds <= 0) {
    state.SkipWithError("tclsh 8.6 not available");
    return;
  }
  for (auto _ : state) state.SetIterationTime(seconds);
  state.SetItemsProcessed(state.iterations() * size);
}

void BM_TclSequentialCalls(benchmark::State& state) { RunTcl(state, "seq"); }
BENCHMARK(BM_TclSequentialCalls)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(10);

void BM_TclNestedCalls(benchmark::State& state) { RunTcl(state, "nest"); }
BENCHMARK(BM_TclNestedCalls)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(10);

}  // namespace
