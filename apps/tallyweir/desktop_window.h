#pragma once
// The host program's window on the desktop, until the control's own windows take its place.

namespace tallyweir {

// Shows the window and runs the message loop until it is closed; answers the exit code.
int RunDesktopWindow();

}  // namespace tallyweir
