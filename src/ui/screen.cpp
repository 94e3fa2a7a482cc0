/*
 * Sets the cursor at once for a non-zero identifier; for 0 it replays the hit test and
 * WM_SETCURSOR to the window under the mouse, which then picks its own.
 */
#include "ui/screen.h"

#include "platform/win/win.h"

namespace tw::ui {

using namespace win;

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

void TScreen::SetCursor(int cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  if (cursor == 0) {
    POINT p;
    GetCursorPos(&p);
    HWND under = WindowFromPoint(p);
    // Sending to another thread's window would wait for that thread.
    if (under && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId()) {
      LRESULT hit = SendMessage(under, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
      SendMessage(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                  MAKELONG(static_cast<int>(hit), static_cast<int>(WM_MOUSEMOVE)));
      return;
    }
  }
  win::SetCursor(LoadCursor(nullptr, cursor_));
}

}  // namespace tw::ui
