/*
 * Draws and runs the strip of row or column captions beside a report, where the user selects runs
 * of items and drags their edges to resize them. Dispatch turns window messages into the mouse
 * methods and Paint, and results leave through callbacks such as OnSelect, OnResized and OnNotify.
 * Item sizes live in items_, and scroll_ is added to them to get window positions. A press records
 * downPos_ and sets dragging_, with selecting_ telling a selection from a resize; moves and the
 * release rely on that state. One set of methods serves both directions, with isColumn_ choosing
 * the axis.
 */
#include "view/report/row_col_header.h"

#include <algorithm>
#include <cstdio>

#include "core/cell_code.h"
#include "platform/win/win.h"
#include "ui/draw_helpers.h"
#include "ui/win_canvas.h"

namespace tw::view {

using namespace win;

namespace {

constexpr UINT kThemeChanged = 0x031A;
// Colours are stored with blue in the high byte, so 0xFF0000 is pure blue.
constexpr ui::TColor kGuideBlue = 0xFF0000;
constexpr ui::TColor kStyle1Line = RGB(172, 168, 153);
constexpr ui::TColor kStyle3Line = RGB(202, 198, 175);
constexpr ui::TColor kStyle4Line = RGB(192, 192, 192);  // without a visual theme

bool IsSet(ui::TColor c) { return c != kNoHeaderColor; }

// LineTo leaves out the end point, so callers pass a place one past the last pixel they want. The
// pen is taken out of the device context before it is deleted.
void Line(HDC dc, int x1, int y1, int x2, int y2, ui::TColor color) {
  HPEN pen = CreatePen(PS_SOLID, 1, ui::ColorToRGB(color));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

TRowColHeader::TRowColHeader(HWND parent, bool isColumn)
    : ui::TWindow(parent, WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
      isColumn_(isColumn),
      backColor_(ui::ColorToRGB(ui::clBtnFace)) {}

TRowColHeader::~TRowColHeader() = default;

std::string TRowColHeader::GetCaption(int index) { return std::to_string(index + 1); }

std::string TRpRowColHeader::GetCaption(int index) {
  return IsColumnHeader() ? core::ColIndexToLetters(index) : std::to_string(index + 1);
}

// ---- items

void TRowColHeader::SetItemCount(int n) {
  // Selected item numbers may not exist under another count, so the selection is dropped when the
  // count changes.
  if (n != items_.Count()) {
    items_.SetCount(n);
    ClearSelection();
    return;
  }
  items_.SetCount(n);
}

void TRowColHeader::SetItemSize(int index, int size) { items_.SetSize(index, size); }

void TRowColHeader::ScrollTo(int offset) {
  if (offset == scroll_) return;
  const int d = offset - scroll_;
  scroll_ = offset;
  if (Handle()) {
    // The pixels already drawn are shifted and only the uncovered strip is marked for painting.
    // The close button keeps its place in the window, so the shift would drag its picture along;
    // with the button shown everything is repainted.
    ScrollWindowEx(Handle(), isColumn_ ? d : 0, isColumn_ ? 0 : d, nullptr, nullptr, nullptr,
                   nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    if (ShowCloseButton) Invalidate();
    UpdateWindow(Handle());
  }
}

RECT TRowColHeader::ItemRect(int i) const {
  RECT r = ClientRect();
  // With edges at 40 and 100 and scroll_ at -30, the item covers 10 to 70 in the window.
  const int from = items_.Edge(i) + scroll_, to = items_.Edge(i + 1) + scroll_;
  if (isColumn_) {
    r.left = from;
    r.right = to;
  } else {
    r.top = from;
    r.bottom = to;
  }
  return r;
}

void TRowColHeader::RepaintItems(int from, int to) {
  // The two items may come in either order, and the area joining their rectangles covers those
  // between. Only from may be negative, meaning nothing to repaint; to must be a real item.
  if (!Handle() || from < 0) return;
  if (from > to) std::swap(from, to);
  RECT a = ItemRect(from), b = ItemRect(to);
  RECT r{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
         std::max(a.bottom, b.bottom)};
  InvalidateArea(&r, true);
}

// ---- marked run and selection

void TRowColHeader::SetMarkedRange(int start, int count) {
  // The run is kept as its first item and the number of items after it: start 3 with count 4 is
  // stored as 3 and 3 and covers items 3 to 6. A count of 0 or less removes the mark, stored as
  // -1.
  const int newStart = count > 0 ? start : -1;
  const int newExtent = count > 0 ? count - 1 : 0;
  if (newStart == markedStart_ && (newStart < 0 || newExtent == markedExtent_)) return;
  const int oldStart = markedStart_, oldEnd = markedStart_ + markedExtent_;
  markedStart_ = newStart;
  markedExtent_ = newExtent;
  if (oldStart >= 0) RepaintItems(oldStart, oldEnd);
  if (newStart >= 0) RepaintItems(newStart, newStart + newExtent);
}

bool TRowColHeader::IsItemMarked(int i) const {
  return markedStart_ >= 0 && i >= markedStart_ && i <= markedStart_ + markedExtent_;
}

void TRowColHeader::SetSelection(int first, int last) {
  const bool changed = first != selStart_ || last != selEnd_;
  // Old and new runs are both repainted, even when equal, but the callback fires only on a change.
  // first is the anchor and may be greater than last; a negative value in either means no
  // selection.
  if (selStart_ >= 0 && selEnd_ >= 0) RepaintItems(selStart_, selEnd_);
  selStart_ = first;
  selEnd_ = last;
  if (first >= 0 && last >= 0) RepaintItems(first, last);
  if (changed && OnSelectionChange) OnSelectionChange(this, isColumn_);
}

bool TRowColHeader::IsItemSelected(int i) const {
  if (selStart_ < 0 || selEnd_ < 0) return false;
  // The ends are ordered here because a backward drag leaves the anchor above the end: 5 and 2
  // select items 2 to 5.
  return i >= std::min(selStart_, selEnd_) && i <= std::max(selStart_, selEnd_);
}

// ---- look

void TRowColHeader::SetDrawStyle(int style) {
  style_ = style;
  if (Handle()) Invalidate();
}

void TRowColHeader::SetColor(ui::TColor& field, ui::TColor value) {
  if (field == value) return;
  field = value;
  if (Handle()) Invalidate();
}

ui::TColor TRowColHeader::GetLineColor() const {
  // A colour set by the user of the class beats the style's own. Styles without a line colour give
  // kNoHeaderColor, which callers must not draw with.
  if (IsSet(lineColor_)) return lineColor_;
  switch (style_) {
    case 1: return kStyle1Line;
    case 3: return kStyle3Line;
    case 4: return kStyle4Line;
    default: return kNoHeaderColor;
  }
}

ui::TColor TRowColHeader::GetShadowLineColor() const {
  if (IsSet(shadowColor_)) return shadowColor_;
  if (style_ == 1) return kStyle1Line;
  if (style_ == 4) return kStyle4Line;
  // Unlike GetLineColor this falls back to the button face, so the result can be drawn with for
  // any style.
  return ui::ColorToRGB(ui::clBtnFace);
}

RECT TRowColHeader::GetCloseButtonRect() const {
  if (!ShowCloseButton) return RECT{0, 0, 0, 0};
  const int s = scroll_;
  // The box is given in unscrolled coordinates at the far end of the strip. A width of 200 with
  // scroll_ at -30 gives 214 to 230, which lands at 184 to 200 in the window once scroll_ is added
  // back.
  if (isColumn_) {
    const int w = Handle() ? Width() : 0;
    return RECT{w - s - 16, 2, w - s, 18};
  }
  const int h = Handle() ? Height() : 0;
  return RECT{2, h - s - 16, 18, h - s};
}

bool TRowColHeader::InCloseBox(POINT p) const {
  if (!ShowCloseButton) return false;
  RECT box = GetCloseButtonRect();
  // The mouse is taken into the box's coordinates by removing the scroll: with the box at 214 to
  // 230 and scroll_ at -30, a click at 190 counts as 220 and hits.
  const int x = isColumn_ ? p.x - scroll_ : p.x, y = isColumn_ ? p.y : p.y - scroll_;
  return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

// ---- mouse

std::string TRowColHeader::Notify(const std::string& name, const std::string& param) {
  std::string result;
  if (OnNotify) OnNotify(this, name, result, param);
  return result;
}

void TRowColHeader::DoResized() {
  if (OnResized) OnResized(this, isColumn_);
}

void TRowColHeader::DoSelect(int first, int last) {
  if (OnSelect) OnSelect(this, first, last);
}

void TRowColHeader::MouseDown(WPARAM keys, int x, int y) {
  char param[48];
  std::snprintf(param, sizeof param, "pos=%d.%d", x, y);
  Notify("mousedown", param);
  // The close button is tested first, so a click on it neither selects nor starts a drag, though
  // "mousedown" has already gone out.
  if (InCloseBox(POINT{x, y})) {
    Notify("clickclosebtn", "");
    return;
  }
  // -1 means no guide line is on the screen, so the first erase of a new drag draws nothing.
  guide_ = -1;
  const int pos = AxisPos(x, y);
  downPos_ = pos;
  const int edge = items_.HitResizeEdge(pos);
  const int item = items_.ItemAtPos(pos);
  // The edge goes before the item, because a place near a border can belong to both and resizing
  // must win there. The capture keeps moves and the release coming when the pointer leaves the
  // strip.
  if (edge >= 0) {
    SetCursor(isColumn_ ? IDC_SIZEWE : IDC_SIZENS);
    dragging_ = true;
    selecting_ = false;
    dragEdge_ = edge;
    lastDragPos_ = -1;
    SetCapture(Handle());
    return;
  }
  if (item >= 0) {
    DoSelect(item, item);
    dragging_ = selecting_ = true;
    lastDragPos_ = -1;
    SetCapture(Handle());
    ClearMarkedRange();
  }
  // Shift keeps the anchor: with 2 selected, a Shift click on 6 gives 2 to 6. A press outside the
  // items has item -1 and clears the selection.
  if ((keys & MK_SHIFT) && selStart_ >= 0 && item >= 0)
    SetSelection(selStart_, item);
  else
    SetSelection(item, item);
}

void TRowColHeader::MouseMove(int x, int y) {
  const POINT p{x, y};
  // The old place counts as well as the new, so the button also loses its hot picture when the
  // pointer leaves it.
  if ((p.x != lastMouse_.x || p.y != lastMouse_.y) && (InCloseBox(p) || InCloseBox(lastMouse_)))
    Invalidate();
  lastMouse_ = p;
  const int pos = AxisPos(x, y);
  if (dragging_ && selecting_) {
    // The first move of a drag only records the position, so pressing near an end does not scroll
    // at once.
    if (lastDragPos_ >= 0) {
      const int axis = isColumn_ ? x : y;
      const int extent = isColumn_ ? ClientWidth() : ClientHeight();
      // Scrolling back needs movement towards the start, while at the far end nearness is enough:
      // with an extent of 300, a pointer at 296 is 4 pixels away and scrolls. Under capture the
      // pointer may be outside the strip, which meets these tests too.
      if (pos < lastDragPos_ && axis < 5)
        Notify("scroll", isColumn_ ? "left" : "top");
      else if (extent - axis < 5)
        Notify("scroll", isColumn_ ? "right" : "bottom");
    }
    lastDragPos_ = pos;
    const int item = items_.ItemAtPos(pos);
    if (item >= 0 && item != selEnd_) {
      const int old = selEnd_;
      selEnd_ = item;
      // Only the items between the old and the new end change their look: moving the end from 6 to
      // 4 repaints 4 to 6. The anchor in selStart_ stays.
      RepaintItems(old < 0 ? item : old, item);
      if (OnSelectionChange) OnSelectionChange(this, isColumn_);
      DoSelect(std::min(selStart_, selEnd_), std::max(selStart_, selEnd_));
    }
    return;
  }
  if (dragging_) {
    ResizeDragTo(pos);
    return;
  }
  if (items_.HitResizeEdge(pos) >= 0) SetCursor(isColumn_ ? IDC_SIZEWE : IDC_SIZENS);
  else SetCursor(0);
}

void TRowColHeader::ResizeDragTo(int pos) {
  int step = 1;
  if (OnGetSnap) OnGetSnap(this, step);
  if (step < 1) step = 1;
  // Rounds down to the snap grid: 47 with a step of 10 becomes 40. A step below 1 was raised to 1
  // above, as the remainder cannot be taken by 0.
  const int c = pos - (pos % step);
  items_.DragEdge(dragEdge_, downPos_, c);
  Invalidate();
  // The old line is erased before the new one is drawn, and guide_ then remembers the new place
  // for the next erase.
  DrawGuideLine(guide_);
  DrawGuideLine(c);
  guide_ = c;
}

void TRowColHeader::MouseUp(int x, int y) {
  const int pos = AxisPos(x, y);
  if (dragging_) {
    ReleaseCapture();
    if (!selecting_) {
      // The release point is the drag's last place, whether or not a move told of it.
      if (pos != downPos_) ResizeDragTo(pos);
      // Drawing the guide once more wipes it off the view, and this must come before guide_ is
      // reset.
      DrawGuideLine(guide_);
      guide_ = -1;
      // A press and release at the same place is a mere click on the edge, so no sizes are applied
      // and OnResized stays silent.
      if (pos != downPos_) {
        items_.ApplySizes();
        DoResized();
      }
    }
  } else {
    // A double click sets downPos_ without starting a drag, so its release comes here and selects
    // from the pressed item to the one under the pointer.
    const int a = items_.ItemAtPos(downPos_), b = items_.ItemAtPos(pos);
    if (a >= 0 && b >= 0) DoSelect(a, b);
  }
  dragging_ = selecting_ = false;
  dragEdge_ = -1;
}

void TRowColHeader::DoubleClick(int x, int y) {
  guide_ = -1;
  const int pos = AxisPos(x, y);
  downPos_ = pos;
  const int edge = items_.HitResizeEdge(pos);
  if (edge >= 0 && OnEdgeDblClick) OnEdgeDblClick(this, edge);
}

void TRowColHeader::RightDown(int x, int y) {
  char param[48];
  std::snprintf(param, sizeof param, "pos=%d.%d", x, y);
  Notify("mousedown", param);
  guide_ = -1;
  const int pos = AxisPos(x, y);
  downPos_ = pos;
  dragEdge_ = items_.HitResizeEdge(pos);
  // A right press on an edge only records that edge; the selection stays and OnRightClick is not
  // called.
  if (dragEdge_ >= 0) return;
  const int item = items_.ItemAtPos(pos);
  // A right click inside the selection keeps the whole run, so the handler can act on all of it.
  // Outside, the item under the pointer replaces it, and a click beyond the items clears it.
  if (!IsItemSelected(item) || item < 0) {
    SetSelection(item, item);
    if (item >= 0) ClearMarkedRange();
  }
  if (OnRightClick) OnRightClick(this, POINT{x, y});
}

// The guide is not-xor: drawing it twice at one place erases it.
void TRowColHeader::DrawGuideLine(int pos) {
  if (!GuideCanvas || pos < 0 || !GuideCanvas->Window()) return;
  ui::TWindow* view = GuideCanvas->Window();
  HDC dc = GuideCanvas->Handle();
  RECT client = ui::RectDeviceToLogical(dc, view->ClientRect());
  POINT mine{0, 0}, theirs{0, 0};
  ClientToScreen(Handle(), &mine);
  ClientToScreen(view->Handle(), &theirs);
  // The line is drawn in the other window, so the place goes by way of the screen: if the header
  // starts at 100 and the view at 130, the line lies 30 pixels less far along in the view.
  const int at = pos + scroll_ + (isColumn_ ? mine.x - theirs.x : mine.y - theirs.y);
  // The device place taken into the view's logical units along the axis.
  POINT p = ui::PointDeviceToLogical(dc, POINT{at, at});
  // The canvas belongs to the view, so its pen is put back after the not-xor drawing.
  ui::TPenState saved = GuideCanvas->Pen;
  GuideCanvas->Pen = ui::TPenState{kGuideBlue, 1, ui::TPenStyle::psDot, ui::TPenMode::pmNotXor};
  if (isColumn_) {
    GuideCanvas->MoveTo(p.x, client.top);
    GuideCanvas->LineTo(p.x, client.bottom);
  } else {
    GuideCanvas->MoveTo(client.left, p.y);
    GuideCanvas->LineTo(client.right, p.y);
  }
  GuideCanvas->Pen = saved;
}

// ---- painting

void TRowColHeader::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  ui::TCanvas canvas;
  canvas.SetHandle(dc);
  const RECT client = ClientRect();
  const int n = items_.Count();
  int lastEnd = items_.StartOffset() + scroll_;
  for (int i = 0; i < n; ++i) {
    // Items of size 0 are hidden and take no part in the painting.
    if (items_.Size(i) <= 0) continue;
    const RECT r = ItemRect(i);
    // The end is noted before the clip test, since the closing line below needs the last visible
    // item even when that item is not repainted.
    lastEnd = isColumn_ ? r.right : r.bottom;
    RECT meet;
    if (!IntersectRect(&meet, &r, &ps.rcPaint)) continue;
    PaintItem(canvas, i, r);
  }
  if (style_ == 1 || style_ == 4) {
    // The empty stretches before the first and after the last item get the closing line.
    const int first = items_.StartOffset() + scroll_;
    const ui::TColor shadow = GetShadowLineColor();
    if (isColumn_) {
      Line(dc, client.left, client.bottom - 1, first, client.bottom - 1, shadow);
      Line(dc, lastEnd, client.bottom - 1, client.right, client.bottom - 1, shadow);
    } else {
      Line(dc, client.right - 1, client.top, client.right - 1, first, shadow);
      Line(dc, client.right - 1, lastEnd, client.right - 1, client.bottom, shadow);
    }
  }
  // The canvas lets go of the device context before EndPaint ends its use, and the button is drawn
  // last so that it lies over the items.
  canvas.SetHandle(nullptr);
  PaintCloseButton(dc);
  EndPaint(Handle(), &ps);
}

void TRowColHeader::PaintItem(ui::TCanvas& canvas, int i, const RECT& rect) {
  HDC dc = canvas.Handle();
  const bool selected = IsItemSelected(i), marked = IsItemMarked(i);
  ui::TColor fill = kNoHeaderColor;
  // The selection is tested after the mark, so its colour wins where an item has both.
  if (marked && IsSet(markedColor_)) fill = markedColor_;
  if (selected && IsSet(selectedColor_)) fill = selectedColor_;
  if (IsSet(fill)) {
    RECT f = rect;
    (isColumn_ ? f.left : f.top) += 2;
    HBRUSH brush = CreateSolidBrush(ui::ColorToRGB(fill));
    FillRect(dc, &f, brush);
    DeleteObject(brush);
  }
  RECT r = rect;
  const ui::TColor line = GetLineColor(), shadow = GetShadowLineColor();
  // The box comes by value, so shrinking it for the inner edge leaves the caller's rectangle
  // alone.
  auto raisedFrame = [&](RECT box) {
    DrawEdge(dc, &box, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
    box.right -= 1;
    box.bottom -= 1;
    DrawEdge(dc, &box, BDR_RAISEDINNER, isColumn_ ? BF_LEFT : BF_TOP);
  };
  int style = style_ > 4 ? 0 : style_;
  if (style == 3) style = 0;  // the themed look needs a visual theme, which this system lacks
  switch (style) {
    case 0: {
      raisedFrame(r);
      if (marked) {
        RECT in = r;
        InflateRect(&in, -1, -1);
        DrawEdge(dc, &in, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
        DrawEdge(dc, &in, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
      }
      PaintCaption(canvas, i, r);
      // Inverting comes after the caption, so the text flips along with the ground. Styles 1 and 4
      // do not invert and show a selection only through the fill colour.
      if (selected) {
        RECT inv = r;
        ++inv.left;
        ++inv.top;
        InvertRect(dc, &inv);
      }
      break;
    }
    case 1:
      if (isColumn_) {
        Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, line);
        Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, shadow);
        // Items draw only their trailing line, which also serves as the next one's leading line;
        // the first has no neighbour before it and draws its own.
        if (i == 0) Line(dc, r.left, r.top, r.left, r.bottom, line);
      } else {
        Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, line);
        Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, shadow);
        if (i == 0) Line(dc, r.left, r.top, r.right, r.top, line);
      }
      PaintCaption(canvas, i, r);
      break;
    case 2: {
      RECT box = r;
      (isColumn_ ? box.left : box.top) += 1;
      const ui::TColor outline = IsSet(lineColor_) ? lineColor_ : kStyle1Line;
      canvas.Pen = ui::TPenState{outline, 1, ui::TPenStyle::psSolid, ui::TPenMode::pmCopy};
      // The clear brush keeps the outline from painting over the mark or selection fill beneath
      // it.
      canvas.Brush.Style = ui::TBrushStyle::bsClear;
      canvas.Rectangle(box);
      canvas.Brush.Style = ui::TBrushStyle::bsSolid;
      if (marked) raisedFrame(r);
      PaintCaption(canvas, i, r);
      if (selected) InvertRect(dc, &box);
      break;
    }
    default:  // 4: a box open at the leading side
      if (isColumn_) {
        Line(dc, r.left, r.top, r.left, r.bottom - 1, line);
        Line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, shadow);
        // The end point is not drawn, so the stroke runs to one before r.top to cover the corner
        // pixel itself.
        Line(dc, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1, line);
      } else {
        Line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, line);
        Line(dc, r.right - 1, r.bottom - 1, r.right - 1, r.top, shadow);
        Line(dc, r.right - 1, r.top, r.left - 1, r.top, line);
      }
      PaintCaption(canvas, i, r);
      break;
  }
}

void TRowColHeader::PaintCaption(ui::TCanvas& canvas, int i, const RECT& r) {
  ui::TFontState font;
  font.Name = FontName;
  font.SetSize(FontSize);
  font.Color = FontColor;
  // Bold italic tells that hidden items follow.
  if (i + 1 < items_.Count() && items_.Size(i + 1) == 0) font.Style = ui::fsBold | ui::fsItalic;
  canvas.Font = font;
  HDC dc = canvas.Handle();
  // The font is made anew for each caption, so it must be taken out of the device context and
  // deleted again below, together with putting back the text colour and background mode.
  HFONT made = ui::CreateFontOf(font);
  HGDIOBJ old = SelectObject(dc, made);
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF color = SetTextColor(dc, ui::ColorToRGB(FontColor));
  RECT box = r;
  const std::string caption = GetCaption(i);
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &box,
           DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetTextColor(dc, color);
  SetBkMode(dc, mode);
  SelectObject(dc, old);
  DeleteObject(made);
}

void TRowColHeader::PaintCloseButton(HDC dc) {
  if (!ShowCloseButton || !CloseBitmap) return;
  RECT box = GetCloseButtonRect();
  // The scroll is added back, as the box is kept in unscrolled coordinates.
  const int x = isColumn_ ? box.left + scroll_ : box.left, y = isColumn_ ? box.top : box.top + scroll_;
  HBITMAP bitmap = InCloseBox(lastMouse_) && HotCloseBitmap ? HotCloseBitmap : CloseBitmap;
  // The bitmap's pixel at 1, 1 gives the colour that is left transparent.
  ui::DrawTransparentBitmap(dc, bitmap, x, y, ui::GetBitmapPixel(bitmap, 1, 1));
}

void TRowColHeader::Dispatch(ui::TMessage& m) {
  // These macros keep the sign, so a captured pointer left of or above the strip gives negative
  // coordinates instead of huge ones.
  const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
  switch (m.Msg) {
    case WM_PAINT:
      Paint();
      return;
    case WM_ERASEBKGND: {
      RECT r = ClientRect();
      HBRUSH brush = CreateSolidBrush(ui::ColorToRGB(backColor_));
      FillRect(reinterpret_cast<HDC>(m.WParam), &r, brush);
      DeleteObject(brush);
      // A result of 1 tells Windows that the background has been erased.
      m.Result = 1;
      return;
    }
    case WM_LBUTTONDOWN:
      MouseDown(m.WParam, x, y);
      return;
    case WM_MOUSEMOVE:
      MouseMove(x, y);
      return;
    case WM_LBUTTONUP:
      MouseUp(x, y);
      return;
    case WM_LBUTTONDBLCLK:
      DoubleClick(x, y);
      return;
    case WM_RBUTTONDOWN:
      RightDown(x, y);
      return;
    case WM_SIZE:
      // The close button and the closing lines depend on the strip's size, so all of it is
      // repainted; the message then still goes on to the base class.
      Invalidate();
      break;
    case kThemeChanged:
      Invalidate();
      return;
    default:
      break;
  }
  ui::TWindow::Dispatch(m);
}

}  // namespace tw::view
