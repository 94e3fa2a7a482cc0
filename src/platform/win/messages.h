#pragma once
// Message queues (one per thread), sent and posted messages, invalidation and painting.
#include "platform/win/types.h"

namespace win {

// Sent messages call the window procedure at once and answer its result (0 for no window).
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Posted messages go to the queue of the window's thread (hwnd 0: the calling thread). Answers
// false for a window that does not exist.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Queue order: posted messages first, then WM_PAINT for a window with an update region, then
// WM_TIMER for a due timer. hwnd filters by window (0: any); min/max filter by number (0, 0:
// any). PeekMessage never blocks. GetMessage waits for a posted message or a due timer on the
// real clock; with the test clock and nothing to deliver it answers -1 rather than block.
// Input from a display becomes a message when it is read (routed by the focus and the windows
// of that moment), after what was posted before; PM_QS_POSTMESSAGE leaves it waiting.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter, UINT remove);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter);
BOOL TranslateMessage(const MSG* msg);  // WM_KEYDOWN of a character key posts WM_CHAR
LRESULT DispatchMessage(const MSG* msg);
// Takes and dispatches every message that is waiting; answers how many were dispatched.
int PumpMessages();
DWORD GetMessageTime();
BOOL GetInputState();

// Invalidation gathers into one update region per window; the queue then gives one WM_PAINT.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // rect 0: whole client area
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);  // sends WM_PAINT now when the window needs painting
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// BeginPaint answers a DC clipped to the update region and validates it; sends WM_ERASEBKGND
// first when the invalidation asked to erase.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

}  // namespace win
