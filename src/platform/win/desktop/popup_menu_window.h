#pragma once
// Internal: a popup menu as real windows, for the desktop.
#include "platform/win/types.h"

namespace win::detail {

// Shows the menu with its top-left corner at the screen point (moved to stay on the screen)
// and runs a modal loop: the mouse and the keys (arrows, Enter, Escape) walk the items and
// open sub-menus (the owner gets WM_INITMENUPOPUP for each). Answers the chosen item's
// identifier, or 0 when the menu was dismissed (Escape, a click outside it, or no item).
UINT RunPopupMenuWindow(HMENU menu, POINT at, HWND owner);

}  // namespace win::detail
