// The drawing's context cells: lookups by position, name and point, the border block of an
// area, the slot scans, and painting.
#include <algorithm>

#include "core/cell_code.h"
#include "model/cells/context_cell.h"
#include "model/prop_text.h"
#include "model/report/cell_iterators.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/report/report_host.h"

namespace tw::model {

TCell* TReportDraw::GetOriginCell(int row, int col) const {
  return Report_->GetOriginCell(row, col);
}

void TReportDraw::AddNeedPaintListener(const core::TListener& listener) {
  Report_->AddNeedPaintListener(listener);
}

void TReportDraw::RemoveListener(const core::TListener& listener) {
  Report_->RemoveListener(listener);
}

// Creates the one context cell of this drawing at first need. The grid and header lookups refill
// this same object, so a pointer from an earlier lookup shows the new cell after the next one, and
// it dangles once ForgetContextCell has run.
TContextCell& TReportDraw::SharedCell() {
  if (!ContextCell_) ContextCell_ = std::make_unique<TContextCell>();
  return *ContextCell_;
}

void TReportDraw::ForgetContextCell() { ContextCell_.reset(); }

// Any slot of a merged area answers for the whole area, since GetCellArea first leads back to its
// top left slot. An empty slot inside the grid still gets a context, with a null cell and an area
// of one slot.
TContextCell* TReportDraw::getContextCell(int row, int col) {
  if (Report_->IsOutsideGrid(row, col)) return nullptr;
  int firstCol, firstRow, colSpan, rowSpan;
  GetCellArea(row, col, firstCol, firstRow, colSpan, rowSpan);
  TCell* grid = Report_->SlotCell(row, col);
  TCell* linked = grid ? Report_->GetLinkedCell(*grid) : nullptr;
  TContextCell& cell = SharedCell();
  // Without a linked cell the slot's own cell fills both places, so the linked argument is null
  // only when the slot is empty.
  cell.FillGrid(*this, grid, linked ? linked : grid, firstRow, firstCol, rowSpan, colSpan,
                GetCellBorders(firstRow, firstCol));
  return &cell;
}

TContextCell* TReportDraw::getContextHeader(int index) {
  TCell* header = Report_->GetHeader(index);
  if (!header) return nullptr;
  TCell* linked = Report_->GetLinkedCell(*header);
  TContextCell& cell = SharedCell();
  cell.FillHeader(*this, index, header, linked ? linked : header, Report_->GetHeaderName(index),
                  GetHeaderAlign(index));
  return &cell;
}

// A report part that differs from this report's name sends the rest of the reference to the other
// report's drawing, and the answer is then that drawing's shared cell. Header names are tried
// before cell codes, so a header named like a code hides the grid cell.
TContextCell* TReportDraw::getContextCellByName(const std::string& reference) {
  std::string report, name;
  SplitCellReference(reference, report, name);
  if (!report.empty() && report != Report_->Name) {
    TReport* other = Report_->FindReport(report);
    return other && other != Report_ ? other->GetDraw().getContextCellByName(name) : nullptr;
  }
  if (const int header = Report_->IndexOfHeader(name); header >= 0)
    return getContextHeader(header);
  int row = -1, col = -1;
  if (!core::GetRowColByCellName(name, &row, &col)) return nullptr;
  return getContextCell(row, col);
}

// The kind picks the hit test, which matters on an edge: whole mode gives the point to the cell
// after the edge, the other mode to the cell before it. Off the grid, GetRowAtY and GetColAtX give
// -1 or the count, which getContextCell turns into null.
TContextCell* TReportDraw::getContextCellByPos(int x, int y) {
  const std::string kind = Report_->Host().ReportKind(Report_->Name);
  const bool whole = kind.empty() || kind == "RpType_View";
  return getContextCell(GetRowAtY(y, whole), GetColAtX(x, whole));
}

TContextCell* TReportDraw::getContextHeaderByPos(int x, int y) {
  for (int i = 0; i < Report_->GetHeaderCount(); ++i) {
    if (IsHeaderVirtual(i)) continue;
    const view::TRect r = GetHeaderScreenRect(i);
    // Left and top belong to the header, right and bottom do not. Where headers overlap, the
    // lowest index wins.
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return getContextHeader(i);
  }
  return nullptr;
}

// Compares pointers, headers first and then the slots row by row, so a cell missing from both
// costs a walk over the whole grid.
TContextCell* TReportDraw::FindContextCell(const TCell* cell) {
  if (!cell) return nullptr;
  for (int i = 0; i < Report_->GetHeaderCount(); ++i)
    if (Report_->GetHeader(i) == cell) return getContextHeader(i);
  for (int row = 0; row < getRowCount(); ++row)
    for (int col = 0; col < getColCount(); ++col)
      if (Report_->SlotCell(row, col) == cell) return getContextCell(row, col);
  return nullptr;
}

view::TBorderBlock TReportDraw::GetCellBorders(int row, int col) {
  int firstCol, firstRow, colSpan, rowSpan;
  GetCellArea(row, col, firstCol, firstRow, colSpan, rowSpan);
  if (firstCol < 0) return {};
  view::TBorderBlock block = Borders_.GetCellBorders(firstRow, firstCol, rowSpan, colSpan);
  // The data row of a planar report repeats: each repetition gets a line under it.
  const bool bottomDrawn = block.Bottom.Width != 0 && block.Bottom.PenStyle != view::kPenNone;
  if (Report_->IsPlanar() && !bottomDrawn && row == PlanarDataRow()) {
    // Looks at the row just under the data row's area. When no cell begins there, the top line of
    // that area is lent to the data row as its bottom line, always solid but with the borrowed
    // width and colour.
    const int next = firstRow + rowSpan;
    if (next < getRowCount() && !Report_->GetOriginCell(next, col)) {
      int nc, nr, ncs, nrs;
      GetCellArea(next, col, nc, nr, ncs, nrs);
      const view::TBorderLine top = Borders_.GetCellBorders(nr, nc, nrs, ncs).Top;
      block.Bottom.PenStyle = view::kPenSolid;
      block.Bottom.Width = top.Width;
      block.Bottom.Color = top.Color;
    }
  }
  return block;
}

// Walks the grid as one line of slots. With 3 rows of 4 columns, (1,2) is position 6 by rows, so
// the next is 7, or (1,3); by columns it is 2*3+1 = 7, and the next, 8, is (2,2).
TContextCell* TReportDraw::ScanForCell(int row, int col, bool wrap, bool rowsFirst,
                                       bool forward) {
  const int rows = getRowCount(), cols = getColCount();
  const int64_t total = static_cast<int64_t>(rows) * cols;
  if (total <= 0) return nullptr;
  const TCell* start = Report_->SlotCell(row, col);
  // Linear position in the scan order; a start outside the grid is clamped to its edge.
  auto index = [&](int r, int c) -> int64_t {
    return rowsFirst ? static_cast<int64_t>(r) * cols + c : static_cast<int64_t>(c) * rows + r;
  };
  // The limits lie one step outside the line, so a forward scan from -1 starts at slot 0 and a
  // backward scan from the total starts at the last slot.
  int64_t at = std::clamp<int64_t>(index(row, col), -1, total);
  // Every slot is visited at most once, so the scan ends even when nothing else begins.
  for (int64_t step = 0; step < total; ++step) {
    at += forward ? 1 : -1;
    if (at >= total || at < 0) {
      if (!wrap) return nullptr;
      at = forward ? 0 : total - 1;
    }
    const int r = static_cast<int>(rowsFirst ? at / cols : at % rows);
    const int c = static_cast<int>(rowsFirst ? at % cols : at / rows);
    TCell* cell = Report_->GetOriginCell(r, c);
    // Merged areas count at their origin slot alone. The comparison with the start cell matters
    // when a backward scan begins inside a merged area, or a wrapped scan comes round: either
    // would otherwise answer the cell it started from.
    if (cell && cell != start) return getContextCell(r, c);
  }
  return nullptr;
}

TContextCell* TReportDraw::FindNextCell(int row, int col, bool wrap) {
  return ScanForCell(row, col, wrap, true, true);
}

TContextCell* TReportDraw::FindPriorCell(int row, int col, bool wrap) {
  return ScanForCell(row, col, wrap, true, false);
}

TContextCell* TReportDraw::FindNextCellDown(int row, int col, bool wrap) {
  return ScanForCell(row, col, wrap, false, true);
}

TContextCell* TReportDraw::FindPriorCellUp(int row, int col, bool wrap) {
  return ScanForCell(row, col, wrap, false, false);
}

TContextCell* TReportDraw::GetFirstShownCell() {
  for (int row = 0; row < getRowCount(); ++row) {
    for (int col = 0; col < getColCount(); ++col) {
      if (!Report_->IsCellOrigin(row, col)) continue;
      const view::TRect r = GetCellRect(row, col);
      // A cell less than 3 high ends the search of this row, while one at most 2 wide just passes
      // the turn to the next column. Both limits are in zoomed units.
      if (r.Height() < 3) break;
      if (r.Width() > 2) return getContextCell(row, col);
    }
  }
  return nullptr;
}

// Mirror of GetFirstShownCell. A merged area is met at its top left slot, so a plain cell further
// down or right is found before it.
TContextCell* TReportDraw::GetLastShownCell() {
  for (int row = getRowCount() - 1; row >= 0; --row) {
    for (int col = getColCount() - 1; col >= 0; --col) {
      if (!Report_->IsCellOrigin(row, col)) continue;
      const view::TRect r = GetCellRect(row, col);
      if (r.Height() < 3) break;
      if (r.Width() > 2) return getContextCell(row, col);
    }
  }
  return nullptr;
}

core::Ref<core::IIterator> TReportDraw::GetCellIteratorInRect(const view::TRect& zoomed) {
  return core::Ref<core::IIterator>(new TCellIteratorInRect(*this, zoomed, true));
}

core::Ref<core::IIterator> TReportDraw::GetAllCellsIterator() {
  return GetCellIteratorInRect({0, 0, 1000000, 1000000});
}

core::Ref<core::IIterator> TReportDraw::GetHeaderIteratorInRect(const view::TRect& zoomed) {
  return core::Ref<core::IIterator>(new THeaderIteratorInRect(*this, zoomed));
}

// ---- painting

uint32_t TReportDraw::GetCellState(const TContextCell& /*cell*/, uint32_t flags) const {
  // Passes on the printing bit alone; the other paint flags, such as the 0x10 tested in PaintCell,
  // do not reach the cell's state.
  return flags & kStatePrinting;
}

void TReportDraw::PaintCell(ui::TCanvas& canvas, TContextCell& cell, uint32_t flags) {
  // With flag 0x10, a grid cell loses one mask bit for each outer side of the grid it touches: the
  // top left cell of a larger grid draws with 255 - 4 - 2 = 249. Headers keep 255.
  int mask = 255;
  if ((flags & 0x10) && !cell.IsHeader()) {
    if (cell.IsTopMost()) mask &= ~0x4;
    if (cell.isLeftMost()) mask &= ~0x2;
    if (cell.isRightMost()) mask &= ~0x8;
    if (cell.IsBottomMost()) mask &= ~0x10;
  }
  const view::TRect rect = cell.GetRect();
  const std::string text = cell.GetDisplayText();
  cell.advDraw(canvas, GetCellState(cell, flags), rect, text, {}, mask);
}

// The cast is unchecked, so the iterator has to hand out TContextCell pointers; null entries are
// passed over.
void TReportDraw::PaintCells(ui::TCanvas& canvas, core::IIterator& cells, uint32_t flags) {
  while (cells.HasNext())
    if (auto* cell = static_cast<TContextCell*>(cells.Next())) PaintCell(canvas, *cell, flags);
}

void TReportDraw::PaintHeaders(ui::TCanvas& canvas, core::IIterator& headers, uint32_t flags) {
  while (headers.HasNext()) {
    auto* cell = static_cast<TContextCell*>(headers.Next());
    if (cell && !cell->IsVirtual()) PaintCell(canvas, *cell, flags);
  }
}

bool TReportDraw::RunPaintHooks(ui::TCanvas& canvas, TContextCell& cell, const std::string& text,
                                int arg1, int arg2, int stage, const view::TRect& rect) {
  bool goOn = true;
  // Hooks may change the cell's borders while they run; the saved block is put back afterwards, so
  // such a change does not outlast this call. PaintHook runs even if BeforePaintHook cleared goOn,
  // and the final value is the answer.
  const view::TBorderBlock saved = cell.Borders();
  if (BeforePaintHook) BeforePaintHook(canvas, cell, {}, goOn, arg1, arg2, stage, rect);
  if (PaintHook) PaintHook(canvas, cell, text, goOn, arg1, arg2, stage, rect);
  cell.SetBorders(saved);
  return goOn;
}

}  // namespace tw::model
