// Hit testing and painting a report of 1,000 rows and 50 columns.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "big_report.h"
#include "core/iterator.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "platform/win/win.h"
#include "ui/canvas.h"

namespace {

using namespace tw::model;

using tw::bench::kCols;
using tw::bench::kRows;

// Built on the first call and shared by all benchmarks here, so a zoom set by one stays for the
// next; each therefore sets its own before measuring.
TDataReport& Report() {
  static std::unique_ptr<TDataReport> report = tw::bench::MakeBigReport();
  return *report;
}

void BM_HitTestPoint(benchmark::State& state) {
  TReportDraw& draw = Report().GetDraw();
  // At this zoom a column is 80 * 1.25 = 100 pixels wide and a row 22 * 1.25 = 27.5 high, hence
  // the factors 100 and 27 below.
  draw.SetZoom(1.25f, 1.25f);
  int i = 0;
  for (auto _ : state) {
    // Large strides scatter successive points over the grid: i = 1 gives x = 60 + 7919 % 5000 =
    // 2979 and y = 60 + 104729 % 27000 = 23789.
    const int x = 60 + (i * 7919) % (kCols * 100);
    const int y = 60 + (i * 104729) % (kRows * 27);
    TContextCell* cell = draw.getContextCell(draw.GetRowAtY(y, false), draw.GetColAtX(x, false));
    benchmark::DoNotOptimize(cell);
    ++i;
  }
}
BENCHMARK(BM_HitTestPoint);

void BM_HitTestByPos(benchmark::State& state) {
  TReportDraw& draw = Report().GetDraw();
  draw.SetZoom(1.0f, 1.0f);
  int i = 0;
  for (auto _ : state) {
    const int x = 60 + (i * 7919) % (kCols * 80);
    const int y = 60 + (i * 104729) % (kRows * 22);
    // One call takes the pixel position directly, where BM_HitTestPoint looks up row and column
    // separately.
    benchmark::DoNotOptimize(draw.getContextCellByPos(x, y));
    ++i;
  }
}
BENCHMARK(BM_HitTestByPos);

// One screen of 1280 x 800 pixels at a place halfway down the report.
void BM_PaintScreen(benchmark::State& state) {
  TReportDraw& draw = Report().GetDraw();
  draw.SetZoom(1.0f, 1.0f);
  tw::bench::BitmapCanvas target(1280, 800);
  // The helper puts the origin back after painting, so every iteration paints the same rows.
  for (auto _ : state) tw::bench::PaintHalfwayScreen(draw, target.canvas, 1280, 800);
}
BENCHMARK(BM_PaintScreen)->Unit(benchmark::kMillisecond);

// The whole report (50,000 cells) on one large bitmap.
void BM_PaintWholeReport(benchmark::State& state) {
  TReportDraw& draw = Report().GetDraw();
  draw.SetZoom(0.5f, 0.5f);
  // The size is read after the zoom is set, so the bitmap matches the halved drawing.
  tw::bench::BitmapCanvas target(draw.GetWidth(), draw.GetHeight());
  for (auto _ : state) {
    auto cells = draw.GetAllCellsIterator();
    draw.PaintCells(target.canvas, *cells, 0);
  }
  // Puts the shared report back to full size.
  draw.SetZoom(1.0f, 1.0f);
}
BENCHMARK(BM_PaintWholeReport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
