/*
 * Keeps border lines in one row-major table where neighbouring cells share a line, so writing a
 * cell's right side also changes the left side of the cell beside it. SetTableSize must run before
 * lines can be stored, since writes outside the table are dropped and reads there give zero lines.
 */
#include "model/border_mgr.h"

#include <algorithm>

namespace tw::model {

void TBorderMgr::SetTableSize(int rows, int columns) {
  if (rows < 0) rows = 0;
  if (columns < 0) columns = 0;
  // A grid of 3 rows and 2 columns needs 4 x 3 entries; the extra ones hold the outer bottom and
  // right lines.
  const int newRows = rows + 1, newColumns = columns + 1;
  if (newRows == Rows_ && newColumns == Columns_) return;
  // Value-initialised: every line of an entry is zero, so the compiler clears the block at once
  // instead of copying a zero entry into each place. Old rows are copied whole.
  std::vector<TBorderEntry> entries(static_cast<size_t>(newRows) * static_cast<size_t>(newColumns));
  // Rows are copied one by one because a new column count shifts where each row starts.
  const int keepColumns = std::min(Columns_, newColumns);
  for (int r = 0; r < std::min(Rows_, newRows); ++r)
    std::copy_n(Entries_.begin() + static_cast<ptrdiff_t>(r) * Columns_, keepColumns,
                entries.begin() + static_cast<ptrdiff_t>(r) * newColumns);
  Entries_.swap(entries);
  Rows_ = newRows;
  Columns_ = newColumns;
}

void TBorderMgr::Clear() {
  Entries_.clear();
  Rows_ = Columns_ = 0;
}

TBorderEntry TBorderMgr::GetBorder(int row, int column) const {
  return Inside(row, column) ? At(row, column) : TBorderEntry();
}

void TBorderMgr::SetBorder(int row, int column, const TBorderEntry& entry) {
  if (Inside(row, column)) At(row, column) = entry;
}

void TBorderMgr::SetBorderLine(int row, int column, int side,
                               const view::TBorderLine& line) {
  int r = row, c = column;
  switch (side) {
    case 0: break;
    case 1: break;
    // The right side of column 4 is stored as the left line of column 5.
    case 2: ++c; break;
    case 3: ++r; break;
    default: return;
  }
  if (!Inside(r, c)) return;
  if (side == 0 || side == 2) At(r, c).Left = line;
  else At(r, c).Top = line;
}

view::TBorderBlock TBorderMgr::GetCellBorders(int row, int column, int rowSpan,
                                              int columnSpan) const {
  view::TBorderBlock block;
  const TBorderEntry here = GetBorder(row, column);
  block.Left = here.Left;
  block.Top = here.Top;
  // A cell at column 1 spanning 2 columns takes its right line from column 3, read in its first
  // row only.
  const int right = column + columnSpan, bottom = row + rowSpan;
  if (Inside(row, right)) block.Right = At(row, right).Left;
  if (Inside(bottom, column)) block.Bottom = At(bottom, column).Top;
  return block;
}

void TBorderMgr::Assign(const TBorderMgr& other) {
  Entries_ = other.Entries_;
  Rows_ = other.Rows_;
  Columns_ = other.Columns_;
}

}  // namespace tw::model
