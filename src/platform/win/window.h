#pragma once
// Windows of the stand-in: classes, creation and destruction, window procedures and
// subclassing, geometry, state, focus and capture. Every window belongs to the thread that made
// it; the functions are meant for that thread.
#include <functional>
#include <string>

#include "platform/win/types.h"

namespace win {

// The one module instance handle of the process.
HINSTANCE ModuleInstance();

// Window classes. Names compare without regard to case. RegisterClass answers 0 when the name
// is taken; GetClassInfo answers false when it is unknown.
ATOM RegisterClass(const WNDCLASS& wc);
BOOL UnregisterClass(const char* name, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, const char* name, WNDCLASS* out);
// Class name of a window; copies at most max - 1 bytes and a zero. Answers the length copied.
int GetClassName(HWND hwnd, char* buffer, int max);
std::string GetClassNameString(HWND hwnd);

// Creation sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE (a -1 answer fails the creation) and,
// for a child, sizes it as asked; WS_VISIBLE shows it. Answers 0 when the class is unknown or
// the window refused to be created.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                    HINSTANCE instance, void* param);
// Destroys the children first (WM_DESTROY parent before children, WM_NCDESTROY children first).
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// The default handling of every message.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Window longs: GWL_WNDPROC (subclassing), GWL_USERDATA, GWL_STYLE, GWL_EXSTYLE, GWL_ID,
// GWL_HINSTANCE, and window words at indices from 0 on (the DWLP_ slots of dialogs). Answer
// the previous value; 0 for an unknown window or index.
LPARAM GetWindowLongPtr(HWND hwnd, int index);
LPARAM SetWindowLongPtr(HWND hwnd, int index, LPARAM value);
inline LONG GetWindowLong(HWND hwnd, int index) {
  return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}
// Named properties of a window (0 when not set).
BOOL SetProp(HWND hwnd, const char* name, void* value);
void* GetProp(HWND hwnd, const char* name);
void* RemoveProp(HWND hwnd, const char* name);
// A box the program raises on its own (a question, a warning), marked before it shows: on the
// desktop it takes only the input made while it shows, never keys typed before it.
void MarkAsOwnBox(HWND hwnd);
bool IsOwnBox(HWND hwnd);

// Procedures bound to a callable: a distinct procedure value per binding, so that it can be
// installed with GWL_WNDPROC and compared. The value is a handle, not code: call a procedure
// read from a window only through CallWindowProc (as Win32 asks). There is no fixed limit;
// only running out of memory makes MakeBoundProc raise.
using BoundProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
WNDPROC MakeBoundProc(BoundProc target);
void FreeBoundProc(WNDPROC proc);

// Relations.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDesktopWindow();
// Top-level windows of a thread (0 = the calling thread), oldest first; stops at a false answer.
using ThreadWindowVisitor = std::function<bool(HWND)>;
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param);
void ForEachThreadWindow(DWORD threadId, const ThreadWindowVisitor& visit);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
DWORD GetCurrentThreadId();
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// Geometry. Window rectangles are in screen coordinates; client rectangles start at 0,0.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
HWND WindowFromPoint(POINT screenPoint);
// The window's shape in window coordinates: the system owns the region from then on (0 takes
// the shape away). Points outside the shape do not hit the window. GetWindowRgn copies the
// shape into the region and answers its complexity, ERROR when the window has none.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
int GetWindowRgn(HWND hwnd, HRGN region);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);

// State.
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);  // the window and all its ancestors are visible
BOOL EnableWindow(HWND hwnd, BOOL enable);  // answers whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int max);
int GetWindowTextLength(HWND hwnd);

// Focus, activation and capture. SetCapture sends WM_CAPTURECHANGED to the window that loses it.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();

}  // namespace win
