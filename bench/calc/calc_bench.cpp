// Calculation of a generated task of 10,000 formula cells over 5 reports, and of the same task
// 4 and 16 times as long (40,000 and 160,000 formulas): building the order, a full
// calculation, recalculating after one changed input, and the first change after a full
// calculation and after the order is built.
//   calc_bench [--write-formulas=FILE] [benchmark options]
// writes the formulas (report, cell, formula text; tab-separated) for a run in a spreadsheet
// program before running the benchmarks;
//   calc_bench --write-cells=LENGTH
// writes every cell of the task LENGTH times as long (inputs too) and ends (calc_peer.sh);
//   calc_bench --repeat-calc=LENGTH,COUNT
// calculates that task in full COUNT more times after a first time, for a profiler.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <vector>

#include "../thread_timing.h"
#include "calc_task.h"
#include "model/task/calc/calc_sequence.h"
#include "model/task/calc/calc_sequence_order.h"

namespace {

constexpr int kReports = 5;
constexpr int kRows = 500;  // 4 formulas a row: 5 x 500 x 4 = 10,000

// The bench argument is the task's length as a multiple of kRows.
int Rows(const benchmark::State& state) { return kRows * static_cast<int>(state.range(0)); }

// Time per formula of the task, as a counter beside the iteration's time.
void CountPerFormula(benchmark::State& state, const tw::bench::TCalcTask& task) {
  state.counters["us_per_formula"] = benchmark::Counter(
      task.FormulaCount(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildOrder(benchmark::State& state) {
  tw::bench::TCalcTask task(kReports, Rows(state));
  for (auto _ : state) task.BuildOrder();
  state.counters["formulas"] = task.FormulaCount();
  CountPerFormula(state, task);
}
BENCHMARK(BM_BuildOrder)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The first build of the order in a fresh process against a second one right after it: each
// iteration starts this program anew (--first-build=ROWS), which makes the task, times both
// builds in thread CPU time, counts the page faults of each and the memory the first one
// touched (growth of the resident set), and prints them.
constexpr const char* kFirstBuildOption = "--first-build=";

long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

long StatusKb(const char* key);  // below

int FirstBuildChild(int rows) {
  tw::bench::TCalcTask task(kReports, rows);
  const long resident = StatusKb("VmRSS:");
  const long faults0 = PageFaults();
  const double start = tw::bench::ThreadMs();
  task.BuildOrder();
  const double middle = tw::bench::ThreadMs();
  const long faults1 = PageFaults();
  const double touched = static_cast<double>(StatusKb("VmRSS:") - resident) / 1024;
  task.BuildOrder();
  const double end = tw::bench::ThreadMs();
  std::printf("%f %f %ld %ld %f\n", middle - start, end - middle, faults1 - faults0,
              PageFaults() - faults1, touched);
  return 0;
}

// Runs this program anew with the option and the bench's rows, and reads what it prints by the
// format into the values; false (the bench skipped) when it prints nothing of the kind.
template <typename... Values>
bool RunChild(benchmark::State& state, const char* option, const char* format, Values*... values) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    state.SkipWithError("no path of this program");
    return false;
  }
  const std::string command = std::string(self) + " " + option + std::to_string(Rows(state));
  FILE* child = popen(command.c_str(), "r");
  const bool read = child && std::fscanf(child, format, values...) == int{sizeof...(values)};
  if (child) pclose(child);
  if (!read) state.SkipWithError("the child printed nothing");
  return read;
}

void BM_FirstBuildInProcess(benchmark::State& state) {
  std::vector<double> first, repeated;
  long firstFaults = 0, repeatedFaults = 0;
  double firstMb = 0;
  for (auto _ : state) {
    double a = 0, b = 0;
    if (!RunChild(state, kFirstBuildOption, "%lf %lf %ld %ld %lf", &a, &b, &firstFaults,
                  &repeatedFaults, &firstMb))
      return;
    first.push_back(a);
    repeated.push_back(b);
  }
  const double firstMs = tw::bench::Median(first), repeatedMs = tw::bench::Median(repeated);
  state.counters["first_ms"] = firstMs;
  state.counters["repeated_ms"] = repeatedMs;
  state.counters["first_over_repeated"] = firstMs / repeatedMs;
  state.counters["first_faults"] = static_cast<double>(firstFaults);
  state.counters["repeated_faults"] = static_cast<double>(repeatedFaults);
  state.counters["first_touched_mb"] = firstMb;
}
BENCHMARK(BM_FirstBuildInProcess)->Arg(1)->Arg(4)->Arg(16)->Iterations(5)->Unit(benchmark::kMillisecond);

// Peak memory of a task and its full calculation in a fresh process: each iteration starts this
// program anew (--peak-memory=ROWS), which reads its resident size, makes the task, builds and
// binds the order, plans and calculates everything, and prints how far its peak resident size
// rose above the first reading. The counters give the median rise and its bytes per formula
// cell (with its input cell: the task has one input per formula).
constexpr const char* kPeakMemoryOption = "--peak-memory=";

// A size in kB from /proc/self/status ("VmRSS:", "VmHWM:"); 0 when not found.
long StatusKb(const char* key) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, key, std::strlen(key)) == 0) kb = std::atol(line + std::strlen(key));
  std::fclose(status);
  return kb;
}

