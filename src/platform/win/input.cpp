#include "platform/win/input.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/win/back_end.h"
#include "platform/win/constants.h"
#include "platform/win/messages.h"
#include "platform/win/system.h"
#include "platform/win/timers.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {
namespace {

struct KeyState {
  bool down = false;
  bool toggled = false;
};
thread_local KeyState t_keys[256];
// Keys as last posted: the modifiers of mouse messages, which are worked out when posted.
thread_local bool t_postedDown[256];

struct LastPress {
  HWND hwnd = nullptr;
  MouseButton button = MouseButton::Left;
  uint64_t time = 0;
  bool displayTime = false;  // the time is the display's (an X event's), not the program's clock
  POINT at;
  bool valid = false;
};
thread_local LastPress t_lastPress;
thread_local std::optional<uint32_t> t_lastMadeAt;  // when the last press handed over was made
thread_local HWND t_mouseOver = nullptr;  // the window the mouse last moved over

// The mouse is over another window now (0: none of ours): the one it left hears of it, so that
// what it showed under the mouse (a hot button) goes.
void MouseNowOver(HWND window) {
  if (window == t_mouseOver) return;
  if (t_mouseOver && IsWindow(t_mouseOver)) PostMessage(t_mouseOver, WM_MOUSELEAVE, 0, 0);
  t_mouseOver = window;
}

int VirtualKeyOf(MouseButton b) {
  switch (b) {
    case MouseButton::Left: return VK_LBUTTON;
    case MouseButton::Right: return VK_RBUTTON;
    default: return VK_MBUTTON;
  }
}

void SetKey(int vk, bool down) {
  KeyState& k = t_keys[vk & 0xFF];
  if (down && !k.down) k.toggled = !k.toggled;
  k.down = down;
}

WPARAM MouseKeys() {
  WPARAM keys = 0;
  if (t_keys[VK_LBUTTON].down) keys |= MK_LBUTTON;
  if (t_keys[VK_RBUTTON].down) keys |= MK_RBUTTON;
  if (t_keys[VK_MBUTTON].down) keys |= MK_MBUTTON;
  if (t_postedDown[VK_SHIFT]) keys |= MK_SHIFT;
  if (t_postedDown[VK_CONTROL]) keys |= MK_CONTROL;
  return keys;
}

// The window a mouse message at the screen point goes to, after the hit test and cursor
// messages; 0 when it goes nowhere (no window, or outside the client area without capture).
// A press on a window's own scroll bar is told to that window as a non-client press.
HWND RouteMouse(int sx, int sy, UINT message, HWND top) {
  detail::CursorPos() = POINT{sx, sy};
  if (HWND capture = GetCapture()) return capture;
  HWND target = top && IsWindow(top) ? detail::WindowInTopLevelAt(top, POINT{sx, sy}) : WindowFromPoint(POINT{sx, sy});
  if (!target) return nullptr;
  LRESULT hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(sx, sy));
  // A window that answers "transparent" lets the mouse through to its parent.
  while (hit == HTTRANSPARENT && IsWindow(target) && GetParent(target) &&
         (GetWindowLongPtr(target, GWL_STYLE) & WS_CHILD)) {
    target = GetParent(target);
    hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(sx, sy));
  }
  if (!IsWindow(target)) return nullptr;
  SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
              MAKELONG(static_cast<int>(hit), static_cast<int>(message)));
  if (!IsWindow(target)) return nullptr;
  if ((hit == HTVSCROLL || hit == HTHSCROLL) && message == WM_LBUTTONDOWN)
    PostMessage(target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(sx, sy));
  if (hit != HTCLIENT) return nullptr;
  return target;
}

void PostMouse(HWND target, UINT message, int sx, int sy, WPARAM extra = 0) {
  POINT p{sx, sy};
  ScreenToClient(target, &p);
  PostMessage(target, message, MouseKeys() | extra, MAKELPARAM(p.x, p.y));
}

UINT DownMessage(MouseButton b) {
  switch (b) {
    case MouseButton::Left: return WM_LBUTTONDOWN;
    case MouseButton::Right: return WM_RBUTTONDOWN;
    default: return WM_MBUTTONDOWN;
  }
}

UINT UpMessage(MouseButton b) {
  switch (b) {
    case MouseButton::Left: return WM_LBUTTONUP;
    case MouseButton::Right: return WM_RBUTTONUP;
    default: return WM_MBUTTONUP;
  }
}

HWND KeyTarget() {
  if (HWND f = GetFocus()) return f;
  return GetActiveWindow();
}

}  // namespace

void InjectMouseMove(int screenX, int screenY, HWND top) {
  HWND target = RouteMouse(screenX, screenY, WM_MOUSEMOVE, top);
  MouseNowOver(target);
  if (target) PostMouse(target, WM_MOUSEMOVE, screenX, screenY);
}

void InjectMouseLeave() { MouseNowOver(nullptr); }

