#pragma once
// The border table of a report drawing: per grid position its left and top border line; the
// right and bottom borders of a cell are the left and top lines of its neighbours, so the table
// has one row and one column more than the grid.
#include <cstdint>
#include <vector>

#include "ui/draw/draw_types.h"

namespace tw::model {

// The left and top line of one grid position.
struct TBorderEntry {
  view::TBorderLine Left;
  view::TBorderLine Top;
  bool operator==(const TBorderEntry&) const = default;
};

class TBorderMgr {
 public:
  // The table becomes (rows + 1) x (columns + 1); entries inside keep their lines, new ones are
  // zero.
  void SetTableSize(int rows, int columns);
  void Clear();
  TBorderEntry GetBorder(int row, int column) const;
  void SetBorder(int row, int column, const TBorderEntry& entry);
  // Side 0 left, 1 top, 2 right (left line of the next column), 3 bottom (top line of the next
  // row); other sides nothing.
  void SetBorderLine(int row, int column, int side, const view::TBorderLine& line);
  // Sides 0 and 1 of a position at once.
  void SetLeftTop(int row, int column, const view::TBorderLine& left,
                  const view::TBorderLine& top) {
    if (!Inside(row, column)) return;
    TBorderEntry& entry = At(row, column);
    entry.Left = left;
    entry.Top = top;
  }
  // The four lines of a cell spanning rowSpan x columnSpan positions.
  view::TBorderBlock GetCellBorders(int row, int column, int rowSpan,
                                    int columnSpan) const;
  // Copies the other manager's table. The copy is independent: an editor's copy changes
  // nothing in the original.
  void Assign(const TBorderMgr& other);

  int TableRows() const { return Rows_; }
  int TableColumns() const { return Columns_; }

 private:
  // Positions outside the table read as zero lines and are not written.
  bool Inside(int row, int column) const {
    return row >= 0 && row < Rows_ && column >= 0 && column < Columns_;
  }
  TBorderEntry& At(int row, int column) {
    return Entries_[static_cast<size_t>(row) * static_cast<size_t>(Columns_) +
                    static_cast<size_t>(column)];
  }
  const TBorderEntry& At(int row, int column) const {
    return const_cast<TBorderMgr*>(this)->At(row, column);
  }
  // Row by row in one block: a report's table is made while it loads, one allocation for all.
  std::vector<TBorderEntry> Entries_;
  int Rows_ = 0, Columns_ = 0;
};

}  // namespace tw::model