// With stages, the rise in resident size and its peak so far after each step, for finding
// where the memory goes (calc_bench --memory-stages=ROWS).
int PeakMemoryChild(int rows, bool stages = false) {
  const long before = StatusKb("VmRSS:");
  const auto step = [&](const char* name) {
    if (stages)
      std::printf("%-14s rise %8ld kB, peak %8ld kB\n", name, StatusKb("VmRSS:") - before,
                  StatusKb("VmHWM:") - before);
  };
  tw::bench::TCalcTask task(kReports, rows);
  step("task made");
  task.BuildOrder();
  step("order built");
  task.PreparePlans();
  step("plans made");
  task.CalcAll();
  step("calculated");
  std::printf("%ld %d\n", StatusKb("VmHWM:") - before, task.FormulaCount());
  return 0;
}

void BM_PeakMemory(benchmark::State& state) {
  std::vector<double> kb;
  int formulas = 0;
  for (auto _ : state) {
    double rise = 0;
    if (!RunChild(state, kPeakMemoryOption, "%lf %d", &rise, &formulas)) return;
    kb.push_back(rise);
  }
  const double rise = tw::bench::Median(kb);
  state.counters["peak_rise_mb"] = rise / 1024;
  state.counters["bytes_per_formula"] = rise * 1024 / formulas;
}
BENCHMARK(BM_PeakMemory)->Arg(1)->Arg(4)->Arg(16)->Iterations(3)->Unit(benchmark::kMillisecond);

// Planning every formula in the order built (as binding the task's order does): reading the
// formulas and binding their reads.
void BM_PreparePlans(benchmark::State& state) {
  tw::bench::TCalcTask task(kReports, Rows(state));
  task.BuildOrder();
  for (auto _ : state) task.PreparePlans();
  CountPerFormula(state, task);
}
BENCHMARK(BM_PreparePlans)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Making the dependents' tables of the order built (part of binding it).
void BM_DependentsTables(benchmark::State& state) {
  tw::bench::TCalcTask task(kReports, Rows(state));
  task.BuildOrder();
  for (auto _ : state) {
    state.PauseTiming();
    task.Order().SortEntriesByPosition();  // in order already: only the tables are dropped
    state.ResumeTiming();
    task.Order().PrepareDependents();
  }
  CountPerFormula(state, task);
}
BENCHMARK(BM_DependentsTables)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_CalcAll(benchmark::State& state) {
  tw::bench::TCalcTask task(kReports, Rows(state));
  task.BuildOrder();
  task.PreparePlans();
  for (auto _ : state) task.CalcAll();
  state.counters["formulas"] = task.FormulaCount();
  // R1->E1 = 0+13+26+39; R5->E1 = 4+17+30+43, a third of it reaches R1->G1.
  if (task.Value(0, "E1") != "78.00" || task.Value(0, "G1") != "31.33")
    state.SkipWithError("wrong results");
}
BENCHMARK(BM_CalcAll)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_RecalcAfterOneInput(benchmark::State& state) {
  tw::bench::TCalcTask task(kReports, Rows(state));
  task.BuildOrder();
  task.PreparePlans();
  task.CalcAll();
  int round = 0;
  for (auto _ : state) task.ChangeOneInput(++round);
}
BENCHMARK(BM_RecalcAfterOneInput)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The first changed input after a full calculation (each iteration calculates anew, untimed).
void BM_FirstChangeAfterCalcAll(benchmark::State& state) {
  tw::bench::TCalcTask task(kReports, Rows(state));
  task.BuildOrder();
  task.PreparePlans();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    task.CalcAll();
    state.ResumeTiming();
    task.ChangeOneInput(++round);
  }
}
BENCHMARK(BM_FirstChangeAfterCalcAll)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// The first change after the order is built, planned and calculated (as after opening a task):
// binding the order has made the dependents' tables already.
void BM_FirstChangeAfterOrder(benchmark::State& state) {
  tw::bench::TCalcTask task(kReports, Rows(state));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    task.BuildOrder();
    task.PreparePlans();
    task.CalcAll();
    state.ResumeTiming();
    task.ChangeOneInput(++round);
  }
  CountPerFormula(state, task);
}
BENCHMARK(BM_FirstChangeAfterOrder)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// A first change after a full calculation and a second change right after it, timed apart in
// each iteration (thread CPU time), so both meet the same state of the machine: medians of
// each and their ratio as counters.
void BM_FirstOverLaterChange(benchmark::State& state) {
  tw::bench::TCalcTask task(kReports, Rows(state));
  task.BuildOrder();
  task.PreparePlans();
  task.CalcAll();
  task.ChangeOneInput(0);  // a warm-up change, not in the figures
  std::vector<double> first, later;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    task.CalcAll();
    state.ResumeTiming();
    const double start = tw::bench::ThreadMs();
    task.ChangeOneInput(++round);
    const double middle = tw::bench::ThreadMs();
    task.ChangeOneInput(++round);
    first.push_back(middle - start);
    later.push_back(tw::bench::ThreadMs() - middle);
  }
  const double firstMs = tw::bench::Median(first), laterMs = tw::bench::Median(later);
  state.counters["first_ms"] = firstMs;
  state.counters["later_ms"] = laterMs;
  state.counters["first_over_later"] = firstMs / laterMs;
}
BENCHMARK(BM_FirstOverLaterChange)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The ordering step alone over 10,000 cells of a few shapes (the reads are made here):
// 0 sparse random reads, 1 one total reading every other cell collected first, 2 a chain
// where each cell reads the next one (against the collection order), 3 the same chain over the
// first half whose last cell reads the last cell of all (the chain keeps a link across the
// unrelated second half), 4 two chains interleaved (each cell reads the one two further on;
// the chains share no cell, so each is sorted alone), 5 the same two chains both reading one
// last cell: one group whose chains take turns at the places (each chain is kept while it
// waits, so this stays about linear).
void BM_OrderShapes(benchmark::State& state) {
  const int n = 10000;
  std::vector<std::vector<int>> reads(n);
  std::mt19937 random(1);
  switch (state.range(0)) {
    case 0:
      for (int i = 1; i < n; ++i)
        for (int k = 0; k < 3; ++k) reads[i].push_back(static_cast<int>(random() % i));
      break;
    case 1:
      for (int i = 1; i < n; ++i) reads[0].push_back(i);
      break;
    case 2:
      for (int i = 0; i + 1 < n; ++i) reads[i].push_back(i + 1);
      break;
    case 3:
      for (int i = 0; i + 1 < n / 2; ++i) reads[i].push_back(i + 1);
      reads[n / 2 - 1].push_back(n - 1);
      break;
    case 4:
      for (int i = 0; i + 2 < n; ++i) reads[i].push_back(i + 2);
      break;
    default:
      for (int i = 0; i + 3 < n; ++i) reads[i].push_back(i + 2);
      reads[n - 3].push_back(n - 1);
      reads[n - 2].push_back(n - 1);
  }
  for (auto _ : state) benchmark::DoNotOptimize(tw::model::ExchangeSortedOrder(reads));
}
BENCHMARK(BM_OrderShapes)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Repeated full calculations of a task already calculated once, for a profiler to watch
// (--repeat-calc=LENGTH,COUNT; callgrind --toggle-collect=*RepeatedCalcs*).
constexpr const char* kRepeatCalcOption = "--repeat-calc=";

