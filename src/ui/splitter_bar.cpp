/*
 * Tracks a drag with a line on the screen and moves the bar only on release. The line is drawn in
 * a not-xor mode, where drawing it again in the same place removes it. lastLine_ must therefore
 * match what is on the screen from press to release, and each line drawn must be drawn once more.
 */
#include "ui/splitter_bar.h"

#include "platform/win/win.h"

namespace tw::ui {

using namespace win;

TSplitterBar::TSplitterBar(HWND parent) : TWindow(parent, 0, WS_CHILD) {}

void TSplitterBar::ShowSizeCursor() { win::SetCursor(LoadCursor(nullptr, Vertical ? IDC_SIZEWE : IDC_SIZENS)); }

RECT TSplitterBar::ScreenRect() const {
  RECT r;
  GetWindowRect(Handle(), &r);
  return r;
}

// The pen is as thick as the bar and runs along its centre: a vertical bar 6 wide at x 100 is
// drawn at x 103. Changing Vertical or LineColor during a drag would keep the old line from being
// erased.
void TSplitterBar::DrawLine(const RECT& r) {
  int t = Vertical ? r.right - r.left : r.bottom - r.top;
  HDC dc = GetDC(nullptr);
  HPEN pen = CreatePen(PS_DOT, t, ColorToRGB(LineColor));
  HGDIOBJ old = SelectObject(dc, pen);
  int oldMode = SetROP2(dc, R2_NOTXORPEN);
  MoveToEx(dc, r.left + t / 2, r.top + t / 2, nullptr);
  if (Vertical)
    LineTo(dc, r.left + t / 2, r.bottom - t / 2);
  else
    LineTo(dc, r.right - t / 2, r.top + t / 2);
  SetROP2(dc, oldMode);
  // A pen cannot be deleted while it is selected into a DC.
  SelectObject(dc, old);
  DeleteObject(pen);
  ReleaseDC(nullptr, dc);
}

void TSplitterBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN: {
      SetCapture(Handle());
      dragging_ = true;
      offset_ = 0;
      ShowSizeCursor();
      POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      start_ = Vertical ? p.x : p.y;
      lastLine_ = ScreenRect();
      DrawLine(lastLine_);
      return;
    }
    case WM_MOUSEMOVE: {
      ShowSizeCursor();
      if (!dragging_) return;
      int mouse = Vertical ? GET_X_LPARAM(m.LParam) : GET_Y_LPARAM(m.LParam);
      // Positions are relative to the bar, which stays put during the drag, so this is the whole
      // distance and is negative towards the near side.
      offset_ = mouse - start_;
      RECT parent{};
      GetClientRect(ParentHandle(), &parent);
      RECT bounds = GetBoundsRect();
      int extent = Vertical ? parent.right : parent.bottom;
      int pos = Vertical ? bounds.left : bounds.top;
      int thickness = Vertical ? bounds.right - bounds.left : bounds.bottom - bounds.top;
      // With extent 800, position 300, thickness 6 and far margin 50, the offset stops at 444 and
      // the bar at 744.
      if (offset_ >= extent - pos - thickness - farMargin_) offset_ = extent - pos - thickness - farMargin_;
      if (offset_ <= NearMargin - pos) offset_ = NearMargin - pos;  // the near margin wins
      RECT line = ScreenRect();
      if (Vertical)
        OffsetRect(&line, offset_, 0);
      else
        OffsetRect(&line, 0, offset_);
      if (!(line == lastLine_)) {
        DrawLine(lastLine_);
        DrawLine(line);
        lastLine_ = line;
      }
      return;
    }
    case WM_LBUTTONUP: {
      ShowSizeCursor();
      if (!dragging_) return;
      dragging_ = false;
      // Erases the line before anything moves.
      DrawLine(lastLine_);
      lastLine_ = RECT{};
      RECT bounds = GetBoundsRect();
      int x = bounds.left + (Vertical ? offset_ : 0), y = bounds.top + (Vertical ? 0 : offset_);
      SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOCOPYBITS);
      ReleaseCapture();
      // The bar is already in its new place, so the handler and the parent's layout can read its
      // final bounds.
      if (OnMoved) OnMoved(this);
      SendMessage(ParentHandle(), WM_SIZE, 0, 0);
      return;
    }
    case WM_LBUTTONDBLCLK:
      ShowSizeCursor();
      return;
    default:
      TWindow::Dispatch(m);
  }
}

}  // namespace tw::ui
