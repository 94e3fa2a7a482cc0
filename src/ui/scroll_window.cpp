/*
 * Scrolls a window's contents in step with its scroll bars. No position is stored here: range,
 * page and position live in the system's bars and are read back at each use. Bar messages pass
 * through DoScroll, which works out a target, and then ScrollTo, which limits it and moves bar and
 * contents; the absolute messages go straight to ScrollTo.
 */
#include "ui/scroll_window.h"

#include <algorithm>

#include "platform/win/win.h"

namespace tw::ui {

using namespace win;

namespace {
SCROLLINFO Read(HWND h, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(h, bar, &si);
  return si;
}
void Write(HWND h, int bar, UINT mask, int min, int max, int page, int pos) {
  SCROLLINFO si;
  si.fMask = mask;
  si.nMin = min;
  si.nMax = max;
  // The field is unsigned, so a negative page would turn into a huge one.
  si.nPage = static_cast<UINT>(std::max(0, page));
  si.nPos = pos;
  SetScrollInfo(h, bar, &si, TRUE);
}
}  // namespace

TScrollWindow::TScrollWindow(HWND parent, DWORD exStyle, DWORD style)
    : TWindow(parent, exStyle, style | WS_HSCROLL | WS_VSCROLL) {}

int TScrollWindow::HorzRange() const {
  SCROLLINFO si = Read(Handle(), SB_HORZ);
  return si.nMax - si.nMin;
}
int TScrollWindow::VertRange() const {
  SCROLLINFO si = Read(Handle(), SB_VERT);
  return si.nMax - si.nMin;
}
void TScrollWindow::SetHorzRange(int maximum) { Write(Handle(), SB_HORZ, SIF_RANGE, 0, maximum, 0, 0); }
void TScrollWindow::SetVertRange(int maximum) { Write(Handle(), SB_VERT, SIF_RANGE, 0, maximum, 0, 0); }
int TScrollWindow::HorzPage() const { return static_cast<int>(Read(Handle(), SB_HORZ).nPage); }
int TScrollWindow::VertPage() const { return static_cast<int>(Read(Handle(), SB_VERT).nPage); }
void TScrollWindow::SetHorzPage(int page) { Write(Handle(), SB_HORZ, SIF_PAGE, 0, 0, page, 0); }
void TScrollWindow::SetVertPage(int page) { Write(Handle(), SB_VERT, SIF_PAGE, 0, 0, page, 0); }
int TScrollWindow::HorzPos() const { return Read(Handle(), SB_HORZ).nPos; }
int TScrollWindow::VertPos() const { return Read(Handle(), SB_VERT).nPos; }
void TScrollWindow::SetHorzPos(int pos) { Write(Handle(), SB_HORZ, SIF_POS, 0, 0, 0, pos); }
void TScrollWindow::SetVertPos(int pos) { Write(Handle(), SB_VERT, SIF_POS, 0, 0, 0, pos); }

// The horizontal codes have the same numbers as the vertical ones, so one switch serves both bars.
// With a page of 200 a page step is 180, keeping 20 pixels in view.
void TScrollWindow::DoScroll(TMessage& m, int bar) {
  SCROLLINFO si = Read(Handle(), bar);
  int pageStep = static_cast<int>(si.nPage) - 20;
  int pos = si.nPos;
  switch (LOWORD(m.WParam)) {
    case SB_LINEUP: pos -= 30; break;
    case SB_LINEDOWN: pos += 30; break;
    case SB_PAGEUP: pos -= pageStep; break;
    case SB_PAGEDOWN: pos += pageStep; break;
    case SB_THUMBPOSITION:
    // The message carries only 16 bits of the thumb position; the bar's information has all of it.
    case SB_THUMBTRACK: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    // ScrollTo brings this down to the maximum less the page.
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;  // SB_ENDSCROLL and above: nothing
  }
  ScrollTo(pos, bar);
  m.Result = 1;
}

void TScrollWindow::ScrollTo(int position, int bar) {
  int which = bar == 0 ? SB_HORZ : SB_VERT;
  SCROLLINFO si = Read(Handle(), which);
  position = std::max(position, si.nMin);
  // With range 0..500 and page 200, a request for 400 becomes 300. If the page exceeds the range
  // the limit is negative, and the check below leaves everything still.
  position = std::min(position, si.nMax - static_cast<int>(si.nPage));
  if (position == si.nPos || position < 0) return;
  int old = si.nPos;
  Write(Handle(), which, SIF_POS, 0, 0, 0, position);
  int dx = bar == 0 ? old - position : 0;
  int dy = bar == 0 ? 0 : old - position;
  RECT r = ClientRect();
  // The enlarged rectangle also takes in child windows lying outside the visible area, which would
  // otherwise stay behind.
  InflateRect(&r, 5000, 5000);
  ScrollWindowEx(Handle(), dx, dy, &r, &r, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  if (OnScroll) OnScroll(this, dx, dy);
  // Paints the uncovered strip now, after OnScroll has had its turn.
  UpdateWindow(Handle());
}

void TScrollWindow::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_HSCROLL:
      DoScroll(m, 0);
      return;
    case WM_VSCROLL:
      DoScroll(m, 1);
      return;
    case CM_HSCROLLTO:
      ScrollTo(static_cast<int>(m.WParam), 0);
      m.Result = 0;
      return;
    case CM_VSCROLLTO:
      ScrollTo(static_cast<int>(m.WParam), 1);
      m.Result = 0;
      return;
    // Sent as a bar message, so an overridden DoScroll also sees wheel turns.
    case WM_MOUSEWHEEL:
      // One line per wheel message, whatever the size of the turn.
      m.Result = SendMessage(Handle(), WM_VSCROLL, GET_WHEEL_DELTA_WPARAM(m.WParam) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      return;
    default:
      TWindow::Dispatch(m);
  }
}

}  // namespace tw::ui
