// Scrolling of the report view: scroll ranges, frozen panes that scroll by whole rows and
// columns, and bringing cells and rectangles into view.
#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "platform/win/win.h"
#include "view/report/report_view.h"
#include "view/report/row_col_header.h"

namespace tw::view {

using namespace win;

namespace {

// Clears the resize handling while the bars change (showing a bar resizes the client).
struct TResizeGuard {
  bool& flag;
  bool saved;
  // Keeps the earlier value instead of assuming true, so guards may be nested.
  explicit TResizeGuard(bool& f) : flag(f), saved(f) { flag = false; }
  ~TResizeGuard() { flag = saved; }
};

}  // namespace

// The zoomed length of the report along an axis, scrolled-out rows and columns counted: the
// scroll range must not shrink while frozen panes scroll.
int TReportView::TotalZoomedSize(bool columns) const {
  // Each length is rounded on its own before adding. Three columns of 25 at zoom 1.5 give 38 each,
  // so 114, not the 112.5 of the unrounded sum. Needs a drawing; both callers check for it first.
  model::TReportDraw& d = *draw_;
  const float zoom = columns ? d.ZoomH() : d.ZoomV();
  int64_t sum = columns ? d.GetTopLeftPt().X : d.GetTopLeftPt().Y;
  const int n = columns ? d.getColCount() : d.getRowCount();
  for (int i = 0; i < n; ++i) {
    const bool shown = columns ? d.IsColVisible(i, true) : d.IsRowVisible(i, true);
    if (shown)
      sum += core::RoundEven((columns ? d.StoredColWidth(i) : d.StoredRowHeight(i)) * static_cast<double>(zoom));
  }
  // The cap leaves room for callers to add their margin without overflowing an int.
  return static_cast<int>(std::min<int64_t>(sum, 0x3FFFFFFF));
}

void TReportView::UpdateScrollRanges() {
  UpdateHorzScrollRange();
  UpdateVertScrollRange();
}

void TReportView::UpdateHorzScrollRange() {
  if (!Handle()) return;
  if (!draw_) {
    SetHorzRange(0);
    return;
  }
  TResizeGuard guard(ResizeHandling);
  // The width of the frozen strip as seen in the client, measured to the first unfrozen column.
  const int cornerX = draw_->GetColLeft(draw_->GetFixPoint().X + 1) - ViewOrigin().x;
  const int total = TotalZoomedSize(true);
  if (draw_->HasFixCol()) {
    // Range and page both leave out the frozen strip. With a total of 1200, a strip of 200 and a
    // client 800 wide, the range is 1050 and the page 600, so the bar travels 450.
    SetHorzRange(total - cornerX + 50);
    SetHorzPage(ClientWidth() - cornerX);
    return;
  }
  int range = total + 50;
  const win::Picture* picture = report_->BackgroundPicture.picture.get();
  // A picture in display style 0 can widen the range: a report 500 wide gives 550, and a picture
  // 800 wide raises that to 850.
  if (picture && report_->BackgroundPicture.dispStyle == 0 && range < picture->width)
    range = picture->width + 50;
  SetHorzRange(range);
  SetHorzPage(ClientWidth());
  // Showing or hiding the bar changes the client size; the guard above keeps that from being
  // handled in the middle of this update.
  ShowScrollBar(Handle(), SB_HORZ, ClientWidth() < range);
}

void TReportView::UpdateVertScrollRange() {
  if (!Handle()) return;
  if (!draw_) {
    SetVertRange(0);
    return;
  }
  TResizeGuard guard(ResizeHandling);
  const int cornerY = draw_->GetRowTop(draw_->GetFixPoint().Y + 1) - ViewOrigin().y;
  const int total = TotalZoomedSize(false);
  if (draw_->HasFixRow()) {
    // While rows are frozen the range can grow but not shrink here, which is why SetFixPoint sets
    // it to 0 before asking for new ranges.
    SetVertRange(std::max(VertRange(), total - cornerY + 50));
    SetVertPage(ClientHeight() - cornerY);
    return;
  }
  int range = total + 50;
  const win::Picture* picture = report_->BackgroundPicture.picture.get();
  if (picture && report_->BackgroundPicture.dispStyle == 0 && range < picture->height)
    range = picture->height + 50;
  SetVertRange(range);
  SetVertPage(ClientHeight());
  ShowScrollBar(Handle(), SB_VERT, ClientHeight() < range);
}

// Bar 0 is horizontal and 1 vertical. A frozen axis moves by whole rows or columns, the other by
// pixels through the base class.
void TReportView::ScrollTo(int position, int bar) {
  if (bar == 1 && draw_ && draw_->HasFixRow()) ScrollRowsTo(position);
  else if (bar == 0 && draw_ && draw_->HasFixCol()) ScrollColsTo(position, true);
  else TScrollWindow::ScrollTo(position, bar);
  SyncHeaderScroll();
  if (draw_) {
    // The content has moved under a resting mouse, so a mouse move is replayed to bring the state
    // under the pointer up to date.
    const POINT p = GetCursorPos();
    DoMouseMove(p.x, p.y);
  }
  PlaceCloseButton();
}

// A frozen axis scrolls by whole columns (rows): the bar's share of its travel picks how many of
// the unfrozen ones are scrolled out, keeping at least two of them. True when that count changed.
bool TReportView::ScrollFrozenTo(int position, bool columns) {
  const int travel = columns ? HorzRange() - HorzPage() : VertRange() - VertPage();
  position = std::clamp(position, 0, std::max(0, travel));
  const double f = travel > 0 ? static_cast<double>(position) / travel : 0;
  // The bar follows the requested position even when the count below stays the same, so small
  // drags are not lost.
  if (columns) SetHorzPos(position);
  else SetVertPos(position);
  const int fix = columns ? draw_->GetFixPoint().X : draw_->GetFixPoint().Y;
  const int free = (columns ? draw_->getColCount() : draw_->getRowCount()) - fix;
  // With 20 unfrozen columns and position 225 of a travel of 450, 10 are scrolled out; at the very
  // end 20 is cut to 18. With fewer than two unfrozen ones n turns negative and nothing is
  // scrolled.
  const int n = std::min(core::RoundEven(free * f), free - 2);
  int& scrolled = columns ? draw_->ScrolledCols : draw_->ScrolledRows;
  if (n == scrolled || n < 0 || free < n) return false;
  scrolled = n;
  return true;
}

// With update set the window is painted at once instead of when the next paint message arrives.
void TReportView::ScrollColsTo(int position, bool update) {
  if (!ScrollFrozenTo(position, true)) return;
  UpdateColHeader();
  Invalidate();
  if (update) UpdateWindow(Handle());
}

void TReportView::ScrollRowsTo(int position) {
  if (!ScrollFrozenTo(position, false)) return;
  UpdateRowHeader();
  Invalidate();
}

// By whole columns (rows) when frozen, else by lines of the bar.
void TReportView::ScrollFrozenBy(int count, bool columns) {
  if (!draw_) return;
  const int bar = columns ? 0 : 1;
  const bool frozen = columns ? draw_->HasFixCol() : draw_->HasFixRow();
  if (!frozen) {
    // One step on an unfrozen axis is 30 pixels.
    ScrollTo((columns ? HorzPos() : VertPos()) + count * 30, bar);
    return;
  }
  const int n = std::max(0, (columns ? draw_->ScrolledCols : draw_->ScrolledRows) + count);
  const int free = columns ? draw_->getColCount() - draw_->GetFixPoint().X
                           : draw_->getRowCount() - draw_->GetFixPoint().Y;
  if (free <= 0) return;
  const int travel = columns ? HorzRange() - HorzPage() : VertRange() - VertPage();
  // The reverse of the sum in ScrollFrozenTo. Going from 4 to 5 of 20 columns with a travel of 450
  // asks for 112, which is turned back into 4.98 and rounded to 5.
  ScrollTo(core::RoundEven(static_cast<double>(n) * travel / free), bar);
}

void TReportView::ScrollCols(int count) { ScrollFrozenBy(count, true); }
void TReportView::ScrollRows(int count) { ScrollFrozenBy(count, false); }

void TReportView::ScrollBarTo(int position, bool vertical) {
  SendMessage(Handle(), vertical ? ui::CM_VSCROLLTO : ui::CM_HSCROLLTO, static_cast<WPARAM>(position), 0);
}

// Takes row before column, while the drawing takes column first. The current scroll position must
// be saved before the bars are set to 0, because ViewOrigin uses it for a frozen axis from then
// on.
void TReportView::SetFixPoint(int row, int col) {
  if (!draw_) return;
  draw_->SetFixPoint(col, row);
  draw_->SetFixScrollPos({HorzPos(), VertPos()});
  draw_->ScrolledCols = draw_->ScrolledRows = 0;
  SetHorzPos(0);
  SetVertPos(0);
  SetVertRange(0);
  UpdateScrollRanges();
  UpdateRowHeader();
  UpdateColHeader();
  SyncHeaderScroll();
  Invalidate();
}

void TReportView::FreezeAtCell(const std::string& name) {
  model::TContextCell* cell = draw_ && !name.empty() ? draw_->getContextCellByName(name) : nullptr;
  // The cell becomes the first unfrozen one: row 3, column 2 freezes up to row 2 and column 1. A
  // cell in row 0 gives -1, the same value used below to freeze nothing.
  if (cell && !cell->IsHeader()) SetFixPoint(cell->getRow() - 1, cell->getCol() - 1);
  else SetFixPoint(-1, -1);
}

int TReportView::GetFixRow() const { return draw_ ? draw_->GetFixPoint().Y : -1; }
int TReportView::GetFixCol() const { return draw_ ? draw_->GetFixPoint().X : -1; }
bool TReportView::IsRowColLocked() const { return draw_ && (draw_->HasFixRow() || draw_->HasFixCol()); }

// Frozen axes are handled here by whole rows and columns; ScrollRectIntoView then does the
// unfrozen ones by pixels. Header cells go straight to that last step.
void TReportView::ScrollCellIntoView(model::TContextCell& cell) {
  if (!draw_ || !Handle()) return;
  // The cell's place, kept before scrolling refills the drawing's shared cell.
  const int row = cell.getRow(), col = cell.getCol();
  const int rowSpan = cell.RowSpan(), colSpan = cell.ColSpan();
  const bool header = cell.IsHeader();
  const std::string name = cell.GetName();
  if (!header) {
    const TPoint fix = draw_->GetFixPoint();
    // With the fix row at 1 and 5 rows scrolled out, rows 2 to 6 are hidden. Row 4 gives -3, which
    // leaves rows 2 and 3 hidden and row 4 first below the frozen ones.
    if (draw_->HasFixRow() && draw_->IsRowScrolledOut(row))
      ScrollRows(-((fix.Y + draw_->ScrolledRows - row) + 1));
    if (draw_->HasFixCol() && draw_->IsColScrolledOut(col))
      ScrollCols(-((fix.X + draw_->ScrolledCols - col) + 1));
    const POINT o = ViewOrigin();
    TRect r = draw_->AreaToRect(col, row, colSpan, rowSpan);
    // A cell wider than the client can never fit, so it is not chased.
    if (draw_->HasFixCol() && col > fix.X && ClientWidth() >= r.Width()) {
      if (r.Left < o.x + (draw_->GetColLeft(fix.X + 1) - o.x)) {
        ScrollCols(-colSpan);
      } else if (r.Right > o.x + ClientWidth()) {
        const int atRight = draw_->GetColAtX(r.Right - 1, false);
        const int atClient = draw_->GetColAtX(o.x + ClientWidth() - 1, false);
        // If the cell ends in column 12 and the client in column 9, 4 columns are scrolled out.
        ScrollCols(atRight - atClient + 1);
      }
    }
    // Taken again, because the column scrolling above may have changed the drawing.
    r = draw_->AreaToRect(col, row, colSpan, rowSpan);
    if (draw_->HasFixRow() && row > fix.Y && ClientHeight() >= r.Height()) {
      if (r.Bottom > o.y + ClientHeight()) {
        const int atBottom = draw_->GetRowAtY(r.Bottom - 1, false);
        const int atClient = draw_->GetRowAtY(o.y + ClientHeight() - 1, false);
        ScrollRows(atBottom - atClient + 1);
      }
    }
  }
  // Looked up by name again: the scrolling may have refilled the cell passed in, or left the name
  // without a cell.
  model::TContextCell* again = draw_->getContextCellByName(name);
  if (!again) return;
  const TRect r = again->GetRect();
  ScrollRectIntoView(RECT{r.Left, r.Top, r.Right, r.Bottom});
}

// Leaves an axis alone if it is frozen or the rectangle is larger than the client. For a client
// 400 wide at position 0, a right edge of 500 scrolls to 101, leaving one pixel to spare.
void TReportView::ScrollRectIntoView(const RECT& logical) {
  if (!draw_ || !Handle()) return;
  if (!draw_->HasFixCol() && ClientWidth() >= logical.right - logical.left) {
    const int pos = HorzPos();
    if (logical.left < pos) ScrollTo(logical.left - 1, 0);
    else if (logical.right > pos + ClientWidth()) ScrollTo(logical.right - ClientWidth() + 1, 0);
  }
  if (!draw_->HasFixRow() && ClientHeight() >= logical.bottom - logical.top) {
    const int pos = VertPos();
    if (logical.top < pos) ScrollTo(logical.top - 1, 1);
    else if (logical.bottom > pos + ClientHeight()) ScrollTo(logical.bottom - ClientHeight() + 1, 1);
  }
  UpdateWindow(Handle());
}

void TReportView::ScrollToCell(const std::string& name) {
  if (!draw_) return;
  if (model::TContextCell* cell = draw_->getContextCellByName(name)) ScrollCellIntoView(*cell);
}

}  // namespace tw::view
