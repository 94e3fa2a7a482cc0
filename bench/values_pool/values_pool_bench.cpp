// The values pool's pre-processing of a task whose 10,000 formula cells each read a cell of the
// previous period (10,000 distinct questions, one batched request to the loopback server):
// the first pre-processing (scan, collect, one request, formula file), a later one (the
// gathered formulas replayed), and a calculation with every answer cached, against which the
// first is measured.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "engine/calc/task_calc_engine.h"
#include "formula/zz2hz.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/exp_compile_helper.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "server/rp_server.h"
#include "server/values/cell_values_pool.h"
#include "server/values/pool_test_host.h"
#include "support/report_server_process.h"

namespace {

using namespace tw;

// With 100 rows and columns the last cell is CV100. The written task, the server's answers and the
// expected results are sized from this constant, so they change together.
constexpr int kSide = 100;  // kSide x kSide formula cells
constexpr const char* kDir = "C:\\tasks\\bench";

// Bijective base 26, built from the last letter forwards: column 27 starts with c = 28, gives B,
// then c = 1 gives A, so row 0 is named AB1.
std::string CellName(int row, int col) {
  std::string letters;
  for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

// Fixture shared by the benchmarks: it owns the temporary folder, the task, the server process,
// the logged-in client and the pool host. The constructor's order matters, as later steps use the
// results of earlier ones.
class Bench {
 public:
  Bench() {
    root_ = std::filesystem::temp_directory_path() / ("tw-bench-pool-" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "client");
    text::SetRootFolder((root_ / "client").string());
    engine::RegisterCalcEngine();
    // The task is read back from kDir below, so it has to be written first.
    WriteTask();
    task_ = std::make_unique<model::TTask>();
    task_->LoadFromFolder(kDir, nullptr, true, true);
    task_->PrepareCalcSequence();
    // The period is 202402-- and the formulas ask for offset -1, which is why the answers below
    // are stored under 202401--.
    task_->AddBbhFields("202402--", "U1", "0", "U1", "");
    task_->SelectBbh("202402--", "U1", "0");

    const std::filesystem::path server = root_ / "server";
    std::filesystem::create_directories(server / "tasks" / "t1");
    std::ofstream(server / "tasks" / "t1" / "task.txt") << "caption=Bench\r\nguid=G\r\n";
    std::filesystem::create_directories(server / "cellvalues");
    // The file is named after the task's id, so the task must be loaded by now.
    std::ofstream values(server / "cellvalues" / (task_->GetTaskId() + ".txt"), std::ios::binary);
    // One line per cell, question and answer parted by a tab. The answer is the cell's running
    // number: B1 gets 1, A2 gets 100, CV100 gets 9999.
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c)
        values << "cl=JB->" << CellName(r, c) << ";userid=U1;btype=0;bbq=202401--\t" << r * kSide + c
               << "\r\n";
    // Closing flushes the answers to disk before the server process starts.
    values.close();
    testing::ReportServerProcess::AddUser(server.string(), "u1", "secret", "Bench");
    process_ = std::make_unique<testing::ReportServerProcess>(server.string(), std::vector<std::string>{});
    client_ = std::make_unique<server::TRpServer>();
    client_->SetServerUrl(process_->url());
    client_->LoginTask("t1", "u1", "secret", "");
    host_ = std::make_unique<server::testing::PoolTestHost>(*client_);
    host_->taskId = task_->GetTaskId();
    host_->task = task_.get();
  }
  // Members go in reverse order of use: the host before the client and task it was given, and the
  // server process before the folder it works in is deleted.
  ~Bench() {
    host_.reset();
    client_.reset();
    process_.reset();
    task_.reset();
    std::filesystem::remove_all(root_);
    std::filesystem::remove(root_.string() + "/server.log");
  }
  model::TTask& Task() { return *task_; }
  server::testing::PoolTestHost& Host() { return *host_; }
  std::string FormulaFile() const { return std::string(kDir) + "\\AllExpFile.txt"; }

 private:
  static void WriteTask() {
    using namespace model::testing;
    core::ForceDir(kDir);
    core::str2file(kTaskFileText, std::string(kDir) + "\\Task.TSK");
    auto report = std::make_unique<model::TDataReport>();
    report->Name = "JB";
    report->SetRowCount(kSide);
    report->SetColCount(kSide);
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c) PlaceData(*report, r, c, 'N', CellName(r, c), 10 + r * kSide + c);
    report->RebuildIndexes();
    model::TZZ2HzCheck check(*report);
    engine::TZz2Hz converter;
    converter.Checker = &check;
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c) {
        // Each cell asks for its own value one period back; B1 holds PC("JB->B1",-1). That makes
        // the questions distinct, one per cell.
        const std::string zz = "PC(\"JB->" + CellName(r, c) + "\",-1)";
        report->FindDataCell(CellName(r, c))->EnsureCellExp().Exp = {zz, converter.Convert(zz)};
      }
    report->HasExpressions = true;
    model::TTask writer;
    writer.TaskDir = kDir;
    // A plain array lets the loop move the reports out; the elements of an initializer list would
    // be const.
    std::pair<const char*, std::unique_ptr<model::TReport>> made[] = {
        {"xxb", MakeXxb()}, {"basic", std::move(report)}, {"planar", MakePlanar()}};
    for (auto& [type, made_report] : made) {
      const std::string name = made_report->Name;
      model::TReportProxy& entry = writer.AddReportEntry(name, type, "", "", "", "_Reports\\" + name + ".rpf");
      entry.AdoptReport(std::move(made_report));
      entry.SaveReport(nullptr, nullptr);
    }
  }

  std::filesystem::path root_;
  std::unique_ptr<model::TTask> task_;
  std::unique_ptr<testing::ReportServerProcess> process_;
  std::unique_ptr<server::TRpServer> client_;
  std::unique_ptr<server::testing::PoolTestHost> host_;
};

