// Calculating and auditing a variable-length report of 100,000 rows for one unit: the road's
// task (tests/road/road_task.h) with its report BB (C2 = B2*2, audit item C2>=0), every
// seventh row failing the audit.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/audit/planar_audit_mgr.h"
#include "engine/audit/task_audit.h"
#include "engine/calc/task_calc_engine.h"
#include "model/defs/dataset.h"
#include "model/report/report_managers.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "road/road_task.h"

namespace {

constexpr int kRows = 100000;
constexpr const char* kDir = "C:\\bench\\planar";
constexpr const char* kBbq = "202405--";

// Counts what an audit reports.
class Counter : public tw::engine::IOutputAuditInfo {
 public:
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void AddExpResult(tw::model::TAuditItem*, int, const std::string&, const std::string&,
                    const std::string&, const std::string&, const std::vector<std::string>&,
                    const tw::core::TStringMap&) override {
    ++results;
  }
  void AddNotNullResult(const std::string&, const std::vector<std::string>&,
                        const tw::core::TStringMap&) override {
    ++results;
  }
  void AddPlanarResult(const std::string&, int, tw::engine::TAuditKindSet,
                       const tw::core::TStringMap&) override {}
  void AddRowResult(const std::string&, int failed, tw::engine::TAuditKindSet,
                    const tw::engine::TPlanarAuditAllResultList&,
                    const tw::core::TStringMap&) override {
    failedRows = failed;
  }
  int results = 0, failedRows = 0;
};

// The task open on its unit with the rows entered, made on first use; main releases it while
// the style pool and the other process-wide objects still stand.
std::unique_ptr<tw::model::TTask> task;

tw::model::TTask& Task() {
  if (task) return *task;
  std::string root = std::filesystem::temp_directory_path().string() + "/tw_bench_XXXXXX";
  text::SetRootFolder(mkdtemp(root.data()));
  tw::engine::RegisterCalcEngine();
  tw::road::WriteRoadTaskFolderTo(kDir);
  task = std::make_unique<tw::model::TTask>();
  task->LoadFromFolder(kDir, nullptr, true, true);
  task->PrepareCalcSequence();
  task->AddBbhFields(kBbq, "U1", "0", "一号单位", "");
  task->SelectBbh(kBbq, "U1", "0");
  tw::model::IRpData2& rows = *task->FindReportProxy("BB")->GetPlanarData();
  char code[8];
  for (int i = 0; i < kRows; ++i) {
    rows.AppendRow();
    std::snprintf(code, sizeof code, "%04d", i % 10000);
    rows.SetStringByName("A2", code);
    rows.SetStringByName("B2", std::to_string(i % 7 - 1));
    rows.Post();
  }
  return *task;
}

void BM_CalcPlanar100k(benchmark::State& state) {
  tw::model::TTask& task = Task();
  tw::model::TReportProxy& bb = *task.FindReportProxy("BB");
  for (auto _ : state) bb.GetReport()->GetExpMgr()->CalcAll(nullptr);
  tw::model::IRpData2& rows = *bb.GetPlanarData();
  rows.First();
  rows.Next();  // the second row: B2 = 0
  rows.Next();
  if (rows.GetStringByName("C2") != "2") state.SkipWithError("wrong results");
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_CalcPlanar100k)->Unit(benchmark::kMillisecond);

void BM_AuditPlanar100k(benchmark::State& state) {
  tw::model::TTask& task = Task();
  task.FindReportProxy("BB")->GetReport()->GetExpMgr()->CalcAll(nullptr);
  Counter counter;
  for (auto _ : state) {
    counter = Counter();
    tw::engine::AuditReport(task, "BB", tw::engine::kAllAuditKinds, &counter, nullptr);
  }
  if (counter.failedRows != kRows / 7 + 1) state.SkipWithError("wrong results");
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_AuditPlanar100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  task.reset();
  return 0;
}
