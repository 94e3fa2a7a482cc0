// Mouse of the report view: clicks, double and right clicks, the rubber band, moving and
// resizing header cells, panning, hints and cursors, and the queued mouse notices.
#include <algorithm>
#include <cstdio>

#include "core/listeners.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/prop_text.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/task/rights/lock_processor.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/draw_helpers.h"
#include "ui/controls/hint_window.h"
#include "ui/dialogs/shell_open.h"
#include "ui/draw/selection_draw.h"
#include "ui/draw/ui_canvas.h"
#include "ui/win_canvas.h"
#include "view/report/header_handles.h"
#include "view/report/mouse_notices.h"
#include "view/report/report_view.h"
#include "view/report/report_view_owner.h"

namespace tw::view {

using namespace win;

namespace {

constexpr ui::TColor kMarkBlue = 0xFF0000;
constexpr RECT kLockMarkRect{29, 29, 45, 45};

// Right and bottom edges lie outside, as usual for Windows rectangles: with kLockMarkRect, 44 is
// still inside and 45 is not.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
TRect ToTRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT ToRECT(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// The option is compared without regard to case, and anything other than "true" leaves the header
// cells movable.
bool FixedHeaderCells(model::TReport& report) {
  return text::AnsiLowerCase(report.Host().GetOption("fixheadcell")) == "true";
}

}  // namespace

// ---- queries

POINT TReportView::GetCursorPos() {
  // The method hides the Windows function of the same name, hence the qualified call. The point
  // goes from screen to client to logical coordinates, so it can be compared directly with cell
  // rectangles.
  POINT p{0, 0};
  ::win::GetCursorPos(&p);
  if (Handle()) ScreenToClient(Handle(), &p);
  return DeviceToLogical(p.x, p.y);
}

model::TContextCell* TReportView::CellAtPos(int x, int y) {
  if (!draw_) return nullptr;
  // Header cells are tried first, so where one lies over a grid cell the header gets the click.
  if (model::TContextCell* header = draw_->getContextHeaderByPos(x, y)) return header;
  return draw_->getContextCellByPos(x, y);
}

// Tests the drawn text rather than the whole cell, so a link cell's blank area does not count. It
// reads the live cursor position, not a point from the caller.
bool TReportView::IsMouseOverLink(model::TContextCell& cell) {
  if (!Handle() || !cell.GetCell() || !cell.GetCell()->IsLinkCell()) return false;
  const POINT p = GetCursorPos();
  ui::TCanvas measure;
  measure.SetHandle(ui::SharedMemoryDC());
  std::vector<TRect> rects;
  cell.GetTextRects(measure, 0, rects);
  // The memory DC is shared, so it is taken off the temporary canvas as soon as the text has been
  // measured.
  measure.SetHandle(nullptr);
  for (const TRect& r : rects)
    if (Inside(ToRECT(r), p)) return true;
  return false;
}

// The 16 x 16 icon at the top right of a picture or attachment cell that holds a file.
bool TReportView::IsOverCellIcon(model::TContextCell& cell, POINT logical) {
  model::TDataCell* data = cell.ShownData();
  if (!data || data->GetValue().empty()) return false;
  const char type = data->GetDataType();
  if (type != 'G' && type != 'A') return false;
  const TRect r = cell.GetRect();
  // For a cell with right edge 200 and top 40, the icon covers x from 184 to 199 and y from 40 to
  // 55.
  return Inside(RECT{r.Right - 16, r.Top, r.Right, r.Top + 16}, logical);
}

bool TReportView::IsMouseOverCellIcon() {
  const POINT p = GetCursorPos();
  model::TContextCell* cell = CellAtPos(p.x, p.y);
  return cell && IsOverCellIcon(*cell, p);
}

// Leaves one pixel free on each side of the cell's rectangle.
RECT TReportView::GetCellPictureRect(model::TContextCell& cell) {
  RECT r = ToRECT(cell.GetRect());
  InflateRect(&r, -1, -1);
  return r;
}

// ---- notices

void TReportView::SendMouseDownNotice(const char* button) {
  POINT screen{0, 0};
  ::win::GetCursorPos(&screen);
  char param[80];
  std::snprintf(param, sizeof param, "report x=%d;y=%d;button=%s", static_cast<int>(screen.x),
                static_cast<int>(screen.y), button);
  Notify("mousedown", param);
  if (focusName_.empty()) Notify("focusrpf", report_ ? report_->Name : std::string());
}

void TReportView::PostMouseOverCell(int x, int y, bool withSum) {
  core::Ref<TMouseOverCellNotify> notice(new TMouseOverCellNotify(x, y, this));
  // The selection sum is asked for only when the caller wants it, an owner exists and the report
  // is not a TReport2.
  if (withSum && owner_ && !dynamic_cast<model::TReport2*>(report_))
    notice->Map().setValue("calcselectvalue", owner_->GetSelectionSumText(*this));
  listeners_->PostNotify(core::Ref<core::IAsynNotifyInfo>(notice.get()), kMouseOverKey);
}

void TReportView::PostClickCell(int x, int y, int bk) {
  model::TTask* task = owner_ ? owner_->Task() : nullptr;
  // No click notice is queued while lock information is being edited, while input is allowed or
  // during a query by example.
  if ((task && task->IsEditingLockInfo()) || IsInputAllowed() || (owner_ && owner_->InQueryByExample()))
    return;
  core::Ref<TClickCellNotify> notice(new TClickCellNotify(x, y, this));
  notice->Map().setInt("bk", bk);
  listeners_->PostNotify(core::Ref<core::IAsynNotifyInfo>(notice.get()), kClickKey);
}

void TReportView::AddMouseOverListener(const core::TListener& listener) { listeners_->AddListener(kMouseOverKey, listener); }
void TReportView::AddClickListener(const core::TListener& listener) { listeners_->AddListener(kClickKey, listener); }
void TReportView::RemoveMouseListener(const core::TListener& listener) { listeners_->RemoveListener(-1, listener); }

// ---- mouse messages

void TReportView::LeftDown(WPARAM, int x, int y) {
  if (!report_) return;
  // The mouse is captured so that the move and release messages arrive even when the pointer
  // leaves the window.
  SetCapture(Handle());
  const POINT p = DeviceToLogical(x, y);
  DoMouseDown(p.x, p.y);
  // DoMouseDown is a hook that may take the capture away. In that case the press is not recorded,
  // and later moves start no rubber band or header drag.
  if (GetCapture() == Handle()) {
    ::win::SetFocus(Handle());
    downPoint_ = lastPoint_ = p;
    mouseDown_ = true;
    bandDrawn_ = false;
    dragHandle_ = -1;
  }
  downName_.clear();
  model::TContextCell* cell = CellAtPos(p.x, p.y);
  if (!cell) return;
  if (cell->IsHeader()) {
    // The header becomes the focus at once, without a notice.
    const std::string name = cell->GetName();
    const std::string old = focusName_;
    if (name != old) {
      focusName_ = name;
      AddToSelection(name);
      RepaintCellByName(old);
      RepaintCellByName(name);
    }
    // downName_ is what allows a header to be dragged. With fixed header cells it stays empty, so
    // the header can be focused but ResizeHeaderBy rejects any change.
    if (!FixedHeaderCells(*report_)) downName_ = name;
    return;
  }
  // A press on the icon passes the cell to ClearCell, which does nothing in this class and is
  // there for editors to override.
  if (IsOverCellIcon(*cell, p)) {
    ClearCell(*cell);
    Invalidate();
  }
}

void TReportView::MouseMove(WPARAM keys, int x, int y) {
  if (!report_) return;
  POINT p = DeviceToLogical(x, y);
  // Dragging with the right button pans the report. If the pointer goes from logical x 100 to 90,
  // the horizontal position grows by 10 and the content follows the pointer.
  if (keys & MK_RBUTTON) {
    ScrollBarTo(HorzPos() + lastPoint_.x - p.x, false);
    ScrollBarTo(VertPos() + lastPoint_.y - p.y, true);
  } else if (mouseDown_ && (keys & MK_LBUTTON)) {
    DoDragMove();
  } else if (OnMouseMoveCell) {
    OnMouseMoveCell(this, p.x, p.y);
  }
  // Panning or a drag may have scrolled the view, so the same client point can now mean another
  // logical point. Without this second conversion, the next move would measure its distance from a
  // stale lastPoint_.
  p = DeviceToLogical(x, y);
  lastPoint_ = p;
  DoMouseMove(p.x, p.y);
  POINT screen{x, y};
  ClientToScreen(Handle(), &screen);
  char param[64];
  std::snprintf(param, sizeof param, "report x=%d;y=%d", static_cast<int>(screen.x), static_cast<int>(screen.y));
  Notify("mousemove", param);
}

void TReportView::LeftUp(WPARAM, int x, int y) {
  // Both flags are read before they are reset below; they decide whether the release ends a rubber
  // band, a header drag or a plain click.
  const bool band = mouseDown_ && !headerDrag_;
  const bool dragged = headerDrag_;
  mouseDown_ = false;
  if (GetCapture() == Handle()) ReleaseCapture();
  // Drawing the band once more removes it. This comes before the report check and the selection
  // changes, while downPoint_ and lastPoint_ still hold the corners it was drawn with.
  if (bandDrawn_) DrawRubberBand(downPoint_, lastPoint_);
  bandDrawn_ = false;
  if (!report_) return;
  if (!downName_.empty() || dragged) {
    headerDrag_ = false;
    downName_.clear();
  }
  // Ctrl keeps the existing selection, so a click or band adds to it.
  if (!ControlDown()) UnselectAll();
  const POINT p = DeviceToLogical(x, y);
  // A drag down a column or along a row is a drag as well as one across both.
  const bool wide = std::abs(lastPoint_.x - downPoint_.x) >= 2 || std::abs(lastPoint_.y - downPoint_.y) >= 2;
  // A move of less than 2 pixels in both directions still counts as a click. From (10, 10) to (11,
  // 11) is a click, from (10, 10) to (11, 40) a band.
  if (band && wide) {
    ::win::SetFocus(Handle());
    SetFocusContextCell(CellAtPos(p.x, p.y));
    SelectRect(RECT{downPoint_.x, downPoint_.y, lastPoint_.x, lastPoint_.y});
    PostMouseOverCell(p.x, p.y, true);
  } else if (!dragged) {
    // Shift+click selects the block from the focus cell to the cell clicked.
    model::TContextCell* clicked = ShiftDown() ? CellAtPos(p.x, p.y) : nullptr;
    // When the block cannot be formed, for example because an end is no grid cell, Shift+click
    // falls back to an ordinary click.
    if (!clicked || !ExtendSelectionTo(clicked->GetName())) DoClick(p.x, p.y);
  }
  SendMouseDownNotice("left");
}

// Called for each move with the left button down. It either changes the pressed header by the
// distance since the last move, or scrolls at the window's edges and redraws the rubber band.
void TReportView::DoDragMove() {
  const POINT p = GetCursorPos();
  model::TContextCell* focus = downName_.empty() || downName_ != focusName_ ? nullptr
                                                                           : draw_->getContextCellByName(downName_);
  if (focus && focus->IsHeader()) {
    headerDrag_ = true;
    // The handle is chosen once per press, from the point where the button went down. The header's
    // rectangle changes during the drag, so choosing again could switch from one edge to another.
    if (dragHandle_ < 0)
      dragHandle_ = HeaderHandleAt(TPoint{downPoint_.x, downPoint_.y}, draw_->GetHeaderScreenRect(focus->HeaderIndex()));
    ResizeHeaderBy(*focus, dragHandle_, p.x - lastPoint_.x, p.y - lastPoint_.y, true);
    return;
  }
  // The old band must go before any scrolling; otherwise its pixels would move with the content
  // and the second drawing would no longer match them.
  if (bandDrawn_) DrawRubberBand(downPoint_, lastPoint_);
  bandDrawn_ = false;
  POINT device{p.x - ViewOrigin().x, p.y - ViewOrigin().y};
  if (HorzRange() > ClientWidth()) {
    if (device.x >= ClientWidth() - 1) ScrollTo(HorzPos() + 20, 0);
    else if (device.x < 1) ScrollTo(HorzPos() - 20, 0);
  }
  if (VertRange() > ClientHeight()) {
    if (device.y >= ClientHeight() - 1) {
      // The range grows when the next step would reach its end, so a drag can go on downward. With
      // position 480, page 500 and range 1000, the sum is 1000, so the range becomes 1070 before
      // scrolling to 500.
      if (VertPos() + VertPage() + 20 >= VertRange()) SetVertRange(VertRange() + 70);
      ScrollTo(VertPos() + 20, 1);
    } else if (device.y < 1) {
      ScrollTo(VertPos() - 20, 1);
    }
  }
  // Pending painting is finished first, because a later paint over the new band would break the
  // erase-by-redrawing.
  UpdateWindow(Handle());
  // Scrolling changes the logical point under a still pointer, so it is read again. lastPoint_
  // must hold exactly the corner just drawn, as the next erase uses it.
  const POINT now = GetCursorPos();
  DrawRubberBand(downPoint_, now);
  lastPoint_ = now;
  bandDrawn_ = true;
}

// Not-xor: drawing the same band twice erases it.
void TReportView::DrawRubberBand(const POINT& a, const POINT& b) {
  if (!Handle()) return;
  ui::TWinCanvas& canvas = *Canvas();
  PrepareCanvas(canvas);
  TUiCanvas cells(canvas);
  // A band may be dragged in any direction, so the corners are put in order: (50, 80) and (20, 30)
  // give left 20, top 30, right 50, bottom 80.
  RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  const ui::TBrushState brush = canvas.Brush;
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  DrawXorFrame(cells, ToTRect(r), kMarkBlue, 2);
  canvas.Brush = brush;
  // The canvas is used again by other drawing, so the viewport origin is put back to 0, 0 along
  // with the brush.
  SetViewportOrgEx(canvas.Handle(), 0, 0, nullptr);
}

// Draws the frame and its grab handles in xor, so a second call with the same rectangle removes
// both. The handles are placed on a rectangle 2 pixels further in.
void TReportView::DrawHeaderFrame(const RECT& logical) {
  if (!Handle()) return;
  ui::TWinCanvas& canvas = *Canvas();
  PrepareCanvas(canvas);
  TUiCanvas cells(canvas);
  const ui::TBrushState brush = canvas.Brush;
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  DrawXorFrame(cells, ToTRect(logical), kMarkBlue, 2);
  RECT inner = logical;
  InflateRect(&inner, -2, -2);
  for (const TRect& handle : GetGrabHandles(ToTRect(inner))) DrawXorBox(cells, handle, kMarkBlue, 1);
  canvas.Brush = brush;
  SetViewportOrgEx(canvas.Handle(), 0, 0, nullptr);
}

// ---- clicks

void TReportView::DoClick(int x, int y) {
  model::TContextCell* cell = CellAtPos(x, y);
  if (cell) DoClickCell(x, y, *cell);
  else SetFocusCell("");
  PostClickCell(x, y, -1);
}

void TReportView::DoClickCell(int, int, model::TContextCell& cell) {
  const std::string name = cell.GetName();
  // The cell joins the selection before the handlers run, so they already see it there. The focus
  // moves only at the end, so handlers still find the previous focus cell.
  AddToSelection(name);
  if (OnCellSelected) {
    OnCellSelected(this);
    Notify("cellselected", report_->Name + "->" + name);
  }
  model::TCell* shown = cell.GetCell();
  // A link cell must be hit on its text, while an image cell counts over its whole area. The
  // handler gets report, cell and address in one text, as in "R1->B3", a tab, then the address.
  if (OnLinkInfo && shown && ((shown->IsLinkCell() && IsMouseOverLink(cell)) || cell.IsImageCell())) {
    std::string link = shown->GetLinkUrlValue();
    if (link.empty()) link = model::TrimText(cell.GetProperty("url"));
    OnLinkInfo(this, report_->Name + "->" + name + "\t" + link);
  }
  if (shown && OnCellClick) OnCellClick(this, report_->Name, name);
  if (name != focusName_) {
    SetFocusCell(name);
    ScrollToCell(name);
  }
}

// A cell's "linkwebocx" address opens in the desktop's browser, and only a web address does.
void TReportView::DoDblClick(int x, int y) {
  model::TContextCell* cell = CellAtPos(x, y);
  if (!cell) return;
  const std::string props = text::AnsiLowerCase(cell->GetProperty("addprops"));
  if (props.find("linkwebocx") == std::string::npos) return;
  const std::string url = text::AnsiLowerCase(model::ReadOptionValue(props, "linkwebocx"));
  if (!url.empty()) ui::ShellOpenUrl(url);
}

void TReportView::DoRightClick(int x, int y) {
  ui::HideSharedHint();
  if (!OnCellMenu) return;
  POINT screen{0, 0};
  ::win::GetCursorPos(&screen);
  bool handled = false;
  OnCellMenu(this, WindowFromPoint(screen), handled, POINT{x, y});
  // The pointer may have moved while the menu was open. Starting from its present place keeps the
  // next right-button pan from jumping by that distance.
  if (handled) lastPoint_ = GetCursorPos();
}

// ---- mouse over: notices, hints, cursors

void TReportView::DoMouseMove(int x, int y) {
  if (!report_) return;
  PostMouseOverCell(x, y, true);
  UpdateMouseHints(x, y);
}

void TReportView::ShowHint(int kind, const std::string& text) {
  hintKind_ = kind;
  POINT screen{0, 0};
  ::win::GetCursorPos(&screen);
  ui::GetSharedHintWindow().ShowHintAt(screen.x, screen.y, text);
}

void TReportView::HideHint(int kind) {
  // Hides only a hint of its own kind, so the checks made on every mouse move do not close one
  // that another check put up.
  if (hintKind_ != kind) return;
  hintKind_ = 0;
  ui::HideSharedHint();
}

void TReportView::UpdateMouseHints(int x, int y) {
  const POINT p{x, y};
  model::TTask* task = owner_ ? owner_->Task() : nullptr;
  const bool locking = task && task->HasLockProcessor();
  // Without a lock processor the state is taken as 2, for which no lock hint is shown.
  const int state = locking ? task->LockProcessor().GetReportLockState(report_->Name) : 2;
  if (locking && (state == 0 || state == 1) && Inside(kLockMarkRect, p))
    ShowHint(2, state == 0 ? "报表的所有表元已被锁定！" : "报表已被部分锁定！");
  else
    HideHint(2);

  model::TContextCell* cell = draw_->getContextCellByPos(x, y);
  model::TDataCell* data = cell ? cell->ShownData() : nullptr;
  if (data && locking) {
    const model::TLockStatus lock = task->LockProcessor().GetLockStatus(report_->Name, data->GetIdText());
    const TRect r = cell->GetRect();
    if (lock.Locked && Inside(RECT{r.Left, r.Top, r.Left + 16, r.Top + 16}, p)) {
      char text[512];
      std::snprintf(text, sizeof text, "锁定者代码：%s\r\n锁定者名称：%s", lock.OperatorId.c_str(),
                    lock.OperatorName.c_str());
      ShowHint(3, text);
    } else {
      HideHint(3);
    }
  } else {
    HideHint(3);
  }

  int cursor = 0;
  // The lock check above looked only at grid cells; the cursor also depends on header cells, so
  // the lookup is repeated with headers first.
  cell = CellAtPos(x, y);
  if (cell && cell->GetCell() && cell->GetCell()->IsLinkCell() && IsMouseOverLink(*cell)) {
    const int kind = cell->GetCell()->GetLinkCursor();
    cursor = kind == 1 ? IDC_HAND : kind == 2 ? IDC_WAIT : 0;
  } else if (model::TContextCell* focus = focusName_.empty() ? nullptr : draw_->getContextCellByName(focusName_);
             focus && focus->IsHeader()) {
    // Only the focused header offers resize cursors, matching DoDragMove, which drags only the
    // header that has the focus.
    cursor = HandleCursor(HeaderHandleAt(TPoint{x, y}, draw_->GetHeaderScreenRect(focus->HeaderIndex())));
  }
  SetCursor(cursor);
}

// ---- header cells

void TReportView::MoveHeaderBy(model::TContextCell& cell, int dx, int dy, bool commit) {
  // A move is a resize with the inside handle, so both share the same checks, repainting and
  // change marks.
  ResizeHeaderBy(cell, kHandleInside, dx, dy, commit);
}

void TReportView::ResizeHeaderBy(model::TContextCell& cell, int handle, int dx, int dy, bool commit) {
  // Only the header recorded in downName_ may change. A zero distance returns early, so it does
  // not mark the drawing or the report definition as changed.
  if ((dx == 0 && dy == 0) || !cell.IsHeader() || cell.GetName() != downName_) return;
  const int index = cell.HeaderIndex();
  const TRect old = draw_->GetHeaderScreenRect(index);
  auto repaint = [this](const TRect& r) {
    RECT device = RectLogicalToDevice(ToRECT(r));
    InflateRect(&device, 4, 4);
    InvalidateArea(&device, true);
  };
  // The old place is repainted before the change and the new one after it, each 4 pixels larger on
  // every side, so no trace of the frame or handles remains.
  if (commit) repaint(old);
  const TRect moved = DragHeaderRect(old, handle, dx, dy);
  // Without commit, only the xor frame is drawn at the new place and the header itself stays
  // unchanged.
  if (!commit) {
    DrawHeaderFrame(ToRECT(moved));
    return;
  }
  draw_->Changed = true;
  if (auto* data = dynamic_cast<model::TDataReport*>(report_)) data->SetDefinitionChanged(true);
  if (handle == kHandleInside) cell.MoveHeaderTo(moved);
  else cell.SetHeaderRect(moved);
  repaint(draw_->GetHeaderScreenRect(index));
}

}  // namespace tw::view
