// Calculating and auditing a variable-length report of 12,500 to 100,000 rows for one unit: the
// road's task (tests/road/road_task.h) with its report BB (C2 = B2*2, audit item C2>=0), every
// seventh row failing the audit. The row counts side by side show how the work grows; the
// floors beside them do the same work as plain C++ over rows of texts.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audit/planar_audit_mgr.h"
#include "engine/audit/task_audit.h"
#include "engine/calc/task_calc_engine.h"
#include "model/defs/dataset.h"
#include "model/defs/mem_table.h"
#include "model/defs/sort_dataset.h"
#include "model/report/report_managers.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "road/road_task.h"

namespace {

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

// The task open on its unit with the rows entered, one per row count, made on first use; main
// releases them while the style pool and the other process-wide objects still stand.
std::map<int, std::unique_ptr<tw::model::TTask>> tasks;

tw::model::TTask& Task(int count) {
  if (auto it = tasks.find(count); it != tasks.end()) return *it->second;
  if (tasks.empty()) {
    std::string root = std::filesystem::temp_directory_path().string() + "/tw_bench_XXXXXX";
    text::SetRootFolder(mkdtemp(root.data()));
    tw::engine::RegisterCalcEngine();
  }
  const std::string dir = "C:\\bench\\planar" + std::to_string(count);
  tw::road::WriteRoadTaskFolderTo(dir);
  auto task = std::make_unique<tw::model::TTask>();
  task->LoadFromFolder(dir, nullptr, true, true);
  task->PrepareCalcSequence();
  task->AddBbhFields(kBbq, "U1", "0", "一号单位", "");
  task->SelectBbh(kBbq, "U1", "0");
  tw::model::IRpData2& rows = *task->FindReportProxy("BB")->GetPlanarData();
  char code[8];
  for (int i = 0; i < count; ++i) {
    rows.AppendRow();
    std::snprintf(code, sizeof code, "%04d", i % 10000);
    rows.SetStringByName("A2", code);
    rows.SetStringByName("B2", std::to_string(i % 7 - 1));
    rows.Post();
  }
  return *tasks.emplace(count, std::move(task)).first->second;
}

void BM_CalcPlanar(benchmark::State& state) {
  const int rows_count = static_cast<int>(state.range(0));
  tw::model::TTask& task = Task(rows_count);
  tw::model::TReportProxy& bb = *task.FindReportProxy("BB");
  for (auto _ : state) bb.GetReport()->GetExpMgr()->CalcAll(nullptr);
  tw::model::IRpData2& rows = *bb.GetPlanarData();
  rows.First();
  rows.Next();  // the second row: B2 = 0
  rows.Next();
  if (rows.GetStringByName("C2") != "2") state.SkipWithError("wrong results");
  state.counters["rows"] = rows_count;
}
BENCHMARK(BM_CalcPlanar)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AuditPlanar(benchmark::State& state) {
  const int rows_count = static_cast<int>(state.range(0));
  tw::model::TTask& task = Task(rows_count);
  task.FindReportProxy("BB")->GetReport()->GetExpMgr()->CalcAll(nullptr);
  Counter counter;
  for (auto _ : state) {
    counter = Counter();
    tw::engine::AuditReport(task, "BB", tw::engine::kAllAuditKinds, &counter, nullptr);
  }
  if (counter.failedRows != (rows_count + 6) / 7) state.SkipWithError("wrong results");
  state.counters["rows"] = rows_count;
}
BENCHMARK(BM_AuditPlanar)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The rows as the floors hold them: the key, the two values and the row's marks as texts (a
// new row is no total row, has no OPTION flag and has not been audited).
struct TPlainRow {
  std::string Code, B, C, Total = "0", Option{}, ShTag{};
};

std::vector<TPlainRow> PlainRows(int count) {
  std::vector<TPlainRow> rows(static_cast<size_t>(count));
  char code[8];
  for (int i = 0; i < count; ++i) {
    std::snprintf(code, sizeof code, "%04d", i % 10000);
    rows[static_cast<size_t>(i)] = {code, std::to_string(i % 7 - 1), {}};
  }
  return rows;
}

double ParseNumber(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The floor of the calculation: total rows passed over, C = B*2 parsed and written back as
// text with C's decimals (none).
void BM_CalcPlanarFloor(benchmark::State& state) {
  std::vector<TPlainRow> rows = PlainRows(static_cast<int>(state.range(0)));
  char text[32];
  constexpr int kDecimals = 0;
  for (auto _ : state) {
    for (TPlainRow& row : rows) {
      if (row.Total == "1") continue;
      const double value = ParseNumber(row.B) * 2;
      const auto end =
          std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, kDecimals).ptr;
      row.C.assign(text, end);
    }
    benchmark::ClobberMemory();
  }
  if (rows[2].C != "2") state.SkipWithError("wrong results");
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_CalcPlanarFloor)->Arg(12500)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor of the audit: rows with the OPTION flag passed over, C >= 0 checked on every
// other row and its SHTAG written, the failing rows' keys kept. The check is the one a
// condition makes of two numbers outside a balancing task: a number within half a unit of C's
// last decimal (its decimals are "0") of zero counts as zero. The tolerance follows from the
// column's decimals once, as plain code written for this report would have it.
void BM_AuditPlanarFloor(benchmark::State& state) {
  std::vector<TPlainRow> rows = PlainRows(static_cast<int>(state.range(0)));
  for (TPlainRow& row : rows) row.C = std::to_string(static_cast<int>(ParseNumber(row.B)) * 2);
  std::vector<std::pair<int, std::string>> failed;
  const double tolerance = 0.5;  // 5 * 10^-(decimals + 1)
  for (auto _ : state) {
    failed.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
      TPlainRow& row = rows[i];
      if (!row.Option.empty() && row.Option[0] == '1') continue;
      const bool passed = ParseNumber(row.C) > -tolerance;
      row.ShTag = passed ? "1" : "0";
      if (!passed) failed.emplace_back(static_cast<int>(i), row.Code);
    }
    benchmark::DoNotOptimize(failed.data());
  }
  if (failed.size() != (rows.size() + 6) / 7) state.SkipWithError("wrong results");
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_AuditPlanarFloor)->Arg(12500)->Arg(100000)->Unit(benchmark::kMillisecond);

