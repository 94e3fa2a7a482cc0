#pragma once
// The host program's window on the desktop, until the control's own windows take its place.

#include "platform/win/types.h"

namespace tallyweir {

// The window with its controls, not yet shown; nullptr when it cannot be made.
win::HWND CreateDesktopWindow();

// Shows the window and runs the message loop until it is closed; answers the exit code.
int RunDesktopWindow();

}  // namespace tallyweir
