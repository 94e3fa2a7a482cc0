// Painting of the report view: background, cells with the view's drawing state, header cells,
// frozen-pane lines, the lock mark and the icons of picture and attachment cells.
#include <algorithm>

#include "core/commander.h"
#include "core/iterator.h"
#include "core/number_text.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/cells/special_cells.h"
#include "model/defs/lock_info.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_managers.h"
#include "model/task/rights/lock_processor.h"
#include "model/task/task.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/draw_helpers.h"
#include "ui/draw/border_draw.h"
#include "ui/draw/picture_draw.h"
#include "ui/draw/ui_canvas.h"
#include "ui/draw/selection_draw.h"
#include "view/report/report_view.h"
#include "view/report/report_view_owner.h"

namespace tw::view {

using namespace win;

namespace {

// Colour values hold blue in the high byte, so this is pure blue; the focus frame and the
// frozen-pane lines share it.
constexpr ui::TColor kMarkBlue = 0xFF0000;

TRect ToTRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT ToRECT(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

// Gives the logical point shown at the client's top left corner. An unfrozen axis uses its scroll
// bar position. A frozen axis uses the position SetFixPoint saved, because from then on the bar
// only picks how many rows or columns the drawing skips and the origin must stand still. The two
// axes are decided separately.
POINT TReportView::ViewOrigin() const {
  POINT origin{Handle() ? HorzPos() : 0, Handle() ? VertPos() : 0};
  if (draw_) {
    const TPoint fixed = draw_->GetFixScrollPos();
    if (draw_->HasFixCol()) origin.x = fixed.X;
    if (draw_->HasFixRow()) origin.y = fixed.Y;
  }
  return origin;
}

// With the origin at x 120, client x 10 is logical x 130; RectLogicalToDevice is the exact
// reverse.
POINT TReportView::DeviceToLogical(int x, int y) const {
  const POINT o = ViewOrigin();
  return {x + o.x, y + o.y};
}

RECT TReportView::RectLogicalToDevice(const RECT& r) const {
  const POINT o = ViewOrigin();
  return {r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
}

// Shifts the device context so that cells can be drawn at their logical coordinates. The shift has
// to match RectLogicalToDevice, or invalidated areas and painted cells drift apart.
void TReportView::PrepareCanvas(ui::TCanvas& canvas) {
  const POINT o = ViewOrigin();
  SetViewportOrgEx(canvas.Handle(), -o.x, -o.y, nullptr);
}

// The report can be destroyed while the view still points at it, so reportLife_ is asked before
// the pointer is used. Erasing and painting both start here, since either message may come first.
void TReportView::DropFreedReport() {
  if (report_ && !reportLife_.Alive()) SetReport(nullptr, false);
}

// BeginPaint and EndPaint run even without a report: they validate the update region, and without
// them Windows would keep sending paint messages.
void TReportView::PaintMessage() {
  DropFreedReport();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  if (report_) {
    ui::TCanvas canvas;
    canvas.SetHandle(dc);
    PaintReport(canvas);
    // The device context belongs to BeginPaint, so the canvas lets go of it before EndPaint
    // releases it.
    canvas.SetHandle(nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
  }
  EndPaint(Handle(), &ps);
}

// The report colour; while the task shows a rounding balance, with grey horizontal lines on it.
void TReportView::EraseBackground(HDC dc) {
  DropFreedReport();
  if (!report_ || !dc) return;
  // Just the area being erased is filled, not the whole client.
  RECT clip;
  GetClipBox(dc, &clip);
  ui::TCanvas canvas;
  canvas.SetHandle(dc);
  const ui::TColor color = report_->ReadColor();
  model::TTask* task = owner_ ? owner_->Task() : nullptr;
  if (task && task->IsRoundBalanceMode()) {
    ui::FillRectStyled(canvas, clip, color, ui::TBrushStyle::bsHorizontal, 0x808080);
    canvas.Brush.Style = ui::TBrushStyle::bsClear;
  } else {
    canvas.Brush.Color = color;
    canvas.Brush.Style = ui::TBrushStyle::bsSolid;
    canvas.FillRect(clip);
  }
  canvas.SetHandle(nullptr);
}

// Paints in layers: background picture, cells, headers, linked reports, frozen lines, lock mark.
// Later layers lie over earlier ones, so the order matters. The canvas is prepared first because
// the clip box and every layer up to the lock mark rely on logical coordinates.
void TReportView::PaintReport(ui::TCanvas& canvas) {
  if (!report_ || !draw_) return;
  PrepareCanvas(canvas);
  SyncHeaderScroll();
  bool allow = true;
  // A handler that clears the flag stops everything below, including the command refresh and the
  // new close button rectangle.
  if (OnBeforePaint) OnBeforePaint(this, allow);
  if (!allow) return;
  RECT clip;
  GetClipBox(canvas.Handle(), &clip);
  if (IsRectEmpty(&clip)) return;
  // Frames and borders reach slightly beyond a cell, so cells just outside the clip are drawn too.
  // The margin is larger than the 2 pixels RepaintCell adds.
  InflateRect(&clip, 3, 3);
  if (owner_) {
    if (core::ICommander* commander = owner_->Commander()) {
      std::string answer;
      // The answer is not used; the command runs once for each paint that has a visible area.
      commander->Execute(nullptr, "refreshCmdCtrls", answer);
    }
  }
  if (const win::Picture* picture = report_->BackgroundPicture.picture.get()) {
    // The picture covers the larger of client and scroll range, so a small report in a big window
    // still has it everywhere.
    const TRect area{0, 0, std::max(ClientWidth(), HorzRange()), std::max(ClientHeight(), VertRange())};
    DrawBackgroundPicture(canvas, area, report_->BackgroundPicture.dispStyle, *picture);
  }
  // Done before the headers are updated and the cells are fetched, so that both work from the
  // current visibility.
  draw_->UpdateVisibility();
  UpdateRowHeader();
  UpdateColHeader();
  std::vector<std::pair<std::string, std::string>> linked;  // link cells painted: cell, report
  {
    core::Ref<core::IIterator> cells = draw_->GetCellIteratorInRect(ToTRect(clip));
    while (cells->HasNext())
      if (auto* cell = static_cast<model::TContextCell*>(cells->Next())) {
        DrawCellText(canvas, *cell);
        // The cast is tried only when a handler is set; otherwise the list stays empty and the
        // loop after the headers does nothing.
        if (auto* link = OnShowLinkedReport ? dynamic_cast<model::TLinkRptCell*>(cell->GetCell()) : nullptr)
          linked.emplace_back(cell->GetName(), link->LinkedReportName());
      }
  }
  {
    core::Ref<core::IIterator> headers = draw_->GetHeaderIteratorInRect(ToTRect(clip));
    while (headers->HasNext()) {
      auto* cell = static_cast<model::TContextCell*>(headers->Next());
      // Virtual header cells are skipped here, while the loop over ordinary cells has no such
      // test.
      if (cell && !cell->IsVirtual()) DrawCellText(canvas, *cell);
    }
  }
  // The owner places the linked reports' editors; the drawing's shared cell is not kept.
  for (const auto& [name, report] : linked)
    if (model::TContextCell* cell = draw_->getContextCellByName(name)) {
      // The handler gets a clone, because any lookup it causes in the drawing may refill the
      // shared cell.
      std::unique_ptr<model::TContextCell> copy = cell->CloneContext();
      OnShowLinkedReport(this, *copy, report);
    }
  DrawFrozenLines(canvas);
  if (!IsInplace()) DrawLockMark(canvas);
  // In client coordinates, unlike the cells: a client 400 wide gives left 382, right 398, top 2
  // and bottom 18, a 16 pixel square. Without a button the rectangle is emptied, so that no old
  // one remains.
  closeRect_ = owner_ && owner_->ShowsCloseButtons() && owner_->HasCloseButtonTarget()
                   ? RECT{ClientWidth() - 18, 2, ClientWidth() - 2, 18}
                   : RECT{0, 0, 0, 0};
}

// Zero is judged on the stored value, not on the shown text. With hideZero_ on, a numeric "0.00"
// gives no text, while 0.004 keeps its text even if its format rounds it to zero.
std::string TReportView::FormatCellText(model::TContextCell& cell) {
  if (hideZero_) {
    if (model::TDataCell* data = cell.ShownData(); data && data->IsNumeric()) {
      // The default of -1 keeps text that cannot be parsed from being taken for zero; it then goes
      // through the normal display text.
      const long double value = core::ParseFloatDef(data->GetValue(), -1);
      if (value == 0) return {};
    }
  }
  return cell.GetDisplayText();
}

// Collects the flags that DrawCellText acts on and hands to the cell's own drawing. The order
// matters around the handler: it sees focus, selection, calculation and link flags, while the
// hidden, forbidden and print flags are added after it and so hold whatever it did.
uint32_t TReportView::GetCellDrawState(model::TContextCell& cell) {
  uint32_t state = 0;
  const std::string name = cell.GetName();
  if (!focusName_.empty() && name == focusName_) state |= kViewFocus;
  if (IsSelected(name)) state |= kViewSelected;
  // The calculated mark shows only while input is not allowed and permission editing is off.
  if (IsCalcCell(cell) && !IsInputAllowed() && !model::CellPermissionEditMode) state |= kViewCalculated;
  if (cell.HasLink() && IsMouseOverLink(cell)) state |= kViewOverLink;
  if (OnGetCellDrawState) OnGetCellDrawState(cell, state);
  if (cell.IsContentHidden()) state |= kViewHidden;
  if (cell.IsDataCell() && cell.IsEditForbidden()) state |= kViewForbidden;
  if (report_ && report_->InsertPrint) state |= kViewPrintInto;
  return state;
}

// Once initialisation is done the report's expression manager decides, so a cell whose expression
// is disabled does not count. Before that, having an expression is enough. With expClosed_ set no
// cell counts as calculated.
bool TReportView::IsCalcCell(model::TContextCell& cell) {
  if (expClosed_) return false;
  model::TDataCell* data = cell.ShownData();
  if (!data) return false;
  if (IsInitDone()) {
    model::IReportExpMgr* exp = report_ ? report_->GetExpMgr() : nullptr;
    return exp && exp->IsCellExpEnabled(*data);
  }
  return data->CellExp() != nullptr;
}

void TReportView::DrawFocusFrame(ui::TCanvas& canvas, model::TContextCell&, const RECT& rect) {
  RECT r = rect;
  InflateRect(&r, -1, -1);
  const ui::TPenState pen = canvas.Pen;
  const ui::TBrushState brush = canvas.Brush;
  // The not-xor pen combines with what is already there: on white it gives blue, and drawing the
  // same frame again restores the pixels. The old pen and brush are put back afterwards, as later
  // drawing shares the canvas.
  canvas.Pen = ui::TPenState{kMarkBlue, 1, ui::TPenStyle::psSolid, ui::TPenMode::pmNotXor};
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  canvas.Rectangle(r);
  canvas.Pen = pen;
  canvas.Brush = brush;
}

// Tells the caller whether to go on with the standard drawing, which is the case when no handler
// is set. The state is a reference, so the added flag also reaches the caller's later steps.
bool TReportView::DoPaintCell(ui::TCanvas&, model::TContextCell& cell, const RECT& rect,
                              const std::string& rowKey, uint32_t& state) {
  state |= kViewPaintEvent;
  bool result = true;
  if (OnPaintCell) OnPaintCell(this, cell, result, rowKey, state, rect);
  return result;
}

// Draws only the sides where the cell reports itself outermost; a cell in the middle of the report
// collects no sides and draws nothing.
void TReportView::DrawEmptyCellBorders(ui::TCanvas& canvas, model::TContextCell& cell, const RECT& r) {
  int sides = 0;
  if (cell.isRightMost()) sides |= kBorderRight;
  if (cell.IsTopMost()) sides |= kBorderTop;
  if (cell.isLeftMost()) sides |= kBorderLeft;
  if (cell.IsBottomMost()) sides |= kBorderBottom;
  if (!sides) return;
  TUiCanvas ui(canvas);
  DrawCellBorders(ui, ToTRect(r), cell.Borders(), sides);
}

// Draws one cell: state, text, paint handler, standard drawing, then focus or selection marks and
// the icon. A handler that refuses the standard drawing suppresses only that step; marks and icon
// still follow.
void TReportView::DrawCellText(ui::TCanvas& canvas, model::TContextCell& cell) {
  RECT rect = ToRECT(cell.GetRect());
  uint32_t state = GetCellDrawState(cell);
  // A cell without area has nothing to fill, but its outer borders may be wanted and the handler
  // is still called, with its result ignored. Headers take the normal path even when empty.
  if (!cell.IsHeader() && (rect.right <= rect.left || rect.bottom <= rect.top)) {
    if (EmptyBorder && !(state & model::kStatePrinting)) DrawEmptyCellBorders(canvas, cell, rect);
    DoPaintCell(canvas, cell, rect, {}, state);
    return;
  }
  // Buttons and the template row of a variable-length report show no text.
  std::string text;
  auto* fix = dynamic_cast<model::TFixCell*>(cell.GetCell());
  auto* planar = dynamic_cast<model::TReport2*>(report_);
  const bool templateRow = planar && !cell.IsHeader() && cell.getRow() == planar->GetDataRow();
  if (!(fix && fix->IsInputButton()) && !templateRow) text = FormatCellText(cell);
  if (DoPaintCell(canvas, cell, rect, {}, state))
    cell.advDraw(canvas, state, ToTRect(rect), text, {}, 255);
  // A cell being edited gets neither marks nor icon.
  if (state & kViewEditing) return;
  // Focus wins over selection, so a cell with both gets only the frame and is not inverted.
  if (state & kViewFocus) {
    if (cell.IsHeader()) DrawHeaderFrame(rect);
    else DrawFocusFrame(canvas, cell, rect);
  } else if (state & kViewSelected) {
    if (cell.IsHeader()) {
      DrawFocusFrame(canvas, cell, rect);
    } else {
      RECT inv = rect;
      // The inverted area grows by one pixel towards a following row or column, to take in the
      // line between them. In a report of 10 rows a cell at row 9 with span 1 gives 10 < 10, so
      // its bottom edge stays put.
      if (cell.getRow() + cell.RowSpan() < draw_->getRowCount()) ++inv.bottom;
      if (cell.getCol() + cell.ColSpan() < draw_->getColCount()) ++inv.right;
      InvertRect(canvas.Handle(), &inv);
    }
  }
  DrawCellIcon(canvas, cell);
}

// The fix point names the last frozen row and column. With fix.Y at 1, rows 0 and 1 are frozen and
// the line lies one pixel above the top of row 2.
void TReportView::DrawFrozenLines(ui::TCanvas& canvas) {
  if (!draw_->HasFixRow() && !draw_->HasFixCol()) return;
  canvas.Pen = ui::TPenState{kMarkBlue, 1, ui::TPenStyle::psSolid, ui::TPenMode::pmCopy};
  const TPoint origin = draw_->GetTopLeftPt();
  const TPoint fix = draw_->GetFixPoint();
  if (draw_->HasFixRow()) {
    const int y = draw_->GetRowTop(fix.Y + 1) - 1;
    canvas.MoveTo(origin.X, y);
    canvas.LineTo(origin.X + draw_->GetZoomedColsWidth(), y);
  }
  if (draw_->HasFixCol()) {
    const int x = draw_->GetColLeft(fix.X + 1) - 1;
    canvas.MoveTo(x, origin.Y);
    canvas.LineTo(x, origin.Y + draw_->GetZoomedRowsHeight());
  }
}

// Mode "1" marks every report as locked. In other modes the report's own state decides: 0 gives
// the full lock, 1 the partial one, other values no mark. The viewport shift is still active, so
// the mark's place is a logical one.
void TReportView::DrawLockMark(ui::TCanvas& canvas) {
  model::TTask* task = owner_ ? owner_->Task() : nullptr;
  if (!task || !report_) return;
  const TPoint at{29, 29};
  if (task->HasLockProcessor()) {
    model::TRpLockProcessor& locks = task->LockProcessor();
    if (locks.Mode() == "1") {
      DrawSharedBitmap(canvas, at, "lock.bmp");
    } else {
      const int state = locks.GetReportLockState(report_->Name);
      if (state == 0) DrawSharedBitmap(canvas, at, "lock.bmp");
      else if (state == 1) DrawSharedBitmap(canvas, at, "lockpart.bmp");
    }
  }
  // Checked apart from the lock processor, so this mark can also appear for a task without one.
  if (!task->IsEditingLockInfo() && task->LockInfo().GetLockBbh() == "0")
    DrawSharedBitmap(canvas, at, "lock.bmp");
}

void TReportView::DrawCellIcon(ui::TCanvas& canvas, model::TContextCell& cell) {
  model::TDataCell* data = cell.ShownData();
  if (!data) return;
  const char type = data->GetDataType();
  // A cell with an empty value has nothing to open and gets no icon.
  if ((type != 'G' && type != 'A') || data->GetValue().empty()) return;
  const RECT r = ToRECT(cell.GetRect());
  const bool hot = IsOverCellIcon(cell, GetCursorPos());
  DrawSharedBitmap(canvas, TPoint{r.right - 16, r.top}, hot ? "actclosebtn.bmp" : "closebtn.bmp");
}

// ---- repainting

void TReportView::RepaintCell(model::TContextCell& cell) {
  if (!Handle() || !report_) return;
  // A cell of another report's drawing has coordinates of its own, which mean nothing in this
  // view, so its linked report is refreshed instead.
  if (cell.DrawReport() != report_) {
    RefreshLinkedReport(cell);
    return;
  }
  RECT r = RectLogicalToDevice(ToRECT(cell.GetRect()));
  InflateRect(&r, 2, 2);
  InvalidateArea(&r, true);
}

void TReportView::RepaintCellByName(const std::string& name) {
  if (!draw_ || name.empty()) return;
  if (model::TContextCell* cell = draw_->getContextCellByName(name)) RepaintCell(*cell);
}

// Names are not trimmed. "A1,,B2" yields "A1", an empty piece and "B2"; RepaintCellByName ignores
// the empty one, and unknown names as well.
void TReportView::RepaintCells(const std::string& commaNames) {
  size_t start = 0;
  while (start <= commaNames.size()) {
    size_t comma = commaNames.find(',', start);
    if (comma == std::string::npos) comma = commaNames.size();
    RepaintCellByName(commaNames.substr(start, comma - start));
    start = comma + 1;
  }
}

void TReportView::RepaintCellIfVisible(const std::string& name) {
  if (!draw_) return;
  model::TContextCell* cell = draw_->getContextCellByName(name);
  if (cell && IsCellVisible(*cell)) RepaintCell(*cell);
}

// Widens the band to whole merged areas. If row 5 lies in an area covering rows 4 to 6, the band
// runs from the top of row 4 to the top of row 7, as part of a merged cell cannot be refreshed
// alone.
void TReportView::RepaintRow(int row) {
  if (!draw_ || !Handle() || row < 0 || row >= draw_->getRowCount()) return;
  int top = draw_->GetRowTop(row), bottom = draw_->GetRowTop(row + 1);
  for (int col = 0; col < draw_->getColCount(); ++col) {
    int fc, fr, cs, rs;
    draw_->GetCellArea(row, col, fc, fr, cs, rs);
    // A negative column means there is no area at this place to widen the band by.
    if (fc < 0) continue;
    top = std::min(top, draw_->GetRowTop(fr));
    bottom = std::max(bottom, draw_->GetRowTop(fr + rs));
  }
  RECT band = RectLogicalToDevice(RECT{0, top, 0, bottom});
  // Only top and bottom come from the report; the band always spans the full client width.
  band.left = 0;
  band.right = ClientWidth();
  RECT client = ClientRect(), r;
  if (IntersectRect(&r, &band, &client)) InvalidateArea(&r, true);
}

void TReportView::RepaintColumnCells(int col) {
  if (!draw_ || !Handle()) return;
  const POINT o = ViewOrigin();
  // Rows above and below the client are left out, and the limits keep the loop inside the report
  // when a lookup falls outside it.
  const int first = std::max(0, draw_->GetRowAtY(o.y, false));
  const int last = std::min(draw_->getRowCount() - 1, draw_->GetRowAtY(o.y + ClientHeight(), false));
  std::vector<RECT> rects;
  for (int row = first; row <= last; ++row)
    if (model::TContextCell* cell = draw_->getContextCell(row, col)) rects.push_back(ToRECT(cell->GetRect()));
  for (RECT r : rects) {
    r = RectLogicalToDevice(r);
    InflateRect(&r, 2, 2);
    InvalidateArea(&r, true);
  }
}

// Partly visible is enough; a rectangle that only touches the client's edge, or is empty, does not
// count.
bool TReportView::IsRectVisible(const RECT& logical) {
  if (!Handle()) return false;
  RECT device = RectLogicalToDevice(logical), client = ClientRect(), r;
  return IntersectRect(&r, &device, &client) != 0;
}

bool TReportView::IsCellVisible(model::TContextCell& cell) { return IsRectVisible(ToRECT(cell.GetRect())); }

}  // namespace tw::view