// A pass over rows a sorted view holds in the reverse of their table's order: the view's last row
// is the table's first, so the step past it goes from the table's first record to its end.
class TDescendingCodes : public tw::model::TSortDataset {
 public:
  using TSortDataset::TSortDataset;
  std::string GetSortKey() override {
    return tw::model::TextKeyDesc(dataset_->GetStringByIndex(0)) +
           tw::model::IntSortKey(dataset_->GetRecNo(), false);
  }
};

void BM_SortedViewPass(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  tw::core::Ref<tw::model::IDataset> table = tw::model::NewMemTable();
  table->AddField("CODE", 'C', 6, 0, 0);
  table->AddField("B", 'N', 12, 0, 0);
  table->AddIndexTag("MAIN", "CODE", false, false);
  table->setTag("MAIN");
  char code[12];
  long double expected = 0;
  for (int i = 0; i < count; ++i) {
    expected += i % 7 - 1;
    table->Append();
    std::snprintf(code, sizeof code, "%06d", i);
    table->SetStringByIndex(0, code);
    table->SetStringByIndex(1, std::to_string(i % 7 - 1));
    table->Post(true);
  }
  TDescendingCodes view(table);
  view.SetSorted(true);
  view.MarkStale(true);
  long double sum = 0;
  for (auto _ : state) {
    sum = 0;
    for (view.First(); !view.Eof(); view.Next()) sum += table->GetFloatByIndex(1);
  }
  if (sum != expected) state.SkipWithError("wrong results");
  state.counters["rows"] = count;
}
BENCHMARK(BM_SortedViewPass)->Arg(12500)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tasks.clear();
  return 0;
}
