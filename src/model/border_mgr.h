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
  // The four lines of a cell spanning rowSpan x columnSpan positions.
  view::TBorderBlock GetCellBorders(int row, int column, int rowSpan,
                                    int columnSpan) const;
  // Copies the other manager's table. The copy is independent: an editor's copy changes
  // nothing in the original.
  void Assign(const TBorderMgr& other);

  int TableRows() const { return static_cast<int>(Rows_.size()); }
  int TableColumns() const { return Rows_.empty() ? 0 : static_cast<int>(Rows_[0].size()); }

 private:
  // Positions outside the table read as zero lines and are not written.
  bool Inside(int row, int column) const;
  std::vector<std::vector<TBorderEntry>> Rows_;
};

}  // namespace tw::model
