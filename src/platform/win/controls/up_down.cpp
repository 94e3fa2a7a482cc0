// The up-down control: two arrows that step a position inside a range, asking the parent first
// (UDN_DELTAPOS) and showing the position in a buddy window's text (UDS_SETBUDDYINT).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/win/constants.h"
#include "platform/win/controls/bar_controls.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

// State kept for one control and fetched through S. low may be greater than high, which reverses
// the direction of the arrows, so code that needs ordered bounds takes the min and max of the two.
// base is 10 or 16, since UDM_SETBASE refuses other values.
struct UpDownState {
  int low = 0, high = 100, pos = 0;
  HWND buddy = nullptr;
  int base = 10;
  // 0 while neither arrow is held; WM_LBUTTONUP ignores a release in that state.
  int pressed = 0;  // 1 the increasing arrow, -1 the decreasing one
};

UpDownState* S(HWND hwnd) { return StateOf<UpDownState>(hwnd); }
bool Horizontal(HWND hwnd) { return StyleOf(hwnd) & UDS_HORZ; }

// Hexadecimal shows the value's raw bits as unsigned, without separators; decimal puts the sign in
// front of the grouped digits.
std::string Format(HWND hwnd, int value) {
  UpDownState* s = S(hwnd);
  if (s->base == 16) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(value));
    return hex;
  }
  char digits[24];
  // Widened before std::abs because the magnitude of the lowest int does not fit in an int.
  int n = std::snprintf(digits, sizeof digits, "%lld", std::abs(static_cast<long long>(value)));
  bool separate = !(StyleOf(hwnd) & UDS_NOTHOUSANDS);
  std::string out = value < 0 ? "-" : "";
  for (int i = 0; i < n; ++i) {
    // n - i digits are still to come, so a comma goes where that is a multiple of 3: 1234567 (n =
    // 7) gets one at i = 1 and i = 4, giving 1,234,567. The i > 0 test keeps 123 from starting
    // with a comma.
    if (separate && i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The buddy's text as a number; false when it is none.
bool ReadBuddy(HWND hwnd, int* value) {
  UpDownState* s = S(hwnd);
  if (!IsWindow(s->buddy)) return false;
  std::string text;
  // Drops the separators that Format inserts, so "1,234" reads back as 1234.
  for (char c : TextOf(s->buddy))
    if (c != ',' && c != ' ') text += c;
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 16 accepts the 0x prefix that Format writes.
  long v = std::strtol(text.c_str(), &end, s->base == 16 ? 16 : 10);
  // Anything left over, as in "12a" in base 10, refuses the whole text. *value is then untouched,
  // and Step relies on that to keep its default.
  if (*end) return false;
  *value = static_cast<int>(v);
  return true;
}

void ShowInBuddy(HWND hwnd) {
  UpDownState* s = S(hwnd);
  if ((StyleOf(hwnd) & UDS_SETBUDDYINT) && IsWindow(s->buddy)) SetWindowText(s->buddy, Format(hwnd, s->pos).c_str());
}

// Takes a long long so that Step can pass a sum beyond the int range. The bounds are ordered first
// because std::clamp needs the lower one first: with low 100 and high 0, 120 becomes 100.
int Clamp(const UpDownState& s, long long v) {
  return static_cast<int>(std::clamp<long long>(v, std::min(s.low, s.high), std::max(s.low, s.high)));
}

// Places the control at the buddy's edge and narrows the buddy by its width.
void Attach(HWND hwnd) {
  UpDownState* s = S(hwnd);
  DWORD style = StyleOf(hwnd);
  if (!IsWindow(s->buddy) || !(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT))) return;
  HWND parent = GetParent(hwnd);
  RECT b, me;
  GetWindowRect(s->buddy, &b);
  GetWindowRect(hwnd, &me);
  // GetWindowRect answers in screen coordinates, while SetWindowPos places a child window in its
  // parent's client coordinates.
  POINT tl{b.left, b.top};
  ScreenToClient(parent, &tl);
  // Never narrower than a system scroll bar, even if the control was created with no width.
  int width = std::max(static_cast<int>(me.right - me.left), GetSystemMetrics(SM_CXVSCROLL));
  int bw = b.right - b.left, bh = b.bottom - b.top;
  if (style & UDS_ALIGNRIGHT) {
    // The pair together fills the buddy's former rectangle: a buddy at x 10, 100 wide, with a
    // control 17 wide becomes 83 wide and the control lands at x 93.
    SetWindowPos(s->buddy, nullptr, tl.x, tl.y, bw - width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, tl.x + bw - width, tl.y, width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(s->buddy, nullptr, tl.x + width, tl.y, bw - width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, tl.x, tl.y, width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// One step: the parent may refuse it (a non-zero answer to UDN_DELTAPOS).
void Step(HWND hwnd, int direction) {
  UpDownState* s = S(hwnd);
  int current = s->pos;
  // A number typed into the buddy takes precedence over the stored position; unreadable text
  // leaves current at s->pos.
  if (StyleOf(hwnd) & UDS_SETBUDDYINT) ReadBuddy(hwnd, &current);
  // In a reversed range the increasing arrow still moves towards high: with low 100 and high 0 it
  // gives a delta of -1.
  int delta = s->low <= s->high ? direction : -direction;
  NMUPDOWN nm;
  nm.iPos = current;
  nm.iDelta = delta;
  if (NotifyParent(hwnd, nm.hdr, UDN_DELTAPOS)) return;
  // The parent's handler has just run and may have sent this control messages, so the state is
  // fetched again. nm.iDelta is also read only now, so a delta changed by the parent takes effect.
  s = S(hwnd);
  long long next = static_cast<long long>(current) + nm.iDelta;
  int lo = std::min(s->low, s->high), hi = std::max(s->low, s->high);
  // In 0 to 100, 101 wraps to 0 and -1 to 100. Without UDS_WRAP, Clamp holds the position at the
  // end it reached.
  if ((StyleOf(hwnd) & UDS_WRAP) && (next > hi || next < lo)) next = next > hi ? lo : hi;
  s->pos = Clamp(*s, next);
  ShowInBuddy(hwnd);
  HWND parent = GetParent(hwnd);
  // MAKEWPARAM keeps only the low 16 bits of the position; a parent with a larger range has to ask
  // with UDM_GETPOS32.
  if (parent)
    SendMessage(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, s->pos),
                reinterpret_cast<LPARAM>(hwnd));
}

// Arrow keys of the buddy step the control (UDS_ARROWKEYS).
std::map<HWND, std::pair<HWND, WNDPROC>>& Buddies() {
  // Keyed by the buddy; each value holds the control to step and the window procedure that
  // BuddyProc replaced.
  static std::map<HWND, std::pair<HWND, WNDPROC>> m;
  return m;
}

LRESULT BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = Buddies().find(hwnd);
  if (it == Buddies().end()) return DefWindowProc(hwnd, msg, wParam, lParam);
  // Copied out of the map entry, because previous is still needed after the entry is erased below.
  auto [updown, previous] = it->second;
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(updown)) {
    Step(updown, wParam == VK_UP ? 1 : -1);
    return 0;
  }
  // Drops the entry with the window's last message, so a later window given the same handle does
  // not inherit it.
  if (msg == WM_NCDESTROY) Buddies().erase(hwnd);
  return CallWindowProc(previous, hwnd, msg, wParam, lParam);
}

// Returns the former buddy. A handle that is not a window just clears the buddy, with no placing
// or text update.
HWND SetBuddy(HWND hwnd, HWND buddy) {
  UpDownState* s = S(hwnd);
  HWND old = s->buddy;
  s->buddy = IsWindow(buddy) ? buddy : nullptr;
  if (!s->buddy) return old;
  // The count check prevents subclassing twice: BuddyProc would then be stored as its own
  // predecessor and call itself without end.
  if ((StyleOf(hwnd) & UDS_ARROWKEYS) && !Buddies().count(buddy)) {
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(buddy, GWL_WNDPROC));
    Buddies()[buddy] = {hwnd, previous};
    SetWindowLongPtr(buddy, GWL_WNDPROC, reinterpret_cast<LPARAM>(&BuddyProc));
  } else if (Buddies().count(buddy)) {
    Buddies()[buddy].first = hwnd;
  }
  Attach(hwnd);
  ShowInBuddy(hwnd);
  return old;
}

void Paint(HWND hwnd) {
  UpDownState* s = S(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  bool horizontal = Horizontal(hwnd);
  RECT first = r, second = r;
  // Splits at the same midpoint that the mouse handler tests, so the arrow drawn is the arrow hit.
  if (horizontal) first.right = second.left = r.right / 2;
  else first.bottom = second.top = r.bottom / 2;
  UINT inactive = IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE;
  // The first half is the decreasing arrow when horizontal (left) but the increasing one when
  // vertical (up), hence the swapped sign.
  DrawFrameControl(dc, &first, DFC_SCROLL,
                   (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | inactive | (s->pressed == (horizontal ? -1 : 1) ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &second, DFC_SCROLL,
                   (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | inactive | (s->pressed == (horizontal ? 1 : -1) ? DFCS_PUSHED : 0));
  EndPaint(hwnd, &ps);
}

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  UpDownState* s = S(hwnd);
  switch (msg) {
    case WM_CREATE:
      if (StyleOf(hwnd) & UDS_AUTOBUDDY) {
        // The buddy is the window made just before: the next one in creation order.
        HWND previous = GetWindow(hwnd, GW_HWNDNEXT);
        if (previous) SetBuddy(hwnd, previous);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    // With CS_DBLCLKS the second of two quick clicks arrives as a double-click, so both messages
    // must step or fast clicking would lose every other one.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      RECT r;
      GetClientRect(hwnd, &r);
      bool horizontal = Horizontal(hwnd);
      bool firstHalf = horizontal ? GET_X_LPARAM(lParam) < r.right / 2 : GET_Y_LPARAM(lParam) < r.bottom / 2;
      // Up (or right) increases the position.
      int direction = horizontal ? (firstHalf ? -1 : 1) : (firstHalf ? 1 : -1);
      s->pressed = direction;
      InvalidateRect(hwnd, nullptr, FALSE);
      // Capture brings the button release here even when the mouse has left the control.
      SetCapture(hwnd);
      Step(hwnd, direction);
      return 0;
    }
    case WM_LBUTTONUP:
      if (!S(hwnd)->pressed) return 0;
      S(hwnd)->pressed = 0;
      ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      if (HWND parent = GetParent(hwnd))
        SendMessage(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, S(hwnd)->pos),
                    reinterpret_cast<LPARAM>(hwnd));
      return 0;
    case UDM_SETRANGE:
      // The low word carries the upper bound and the high word the lower. The int16_t casts
      // restore the sign: 0xFFFF becomes -1.
      s->high = static_cast<int16_t>(LOWORD(lParam));
      s->low = static_cast<int16_t>(HIWORD(lParam));
      s->pos = Clamp(*s, s->pos);
      return 0;
    case UDM_SETRANGE32:
      s->low = static_cast<int>(wParam);
      s->high = static_cast<int>(lParam);
      s->pos = Clamp(*s, s->pos);
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(s->high, s->low);
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->low;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->high;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = s->pos;
      // UDM_SETPOS uses only the signed low word of lParam; UDM_SETPOS32 takes it as a full int.
      s->pos = Clamp(*s, msg == UDM_SETPOS ? static_cast<int16_t>(LOWORD(lParam)) : static_cast<int>(lParam));
      ShowInBuddy(hwnd);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      // Reading the position also stores it: a valid number in the buddy is clamped into s->pos,
      // though the buddy's text is not rewritten.
      if (StyleOf(hwnd) & UDS_SETBUDDYINT) {
        int v = 0;
        if (ReadBuddy(hwnd, &v)) s->pos = Clamp(*s, v);
        else error = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = error;
        return s->pos;
      }
      // A high word of 1 reports unreadable buddy text; the low word then holds the last stored
      // position.
      return MAKELONG(s->pos, error ? 1 : 0);
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(SetBuddy(hwnd, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      int old = s->base;
      s->base = static_cast<int>(wParam);
      ShowInBuddy(hwnd);
      return old;
    }
    case UDM_GETBASE:
      return s->base;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterUpDownClass() { RegisterControlClass(UPDOWN_CLASS, UpDownProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace win::detail
