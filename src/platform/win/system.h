#pragma once
// System metrics, colours, cursors and key state of the headless system.
#include "platform/win/types.h"

namespace win {

int GetSystemMetrics(int index);
// The screen the headless back end pretends to have (1280 x 1024 unless set).
void SetScreenSize(int width, int height);
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);  // stock brushes: never delete them
UINT GetDoubleClickTime();

// Cursors: LoadCursor(0, IDC_...) gives one handle per shape; SetCursor answers the old one.
HCURSOR LoadCursor(HINSTANCE instance, int id);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int CursorShapeId(HCURSOR cursor);  // the IDC_ number of a system cursor, 0 otherwise
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// Key state as the injected input left it: high bit (0x8000 as a negative SHORT) when down,
// low bit toggled on every press.
int16_t GetKeyState(int virtualKey);
int16_t GetAsyncKeyState(int virtualKey);

void MessageBeep(UINT type);

}  // namespace win
