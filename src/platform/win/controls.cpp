/*
 * Implements the static, button and status bar controls as window procedures, each keeping its
 * data in a per-window state struct fetched through StateOf. Message handlers change that state
 * and invalidate the window; the drawing happens later in WM_PAINT, which reads the state back, so
 * a setter does not draw by itself. Clicks leave a control through NotifyCommand, after its state
 * has been updated. EnsureBuiltinClasses registers the three procedures, along with the edit and
 * common control classes, and has to run before windows of these classes are created.
 */
#include "platform/win/controls.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/icon_resources.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {

using namespace detail;

namespace {

// ---- static ----

struct StaticState {
  // Plain handles without a destructor: replacing one hands the old handle back to the sender and
  // deletes nothing, so whoever set a picture still has to free it.
  HBITMAP bitmap = nullptr;
  HICON icon = nullptr;
};

// An icon static takes its icon's size, as the system's does (a centred image keeps the
// control's size): a template's guess at the size never clips the picture.
void FitToIcon(HWND hwnd, HICON icon) {
  ICONINFO info;
  // GetIconInfo comes last in the test because it creates bitmap copies that must be deleted; the
  // earlier exits therefore have nothing to free.
  if (!icon || (GetWindowLongPtr(hwnd, GWL_STYLE) & SS_CENTERIMAGE) || !GetIconInfo(icon, &info)) return;
  SIZE size{0, 0};
  // A monochrome icon has no colour bitmap, so the mask gives the size. It has to be measured
  // before both copies are deleted below.
  GetBitmapDimensionEx(info.hbmColor ? info.hbmColor : info.hbmMask, &size);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (size.cx > 0 && size.cy > 0) SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Serves STM_SETICON, STM_SETIMAGE and the template icon of WM_CREATE, and returns the previous
// icon, or null if there was none. A null icon clears the picture but keeps the control's present
// size, since FitToIcon then returns at once.
HICON SetStaticIcon(HWND hwnd, HICON icon) {
  auto* s = StateOf<StaticState>(hwnd);
  HICON old = s->icon;
  s->icon = icon;
  FitToIcon(hwnd, icon);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

// A static paints anew after a change of its text, font or state. A transparent one paints no
// background of its own: what lies under it (its parent and the siblings there) paints first,
// so that the old text is gone before the new one is drawn.
void RepaintStatic(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent || !(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  // The overlap is worked out in screen coordinates, which parent and siblings share, and
  // converted to a window's own client coordinates just before it is invalidated.
  RECT area;
  GetWindowRect(hwnd, &area);
  RECT inParent = area;
  // A RECT is laid out as two POINTs, hence the count of 2.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&inParent), 2);
  InvalidateRect(parent, &inParent, TRUE);
  // Also when the parent clips its children: the siblings under it and the static itself.
  for (HWND sibling = GetWindow(parent, GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    RECT r, common;
    // For example, a static spanning x 100 to 200 and a borderless sibling spanning 150 to 300
    // share 150 to 200, which becomes 0 to 50 in the sibling. The loop also meets the static
    // itself, whose overlap is its whole area.
    if (!IsWindowVisible(sibling) || !GetWindowRect(sibling, &r) || !IntersectRect(&common, &r, &area)) continue;
    MapWindowPoints(nullptr, sibling, reinterpret_cast<POINT*>(&common), 2);
    InvalidateRect(sibling, &common, TRUE);
  }
}

// Window procedure of the static class. The low style bits under SS_TYPEMASK select one kind
// (text, icon, bitmap or rectangle), so they are compared as a number, while flags such as
// SS_NOTIFY and SS_CENTERIMAGE are tested as bits.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  switch (msg) {
    case WM_NCHITTEST:
      // HTTRANSPARENT passes the mouse on to the window beneath, so a label without SS_NOTIFY does
      // not swallow clicks meant for what it covers.
      return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_ERASEBKGND:
      // Claims the erase as done: WM_PAINT fills the background itself, and a transparent static
      // must not have one filled in at all.
      return 1;
    case WM_CREATE: {
      // An icon static of a dialog template names its icon as "#" and the icon's number.
      const std::string& name = WindowOf(hwnd)->text;
      // "#101" loads icon 101. The length test leaves a lone "#" alone, as it carries no number.
      if ((style & SS_TYPEMASK) == SS_ICON && name.size() > 1 && name[0] == '#')
        SetStaticIcon(hwnd, LoadIcon(ModuleInstance(), std::atoi(name.c_str() + 1)));
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      DWORD kind = style & SS_TYPEMASK;
      // The three rectangle kinds have consecutive values, so a range test covers them. They
      // return early and thus get neither text nor a sunken edge.
      if (kind >= SS_BLACKRECT && kind <= SS_WHITERECT) {
        // Plain rectangles in the colours of the window frame, the desktop and the window.
        int colour = kind == SS_BLACKRECT ? COLOR_WINDOWFRAME : kind == SS_GRAYRECT ? COLOR_BACKGROUND : COLOR_WINDOW;
        FillRect(dc, &r, GetSysColorBrush(colour));
        EndPaint(hwnd, &ps);
        return 0;
      }
      // Called even for a transparent static, because it also prepares the DC; just the fill is
      // skipped then.
      HBRUSH bg = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
      if (bg && !(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) FillRect(dc, &r, bg);
      if (kind == SS_ICON) {
        if (HICON icon = StateOf<StaticState>(hwnd)->icon) DrawIcon(dc, 0, 0, icon);
      } else if (kind == SS_BITMAP) {
        if (HBITMAP b = StateOf<StaticState>(hwnd)->bitmap) {
          SIZE s;
          GetBitmapDimensionEx(b, &s);
          int x = 0, y = 0;
          if (style & SS_CENTERIMAGE) {
            // A 32 pixel wide bitmap in a 100 pixel wide control starts at x = 34. A bitmap larger
            // than the control gets a negative offset, so it is cropped evenly on both sides.
            x = (r.right - s.cx) / 2;
            y = (r.bottom - s.cy) / 2;
          }
          HDC mem = CreateCompatibleDC(dc);
          HGDIOBJ old = SelectObject(mem, b);
          BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
          // The bitmap has to leave the memory DC before that DC is deleted, and it stays
          // selectable elsewhere, for it can be in one DC at a time.
          SelectObject(mem, old);
          DeleteDC(mem);
        }
      } else {
        // One extra character leaves room for the terminator that GetWindowText writes; the resize
        // then cuts the string to the characters really copied.
        std::string text(GetWindowTextLength(hwnd) + 1, '\0');
        text.resize(GetWindowText(hwnd, text.data(), static_cast<int>(text.size())));
        HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
        SetBkMode(dc, TRANSPARENT);
        // Set after ControlColors, so the grey of a disabled control wins over any text colour
        // chosen there.
        if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;  // "&N" marks the access key
        if (kind == SS_CENTER) format |= DT_CENTER;
        else if (kind == SS_RIGHT) format |= DT_RIGHT;
        // DT_VCENTER works on single lines only, so SS_CENTERIMAGE gives up word wrapping for
        // text.
        if (style & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;
        else if (kind == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
        else format |= DT_WORDBREAK;
        if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
        DrawText(dc, text.c_str(), -1, &r, format);
        SelectObject(dc, oldFont);
      }
      // Drawn last, so that the picture or text cannot cover the edge.
      if (style & SS_SUNKEN) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (style & SS_NOTIFY) NotifyCommand(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & SS_NOTIFY) NotifyCommand(hwnd, STN_DBLCLK);
      return 0;
    case STM_SETICON:
      return reinterpret_cast<LRESULT>(SetStaticIcon(hwnd, reinterpret_cast<HICON>(wParam)));
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(StateOf<StaticState>(hwnd)->icon);
    case STM_SETIMAGE: {
      if (wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(SetStaticIcon(hwnd, reinterpret_cast<HICON>(lParam)));
      if (wParam != IMAGE_BITMAP) return 0;
      auto* s = StateOf<StaticState>(hwnd);
      HBITMAP old = s->bitmap;
      s->bitmap = reinterpret_cast<HBITMAP>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(StateOf<StaticState>(hwnd)->bitmap);
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_ENABLE: {
      // The default handling goes first, so the repaint is requested once the new text, font or
      // enabled state has been dealt with.
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      RepaintStatic(hwnd);
      return r;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// ---- button ----

struct ButtonState {
  bool pushed = false;     // the mouse or space bar holds it down
  bool tracking = false;   // it has the capture from a press
  // Holds a BST_ check value; it is changed by ClickButton for the automatic kinds and by
  // BM_SETCHECK for any kind.
  UINT check = BST_UNCHECKED;
  bool focus = false;
};

// The other automatic radio buttons of the button's group lose their check: the group runs from
// the last sibling with WS_GROUP before it (in creation order) up to the next one.
void UncheckGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent || !(StyleOf(hwnd) & WS_CHILD)) return;
  std::vector<HWND> order;
  // GetWindow walks from the top of the z-order down; reversing the list gives the creation order
  // in which groups are defined.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) order.push_back(c);
  std::reverse(order.begin(), order.end());
  size_t at = static_cast<size_t>(std::find(order.begin(), order.end(), hwnd) - order.begin());
  // Take buttons A, B, C, D with WS_GROUP on A and D, and C clicked: first goes from 2 down to 0
  // and stops at A, while last stays at 2 because D opens the next group. A, B and C are then
  // examined.
  size_t first = at, last = at;
  while (first > 0 && !(StyleOf(order[first]) & WS_GROUP)) --first;
  while (last + 1 < order.size() && !(StyleOf(order[last + 1]) & WS_GROUP)) ++last;
  for (size_t i = first; i <= last && i < order.size(); ++i) {
    HWND other = order[i];
    // The class is checked before the type bits, since the same low style bits mean something else
    // in other classes. BM_SETCHECK neither notifies nor touches the group, so this cannot set off
    // a chain of unchecking.
    if (other != hwnd && SameText(GetClassNameString(other), WC_BUTTON) && (StyleOf(other) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
        SendMessage(other, BM_GETCHECK, 0, 0) == BST_CHECKED)
      SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Common end of a click by mouse, space bar or BM_CLICK. The non-automatic check and radio kinds
// keep their state and merely notify, leaving the change to the receiver. The notification comes
// last, so its handler already reads the new check, and the state is not touched after it.
void ClickButton(HWND hwnd) {
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  auto* s = StateOf<ButtonState>(hwnd);
  DWORD kind = style & BS_TYPEMASK;
  // Anything but checked turns into checked, so an indeterminate box becomes checked as well.
  if (kind == BS_AUTOCHECKBOX) s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (kind == BS_AUTORADIOBUTTON) {
    s->check = BST_CHECKED;
    UncheckGroup(hwnd);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyCommand(hwnd, BN_CLICKED);
}

// Draws one of three looks: group box, push button, or check or radio box with a label. The caller
// owns the DC; the font selected here is put back before returning.
void PaintButton(HWND hwnd, HDC dc) {
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  auto* s = StateOf<ButtonState>(hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH bg = ControlColors(hwnd, dc, WM_CTLCOLORBTN);
  std::string text(GetWindowTextLength(hwnd) + 1, '\0');
  text.resize(GetWindowText(hwnd, text.data(), static_cast<int>(text.size())));
  HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DWORD kind = style & BS_TYPEMASK;
  bool pushLike = kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE);
  if (kind == BS_GROUPBOX) {
    if (bg) FillRect(dc, &r, bg);
    SIZE ts{};
    GetTextExtentPoint32(dc, text.c_str(), -1, &ts);
    // The frame starts at half the text height, so that its top line runs through the middle of
    // the caption: with 16 pixel text it lies 8 pixels down. Filling the label area then breaks
    // the line behind the caption, so the frame must be drawn first.
    RECT frame{r.left, r.top + ts.cy / 2, r.right, r.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    RECT label{r.left + 8, r.top, r.left + 10 + ts.cx, r.top + ts.cy};
    if (bg) FillRect(dc, &label, bg);
    DrawText(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_CENTER);
  } else if (pushLike) {
    UINT state = DFCS_BUTTONPUSH;
    // A check box or radio button with BS_PUSHLIKE shows its check by staying down, as it has no
    // box to mark.
    if (s->pushed || ((style & BS_PUSHLIKE) && s->check == BST_CHECKED)) state |= DFCS_PUSHED;
    if (style & BS_FLAT) state |= DFCS_FLAT;
    RECT face = r;
    DrawFrameControl(dc, &face, DFC_BUTTON, state);
    RECT textRect = r;
    InflateRect(&textRect, -3, -3);
    // The text moves with the face by one pixel, which makes the button look pressed in.
    if (state & DFCS_PUSHED) OffsetRect(&textRect, 1, 1);
    UINT format = DT_SINGLELINE;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER likewise combines BS_TOP and
    // BS_BOTTOM. Masking with it yields one side, both or none; the last two are drawn centred.
    DWORD h = style & BS_CENTER;
    format |= h == BS_LEFT ? DT_LEFT : h == BS_RIGHT ? DT_RIGHT : DT_CENTER;
    DWORD v = style & BS_VCENTER;
    format |= v == BS_TOP ? DT_TOP : v == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER;
    DrawText(dc, text.c_str(), -1, &textRect, format);
    if (s->focus) {
      RECT f = r;
      InflateRect(&f, -4, -4);
      DrawFocusRect(dc, &f);
    }
  } else {
    if (bg) FillRect(dc, &r, bg);
    RECT box{r.left, r.top, r.left + 13, r.bottom};
    UINT state = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (s->check == BST_CHECKED) state |= DFCS_CHECKED;
    if (!IsWindowEnabled(hwnd)) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);
    RECT textRect{r.left + 17, r.top, r.right, r.bottom};
    DrawText(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER);
    if (s->focus) {
      // The focus frame runs round the text, as far as the button reaches.
      RECT f = textRect;
      DrawText(dc, text.c_str(), -1, &f, DT_SINGLELINE | DT_CALCRECT);
      const int h = f.bottom - f.top;
      // The calculated rectangle starts at the top, whereas the text was drawn vertically centred,
      // so the frame is centred anew from the height h. With a button 20 high and text 16 high it
      // runs from 1 to 19; max and min keep it inside the button.
      f = RECT{textRect.left - 2, std::max(r.top, (r.top + r.bottom - h) / 2 - 1), std::min(f.right + 2, r.right),
               std::min(r.bottom, (r.top + r.bottom + h) / 2 + 1)};
      DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, oldFont);
}

// Window procedure of the button class. A mouse press sets both tracking and pushed, the space bar
// just pushed; that difference keeps mouse moves and capture changes from disturbing a key press.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ButtonState>(hwnd);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintButton(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    // The second press of a fast pair arrives as a double click and is treated as an ordinary
    // press, so quick clicking loses none.
    case WM_LBUTTONDBLCLK:
      // With the capture, moves and the release still arrive here when the mouse has left the
      // button.
      SetCapture(hwnd);
      s = StateOf<ButtonState>(hwnd);
      s->tracking = true;
      s->pushed = true;
      SetFocus(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE:
      if (s->tracking) {
        RECT r;
        GetClientRect(hwnd, &r);
        bool inside = PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // While tracking, the button rises when the mouse leaves it and sinks again on return; it
        // repaints only when that changes.
        if (inside != s->pushed) {
          s->pushed = inside;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!s->tracking) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      bool inside = PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED it causes finds no press left
      // to cancel.
      s->tracking = false;
      s->pushed = false;
      ReleaseCapture();
      InvalidateRect(hwnd, nullptr, TRUE);
      // Releasing outside the button abandons the press without a click.
      if (inside) ClickButton(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture in mid-press: the press is dropped and no click is sent.
      if (s->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
        s->tracking = false;
        s->pushed = false;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_KEYDOWN:
      // Testing pushed filters out the repeated WM_KEYDOWN messages of a held key.
      if (wParam == VK_SPACE && !s->pushed) {
        s->pushed = true;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && s->pushed) {
        // No invalidation is needed here, as ClickButton does it.
        s->pushed = false;
        ClickButton(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focus = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case BM_CLICK:
      ClickButton(hwnd);
      return 0;
    case BM_GETCHECK:
      return s->check;
    case BM_SETCHECK:
      s->check = static_cast<UINT>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case BM_GETSTATE:
      // The check value takes the low two bits, and BST_PUSHED and BST_FOCUS are separate higher
      // bits, so the three can be combined.
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
      s->pushed = wParam != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_ENABLE: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// ---- status bar ----

// The status bar's background colour that stands for the button face.
constexpr COLORREF kStatusFace = 0xFF000000;

// The two vectors run in parallel, with texts[i] belonging to the part that ends at edges[i], and
// hold at least one part. An edge is a client x coordinate, and a negative one means the bar's
// right end.
struct StatusState {
  std::vector<int> edges{-1};
  std::vector<std::string> texts{""};
  COLORREF background = kStatusFace;
};

constexpr int kStatusHeight = 22;

// Part i starts 2 pixels after the edge before it. With edges 100, 250, -1 and a client width of
// 400, the parts span 0 to 100, 102 to 250 and 252 to 400. Edges that run backwards, or a part
// after a -1, give an empty rectangle, never an inverted one. The index must be below
// edges.size().
RECT PartRect(HWND hwnd, const StatusState& s, size_t i) {
  RECT client;
  GetClientRect(hwnd, &client);
  int left = i == 0 ? 0 : (s.edges[i - 1] < 0 ? client.right : s.edges[i - 1] + 2);
  int right = s.edges[i] < 0 ? client.right : s.edges[i];
  return RECT{left, 2, std::max(left, right), client.bottom};
}

// Docks the bar along the bottom of the parent's client area at full width: in a client area 300
// high its top is at 278. CCS_NORESIZE leaves position and size to the owner.
void PlaceStatusBar(HWND hwnd) {
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  if (style & CCS_NORESIZE) return;
  HWND parent = GetParent(hwnd);
  RECT pr;
  if (!parent || !GetClientRect(parent, &pr)) return;
  SetWindowPos(hwnd, nullptr, 0, pr.bottom - kStatusHeight, pr.right, kStatusHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<StatusState>(hwnd);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE: {
      // The parent tells the bar its own size changed; the bar places itself again.
      static thread_local bool placing = false;
      if (!placing) {
        placing = true;
        PlaceStatusBar(hwnd);
        placing = false;
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      if (s->background == kStatusFace) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      } else {
        HBRUSH brush = CreateSolidBrush(s->background);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
      }
      HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      for (size_t i = 0; i < s->edges.size(); ++i) {
        RECT part = PartRect(hwnd, *s, i);
        // Empty parts are skipped, so they leave no stray edge lines.
        if (part.right <= part.left) continue;
        RECT edge = part;
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        InflateRect(&edge, -2, 0);
        DrawText(dc, s->texts[i].c_str(), -1, &edge, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      }
      SelectObject(dc, oldFont);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case SB_SETPARTS: {
      int n = static_cast<int>(wParam);
      auto* edges = reinterpret_cast<const int*>(lParam);
      // At least one part must remain, because WM_SETTEXT writes texts[0] unchecked. The limit of
      // 256 matches the one byte that SB_SETTEXT and SB_GETTEXT use as part index.
      if (n <= 0 || n > 256 || !edges) return FALSE;
      s->edges.assign(edges, edges + n);
      // Keeps both vectors the same length, which painting relies on; surviving parts keep their
      // text and added ones start empty.
      s->texts.resize(n);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      int n = static_cast<int>(wParam);
      auto* edges = reinterpret_cast<int*>(lParam);
      // Copies no more edges than both the caller's array and the bar hold. The full count is
      // returned regardless, so a null array simply asks for the number of parts.
      for (int i = 0; edges && i < n && i < static_cast<int>(s->edges.size()); ++i) edges[i] = s->edges[i];
      return static_cast<LRESULT>(s->edges.size());
    }
    case SB_SETTEXT: {
      // The part index is the low byte alone; higher bits are ignored, so 0x0201 addresses part 1.
      size_t i = wParam & 0xFF;
      if (i >= s->texts.size()) return FALSE;
      s->texts[i] = lParam ? reinterpret_cast<const char*>(lParam) : "";
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETTEXT:
    case SB_GETTEXTLENGTH: {
      size_t i = wParam & 0xFF;
      if (i >= s->texts.size()) return 0;
      if (msg == SB_GETTEXT && lParam) {
        auto* out = reinterpret_cast<char*>(lParam);
        // Writes the text's length plus a terminator without knowing the buffer's size, so the
        // caller must provide enough room, using SB_GETTEXTLENGTH to find out how much.
        s->texts[i].copy(out, s->texts[i].size());
        out[s->texts[i].size()] = 0;
      }
      return MAKELONG(static_cast<int>(s->texts[i].size()), 0);
    }
    case SB_SETBKCOLOR: {
      const COLORREF old = s->background;
      // Sending the returned old value back restores the earlier look, the button face included,
      // as that is just another stored value.
      s->background = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case SB_GETRECT: {
      size_t i = wParam;
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (i >= s->edges.size() || !out) return FALSE;
      *out = PartRect(hwnd, *s, i);
      return TRUE;
    }
    case WM_SETTEXT:
      // The window text doubles as the text of the first part, so it is stored here as well as in
      // the default handling.
      s->texts[0] = lParam ? reinterpret_cast<const char*>(lParam) : "";
      InvalidateRect(hwnd, nullptr, TRUE);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace detail {
void RegisterEditClass();  // edit_control.cpp
void RegisterCommonControlClasses();  // controls/common_classes.cpp

// May be called repeatedly and from several threads: the first call registers the classes, and
// others arriving meanwhile wait until that is finished.
void EnsureBuiltinClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // CS_DBLCLKS makes the system deliver WM_LBUTTONDBLCLK, which StaticProc and ButtonProc both
    // handle.
    RegisterControlClass(WC_STATIC, StaticProc, CS_DBLCLKS, IDC_ARROW);
    RegisterControlClass(WC_BUTTON, ButtonProc, CS_DBLCLKS, IDC_ARROW);
    RegisterControlClass(STATUSCLASSNAME, StatusProc, CS_DBLCLKS, IDC_ARROW);
    RegisterEditClass();
    RegisterCommonControlClasses();
  });
}
}  // namespace detail

// Creates the bar with zero width and then lets PlaceStatusBar dock it, unless the style has
// CCS_NORESIZE. Returns null if the window could not be created.
HWND CreateStatusWindow(LONG style, const char* text, HWND parent, UINT id) {
  HWND hwnd = CreateWindowEx(0, STATUSCLASSNAME, text, static_cast<DWORD>(style), 0, 0, 0, kStatusHeight,
                             parent, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), ModuleInstance(),
                             nullptr);
  if (hwnd) {
    // StatusProc fills the first part on WM_SETTEXT, not on creation, so the initial text is
    // stored directly. With a null text the part keeps its empty default.
    if (text) StateOf<StatusState>(hwnd)->texts[0] = text;
    PlaceStatusBar(hwnd);
  }
  return hwnd;
}

}  // namespace win
