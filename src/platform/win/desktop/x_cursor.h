#pragma once
// Internal: an X cursor made from a cursor (or icon) of the program's own pictures.
#include <X11/Xlib.h>

#include "platform/win/types.h"

namespace win::detail {

// The picture as a cursor of the display: full colour with its transparency where the display
// renders (RENDER), else black and white through its mask; the hot spot is the cursor's own.
// None when the handle holds no picture. The caller frees it (XFreeCursor).
Cursor MakeXCursor(Display* display, HCURSOR cursor);

}  // namespace win::detail
