// One page down in a grid over 100,000 rows, reading and painting included, against painting
// a page whose rows are already loaded: once with texts painted before (the text layer keeps
// their layouts) and once with texts that are new to the painter, as a page down's are.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/win/win.h"
#include "ui/canvas.h"
#include "view/grid/counting_rows.h"
#include "view/grid/rp_grid.h"

namespace {

using namespace tw;

constexpr int kRecords = 100000;
constexpr int kVisibleRows = 30;

// The hooks a report's grid fills, as small as a grid that shows texts needs.
class TextGrid : public view::TRpGrid {
 public:
  explicit TextGrid(win::HWND parent) : TRpGrid(parent) {}
  void CellClicked(int, int, bool&, int) override {}
  void CellDblClicked(int, int, bool&, int) override {}
  void AfterEditValue(int, int, const std::string&) override {}
  int BeginDataAccess() override { return 0; }
  void EndDataAccess(int) override {}
  void PositionDataOnRow(int) override {}
  void DrawCellText(int, int, const std::string& text, const win::RECT& rect, int) override {
    PaintCanvas().TextRect(rect, rect.left + 2, rect.top + 3, text);
  }
};

struct Bench {
  testing::CountingRows rows{{"A", "B", "C", "D", "E", "F"}};
  std::unique_ptr<ui::TWindow> form = ui::TWindow::MakeTopLevel();
  std::unique_ptr<TextGrid> grid;
  Bench() {
    rows.Fill(kRecords);
    form->SetBounds(0, 0, 760, kVisibleRows * 20 + 60);
    form->SetVisible(true);
    grid = ui::TWindow::Make<TextGrid>(form->Handle());
    grid->SetBounds(0, 0, 720, kVisibleRows * 20);
    grid->SetClientHeight(kVisibleRows * 20);
    grid->SetVisible(true);
    grid->SetData(&rows);
    win::PaintNow(form->Handle());
  }
};

void BM_PageDownReadingAndPainting(benchmark::State& state) {
  Bench b;
  b.rows.ResetCounts();
  for (auto _ : state) {
    if (b.grid->Dataview().Filled() < kVisibleRows) {
      state.PauseTiming();
      b.grid->GotoFirstPage();
      win::PaintNow(b.form->Handle());
      state.ResumeTiming();
    }
    b.grid->PageDown();
    win::PaintNow(b.form->Handle());
  }
  state.counters["field reads/page"] =
      benchmark::Counter(static_cast<double>(b.rows.FieldReads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageDownReadingAndPainting)->Unit(benchmark::kMicrosecond);

void BM_PaintingALoadedPage(benchmark::State& state) {
  Bench b;
  b.grid->PageDown();
  win::PaintNow(b.form->Handle());
  for (auto _ : state) {
    b.grid->Invalidate();
    win::PaintNow(b.form->Handle());
  }
}
BENCHMARK(BM_PaintingALoadedPage)->Unit(benchmark::kMicrosecond);

void BM_PaintingALoadedPageOfNewTexts(benchmark::State& state) {
  Bench b;
  int next = kRecords;
  for (auto _ : state) {
    state.PauseTiming();
    // Texts shaped like the records', never painted before.
    for (int row = 0; row < kVisibleRows; ++row, ++next) {
      b.grid->SetCellText(row, 0, "r" + std::to_string(next));
      for (int column = 1; column < b.grid->ColCount(); ++column)
        b.grid->SetCellText(row, column, std::to_string(next) + "." + std::to_string(column));
    }
    state.ResumeTiming();
    b.grid->Invalidate();
    win::PaintNow(b.form->Handle());
  }
}
BENCHMARK(BM_PaintingALoadedPageOfNewTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
