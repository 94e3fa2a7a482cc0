#include "model/border_mgr.h"

namespace tw::model {

void TBorderMgr::SetTableSize(int rows, int columns) {
  if (rows < 0) rows = 0;
  if (columns < 0) columns = 0;
  Rows_.resize(static_cast<size_t>(rows) + 1);
  for (auto& row : Rows_) row.resize(static_cast<size_t>(columns) + 1);
}

void TBorderMgr::Clear() { Rows_.clear(); }

bool TBorderMgr::Inside(int row, int column) const {
  return row >= 0 && row < TableRows() && column >= 0 && column < TableColumns();
}

TBorderEntry TBorderMgr::GetBorder(int row, int column) const {
  return Inside(row, column) ? Rows_[row][column] : TBorderEntry();
}

void TBorderMgr::SetBorder(int row, int column, const TBorderEntry& entry) {
  if (Inside(row, column)) Rows_[row][column] = entry;
}

void TBorderMgr::SetBorderLine(int row, int column, int side,
                               const view::TBorderLine& line) {
  int r = row, c = column;
  switch (side) {
    case 0: break;
    case 1: break;
    case 2: ++c; break;
    case 3: ++r; break;
    default: return;
  }
  if (!Inside(r, c)) return;
  if (side == 0 || side == 2) Rows_[r][c].Left = line;
  else Rows_[r][c].Top = line;
}

view::TBorderBlock TBorderMgr::GetCellBorders(int row, int column, int rowSpan,
                                              int columnSpan) const {
  view::TBorderBlock block;
  const TBorderEntry here = GetBorder(row, column);
  block.Left = here.Left;
  block.Top = here.Top;
  const int right = column + columnSpan, bottom = row + rowSpan;
  if (Inside(row, right)) block.Right = Rows_[row][right].Left;
  if (Inside(bottom, column)) block.Bottom = Rows_[bottom][column].Top;
  return block;
}

void TBorderMgr::Assign(const TBorderMgr& other) { Rows_ = other.Rows_; }

}  // namespace tw::model
