#pragma once
// Scroll bars of a window (WS_HSCROLL, WS_VSCROLL; drawn in its frame) and scrolling of its
// client area.
#include "platform/win/types.h"

namespace win {

// Positions are kept inside min .. max - max(page - 1, 0). Answers the new position. The track
// position follows the position unless SIF_TRACKPOS sets it (a host dragging the thumb).
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // answers the old position
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

// Moves the pixels of the scroll rectangle (client coordinates; 0 = the client area), cut to
// the clip rectangle, by dx, dy. The uncovered part is reported and, with SW_INVALIDATE,
// invalidated; SW_SCROLLCHILDREN moves the child windows too. Answers the region kind.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN update, RECT* updateRect, UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

}  // namespace win
