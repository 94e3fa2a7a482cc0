#pragma once
// The desktop back end: from StartDesktop on, the top-level windows of the calling thread are
// X11 windows on the display. They keep drawing into their images as headless; what changed is
// put on the screen whenever the queue runs dry. The display's mouse, keyboard (text through
// the input method, as GBK WM_CHAR bytes), focus, moves, resizes and close requests come in
// as the layer's input; the clipboard is the display's; message boxes asked while no answer
// provider is installed are real windows with a modal loop.
#include "platform/win/types.h"

namespace win {

// Opens the display (0: the one $DISPLAY names). False, with nothing changed, when it cannot
// be opened; true when the back end runs (or already ran) on the calling thread.
bool StartDesktop(const char* display = nullptr);
// Takes the windows off the display and closes it; the windows live on as images.
void StopDesktop();
// Whether the calling thread's windows are on a display.
bool DesktopActive();
// The X window that shows a top-level window, 0 when none does (tests and tools).
unsigned long DesktopWindowId(HWND hwnd);

}  // namespace win
