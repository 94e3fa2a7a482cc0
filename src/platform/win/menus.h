#pragma once
// Menus: item lists with captions (GBK), identifiers, states, sub-menus and item data. A popup
// menu is modal on the system: here TrackPopupMenu asks the answer provider (kind "PopupMenu",
// the menu in question.menu) which item to choose; with none installed nothing is chosen, or
// on the desktop the menu shows and the user chooses.
#include "platform/win/types.h"

namespace win {

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // sub-menus go with it
BOOL IsMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);  // -1 for an unknown menu
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, const char* caption);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);  // the sub-menu is kept
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);  // the sub-menu is destroyed
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);   // answers the old check state
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);   // answers the old enabled state
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
UINT GetMenuItemID(HMENU menu, int position);             // -1 for sub-menus and bad positions
HMENU GetSubMenu(HMENU menu, int position);
BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked);
// Sends WM_INITMENUPOPUP to the owner, asks for the choice, then answers the chosen identifier
// (TPM_RETURNCMD) or posts WM_COMMAND with it to the owner. A grey, disabled or separator item
// and an unknown identifier are never chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

}  // namespace win
