// Painting one 1280 x 800 screen of a report of 1,000 rows and 50 columns through the report
// view (both headers, a frozen row and column, a selection of 200 cells and the focus frame),
// beside the drawing's own paint of the same screen as bench/report_draw measures it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "big_report.h"
#include "core/cell_code.h"
#include "core/iterator.h"
#include "model/report/report_draw.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/window.h"
#include "view/report/report_view.h"
#include "view/report/report_view_owner.h"
#include "view/report/row_col_header.h"

namespace {

using namespace tw;

constexpr int kWidth = 1280, kHeight = 800;

// One report for the view and one for the drawing alone: the view freezes and scrolls its own.
model::TDataReport& ViewReport() {
  static std::unique_ptr<model::TDataReport> report = bench::MakeBigReport();
  return *report;
}
model::TDataReport& DrawReport() {
  static std::unique_ptr<model::TDataReport> report = bench::MakeBigReport();
  return *report;
}

// A form holding the view, whose client area is the screen, and its headers.
struct ViewScreen {
  std::unique_ptr<ui::TWindow> form = ui::TWindow::MakeTopLevel();
  std::unique_ptr<view::TReportView> view;
  std::unique_ptr<view::TRowColHeader> rows, cols;
  view::IReportViewOwner owner;
  ViewScreen() {
    form->SetBounds(0, 0, kWidth + 100, kHeight + 100);
    form->SetVisible(true);
    view = ui::TWindow::Make<view::TReportView>(form->Handle());
    cols = ui::TWindow::Make<view::TRpRowColHeader>(form->Handle(), true);
    rows = ui::TWindow::Make<view::TRpRowColHeader>(form->Handle(), false);
    cols->SetBounds(40, 0, kWidth, 20);
    rows->SetBounds(0, 20, 40, kHeight);
    view->SetBounds(40, 20, kWidth, kHeight);
    view->SetVisible(true);
    view->SetOwner(&owner);
    view->SetReport(&ViewReport(), false);
    view->SetHeaders(rows.get(), cols.get());
    view->UpdateLayout();
    // Halfway down the report: rows 1 to 500 scrolled out under the frozen first row.
    view->SetFixPoint(0, 0);
    view->ScrollRows(500);
    // The focus and a block of 20 rows by 10 columns selected.
    view->SetFocusCell("C505");
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 10; ++c) view->AddToSelection(core::ColIndexToLetters(2 + c) + std::to_string(505 + r));
    win::UpdateWindow(view->Handle());
  }
  ~ViewScreen() {
    view.reset();
    cols.reset();
    rows.reset();
  }
};

// The view's paint (cells with their states, the selection, the focus frame, the frozen lines,
// the lock mark and the headers' refill) on a bitmap of one screen, as the drawing paints below.
void BM_ViewPaintScreen(benchmark::State& state) {
  ViewScreen screen;
  bench::BitmapCanvas target(kWidth, kHeight);
  for (auto _ : state) {
    win::SetViewportOrgEx(target.canvas.Handle(), 0, 0, nullptr);
    screen.view->PaintReport(target.canvas);
  }
  state.counters["selected"] = screen.view->GetSelectedCount();
}
BENCHMARK(BM_ViewPaintScreen)->Unit(benchmark::kMillisecond);

// The same through the window: erasing, painting and both header windows, clipped by the
// window system.
void BM_ViewPaintWindow(benchmark::State& state) {
  ViewScreen screen;
  for (auto _ : state) {
    screen.view->Invalidate();
    screen.cols->Invalidate();
    screen.rows->Invalidate();
    win::UpdateWindow(screen.view->Handle());
    win::UpdateWindow(screen.cols->Handle());
    win::UpdateWindow(screen.rows->Handle());
  }
}
BENCHMARK(BM_ViewPaintWindow)->Unit(benchmark::kMillisecond);

// The drawing's own paint of the same screen (bench/report_draw's BM_PaintScreen).
void BM_DrawPaintScreen(benchmark::State& state) {
  model::TReportDraw& draw = DrawReport().GetDraw();
  bench::BitmapCanvas target(kWidth, kHeight);
  for (auto _ : state) bench::PaintHalfwayScreen(draw, target.canvas, kWidth, kHeight);
}
BENCHMARK(BM_DrawPaintScreen)->Unit(benchmark::kMillisecond);

}  // namespace
