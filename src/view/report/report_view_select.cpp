// The focus cell and the selection of the report view, moving between cells and the names of
// the selected cells.
#include <algorithm>
#include <strings.h>

#include "core/iterator.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/cell_iterators.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "platform/win/win.h"
#include "ui/controls/formatted_box.h"
#include "view/report/report_view.h"
#include "view/report/report_view_owner.h"
#include "view/report/row_col_header.h"

namespace tw::view {

using namespace win;

namespace {

// The selection keeps names in order without regard to case, as the model looks them up.
bool NameLess(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

// Looks each selected cell up by name only when its turn comes. The names are a copy taken at
// construction, so changing the selection during a walk does not disturb it. HasNext counts names,
// not cells, so Next may still give null for a name that finds no cell.
class TSelectedCellIterator : public model::TCountedIterator {
 public:
  TSelectedCellIterator(model::TReportDraw* draw, std::vector<std::string> names)
      : draw_(draw), names_(std::move(names)) {}
  bool HasNext() override { return index_ < names_.size(); }
  void* Next() override {
    if (index_ >= names_.size()) return nullptr;
    return draw_ ? draw_->getContextCellByName(names_[index_++]) : nullptr;
  }
  void ReservedOp5() override {}

 private:
  model::TReportDraw* draw_;
  std::vector<std::string> names_;
  size_t index_ = 0;
};

}  // namespace

// The high bit of GetKeyState is set while the key is down; the low bit is only a toggle, hence
// the mask.
bool TReportView::ControlDown() const { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

bool TReportView::ShiftDown() const {
  // A handedShift_ of 0 or more overrides the keyboard: 1 counts as Shift held, 0 as released. A
  // negative value lets the real key decide.
  return handedShift_ >= 0 ? handedShift_ == 1 : (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

bool TReportView::IsSelected(const std::string& name) const {
  // The binary search works only while selection_ stays sorted by NameLess, which AddToSelection
  // keeps up. lower_bound gives the first name not less than the wanted one, so the equality test
  // tells a hit from a mere insertion place: with A1 and C1 held, B1 lands on C1 and is refused.
  auto it = std::lower_bound(selection_.begin(), selection_.end(), name, NameLess);
  return it != selection_.end() && strcasecmp(it->c_str(), name.c_str()) == 0;
}

void TReportView::AddToSelection(const std::string& name) {
  // An empty name stands for no cell and is dropped, which lets SetFocusCell("") pass through
  // here. Names that differ only in case are duplicates: a1 is not added beside A1.
  if (name.empty()) return;
  auto it = std::lower_bound(selection_.begin(), selection_.end(), name, NameLess);
  if (it != selection_.end() && strcasecmp(it->c_str(), name.c_str()) == 0) return;
  selection_.insert(it, name);
}

void TReportView::SelectCell(model::TContextCell& cell) {
  // The name is copied before the repaint, because a context cell found by name does not outlive
  // the next look-up.
  const std::string name = cell.GetName();
  AddToSelection(name);
  RepaintCellByName(name);
}

void TReportView::UnselectAll() {
  // The names move to a local list first, so a cell repainted in the loop is no longer found
  // selected.
  const std::vector<std::string> old = std::move(selection_);
  selection_.clear();
  for (const std::string& name : old) RepaintCellByName(name);
}

void TReportView::ClearSelection() {
  // With Ctrl held SetFocusCell leaves the selection alone, so UnselectAll must follow to empty it
  // in that case too.
  SetFocusCell("");
  UnselectAll();
}

void TReportView::ResetSelection() {
  // Unlike ClearSelection this neither repaints nor notifies, so any redraw is left to the caller.
  mouseDown_ = false;
  downPoint_ = {-1, -1};
  selection_.clear();
  focusName_.clear();
}

void TReportView::SetFocusCell(const std::string& name) {
  if (!report_) return;
  // Shift extension is measured from the focus cell, so its remembered end is void once a focus is
  // set.
  extendEnd_.clear();
  // This comes before the early return below: setting the focus to the cell that already has it
  // still shrinks the selection to that cell, unless Ctrl is held.
  if (!ControlDown()) UnselectAll();
  AddToSelection(name);
  if (name == focusName_) return;
  const std::string old = focusName_;
  focusName_ = name;
  // focusName_ already holds the new name here, so both repaints work from the final state.
  RepaintCellByName(old);
  RepaintCellByName(name);
  if (model::TContextCell* cell = name.empty() ? nullptr : draw_->getContextCellByName(name)) {
    if (model::TDataCell* data = cell->ShownData()) {
      if (ui::IFormatedBox* box = data->GetFormatedBox()) {
        // The handler is set before SetFocus, so it is in place as soon as the box can lose the
        // focus. It captures the view by plain pointer, so the view has to outlive any call of it.
        box->SetOnLeave([this](ui::TWindow*, const std::string& direction) { MoveFromBox(direction); });
        box->SetFocus();
      }
    }
  }
  if (!name.empty()) Notify("focuscell", name);
}

void TReportView::SetFocusContextCell(model::TContextCell* cell) { SetFocusCell(cell ? cell->GetName() : ""); }

TReportView* TReportView::GetOtherFocusView() {
  // A view answers for itself while it has a focus cell; only without one does it defer to the
  // owner's current view. The test against this keeps GetFocusCell from calling itself on the same
  // view without end.
  if (!focusName_.empty() || !owner_) return nullptr;
  TReportView* current = owner_->CurrentView();
  return current && current != this ? current : nullptr;
}

model::TContextCell* TReportView::GetFocusCell() {
  if (TReportView* other = GetOtherFocusView()) return other->GetFocusCell();
  if (!draw_ || focusName_.empty()) return nullptr;
  return draw_->getContextCellByName(focusName_);
}

std::string TReportView::GetCurrentCellName() { return focusName_; }

bool TReportView::CanSelectCell(model::TContextCell* cell) {
  // A null cell passes, so a caller that needs a real cell must test for it first.
  if (!cell) return true;
  if (!SelectAny && !cell->IsDataCell()) return false;
  if (!IgnoreFrozen) {
    // The fix point holds the last fixed row in Y and the last fixed column in X: with Y = 2, rows
    // 0 to 2 are refused and row 3 is the first that can pass.
    if (draw_->HasFixRow() && cell->getRow() <= draw_->GetFixPoint().Y) return false;
    if (draw_->HasFixCol() && cell->getCol() <= draw_->GetFixPoint().X) return false;
  }
  const TRect r = cell->GetRect();
  // Hidden rows and columns are skipped; scrolled-out ones are only out of sight.
  if (r.Width() <= 2 && !draw_->IsColScrolledOut(cell->getCol())) return false;
  if (r.Height() <= 2 && !draw_->IsRowScrolledOut(cell->getRow())) return false;
  return true;
}

std::string TReportView::NextCell(const std::string& name, const std::string& direction, bool backward) {
  if (!draw_) return {};
  // An empty name, or one that finds no cell, starts the walk from row 0, column 0.
  int row = 0, col = 0;
  if (model::TContextCell* from = name.empty() ? nullptr : draw_->getContextCellByName(name)) {
    if (from->IsHeader()) return {};
    row = from->getRow();
    col = from->getCol();
  }
  const bool vertical = direction == "v";
  auto step = [&](int r, int c) -> model::TContextCell* {
    if (vertical) return backward ? draw_->FindPriorCellUp(r, c, true) : draw_->FindNextCellDown(r, c, true);
    return backward ? draw_->FindPriorCell(r, c, true) : draw_->FindNextCell(r, c, true);
  };
  model::TContextCell* cell = step(row, col);
  if (!cell || cell->IsHeader()) return {};
  // Every step from the start visits a new slot: the scan ends after one round at most.
  const int64_t limit = static_cast<int64_t>(draw_->getRowCount()) * draw_->getColCount() + 1;
  for (int64_t i = 0; i < limit; ++i) {
    const std::string found = cell->GetName();
    // Back at the start, no cell on the way could be selected. The answer is then the start's
    // direct neighbour, taken without the CanSelectCell test.
    if (found == name) {
      model::TContextCell* last = step(cell->getRow(), cell->getCol());
      return last ? last->GetName() : std::string();
    }
    if (CanSelectCell(cell)) return found;
    cell = step(cell->getRow(), cell->getCol());
    if (!cell) return {};
  }
  return {};
}

core::Ref<core::IIterator> TReportView::GetSelectedCellIterator() {
  return core::Ref<core::IIterator>(new TSelectedCellIterator(draw_, selection_));
}

RECT TReportView::GetSelectionBounds() {
  // The result is in cells, not pixels, and its right and bottom hold distances, not edges: cells
  // at column 1, row 2 and column 3, row 5 give {1, 2, 2, 3}, and a single cell gives 0 for both.
  // All -1 means no bounds.
  if (!draw_ || selection_.empty()) return RECT{-1, -1, -1, -1};
  int minCol = INT32_MAX, minRow = INT32_MAX, maxCol = -1, maxRow = -1;
  for (const std::string& name : selection_) {
    model::TContextCell* cell = draw_->getContextCellByName(name);
    if (!cell || cell->IsHeader()) continue;
    minCol = std::min(minCol, cell->getCol());
    minRow = std::min(minRow, cell->getRow());
    maxCol = std::max(maxCol, cell->getCol());
    maxRow = std::max(maxRow, cell->getRow());
  }
  // maxCol is still -1 when the names led only to headers or to no cell at all.
  if (maxCol < 0) return RECT{-1, -1, -1, -1};
  return RECT{minCol, minRow, maxCol - minCol, maxRow - minRow};
}

void TReportView::SelectAll() {
  if (!draw_) return;
  UnselectAll();
  core::Ref<core::IIterator> cells = draw_->GetAllCellsIterator();
  while (cells->HasNext())
    if (auto* cell = static_cast<model::TContextCell*>(cells->Next())) AddToSelection(cell->GetName());
  // One repaint of the whole view stands in for a repaint per cell.
  Invalidate();
}

void TReportView::SelectRect(const RECT& rect) {
  if (!draw_ || !report_) return;
  RECT r = rect;
  // A drag may run up or to the left, so the corners are put in order before the overlap tests.
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  const TRect area{r.left, r.top, r.right, r.bottom};
  std::vector<std::string> headers;
  for (int i = 0; i < report_->GetHeaderCount(); ++i) {
    if (draw_->IsHeaderVirtual(i)) continue;
    const TRect h = draw_->GetHeaderScreenRect(i);
    // The comparisons are strict, so a header that only touches the area's edge is not met.
    if (h.Left < area.Right && area.Left < h.Right && h.Top < area.Bottom && area.Top < h.Bottom)
      headers.push_back(report_->GetHeaderName(i));
  }
  std::vector<std::string> texts;
  // Headers win: once the rectangle meets one, the cells in it are left out. Headers are listed
  // with commas, as in Rep->H1,Rep->H2, while a block of cells is told by its first and last cell,
  // as in Rep->A1:Rep->C3.
  if (!headers.empty()) {
    for (const std::string& name : headers) {
      AddToSelection(name);
      RepaintCellByName(name);
      texts.push_back(report_->Name + "->" + name);
    }
  } else {
    std::string first, last;
    std::vector<std::string> met;
    core::Ref<core::IIterator> cells = draw_->GetCellIteratorInRect(area);
    // The walk is finished and the names kept before any cell is selected or repainted.
    while (cells->HasNext()) {
      auto* cell = static_cast<model::TContextCell*>(cells->Next());
      if (cell) met.push_back(cell->GetName());
    }
    for (const std::string& name : met) {
      AddToSelection(name);
      RepaintCellByName(name);
    }
    if (!met.empty()) {
      texts.push_back(report_->Name + "->" + met.front());
      if (met.back() != met.front()) texts.push_back(report_->Name + "->" + met.back());
    }
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) joined += (i ? ":" : "") + texts[i];
    texts = {joined};
  }
  std::string selection;
  for (size_t i = 0; i < texts.size(); ++i) selection += (i ? "," : "") + texts[i];
  // A rectangle that met nothing leaves one empty text, so neither the callback nor the
  // notification goes out.
  if (OnCellSelected && !selection.empty()) {
    OnCellSelected(this);
    Notify("cellselected", selection);
  }
}

bool TReportView::ExtendSelectionTo(const std::string& end) {
  if (!draw_ || end.empty() || focusName_.empty()) return false;
  // A context cell found by name lives only until the next look-up: read each one at once.
  model::TContextCell* from = draw_->getContextCellByName(focusName_);
  if (!from || from->IsHeader()) return false;
  const TRect a = from->GetRect();
  model::TContextCell* to = draw_->getContextCellByName(end);
  if (!to || to->IsHeader()) return false;
  const TRect b = to->GetRect();
  // Both ends have been checked by now, so a refused extension leaves the old selection as it was.
  // The focus cell stays the fixed corner, and a later extension replaces this block instead of
  // growing it.
  UnselectAll();
  AddToSelection(focusName_);
  RepaintCellByName(focusName_);
  // One pixel inside the block's edges: the neighbours that touch them stay out.
  SelectRect(RECT{std::min(a.Left, b.Left) + 1, std::min(a.Top, b.Top) + 1, std::max(a.Right, b.Right) - 1,
                  std::max(a.Bottom, b.Bottom) - 1});
  extendEnd_ = end;
  ScrollToCell(end);
  return true;
}

// The cells of rows (columns) first to last: data cells unless any cell may be, spanning one row
// (column) unless any span may.
void TReportView::SelectLines(int first, int last, bool anySpan, bool anyCell, bool rows) {
  if (!draw_) return;
  const int lines = rows ? draw_->getRowCount() : draw_->getColCount();
  const int across = rows ? draw_->getColCount() : draw_->getRowCount();
  std::vector<std::string> names;
  // Both ends are clipped to the existing lines, so a range reaching past the report selects just
  // the part inside it.
  for (int line = std::max(0, first); line <= last && line < lines; ++line)
    for (int i = 0; i < across; ++i) {
      model::TContextCell* cell = rows ? draw_->getContextCell(line, i) : draw_->getContextCell(i, line);
      if (!cell || (!anyCell && !cell->IsDataCell())) continue;
      // For rows the height of a cell counts, for columns its width: a cell two rows high is left
      // out of a row selection, while one two columns wide stays in.
      if (!anySpan && (rows ? cell->RowSpan() : cell->ColSpan()) >= 2) continue;
      names.push_back(cell->GetName());
    }
  for (const std::string& name : names) AddToSelection(name);
  Invalidate();
}

void TReportView::SelectRows(int first, int last, bool anySpan, bool anyCell) {
  SelectLines(first, last, anySpan, anyCell, true);
}

void TReportView::SelectCols(int first, int last, bool anySpan, bool anyCell) {
  SelectLines(first, last, anySpan, anyCell, false);
}

void TReportView::SelectHeaderRange(TRowColHeader* header, int from, int to) {
  if (!ControlDown()) UnselectAll();
  // The drag may end before its start, so the range is ordered here. Any header other than
  // rowHeader_ is taken as the column header.
  if (header == rowHeader_) SelectRows(std::min(from, to), std::max(from, to), false, false);
  else SelectCols(std::min(from, to), std::max(from, to), false, false);
}

std::string TReportView::GetSelectedCellNames(bool dataOnly, const std::string& separator, bool fieldNames,
                                              const std::string& kinds, bool withReport) {
  if (!report_) return {};
  // Commas around both the list and the letter make the search match whole entries: kinds "a,b"
  // becomes ",a,b," and ",b," is found in it.
  const std::string kindList = "," + kinds + ",";
  std::string out;
  bool any = false;
  for (const std::string& name : selection_) {
    model::TCell* cell = report_->FindCell(name);
    if (!cell) continue;
    auto* data = dynamic_cast<model::TDataCell*>(cell);
    if (dataOnly && !data) continue;
    // An empty list or "*" lets every kind through, even cells that are not data cells; a real
    // list admits data cells only.
    if (!kinds.empty() && kinds != "*") {
      if (!data) continue;
      const std::string letter = "," + std::string(1, data->GetDataType()) + ",";
      if (kindList.find(letter) == std::string::npos) continue;
    }
    std::string text = fieldNames && data ? data->GetDbFieldName() : name;
    if (withReport) text = report_->Name + "->" + text;
    // The flag decides on the separator, not the length of out, so an empty field name in first
    // place still gets its separator.
    if (any) out += separator;
    out += text;
    any = true;
  }
  return out;
}

std::string TReportView::GetDataCellNames(const std::string& separator, bool withReport, const std::string& kinds) {
  if (!report_) return {};
  const std::string kindList = "," + kinds + ",";
  std::string out;
  bool any = false;
  // Goes through the report's data cells in index order, whatever is selected, with the same kind
  // filter as GetSelectedCellNames.
  for (int i = 0; i < report_->getDataCellCount(); ++i) {
    model::TDataCell* data = report_->getDataICell(i);
    if (!kinds.empty() && kinds != "*" &&
        kindList.find("," + std::string(1, data->GetDataType()) + ",") == std::string::npos)
      continue;
    std::string text = data->GetName();
    if (withReport) text = report_->Name + "->" + text;
    if (any) out += separator;
    out += text;
    any = true;
  }
  return out;
}

}  // namespace tw::view
