/*
 * Answers queries about the screen, colours, cursors and keys from fixed tables and a little
 * in-process state. The screen size is one pair of values for the whole process, while the current
 * cursor and its position are kept per thread, so a change on one thread is not seen on another.
 * Brushes and cursor shapes are made on first request and then shared under a lock. Key state is
 * not held here but read through KeyStateOf.
 */
#include "platform/win/system.h"

#include <map>
#include <mutex>

#include "platform/win/back_end.h"
#include "platform/win/constants.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_state.h"
#include "platform/win/input.h"
#include "platform/win/window_state.h"

namespace win {
namespace {

int g_screenWidth = 1280;
int g_screenHeight = 1024;
thread_local HCURSOR t_cursor = nullptr;


}  // namespace

namespace detail {
// Hands out a reference, so a write through it is what GetCursorPos next reads on the same thread.
POINT& CursorPos() {
  thread_local POINT p{0, 0};
  return p;
}
}  // namespace detail

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return g_screenWidth;
    case SM_CYSCREEN: return g_screenHeight;
    // The height less one caption: 1024 - 19 = 1005 at the default size. The 19 must match
    // SM_CYCAPTION below.
    case SM_CYFULLSCREEN: return g_screenHeight - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}

// Each side is checked by itself: from the defaults, (800, 0) gives 800 x 1024.
void SetScreenSize(int width, int height) {
  if (width > 0) g_screenWidth = width;
  if (height > 0) g_screenHeight = height;
}

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
    case COLOR_ACTIVECAPTION: return RGB(153, 180, 209);
    case COLOR_INACTIVECAPTION: return RGB(191, 205, 219);
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
    case COLOR_CAPTIONTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_ACTIVEBORDER: return RGB(180, 180, 180);
    case COLOR_INACTIVEBORDER: return RGB(244, 247, 252);
    case COLOR_APPWORKSPACE: return RGB(171, 171, 171);
    case COLOR_HIGHLIGHT: return RGB(51, 153, 255);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(67, 78, 84);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    // An unknown index gives black, which a caller cannot tell from a real black such as
    // COLOR_WINDOWTEXT.
    default: return 0;
  }
}

HBRUSH GetSysColorBrush(int index) {
  static std::mutex m;
  static std::map<int, HBRUSH> brushes;
  std::lock_guard lock(m);
  // A null entry, new or left by a failed creation, is filled here, so a failure is tried again on
  // the next call.
  auto& b = brushes[index];
  if (!b) b = CreateSolidBrush(GetSysColor(index));  // kept for the process
  return b;
}

UINT GetDoubleClickTime() { return 500; }

HCURSOR LoadCursor(HINSTANCE, int id) {
  static std::mutex m;
  static std::map<int, detail::IconObject> shapes;
  if (id < IDC_ARROW || id > IDC_APPSTARTING) return nullptr;
  std::lock_guard lock(m);
  // The handle is the address of the map's node. Map nodes do not move when others are added, so
  // handles given out earlier stay valid.
  detail::IconObject& s = shapes[id];
  s.cursorId = id;
  return &s;
}

int CursorShapeId(HCURSOR cursor) {
  // The cast is unchecked: a handle that is not null must point to an IconObject.
  return cursor ? static_cast<detail::IconObject*>(cursor)->cursorId : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = t_cursor;
  // Stored before the back end is told, so GetCursor called from CursorChanged on this thread
  // already gives the new cursor.
  t_cursor = cursor;
  if (detail::BackEnd* backEnd = detail::ActiveBackEnd()) backEnd->CursorChanged(cursor);
  return old;
}

HCURSOR GetCursor() { return t_cursor; }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = detail::CursorPos();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // The point is stored as given, without limiting it to the screen or telling the back end.
  detail::CursorPos() = POINT{x, y};
  return TRUE;
}

int16_t GetKeyState(int virtualKey) { return KeyStateOf(virtualKey); }
// Same source as GetKeyState, so the two do not differ in timing here.
int16_t GetAsyncKeyState(int virtualKey) { return KeyStateOf(virtualKey); }

void MessageBeep(UINT) {}

}  // namespace win