[[gnu::noinline]] void RepeatedCalcs(tw::bench::TCalcTask& task, int count) {
  for (int i = 0; i < count; ++i) task.CalcAll();
}

int RepeatCalcChild(const char* arguments) {
  int length = 1, count = 1;
  if (std::sscanf(arguments, "%d,%d", &length, &count) < 1) return 1;
  tw::bench::TCalcTask task(kReports, kRows * length);
  task.BuildOrder();
  task.PreparePlans();
  task.CalcAll();
  RepeatedCalcs(task, count);
  return task.Value(0, "E1") == "78.00" && task.Value(0, "G1") == "31.33" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], kRepeatCalcOption, std::strlen(kRepeatCalcOption)) == 0)
    return RepeatCalcChild(argv[1] + std::strlen(kRepeatCalcOption));
  const char* kOption = "--write-formulas=";
  if (argc == 2 && std::strncmp(argv[1], kFirstBuildOption, std::strlen(kFirstBuildOption)) == 0)
    return FirstBuildChild(std::atoi(argv[1] + std::strlen(kFirstBuildOption)));
  if (argc == 2 && std::strncmp(argv[1], kPeakMemoryOption, std::strlen(kPeakMemoryOption)) == 0)
    return PeakMemoryChild(std::atoi(argv[1] + std::strlen(kPeakMemoryOption)));
  const char* kStagesOption = "--memory-stages=";
  if (argc == 2 && std::strncmp(argv[1], kStagesOption, std::strlen(kStagesOption)) == 0)
    return PeakMemoryChild(std::atoi(argv[1] + std::strlen(kStagesOption)), true);
  // Every cell of the task of that length, for a spreadsheet program (calc_peer.sh).
  const char* kCellsOption = "--write-cells=";
  if (argc == 2 && std::strncmp(argv[1], kCellsOption, std::strlen(kCellsOption)) == 0) {
    tw::bench::TCalcTask(kReports, kRows * std::atoi(argv[1] + std::strlen(kCellsOption)))
        .WriteCells(std::cout);
    return std::cout ? 0 : 1;
  }
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], kOption, std::strlen(kOption)) != 0) {
      rest.push_back(argv[i]);
      continue;
    }
    std::ofstream out(argv[i] + std::strlen(kOption));
    tw::bench::TCalcTask(kReports, kRows).WriteFormulas(out);
    if (!out) {
      std::cerr << "cannot write " << (argv[i] + std::strlen(kOption)) << "\n";
      return 1;
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
