/*
 * Gives windows their default behaviour: it sizes, paints and hit-tests the frame around the
 * client area, runs the scroll bars in it and answers the messages handed to DefWindowProc.
 * LayoutBar is the common source of scroll bar geometry, so painting, hit-testing, presses and
 * dragging agree. A press on a thumb fills t_thumbDrag and captures the mouse;
 * TakeThumbDragMessage then claims the mouse messages, MoveThumb follows the pointer and DropThumb
 * ends the drag. A window may be destroyed while it handles a scroll message, so the scrolling
 * code checks its handle again after sending one.
 */
#include <algorithm>
#include <cstring>

#include "platform/text/encoding.h"
#include "platform/win/back_end.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/scroll.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {
namespace detail {

// Frame thickness by style, the caption below it.
static RECT FrameInsets(DWORD style, DWORD exStyle) {
  // WS_CAPTION is made of WS_BORDER and WS_DLGFRAME, so a captioned window gets the dialog border
  // unless WS_THICKFRAME is matched first. With a dialog frame of 3, a caption of 19 and a
  // vertical bar of 16, the insets are left 3, top 22, right 19 and bottom 3.
  int border = 0;
  if (style & WS_THICKFRAME) border = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER) border = 1;
  if (exStyle & WS_EX_CLIENTEDGE) border += 2;
  if (exStyle & WS_EX_STATICEDGE) border += 1;
  RECT in{border, border, border, border};
  // Comparing with the whole mask matters: a plain bit test would take a window with WS_BORDER
  // alone for a captioned one.
  if ((style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
  if (style & WS_VSCROLL) in.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return in;
}

// Where the parts of a scroll bar lie, in window coordinates.
struct BarLayout {
  RECT bar, arrow1, arrow2, thumb;
  // While false, thumb is an all-zero rectangle that marks no place on the bar.
  bool hasThumb = false;
};

// The thumb the mouse holds: the window, its bar, where on the thumb it was taken (along the
// bar) and the position the thumb stands for now. One at a time: there is one mouse.
struct ThumbDrag {
  // Null means no drag is under way.
  HWND hwnd = nullptr;
  int which = SB_VERT;
  // Pixels from the thumb's leading edge to the pointer: a thumb at 40 taken at 47 gives 7, so
  // with the pointer at 60 its edge goes to 53.
  int grab = 0;
  int pos = 0;
};
thread_local ThumbDrag t_thumbDrag;

static bool Dragging(const Window* w, int which) {
  return t_thumbDrag.hwnd == w->handle && t_thumbDrag.which == which;
}

// Puts the bar just outside the client rectangle and derives the thumb from the scroll info. With
// nMin 0, nMax 99, nPage 10 and a track of 100 pixels, the thumb is 10 long and span is 90;
// position 45 gives offset 45, and position 90 brings the thumb's end to the track's end.
static BarLayout LayoutBar(Window* w, int which) {
  BarLayout l{};
  int size = GetSystemMetrics(SM_CXVSCROLL);
  const RECT& c = w->client;
  if (which == SB_VERT) {
    l.bar = RECT{c.right, c.top, c.right + size, c.bottom};
    l.arrow1 = RECT{l.bar.left, l.bar.top, l.bar.right, l.bar.top + size};
    l.arrow2 = RECT{l.bar.left, l.bar.bottom - size, l.bar.right, l.bar.bottom};
  } else {
    l.bar = RECT{c.left, c.bottom, c.right, c.bottom + size};
    l.arrow1 = RECT{l.bar.left, l.bar.top, l.bar.left + size, l.bar.bottom};
    l.arrow2 = RECT{l.bar.right - size, l.bar.top, l.bar.right, l.bar.bottom};
  }
  const SCROLLINFO& si = w->scroll[which];
  int range = si.nMax - si.nMin + 1;
  int track = which == SB_VERT ? (l.arrow2.top - l.arrow1.bottom) : (l.arrow2.left - l.arrow1.right);
  // There is no thumb when the range is empty, the track is shorter than the smallest thumb (8
  // pixels) or one page covers the whole range.
  if (range <= 0 || track < 8 || (si.nPage && static_cast<int>(si.nPage) >= range)) return l;
  // The product is taken in 64 bits because track times page can overflow an int. Without a page
  // size the thumb is as long as an arrow button.
  int thumb = si.nPage ? std::max(8, static_cast<int>(static_cast<int64_t>(track) * si.nPage / range)) : size;
  thumb = std::min(thumb, track);
  // Steps between the first and last reachable position: range minus nPage, or range minus 1
  // without a page. A range of 1 gives 0, hence the guard before the division.
  int span = range - std::max<int>(static_cast<int>(si.nPage) - 1, 0) - 1;
  // A dragged thumb stays under the pointer whatever the window makes of the track position.
  const int pos = Dragging(w, which) ? t_thumbDrag.pos : si.nPos;
  int offset = span > 0 ? static_cast<int>(static_cast<int64_t>(track - thumb) * (pos - si.nMin) / span) : 0;
  l.hasThumb = true;
  if (which == SB_VERT)
    l.thumb = RECT{l.bar.left, l.arrow1.bottom + offset, l.bar.right, l.arrow1.bottom + offset + thumb};
  else
    l.thumb = RECT{l.arrow1.right + offset, l.bar.top, l.arrow1.right + offset + thumb, l.bar.bottom};
  return l;
}

static void PaintBar(HDC dc, Window* w, int which) {
  BarLayout l = LayoutBar(w, which);
  FillRect(dc, &l.bar, GetSysColorBrush(COLOR_SCROLLBAR));
  RECT a1 = l.arrow1, a2 = l.arrow2;
  DrawFrameControl(dc, &a1, DFC_SCROLL, which == SB_VERT ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
  DrawFrameControl(dc, &a2, DFC_SCROLL, which == SB_VERT ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
  if (l.hasThumb) {
    RECT t = l.thumb;
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

// Draws from the outside in: each border step shrinks r, so the next part starts where the last
// one ended. The scroll bars and their corner go by w->client instead, which must match the
// current styles by then.
void PaintFrameNow(Window* w) {
  HDC dc = GetWindowDC(w->handle);
  if (!dc) return;
  RECT all{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  RECT in = FrameInsets(w->style, w->exStyle);
  RECT r = all;
  if (w->style & (WS_THICKFRAME | WS_DLGFRAME)) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    // The raised edge has already used two pixels of the frame's width; one-pixel rings fill the
    // rest, two of them for a width of 4.
    int rest = ((w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME)) - 2;
    for (int i = 0; i < rest; ++i) {
      FrameRect(dc, &r, face);
      InflateRect(&r, -1, -1);
    }
  } else if (w->style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    RECT cap{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYCAPTION)};
    FillRect(dc, &cap, GetSysColorBrush(COLOR_ACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT textRect{cap.left + 4, cap.top, cap.right - 4, cap.bottom};
    DrawText(dc, w->text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    r.top = cap.bottom;
  }
  // Drawn after the caption has moved r.top down, so the sunken edge surrounds only what lies
  // below the title.
  if (w->exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (w->exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (w->style & WS_VSCROLL) PaintBar(dc, w, SB_VERT);
  if (w->style & WS_HSCROLL) PaintBar(dc, w, SB_HORZ);
  // Each bar stops at the client area's edge, which leaves a square between their ends that
  // neither one paints.
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
    RECT corner{w->client.right, w->client.bottom, w->client.right + GetSystemMetrics(SM_CXVSCROLL),
                w->client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  (void)in;
  ReleaseDC(w->handle, dc);
}

// Clears the mark before sending, so a nested call does not paint again. Going through WM_NCPAINT
// lets a window procedure draw its own frame; DefWindowProc answers it with PaintFrameNow.
void PaintFrameIfDirty(Window* w) {
  if (!w->frameDirty) return;
  w->frameDirty = false;
  RECT all{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  if (w->client == all) return;  // no frame to paint
  SendMessage(w->handle, WM_NCPAINT, 1, 0);
}

static int Along(int which, POINT p) { return which == SB_VERT ? p.y : p.x; }

// A hidden window just keeps the mark, and a later PaintFrameIfDirty does the painting.
static void RedrawFrame(Window* w) {
  w->frameDirty = true;
  if (IsWindowVisible(w->handle)) PaintFrameIfDirty(w);
}

// The pointer (window coordinates) moved the held thumb: the window hears of a new track
// position as SB_THUMBTRACK, which carries it in the high word and in the bar's track position.
static void MoveThumb(Window* w, POINT p) {
  // Inverts LayoutBar's sum, turning the thumb's pixel offset back into a position. With nMin 0,
  // nMax 49, nPage 5 and a track of 100, room is 90 and span 45; offset 31 gives (31 * 45 + 45) /
  // 90 = 16, where plain division would cut 15.5 to 15.
  const int which = t_thumbDrag.which;
  const SCROLLINFO& si = w->scroll[which];
  const BarLayout l = LayoutBar(w, which);
  if (!l.hasThumb) return;
  const int start = Along(which, POINT{l.arrow1.right, l.arrow1.bottom});
  const int end = Along(which, POINT{l.arrow2.left, l.arrow2.top});
  const int thumb = Along(which, POINT{l.thumb.right, l.thumb.bottom}) - Along(which, POINT{l.thumb.left, l.thumb.top});
  const int room = end - start - thumb;
  const int span = si.nMax - si.nMin - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
  // A pointer beyond either end holds the thumb at that end; the inner max keeps the clamp's
  // bounds in order.
  const int offset = std::clamp(Along(which, p) - t_thumbDrag.grab - start, 0, std::max(room, 0));
  const int pos = si.nMin + (room > 0 ? static_cast<int>((static_cast<int64_t>(offset) * span + room / 2) / room) : 0);
  if (pos == t_thumbDrag.pos) return;
  // Stored before the message goes out, so a repaint during the handler already lays the thumb out
  // at the new position.
  t_thumbDrag.pos = pos;
  // The message's high word holds just 16 bits, so a larger position is complete only here.
  w->scroll[which].nTrackPos = pos;
  const HWND hwnd = w->handle;
  SendMessage(hwnd, which == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
  if (Window* still = WindowOf(hwnd)) RedrawFrame(still);
}

// The button came up (or the capture went elsewhere): the window takes the thumb's position.
static void DropThumb(bool tell) {
  // The drag is copied and cleared first: whatever runs during the calls below sees no drag, and
  // LayoutBar goes back to nPos.
  const ThumbDrag drag = t_thumbDrag;
  t_thumbDrag = ThumbDrag{};
  if (GetCapture() == drag.hwnd) ReleaseCapture();
  Window* w = WindowOf(drag.hwnd);
  if (!w) return;
  if (tell) {
    const UINT message = drag.which == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    w->scroll[drag.which].nTrackPos = drag.pos;
    SendMessage(drag.hwnd, message, MAKEWPARAM(SB_THUMBPOSITION, drag.pos), 0);
    if (IsWindow(drag.hwnd)) SendMessage(drag.hwnd, message, SB_ENDSCROLL, 0);
  }
  if (Window* still = WindowOf(drag.hwnd)) RedrawFrame(still);
}

bool TakeThumbDragMessage(const MSG& m) {
  if (!t_thumbDrag.hwnd || m.hwnd != t_thumbDrag.hwnd) return false;
  if (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP) return false;
  Window* w = WindowOf(m.hwnd);
  // With the capture gone the drag ends without a final position being sent, and the message is
  // left to the caller.
  if (!w || GetCapture() != m.hwnd) {
    DropThumb(false);
    return false;
  }
  // Captured mouse messages come in client coordinates.
  const POINT p{GET_X_LPARAM(m.lParam) + w->client.left, GET_Y_LPARAM(m.lParam) + w->client.top};
  MoveThumb(w, p);
  // A move without the left button held means the release was not seen here, so it ends the drag
  // as well.
  if (m.message == WM_LBUTTONUP || !(m.wParam & MK_LBUTTON)) DropThumb(true);
  return true;
}

// A press on the window's scroll bar: an arrow moves a line, the track beside the thumb a page,
// told to the window as its scroll message and the end of the scroll; the thumb is taken and
// follows the mouse until the button comes up.
static void PressBar(Window* w, int which, POINT screen) {
  RECT wr;
  GetWindowRect(w->handle, &wr);
  const POINT p{screen.x - wr.left, screen.y - wr.top};
  const BarLayout l = LayoutBar(w, which);
  const bool before = which == SB_VERT ? p.y < l.thumb.top : p.x < l.thumb.left;
  int code = -1;
  if (PtInRect(&l.arrow1, p)) code = SB_LINEUP;
  else if (PtInRect(&l.arrow2, p)) code = SB_LINEDOWN;
  else if (l.hasThumb && !PtInRect(&l.thumb, p)) code = before ? SB_PAGEUP : SB_PAGEDOWN;
  const HWND hwnd = w->handle;
  // No scroll code was set, so the press was on the thumb or on a bar without one.
  if (code < 0) {
    // A button already up again (a quick click on the thumb) takes nothing.
    if (!l.hasThumb || !PtInRect(&l.thumb, p) || GetKeyState(VK_LBUTTON) >= 0) return;
    const int pos = w->scroll[which].nPos;
    w->scroll[which].nTrackPos = pos;
    t_thumbDrag = ThumbDrag{hwnd, which, Along(which, p) - Along(which, POINT{l.thumb.left, l.thumb.top}), pos};
    SetCapture(hwnd);
    return;
  }
  const UINT message = which == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  SendMessage(hwnd, message, static_cast<WPARAM>(code), 0);
  // The handler of the first message may have destroyed the window.
  if (IsWindow(hwnd)) SendMessage(hwnd, message, SB_ENDSCROLL, 0);
}

// The order decides: the client area first, then the bars, then everything above the client's top
// as caption, its border included. The corner between two bars belongs to neither and falls
// through to HTBORDER.
static LRESULT HitTest(Window* w, POINT screen) {
  RECT wr;
  GetWindowRect(w->handle, &wr);
  if (!PtInRect(&wr, screen)) return HTNOWHERE;
  POINT p{screen.x - wr.left, screen.y - wr.top};
  if (PtInRect(&w->client, p)) return HTCLIENT;
  if (w->style & WS_VSCROLL) {
    BarLayout l = LayoutBar(w, SB_VERT);
    if (PtInRect(&l.bar, p)) return HTVSCROLL;
  }
  if (w->style & WS_HSCROLL) {
    BarLayout l = LayoutBar(w, SB_HORZ);
    if (PtInRect(&l.bar, p)) return HTHSCROLL;
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < w->client.top) return HTCAPTION;
  return HTBORDER;
}

// A class may give a system colour index plus 1 in place of a brush handle, so 16 means colour 15.
// The offset keeps index 0 distinct from null, which is returned as it is.
static HBRUSH ClassBrush(Window* w) {
  HBRUSH b = w->cls->wc.hbrBackground;
  uintptr_t v = reinterpret_cast<uintptr_t>(b);
  if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<int>(v) - 1);  // COLOR_x + 1
  return b;
}

}  // namespace detail

using namespace detail;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      // Shrinks the proposed window rectangle in place to the client rectangle.
      RECT in = FrameInsets(w->style, w->exStyle);
      r->left += in.left;
      r->top += in.top;
      r->right -= in.right;
      r->bottom -= in.bottom;
      return 0;
    }
    case WM_NCHITTEST:
      return HitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCLBUTTONDOWN:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL)
        PressBar(w, wParam == HTVSCROLL ? SB_VERT : SB_HORZ, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_NCPAINT:
      PaintFrameNow(w);
      return 0;
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if ((w->style & WS_CAPTION) == WS_CAPTION) {
        w->frameDirty = true;
        if (IsWindowVisible(hwnd)) PaintFrameIfDirty(w);
      }
      if (!w->parent) NoteTopLevelChanged(hwnd);  // the desktop shows the title
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      // Room is kept for the terminator: a buffer of 5 takes at most 4 bytes. A size of 0 was
      // turned away above, as subtracting 1 would wrap around.
      size_t n = std::min(static_cast<size_t>(wParam) - 1, w->text.size());
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    case WM_ERASEBKGND: {
      HBRUSH b = ClassBrush(w);
      // Zero reports that nothing was erased.
      if (!b) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, b);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair validates the update region; without it WM_PAINT would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      if (!(wp->flags & SWP_NOMOVE))
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
      if (!(wp->flags & SWP_NOSIZE))
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 asks the top-level window around the focus to close, as its close box does.
      if (wParam == VK_F1 + 3 && (lParam & kKeyAltDown)) {
        Window* top = TopLevelOf(w);
        if (top) PostMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are reserved for the system and are masked off before
      // comparing.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SETCURSOR: {
      // The parent is asked first and may settle the cursor for its children.
      if (w->parent && (w->style & WS_CHILD)) {
        if (SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      }
      // Hit codes can be negative, as HTERROR is, so the word has to be sign-extended before the
      // comparisons.
      int hit = static_cast<int16_t>(LOWORD(lParam));
      if (hit == HTCLIENT) {
        if (w->cls->wc.hCursor) SetCursor(w->cls->wc.hCursor);
        return TRUE;
      }
      if (hit != HTERROR) SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      // Each child passes the message up, until a window handles it or a top-level one is reached.
      if (w->parent && (w->style & WS_CHILD)) return SendMessage(w->parent, msg, wParam, lParam);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wParam);
      bool field = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      // The text background matches the returned brush, so no differently coloured boxes show
      // behind the text.
      SetBkColor(dc, GetSysColor(field ? COLOR_WINDOW : COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(field ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_MOUSEACTIVATE:
      return 1;
    default:
      return 0;
  }
}

}  // namespace win