// Built on the first call and kept until the program ends. The benchmarks call it ahead of their
// loops, so the setup is not timed.
Bench& TheBench() {
  static Bench bench;
  return bench;
}

// Compares CV100 with 9999, the answer stored for it, as text.
bool LastValueShows(Bench& b) {
  return b.Task().FindReport("JB")->FindDataCell(CellName(kSide - 1, kSide - 1))->GetValue() ==
         std::to_string(kSide * kSide - 1);
}

void BM_FirstPreprocess(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    state.PauseTiming();
    // Without the formula file from the previous iteration, and with a new pool, the run has to
    // gather the formulas again. Both steps are untimed.
    vcl::DeleteFile(b.FormulaFile());
    auto pool = std::make_unique<server::TPACellValuesPool>(b.Host(), b.Task());
    state.ResumeTiming();
    pool->PreprocessOnce();
    state.PauseTiming();
    if (pool->GatheredFormulas().size() != kSide * kSide) state.SkipWithError("formulas not gathered");
    // The pool is destroyed while the clock is stopped.
    pool.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstPreprocess)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReplayedPreprocess(benchmark::State& state) {
  Bench& b = TheBench();
  server::TPACellValuesPool pool(b.Host(), b.Task());
  // This untimed run gathers the formulas that the loop replays.
  pool.PreprocessOnce();
  for (auto _ : state) {
    // Clearing falls inside the timed part, so its cost is included in the result.
    pool.Clear(false);
    pool.PreprocessOnce();
  }
}
BENCHMARK(BM_ReplayedPreprocess)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CalcEveryAnswerCached(benchmark::State& state) {
  Bench& b = TheBench();
  server::TPACellValuesPool pool(b.Host(), b.Task());
  pool.PreprocessOnce();
  // One untimed calculation comes first, so the loop measures repeated ones only.
  b.Task().CalcAll(nullptr, false);
  for (auto _ : state) b.Task().CalcAll(nullptr, false);
  // Checked once after the loop, which keeps the lookup out of the measurement.
  if (!LastValueShows(b)) state.SkipWithError("wrong values");
}
BENCHMARK(BM_CalcEveryAnswerCached)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
