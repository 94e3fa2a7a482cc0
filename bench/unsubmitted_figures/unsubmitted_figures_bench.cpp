// Whether figures are unsubmitted, with many units held: a generated task of 10 reports of
// 20 x 6 figures, its units given figures and taken as the server's (the worst case: no unit is
// unsubmitted, so every one is judged). Side by side in each iteration (thread CPU time): the
// judgement of the unit shown alone, and that of every unit held (closing, needSubmit, the roads
// that clear every unit); a download judges the unit shown and the one it replaces only.
// Then closing and needSubmit over 100 and 1,000 units of 20,000 figures each (10 reports of
// 100 x 20), as a summary office holds them after a batch download: the first judgement reads
// every figure, the later ones only what changed since (one unit's figure typed between them).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../generated_task.h"
#include "host/commander/agreed_figures.h"
#include "../thread_timing.h"
#include "core/folder_funcs.h"
#include "host/commander/plugin_commander.h"
#include "host/control/library_start.h"
#include "host/control/vostrel_plugin.h"
#include "model/cell.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "view/workspace/workspace.h"

namespace {

using namespace tw::model;
using tw::bench::Median;
using tw::bench::ThreadMs;

constexpr int kReports = 10;
const std::string kTaskDir = "C:\\bench\\figures.NRP";

using tw::bench::BenchRoot;

void WriteTask(int rows, int cols) {
  tw::core::ForceDir(kTaskDir);
  TTask task;
  task.TaskDir = kTaskDir;
  task.Guid = "{BENCH}";
  task.Name = "BENCH";
  task.BbqType = 1;
  // AddBbh writes the unit's name into A1 of the information table.
  task.ApplyOptionText("UserNameCell=A1\r\n");
  tw::bench::AddNumberReportsAndSave(task, kReports, rows, cols);
}

// The control with the task open and that many units holding figures in every report, each
// taken as the server's.
struct HeldUnits {
  BenchRoot root;
  std::unique_ptr<tw::host::TVostrelPlugin> control;
  HeldUnits(int units, int rows, int cols) {
    WriteTask(rows, cols);
    tw::host::StartLibrary();
    control = std::make_unique<tw::host::TVostrelPlugin>();
    control->doCommand2("setprogress null");
    control->doCommand2("InitPluginTaskDir taskdir=" + kTaskDir + ";bbq=202405--;userid=U0;btype=0;username=U0");
    tw::host::TRpPlugInCommander& c = *control->Commander();
    for (int u = 1; u <= units; ++u) {
      const std::string id = "U" + std::to_string(u);
      control->doCommand2("AddBbh bbq=202405--;userid=" + id + ";btype=0;username=" + id + ";upid=");
      for (int r = 1; r < kReports; ++r)
        control->doCommand2("SetCellValue rpt=R" + std::to_string(r) + ";cell=A1;value=" + std::to_string(u));
      c.Workspace()->PostChanges(false, false);
      c.AgreeFigures("202405--", id, "0");
    }
  }
  ~HeldUnits() { control->GetWorkspace()->CloseTask(); }
};

void BM_ShownUnitAgainstEveryUnitHeld(benchmark::State& state) {
  HeldUnits held(static_cast<int>(state.range(0)), 20, 6);
  tw::host::TRpPlugInCommander& c = *held.control->Commander();
  std::vector<double> shown, every;
  for (auto _ : state) {
    const double start = ThreadMs();
    benchmark::DoNotOptimize(c.UnsubmittedChanges(false));
    const double middle = ThreadMs();
    if (c.HeldFiguresUnsubmitted(false)) {
      state.SkipWithError("a unit counts as unsubmitted");
      return;
    }
    shown.push_back(middle - start);
    every.push_back(ThreadMs() - middle);
  }
  const double shownMs = Median(shown), everyMs = Median(every);
  state.counters["shown_ms"] = shownMs;
  state.counters["every_unit_ms"] = everyMs;
  state.counters["per_unit_us"] = everyMs * 1e3 / static_cast<double>(state.range(0));
}
BENCHMARK(BM_ShownUnitAgainstEveryUnitHeld)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ClosingOverUnitsOfManyFigures(benchmark::State& state) {
  HeldUnits held(static_cast<int>(state.range(0)), 100, 20);
  tw::host::TRpPlugInCommander& c = *held.control->Commander();
  // The first judgement after the task opened: nothing digested yet.
  c.AgreedFigures().Cache().byReportAndUnit.clear();
  double start = ThreadMs();
  if (c.HeldFiguresUnsubmitted(false)) {
    state.SkipWithError("a unit counts as unsubmitted");
    return;
  }
  const double firstMs = ThreadMs() - start;
  // A batch download takes every unit's figures as the server's, then the first judgement.
  c.AgreedFigures().Cache().byReportAndUnit.clear();
  start = ThreadMs();
  std::vector<std::string> reports;
  for (int i = 0; i < c.Task()->GetDataReportCount(); ++i) reports.push_back(c.Task()->GetDataReportProxy(i)->RptName);
  c.PackageUnits.clear();
  for (int u = 1; u <= state.range(0); ++u) c.PackageUnits.push_back({"202405--", "U" + std::to_string(u), "0", reports});
  c.AgreePackageUnits();
  const double agreeMs = ThreadMs() - start;
  start = ThreadMs();
  if (c.HeldFiguresUnsubmitted(false)) {
    state.SkipWithError("a unit counts as unsubmitted");
    return;
  }
  const double afterDownloadMs = ThreadMs() - start;
  std::vector<double> judged;
  int typed = 0;
  for (auto _ : state) {
    // A figure of the unit shown typed and taken as the server's, as a submission leaves it.
    held.control->doCommand2("SetCellValue rpt=R1;cell=B1;value=" + std::to_string(++typed));
    c.Workspace()->PostChanges(false, false);
    c.AgreeFigures("202405--", c.Task()->CurrentBbh.id, "0");
    const double before = ThreadMs();
    const bool unsubmitted = c.HeldFiguresUnsubmitted(false) || held.control->needSubmit();
    judged.push_back(ThreadMs() - before);
    if (unsubmitted) {
      state.SkipWithError("a unit counts as unsubmitted");
      return;
    }
  }
  state.counters["first_ms"] = firstMs;
  state.counters["batch_agree_ms"] = agreeMs;
  state.counters["first_after_batch_ms"] = afterDownloadMs;
  state.counters["closing_and_needsubmit_ms"] = Median(judged);
}
BENCHMARK(BM_ClosingOverUnitsOfManyFigures)->Arg(100)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
