#pragma once
// The report of the drawing benches: 1,000 rows and 50 columns. Captions in the first row and
// column, number cells elsewhere, every tenth row merged in pairs of columns; thin lines
// between all positions; columns 80 wide, rows 22 high, the grid at (50, 50).
#include <memory>
#include <string>

#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "platform/win/win.h"
#include "ui/canvas.h"

namespace tw::bench {

constexpr int kRows = 1000, kCols = 50;

inline std::unique_ptr<model::TDataReport> MakeBigReport() {
  using namespace tw::model;
  auto report = std::make_unique<TDataReport>();
  report->Name = "BIG";
  report->SetRowCount(kRows);
  report->SetColCount(kCols);
  for (int c = 0; c < kCols; ++c)
    report->PlaceNewCell("", 0, c).SetPropText("Text=列" + std::to_string(c));
  for (int r = 1; r < kRows; ++r) {
    report->PlaceNewCell("", r, 0).SetPropText("Text=" + std::to_string(r));
    for (int c = 1; c < kCols; ++c) {
      if (r % 10 == 0 && c % 2 == 1 && c + 1 < kCols) {
        auto& cell = static_cast<TDataCell&>(report->PlaceNewCell("N", r, c, 1, 2));
        cell.SetDataType('N');
        cell.SetValue(std::to_string(r * c));
        ++c;
        continue;
      }
      auto& cell = static_cast<TDataCell&>(report->PlaceNewCell("N", r, c));
      cell.SetDataType('N');
      cell.SetDecLen(2);
      cell.SetValue(std::to_string(r + c));
    }
  }
  TReportDraw& draw = report->GetDraw();
  draw.SetOrigin(50, 50);
  tw::view::TBorderLine line;
  line.Color = 0x808080;
  line.Width = 1;
  for (int r = 0; r < kRows; ++r) {
    draw.SetStoredRowHeight(r, 22);
    for (int c = 0; c < kCols; ++c) {
      draw.Borders().SetBorderLine(r, c, 0, line);
      draw.Borders().SetBorderLine(r, c, 1, line);
    }
  }
  for (int c = 0; c < kCols; ++c) draw.SetStoredColWidth(c, 80);
  return report;
}

// A memory bitmap with a canvas on it, freed with it.
class BitmapCanvas {
 public:
  BitmapCanvas(int width, int height)
      : dc_(win::CreateCompatibleDC(nullptr)), bitmap_(win::CreateImageBitmap(width, height, false)) {
    old_ = win::SelectObject(dc_, bitmap_);
    canvas.SetHandle(dc_);
  }
  ~BitmapCanvas() {
    canvas.SetHandle(nullptr);
    win::SelectObject(dc_, old_);
    win::DeleteObject(bitmap_);
    win::DeleteDC(dc_);
  }
  BitmapCanvas(const BitmapCanvas&) = delete;
  BitmapCanvas& operator=(const BitmapCanvas&) = delete;
  ui::TCanvas canvas;

 private:
  win::HDC dc_;
  win::HBITMAP bitmap_;
  win::HGDIOBJ old_ = nullptr;
};

// One screen of width x height halfway down the report painted by the drawing alone, as a view
// that scrolls by moving the origin up would; the origin is put back afterwards.
inline void PaintHalfwayScreen(model::TReportDraw& draw, ui::TCanvas& canvas, int width, int height) {
  draw.SetTopLeftPt({50, 50 - 11000});
  auto cells = draw.GetCellIteratorInRect({0, 0, width, height});
  draw.PaintCells(canvas, *cells, 0);
  draw.SetTopLeftPt({50, 50});
}

}  // namespace tw::bench
