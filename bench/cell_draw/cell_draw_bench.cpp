// Drawing cells as a report drawing does: a grid of captions and formatted numbers on a memory
// context, and the value checks of typed numbers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "model/cell.h"
#include "model/fixed_cells.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/draw/ui_canvas.h"

namespace {

using namespace tw;

// Times two paths of the cell model. The grid run builds 200 cells once, then draws them all onto
// an off-screen bitmap in each iteration, so cell construction and GDI setup stay outside the
// timed loop. The number run passes the same text again and again through one data cell's
// ValidateText.
void BM_DrawCellGrid(benchmark::State& state) {
  const int rows = 20, columns = 10, w = 80, h = 24;
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP bitmap = win::CreateImageBitmap(columns * w, rows * h, false);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  std::vector<std::unique_ptr<model::TCell>> cells;
  for (int i = 0; i < rows * columns; ++i) {
    // The column count is even, so i % 2 equals the column's parity: captions fill the even
    // columns, numbers the odd ones.
    if (i % 2) {
      auto cell = std::make_unique<model::TDataCell>();
      cell->SetDataType('N');
      cell->SetDataLen(12);
      cell->SetDecLen(2);
      cell->SetPropText("");
      cell->SetValue(std::to_string(i * 1234.5));
      cells.push_back(std::move(cell));
    } else {
      auto cell = std::make_unique<model::TFixCell>();
      cell->SetPropText("Text=项目合计" + std::to_string(i));
      cells.push_back(std::move(cell));
    }
  }
  {
    // This block ends the canvases before the DC they draw on is torn down.
    ui::TCanvas ucanvas;
    ucanvas.SetHandle(dc);
    view::TUiCanvas canvas(ucanvas);
    for (auto _ : state) {
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
          canvas.SetFontSize(9);
          cells[r * columns + c]->Draw(canvas, {c * w, r * h, (c + 1) * w, (r + 1) * h}, 1.0f, 0);
        }
    }
  }
  state.SetItemsProcessed(state.iterations() * rows * columns);
  // GDI does not delete a bitmap still selected into a DC, so the old one goes back first.
  win::SelectObject(dc, old);
  win::DeleteObject(bitmap);
  win::DeleteDC(dc);
}
BENCHMARK(BM_DrawCellGrid)->Unit(benchmark::kMillisecond);

void BM_ValidateNumbers(benchmark::State& state) {
  model::TDataCell cell;
  cell.SetDataType('N');
  cell.SetDataLen(16);
  cell.SetDecLen(2);
  cell.SetPropText("");
  std::string message;
  for (auto _ : state) {
    std::string text = "1,234,567.891";
    benchmark::DoNotOptimize(cell.ValidateText(text, message, ""));
  }
}
BENCHMARK(BM_ValidateNumbers);

}  // namespace
