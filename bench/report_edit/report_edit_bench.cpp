// A value typed into a cell of bench/calc's task (10,000 formula cells over 5 reports) in the
// fixed report editor, timed from EndEdit (check, store, recalculation of the dependent
// formulas, their repaint requests) to the end of the window's repaint. The edit is opened
// and filled before the clock starts. One frame is 16.7 ms.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <string>

#include "calc_task.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "platform/win/win.h"
#include "ui/window.h"
#include "view/report/report_editor.h"
#include "view/report/report_editors.h"

namespace {

using namespace tw;

constexpr int kWidth = 1280, kHeight = 800;
constexpr int kReports = 5, kRows = 500;

double Seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// R1 of the task in an editor filling one screen, scrolled so that the edited row shows.
struct EditScreen {
  bench::TCalcTask task{kReports, kRows};
  std::unique_ptr<ui::TWindow> form = ui::TWindow::MakeTopLevel();
  std::unique_ptr<view::TReportEditor> editor;
  EditScreen() {
    view::RegisterReportEditors();
    task.BuildOrder();
    task.CalcAll();
    model::TDataReport& report = task.Report(0);
    model::TReportDraw& draw = report.GetDraw();
    for (int r = 0; r < kRows; ++r) draw.SetStoredRowHeight(r, 20);
    for (int c = 0; c < 8; ++c) draw.SetStoredColWidth(c, 90);
    form->SetBounds(0, 0, kWidth + 40, kHeight + 40);
    form->SetVisible(true);
    editor = ui::TWindow::Make<view::TReportEditor>(form->Handle());
    editor->SetBounds(0, 0, kWidth, kHeight);
    editor->SetVisible(true);
    editor->SetReport(&report, false);
    editor->UpdateLayout();
    editor->ScrollRows(kRows / 2 - 10);
    win::UpdateWindow(editor->Handle());
  }
};

// The input in the middle row: its row's sum and the running totals below it change (about
// 250 cells of R1), and the reports that read its sum.
void BM_EndEditToRepaint(benchmark::State& state) {
  EditScreen screen;
  view::TReportEditor& editor = *screen.editor;
  const std::string name = "A" + std::to_string(kRows / 2);
  int round = 0;
  for (auto _ : state) {
    // The drawing's shared cell: looked up again each round, the repaint reuses it.
    model::TContextCell* cell = editor.Draw()->getContextCellByName(name);
    if (!cell) {
      state.SkipWithError("no input cell");
      return;
    }
    editor.BeginEdit(cell);
    if (!editor.InplaceEditor()) {
      state.SkipWithError("no in-place editor");
      return;
    }
    editor.InplaceEditor()->SetValue(std::to_string(++round % 1000));
    const double start = Seconds();
    editor.EndEdit(false);
    win::UpdateWindow(editor.Handle());
    state.SetIterationTime(Seconds() - start);
    editor.TruncateUndo(0);
  }
  state.counters["formulas"] = screen.task.FormulaCount();
  // The last value typed reached the row's sum.
  const std::string typed = std::to_string(round % 1000);
  if (screen.task.Value(0, name) != typed + ".00" && screen.task.Value(0, name) != typed)
    state.SkipWithError("the typed value was not stored");
}
BENCHMARK(BM_EndEditToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
