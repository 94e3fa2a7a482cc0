// Calling a small compiled script function 100,000 times: from the host through the program
// API (as events fire per painted cell) and from a loop inside the script; and four kinds of
// whole-program work (calls, arrays, floats, string appends) to set beside other interpreters;
// the string and record programs run beside their Lua peers (compare/) in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "kinds.h"
#include "platform/scriptengine/program.h"
#include "support/test_paths.h"

namespace {

// Measures a script engine from both sides of its interface and sets some of its results beside
// Lua. The call benchmarks run one small function, driven either by host code or by a loop in the
// script. RunKind compiles and repeatedly executes a whole program text from script_bench, while
// RunLuaPeer starts an outside interpreter and takes the time which that process prints.
// Benchmarks that run scripts in this process build their own engine before the timed loop, so
// they share only constants.
constexpr int kCalls = 100000;

// Gives a result both ways, through Result and through the var parameter, so a caller has to fetch
// two values. Cell(2, 3) returns 203 and sets visible to False, since 5 mod 2 is 1.
const char* kScript =
    "function Cell(row, col: Integer; var visible: Boolean): Integer;\n"
    "begin\n"
    "  visible := (row + col) mod 2 = 0;\n"
    "  Result := row * 100 + col;\n"
    "end;\n";

void BM_HostCalls100k(benchmark::State& state) {
  se::Engine engine;
  auto prog = engine.Compile(kScript);
  auto call = prog->FindFunction("Cell");
  for (auto _ : state) {
    // 64 bits are needed: rows 0 to 99,999 with column 3 add up to 499,995,300,000, and the 50,000
    // odd rows add one each for visible.
    int64_t sum = 0;
    for (int i = 0; i < kCalls; ++i) {
      // Both inputs are set by name before every call, and visible is read only after it, because
      // the call is what fills it.
      call->SetParam("row", se::Value(i));
      call->SetParam("col", se::Value(3));
      sum += call->Call().AsInt();
      sum += call->GetParam("visible").AsBool();
    }
    benchmark::DoNotOptimize(sum);
  }
  // Counts calls rather than iterations, so the reported rate is calls per second: 3 iterations
  // give 300,000 items.
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_HostCalls100k)->Unit(benchmark::kMillisecond);

void BM_HostCallsByIndex100k(benchmark::State& state) {
  se::Engine engine;
  auto prog = engine.Compile(kScript);
  auto call = prog->FindFunction("Cell");
  // Names are resolved once, outside the timing. The loop body otherwise matches BM_HostCalls100k,
  // so the gap between the two is the cost of passing names instead of indexes.
  int row = call->ParamIndexOf("row"), col = call->ParamIndexOf("col"), vis = call->ParamIndexOf("visible");
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kCalls; ++i) {
      call->SetParamAt(row, se::Value(i));
      call->SetParamAt(col, se::Value(3));
      sum += call->Call().AsInt();
      sum += call->GetParamAt(vis).AsBool();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_HostCallsByIndex100k)->Unit(benchmark::kMillisecond);

void BM_ScriptLoopCalls100k(benchmark::State& state) {
  se::Engine engine;
  // The function text has no main part, so one is appended to drive it. The bound 100000 is
  // written out in the script and must change together with kCalls, which the item count uses.
  auto prog = engine.Compile(std::string(kScript) +
                             "var i, sum: Integer; v: Boolean;\n"
                             "for i := 1 to 100000 do sum := sum + Cell(i, 3, v);\n");
  for (auto _ : state) benchmark::DoNotOptimize(prog->Execute());
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ScriptLoopCalls100k)->Unit(benchmark::kMillisecond);

// The four kinds of work, each a whole program run (compiled once, outside the timing).
void RunKind(benchmark::State& state, const char* text) {
  se::Engine engine;
  auto prog = engine.Compile(text);
  // Checked before the loop, so a text that fails to compile is reported as an error instead of
  // being timed.
  if (prog->HasErrors()) {
    state.SkipWithError("the program does not compile");
    return;
  }
  for (auto _ : state)
    if (!prog->Execute()) state.SkipWithError(prog->last_error().c_str());
}
// The qualifier matters here: plain kCalls is this file's call count, not the program text.
void BM_KindCallsFib27(benchmark::State& state) { RunKind(state, script_bench::kCalls); }
void BM_KindArraysBubbleSort3000(benchmark::State& state) { RunKind(state, script_bench::kArrays); }
void BM_KindFloats1M(benchmark::State& state) { RunKind(state, script_bench::kFloats); }
void BM_KindStringAppends200k(benchmark::State& state) { RunKind(state, script_bench::kStrings); }
void BM_StringsPosCopy206K(benchmark::State& state) { RunKind(state, script_bench::kPosCopy); }
void BM_StringsRecordSort30k(benchmark::State& state) { RunKind(state, script_bench::kRecordSort); }
void BM_StringsSortedLookups200k(benchmark::State& state) { RunKind(state, script_bench::kSortedLookups); }
void BM_PlainRecordSort30k(benchmark::State& state) { RunKind(state, script_bench::kPlainRecordSort); }
void BM_PlainSortedLookups200k(benchmark::State& state) { RunKind(state, script_bench::kPlainSortedLookups); }
void BM_PlainSmallSearch300k(benchmark::State& state) { RunKind(state, script_bench::kPlainSmallSearch); }
BENCHMARK(BM_PlainRecordSort30k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSortedLookups200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSmallSearch300k)->Unit(benchmark::kMillisecond);

// The Lua peer of a program, in this run: the CPU time it measures around its own
// work (start-up excluded). Skipped when lua5.4 is not installed.
void RunLuaPeer(benchmark::State& state, const char* name) {
  // The name is the script's file name without .lua. Error output is discarded, leaving standard
  // output as the only thing read.
  const std::string command =
      std::string("lua5.4 ") + TW_SOURCE_DIR + "/bench/script/compare/" + name + ".lua 2>/dev/null";
  for (auto _ : state) {
    // Minus one marks no result. It remains if the pipe cannot be opened, and is set again if the
    // output does not begin with a number, as when the shell finds no interpreter and prints
    // nothing.
    double seconds = -1;
    if (FILE* out = popen(command.c_str(), "r")) {
      if (std::fscanf(out, "%lf", &seconds) != 1) seconds = -1;
      pclose(out);
    }
    if (seconds < 0) {
      state.SkipWithError("lua5.4 is not installed");
      // Leaves the loop at once, since no time was set for this iteration.
      return;
    }
    // Takes seconds whatever unit the benchmark displays: a printed 0.25 shows as 250 ms.
    state.SetIterationTime(seconds);
  }
}
void BM_PlainRecordSort30kLua(benchmark::State& state) { RunLuaPeer(state, "plain_recsort"); }
void BM_PlainSortedLookups200kLua(benchmark::State& state) { RunLuaPeer(state, "plain_lookups"); }
void BM_PlainSmallSearch300kLua(benchmark::State& state) { RunLuaPeer(state, "plain_smallsearch"); }
void BM_StringsPosCopy206KLua(benchmark::State& state) { RunLuaPeer(state, "poscopy"); }
void BM_StringsRecordSort30kLua(benchmark::State& state) { RunLuaPeer(state, "recsort"); }
void BM_StringsSortedLookups200kLua(benchmark::State& state) { RunLuaPeer(state, "lookups"); }
// Manual time is required for the Lua peers: without it the figure would come from this process's
// own clocks and ignore SetIterationTime.
BENCHMARK(BM_StringsPosCopy206KLua)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringsRecordSort30kLua)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringsSortedLookups200kLua)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRecordSort30kLua)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSortedLookups200kLua)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSmallSearch300kLua)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StringsPosCopy206K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringsRecordSort30k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringsSortedLookups200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KindCallsFib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KindArraysBubbleSort3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KindFloats1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KindStringAppends200k)->Unit(benchmark::kMillisecond);

void BM_CompileSmallScript(benchmark::State& state) {
  se::Engine engine;
  // The engine is reused, and each compiled result is dropped at the end of its statement, so
  // releasing it is timed too.
  for (auto _ : state) benchmark::DoNotOptimize(engine.Compile(kScript));
}
BENCHMARK(BM_CompileSmallScript)->Unit(benchmark::kMicrosecond);

}  // namespace
