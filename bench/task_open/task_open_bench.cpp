// Opening generated tasks of 50, 200 and 800 reports (task file, report files, record sets)
// against reading the same files' bytes: side by side they show how opening grows. The control's
// start-up command for a local task folder (workspace, unit, open script) opens the same tasks.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../generated_task.h"
#include "../thread_timing.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/cell.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "host/control/library_start.h"
#include "host/control/vostrel_plugin.h"
#include "view/workspace/workspace.h"
#include "platform/text/win_path.h"
#include "server/packages/task_script_files.h"

namespace {

using namespace tw::model;
using tw::bench::Median;
using tw::bench::ThreadMs;

constexpr int kRows = 20;
constexpr int kCols = 6;

// ".NRP": the control opens such a folder directly.
std::string TaskDir(int reports) { return "C:\\bench\\task" + std::to_string(reports) + ".NRP"; }


using tw::bench::BenchRoot;

// Writes the task folder of that many reports once per process.
void WriteTask(int reports) {
  static BenchRoot root;
  static std::set<int> written;
  if (!written.insert(reports).second) return;
  tw::core::ForceDir(TaskDir(reports));
  TTask task;
  task.TaskDir = TaskDir(reports);
  task.Guid = "{BENCH}";
  task.Name = "BENCH";
  task.BbqType = 1;
  tw::bench::AddNumberReportsAndSave(task, reports, kRows, kCols);
}

// The task folder's files: the task file and each report file.
std::vector<std::string> TaskFiles(int reports) {
  std::vector<std::string> files = {TaskDir(reports) + "\\Task.TSK"};
  for (int i = 0; i < reports; ++i)
    files.push_back(TaskDir(reports) + "\\_Reports\\R" + std::to_string(i) + ".rpf");
  return files;
}

size_t ReadBytes(const std::vector<std::string>& files) {
  size_t bytes = 0;
  for (const std::string& file : files) bytes += tw::core::file2str(file).size();
  return bytes;
}

void OpenAndClose(int reports) {
  TTask task;
  task.LoadFromFolder(TaskDir(reports), nullptr, true, true);
  benchmark::DoNotOptimize(task.GetDataReportCount());
}

void BM_OpenTaskWithReports(benchmark::State& state) {
  const int reports = static_cast<int>(state.range(0));
  WriteTask(reports);
  for (auto _ : state) OpenAndClose(reports);
}
BENCHMARK(BM_OpenTaskWithReports)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

// Opening 800 reports against opening 50 reports sixteen times, taken in turn in each iteration
// (thread CPU time), so that both meet the same state of the machine: the time per report of
// each, their medians and the ratio as counters. A shared machine's swings between runs are
// larger than the growth this shows, so the two sizes are not compared across runs.
void BM_OpenGrowth(benchmark::State& state) {
  constexpr int kSmall = 50, kLarge = 800;
  WriteTask(kSmall);
  WriteTask(kLarge);
  std::vector<double> small, large;
  for (auto _ : state) {
    const double start = ThreadMs();
    for (int i = 0; i < kLarge / kSmall; ++i) OpenAndClose(kSmall);
    const double middle = ThreadMs();
    OpenAndClose(kLarge);
    small.push_back((middle - start) / kLarge);
    large.push_back((ThreadMs() - middle) / kLarge);
  }
  const double smallMs = Median(small), largeMs = Median(large);
  state.counters["per_report_50_us"] = smallMs * 1e3;
  state.counters["per_report_800_us"] = largeMs * 1e3;
  state.counters["800_over_50"] = largeMs / smallMs;
}
BENCHMARK(BM_OpenGrowth)->Unit(benchmark::kMillisecond);

void BM_ReadTheSameBytes(benchmark::State& state) {
  const int reports = static_cast<int>(state.range(0));
  WriteTask(reports);
  const std::vector<std::string> files = TaskFiles(reports);
  for (auto _ : state) benchmark::DoNotOptimize(ReadBytes(files));
}
BENCHMARK(BM_ReadTheSameBytes)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

// Opening a task against reading its files' bytes, taken in turn in each iteration (thread CPU
// time): the medians of each and the ratio as counters.
void BM_OpenOverBytes(benchmark::State& state) {
  const int reports = static_cast<int>(state.range(0));
  WriteTask(reports);
  const std::vector<std::string> files = TaskFiles(reports);
  std::vector<double> read, open;
  for (auto _ : state) {
    const double start = ThreadMs();
    benchmark::DoNotOptimize(ReadBytes(files));
    const double middle = ThreadMs();
    OpenAndClose(reports);
    read.push_back(middle - start);
    open.push_back(ThreadMs() - middle);
  }
  const double readMs = Median(read), openMs = Median(open);
  state.counters["read_ms"] = readMs;
  state.counters["open_ms"] = openMs;
  state.counters["open_over_read"] = openMs / readMs;
}
BENCHMARK(BM_OpenOverBytes)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

// InitPluginTaskDir of the control on the same folder, the task closed again after each run.
void BM_InitPluginTaskDir(benchmark::State& state) {
  const int reports = static_cast<int>(state.range(0));
  WriteTask(reports);
  tw::host::StartLibrary();
  tw::host::TVostrelPlugin control;
  control.doCommand2("setprogress null");
  const std::string command = "InitPluginTaskDir taskdir=" + TaskDir(reports) + ";bbq=202405--;userid=U1;btype=0";
  for (auto _ : state) {
    benchmark::DoNotOptimize(control.doCommand2(command));
    state.PauseTiming();
    control.GetWorkspace()->CloseTask();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitPluginTaskDir)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

// Holding a task's script folder of 2,000 files of 4 KB, as a task's opening does, and reading
// one script of it, as its open script is read; beside listing the same folder.
void WriteScripts() {
  static bool written = false;
  if (written) return;
  written = true;
  WriteTask(50);
  const std::string folder = TaskDir(50) + "\\_script\\proc\\";
  tw::core::ForceDir(folder);
  const std::string body(4096, 'x');
  for (int i = 0; i < 2000; ++i) tw::core::str2file(body, folder + "p" + std::to_string(i) + ".spt");
}

void BM_HoldScriptFolder2000(benchmark::State& state) {
  WriteScripts();
  for (auto _ : state) {
    auto files = tw::server::TTaskScriptFiles::Hold(TaskDir(50) + "\\_script");
    std::string script;
    benchmark::DoNotOptimize(files->Find("proc\\p7.spt", script));
    benchmark::DoNotOptimize(files->Find("event\\onOpenTask.spt", script));
  }
}
BENCHMARK(BM_HoldScriptFolder2000)->Unit(benchmark::kMillisecond);

void BM_ListScriptFolder2000(benchmark::State& state) {
  WriteScripts();
  const std::string folder = text::LocalPath(TaskDir(50) + "\\_script\\proc");
  for (auto _ : state) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.path().native().size() > 0;
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_ListScriptFolder2000)->Unit(benchmark::kMillisecond);

}  // namespace