void InjectMouseDown(MouseButton button, int screenX, int screenY, HWND top, std::optional<uint32_t> madeAt) {
  UINT message = DownMessage(button);
  HWND target = RouteMouse(screenX, screenY, message, top);
  SetKey(VirtualKeyOf(button), true);
  if (!target) {
    t_lastPress.valid = false;
    return;
  }
  // A press is judged by when it was made: presses held while the program worked are handed
  // over back to back, yet two made 1.5 s apart are two clicks. Times of the display's clock
  // wrap at 32 bits; times of two clocks are not compared.
  t_lastMadeAt = madeAt;
  const bool displayTime = madeAt.has_value();
  const uint64_t now = displayTime ? *madeAt : GetTickCount64();
  const uint64_t since = displayTime ? static_cast<uint32_t>(now - t_lastPress.time) : now - t_lastPress.time;
  bool dbl = false;
  WNDCLASS wc;
  if (GetClassInfo(ModuleInstance(), GetClassNameString(target).c_str(), &wc) &&
      (wc.style & CS_DBLCLKS) && t_lastPress.valid && t_lastPress.hwnd == target &&
      t_lastPress.button == button && t_lastPress.displayTime == displayTime && since <= GetDoubleClickTime() &&
      std::abs(t_lastPress.at.x - screenX) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
      std::abs(t_lastPress.at.y - screenY) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2)
    dbl = true;
  if (dbl) {
    t_lastPress.valid = false;
    message = message + 2;  // the double-click message follows the up message
  } else {
    t_lastPress = LastPress{target, button, now, displayTime, POINT{screenX, screenY}, true};
  }
  PostMouse(target, message, screenX, screenY);
}

std::optional<uint32_t> LastPressMadeAt() { return t_lastMadeAt; }

void InjectMouseUp(MouseButton button, int screenX, int screenY, HWND top) {
  HWND target = RouteMouse(screenX, screenY, UpMessage(button), top);
  SetKey(VirtualKeyOf(button), false);
  if (target) PostMouse(target, UpMessage(button), screenX, screenY);
}

void NoteButtonReleased(MouseButton button) { SetKey(VirtualKeyOf(button), false); }

void InjectClick(MouseButton button, int screenX, int screenY) {
  InjectMouseDown(button, screenX, screenY);
  InjectMouseUp(button, screenX, screenY);
}

void InjectClickAt(HWND hwnd, int clientX, int clientY) {
  POINT p{clientX, clientY};
  ClientToScreen(hwnd, &p);
  InjectClick(MouseButton::Left, p.x, p.y);
}

void InjectClickOnWindow(HWND hwnd) {
  RECT r;
  if (!GetClientRect(hwnd, &r)) return;
  InjectClickAt(hwnd, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
}

void InjectWheel(int delta, int screenX, int screenY) {
  detail::CursorPos() = POINT{screenX, screenY};
  HWND target = GetFocus();
  if (!target) target = WindowFromPoint(POINT{screenX, screenY});
  if (!target) return;
  PostMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeys()), delta),
              MAKELPARAM(screenX, screenY));
}

void InjectKeyDown(int virtualKey, LPARAM flags) {
  HWND target = KeyTarget();
  t_postedDown[virtualKey & 0xFF] = true;
  if (!target || !(flags & kKeyStateOnRead)) SetKey(virtualKey, true);
  if (target) PostMessage(target, (flags & kKeyAltDown) ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, 1 | flags);
}

void InjectKeyUp(int virtualKey, LPARAM flags) {
  HWND target = KeyTarget();
  t_postedDown[virtualKey & 0xFF] = false;
  if (!target || !(flags & kKeyStateOnRead)) SetKey(virtualKey, false);
  if (target)
    PostMessage(target, (flags & kKeyAltDown) ? WM_SYSKEYUP : WM_KEYUP, virtualKey,
                static_cast<LPARAM>(0xC0000001u) | flags);
}

void NoteKeyRead(int virtualKey, bool down) { SetKey(virtualKey, down); }

void NoteModifiersRead(int virtualKey, LPARAM flags) {
  if (virtualKey == VK_CONTROL || virtualKey == VK_SHIFT || virtualKey == VK_MENU) return;
  SetKey(VK_CONTROL, (flags & kKeyCtrlHeld) != 0);
  SetKey(VK_SHIFT, (flags & kKeyShiftHeld) != 0);
}

void InjectKey(int virtualKey) {
  InjectKeyDown(virtualKey);
  InjectKeyUp(virtualKey);
}

void InjectText(std::string_view gbk) {
  HWND target = KeyTarget();
  if (!target) return;
  for (unsigned char c : gbk) PostMessage(target, WM_CHAR, c, 1);
}

int CharOfKey(int vk) {
  bool shift = t_keys[VK_SHIFT].down;
  if (vk >= 'A' && vk <= 'Z') return shift ? vk : vk - 'A' + 'a';
  if (vk >= '0' && vk <= '9') return vk;
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    default: return -1;
  }
}

int16_t KeyStateOf(int vk) {
  const KeyState& k = t_keys[vk & 0xFF];
  return static_cast<int16_t>((k.down ? 0x8000 : 0) | (k.toggled ? 1 : 0));
}

}  // namespace win
