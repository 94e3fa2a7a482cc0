/*
 * Walks a report's cells behind one HasNext/Next pair. The base iterator collects its items once,
 * on the first HasNext, and Next hands them out through ItemAt. The rectangle iterators store grid
 * positions or header indexes instead and ask the drawing for the cell at each step. The list
 * iterator collects nothing and reads the report's lists as it goes.
 */
#include "model/report/cell_iterators.h"

#include <algorithm>
#include <unordered_set>

#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "ui/draw/selection_draw.h"

namespace tw::model {

int TCountedIterator::Release() {
  // The count starts at 0, so a holder must call AddRef before it releases, and the object must
  // live on the heap.
  const int left = --Refs_;
  if (left == 0) delete this;
  return left;
}

bool TCellIterator::HasNext() {
  if (!Filled_) {
    Filled_ = true;
    Fill();
    // The rectangle iterators set Count_ themselves and leave Items_ empty, while the base Fill
    // does the opposite; the larger value is right for both.
    Count_ = std::max(Count_, Items_.size());
  }
  return Position_ < Count_;
}

void* TCellIterator::Next() {
  if (!HasNext()) return nullptr;
  return ItemAt(Position_++);
}

void TCellIterator::Fill() {
  for (int i = 0; i < Report_->GetHeaderCount(); ++i)
    if (Accept(Report_->GetHeader(i))) Items_.push_back(Report_->GetHeader(i));
  for (int row = 0; row < Report_->RowCount(); ++row)
    for (int col = 0; col < Report_->ColCount(); ++col)
      if (TCell* cell = Report_->GetOriginCell(row, col); cell && Accept(cell))
        Items_.push_back(cell);
}

TCellIteratorInRect::TCellIteratorInRect(TReportDraw& draw, const view::TRect& rect,
                                         bool skipHidden)
    : TCellIterator(draw.Report()), Draw_(&draw), Rect_(rect), SkipHidden_(skipHidden) {}

void TCellIteratorInRect::Fill() {
  const int rows = Draw_->getRowCount(), cols = Draw_->getColCount();
  // The limits are clamped to the grid; when nothing remains between them, the loops below do not
  // run.
  const int top = std::max(0, Draw_->GetRowAtY(Rect_.Top, false));
  const int bottom = std::min(Draw_->GetRowAtY(Rect_.Bottom, false), rows - 1);
  const int left = std::max(0, Draw_->GetColAtX(Rect_.Left, false));
  const int right = std::min(Draw_->GetColAtX(Rect_.Right, false), cols - 1);
  std::vector<char> colShown;
  // The first and last columns stay in even at zero width, as the first and last rows do below.
  // Entries count from left: with left 3, column 5 is entry 2.
  for (int col = left; col <= right; ++col)
    colShown.push_back(!SkipHidden_ || col == 0 || col == cols - 1 || Draw_->GetColWidth(col) > 0);
  std::unordered_set<uint64_t> seen;
  for (int row = top; row <= bottom; ++row) {
    if (SkipHidden_ && row != 0 && row != rows - 1 && Draw_->GetRowHeight(row) == 0) continue;
    for (int col = left; col <= right; ++col) {
      if (!colShown[col - left]) continue;
      int firstCol, firstRow, colSpan, rowSpan;
      // Slots of a merged area lead to its first slot: (2,3) and (2,4) of one area both give
      // (2,3), which is then stored once.
      Draw_->GetCellArea(row, col, firstCol, firstRow, colSpan, rowSpan);
      TCell* cell = Report_->GetOriginCell(firstRow, firstCol);
      if (!cell || !Accept(cell)) continue;
      const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(firstCol)) << 32) |
                           static_cast<uint32_t>(firstRow);
      if (seen.insert(key).second) Positions_.emplace_back(firstRow, firstCol);
    }
  }
  Count_ = Positions_.size();
}

void* TCellIteratorInRect::ItemAt(size_t position) {
  // The context cell is shared, so it is fetched only when handed out; a caller must finish with
  // it before asking for the next.
  const auto [row, col] = Positions_[position];
  return Draw_->getContextCell(row, col);
}

THeaderIteratorInRect::THeaderIteratorInRect(TReportDraw& draw, const view::TRect& rect)
    : TCellIterator(draw.Report()), Draw_(&draw), Rect_(rect) {}

void THeaderIteratorInRect::Fill() {
  for (int i = 0;; ++i) {
    TContextCell* header = Draw_->getContextHeader(i);
    if (!header) break;
    view::TRect overlap;
    if (!header->IsVirtual() && view::IntersectCellRange(overlap, header->GetRect(), Rect_))
      Indexes_.push_back(i);
  }
  Count_ = Indexes_.size();
}

void* THeaderIteratorInRect::ItemAt(size_t position) {
  return Draw_->getContextHeader(Indexes_[position]);
}

bool TReportListIterator::HasNext() {
  // Counted anew on each call, so the walk follows a list that changes length on the way.
  const int count =
      List_ == TList::DataCells ? Report_->getDataCellCount() : Report_->GetHeaderCount();
  return Position_ < count;
}

void* TReportListIterator::Next() {
  if (!HasNext()) return nullptr;
  const int at = Position_++;
  if (List_ == TList::DataCells) return Report_->getDataICell(at);
  return Report_->GetHeader(at);
}

}  // namespace tw::model
