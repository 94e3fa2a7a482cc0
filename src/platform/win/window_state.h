#pragma once
// Internal: the records behind window handles, window classes and thread queues.
#include <cairo.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/rect_set.h"
#include "platform/win/types.h"

namespace win::detail {

struct WindowClass {
  std::string name;
  WNDCLASS wc;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LPARAM userData = 0;
  LPARAM id = 0;
  HINSTANCE instance = nullptr;
  std::string text;
  HWND parent = nullptr;
  HWND owner = nullptr;
  HWND lastFocus = nullptr;    // of a top-level window: the window inside it that had the focus last
  std::vector<HWND> children;  // top of the Z order first
  RECT rect;                   // window rectangle in the parent's client coordinates
  RECT client;                 // client rectangle relative to the window rectangle
  DWORD thread = 0;
  RectSet update;              // client coordinates
  bool eraseNeeded = false;
  bool frameDirty = true;
  bool destroying = false;
  SCROLLINFO scroll[2];
  std::map<std::string, void*> props;
  std::map<int, LPARAM> extra;         // window words at non-negative indices (dialogs)
  HDC ownDc = nullptr;
  cairo_surface_t* surface = nullptr;  // top-level windows: the whole window's pixels
  std::shared_ptr<void> control;       // state of a built-in control
  HFONT font = nullptr;                // built-in controls
  HRGN shape = nullptr;                // window region, owned
  ~Window();
};

Window* WindowOf(HWND hwnd);
Window* TopLevelOf(Window* w);
// The deepest enabled, visible window of the top-level window at the screen point (the top-level
// window itself when no child holds it).
HWND WindowInTopLevelAt(HWND top, POINT screen);
// Offset of a window's client area from its top-level window's rectangle origin.
POINT ClientOffsetInRoot(Window* w);
// The window's client area as it shows: cut by ancestors, without WS_CLIPCHILDREN children.
RectSet VisibleClient(Window* w);
// Makes sure a top-level window has a surface of its current size (content kept).
cairo_surface_t* EnsureSurface(Window* top);
void ForgetDcsOf(HWND hwnd);
void FreeOwnDc(Window* w);

// Threads: a small number given to each thread that uses this layer.
DWORD CurrentThread();
// The next window (of the calling thread, in creation order) that needs painting, or 0.
HWND NextWindowToPaint(HWND filter);
// Paints the frame (non-client area) of a window when it is marked dirty.
void PaintFrameIfDirty(Window* w);
void PaintFrameNow(Window* w);
// While the mouse drags a scroll bar's thumb, its moves and release go to the bar, not to the
// window's procedure: answers true for a message so taken.
bool TakeThumbDragMessage(const MSG& message);
// Clears the timers of a destroyed window.
void DropTimersOf(HWND hwnd);
// Due timer for the calling thread (fills msg) when one is due; restarts it.
bool TakeDueTimer(HWND filter, UINT minFilter, UINT maxFilter, bool remove, MSG* msg);
// Milliseconds until the next timer of the calling thread is due, or -1 when none.
long long MsUntilNextTimer();
// Windows of the calling thread in creation order (top-level and children).
std::vector<HWND> AllWindowsOfThread(DWORD thread);
// Built-in window classes (static, button, status bar) are registered on first use.
void EnsureBuiltinClasses();
// The cursor position and button states kept by the input injection.
POINT& CursorPos();

}  // namespace win::detail
