// Pasting 10,000 and 100,000 lines into the rows of the road's BB (code A2, amount B2,
// C2 = B2*2) in the planar editor, one unit, everything through the editor's Paste (key
// lookups, row formulas, default values, posting): the time should grow in proportion to the
// lines. Every line has a code of its own (four characters of digits and capitals), so no line
// asks about a duplicate key.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/calc/task_calc_engine.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "road/road_task.h"
#include "ui/window.h"
#include "view/planar/report_editor2.h"

namespace {

using namespace tw;

constexpr const char* kBbq = "202405--";

struct PasteBench {
  model::TTask task;
  std::unique_ptr<ui::TWindow> form = ui::TWindow::MakeTopLevel();
  std::unique_ptr<view::TReportEditor2> editor;
  std::string text;
};

std::map<int, std::unique_ptr<PasteBench>> benches;

PasteBench& Bench(int lines) {
  if (auto it = benches.find(lines); it != benches.end()) return *it->second;
  if (benches.empty()) {
    std::string root = std::filesystem::temp_directory_path().string() + "/tw_bench_XXXXXX";
    text::SetRootFolder(mkdtemp(root.data()));
    engine::RegisterCalcEngine();
  }
  auto b = std::make_unique<PasteBench>();
  const std::string dir = "C:\\bench\\paste" + std::to_string(lines);
  road::WriteRoadTaskFolderTo(dir);
  b->task.LoadFromFolder(dir, nullptr, true, true);
  b->task.PrepareCalcSequence();
  b->task.AddBbhFields(kBbq, "U1", "0", "一号单位", "");
  b->task.SelectBbh(kBbq, "U1", "0");
  model::TReport* report = b->task.FindReportProxy("BB")->GetReport();
  // The file keeps no layout: columns of 0 pixels would be hidden ones, which a paste skips.
  model::TReportDraw& draw = report->GetDraw();
  for (int r = 0; r < report->RowCount(); ++r) draw.SetStoredRowHeight(r, 24);
  for (int c = 0; c < report->ColCount(); ++c) draw.SetStoredColWidth(c, 80);
  b->form->SetBounds(0, 0, 600, 400);
  b->form->SetVisible(true);
  b->editor = ui::TWindow::Make<view::TReportEditor2>(b->form->Handle());
  b->editor->SetBounds(0, 0, 560, 360);
  b->editor->SetVisible(true);
  b->editor->SetReport(report, false);
  b->editor->UpdateLayout();
  win::PaintNow(b->form->Handle());
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < lines; ++i) {
    std::string code(4, '0');
    for (int k = 3, n = i; k >= 0; --k, n /= 36) code[k] = digits[n % 36];
    b->text += code + "\t" + std::to_string(i % 7 - 1) + "\r\n";
  }
  return *benches.emplace(lines, std::move(b)).first->second;
}

void BM_PastePlanarRows(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  PasteBench& b = Bench(lines);
  model::TReportProxy& bb = *b.task.FindReportProxy("BB");
  for (auto _ : state) {
    state.PauseTiming();
    bb.DeleteBbhRows(kBbq, "U1", "0");
    b.task.SelectBbh(kBbq, "U1", "0");
    b.editor->RefreshViews();
    state.ResumeTiming();
    b.editor->Paste(b.text, nullptr, "", 0);
  }
  int stored = 0;
  model::IRpData2& rows = *bb.GetPlanarData();
  for (rows.First(); !rows.Eof(); rows.Next()) ++stored;
  if (stored != lines) state.SkipWithError(("rows stored: " + std::to_string(stored)).c_str());
  state.counters["lines"] = lines;
  state.counters["us/line"] = benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_PastePlanarRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& [lines, b] : benches) b->editor.reset();
  benches.clear();
  return 0;
}
