/*
 * Keeps all menus in one map from handle to item list, and builds the menu calls on it. A handle
 * is the address of the menu object itself, and Find turns it back into a menu, so an unknown or
 * destroyed handle gives a failure result. Locate finds an item by position or identifier for the
 * calls that read, change or remove one. Sub-menus are linked by handle only and sit in the map
 * like other menus. TrackPopupMenu shows nothing itself: it puts the choice to Ask and reports the
 * result to the owner window.
 */
#include "platform/win/menus.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/messages.h"

namespace win {
namespace {

// The defaults make an enabled, unchecked text item with identifier 0. An item with a sub-menu is
// never found by its identifier, only by its position. The menu calls here do not free the
// bitmaps.
struct Item {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  HBITMAP checked = nullptr, unchecked = nullptr, bitmap = nullptr;
  uintptr_t data = 0;
  std::string caption;
};

struct Menu : MenuTag {
  bool popup = false;
  std::vector<Item> items;
};

std::recursive_mutex& MenuMutex() {
  static std::recursive_mutex m;
  return m;
}
std::map<MenuTag*, std::unique_ptr<Menu>>& Menus() {
  static std::map<MenuTag*, std::unique_ptr<Menu>> m;
  return m;
}

// The pointer stays good while other menus come and go, because the map owns each menu through its
// own allocation. It ends when the menu is destroyed.
Menu* Find(HMENU h) {
  std::lock_guard lock(MenuMutex());
  auto it = Menus().find(h);
  return it == Menus().end() ? nullptr : it->second.get();
}

HMENU Make(bool popup) {
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  // The handle must be read before the move below, which leaves m empty. The object does not move,
  // so its address still serves as the key.
  HMENU h = m.get();
  std::lock_guard lock(MenuMutex());
  Menus()[h] = std::move(m);
  return h;
}

// The item by position, or by identifier anywhere in the menu and its sub-menus.
Item* Locate(HMENU menu, UINT item, bool byPosition, Menu** owner = nullptr, size_t* index = nullptr) {
  Menu* m = Find(menu);
  if (!m) return nullptr;
  // A position counts in this menu alone; the sub-menus are not entered.
  if (byPosition) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = m;
    if (index) *index = item;
    return &m->items[item];
  }
  // Depth first, in item order, so a match inside an earlier sub-menu wins over a later item of
  // this menu. With the items 1, a sub-menu holding 7, and 7, looking for 7 finds the one in the
  // sub-menu. owner then names that sub-menu, which is where Remove has to erase.
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    if (!it.sub && it.id == item) {
      if (owner) *owner = m;
      if (index) *index = i;
      return &it;
    }
    if (it.sub)
      if (Item* found = Locate(it.sub, item, false, owner, index)) return found;
  }
  return nullptr;
}

// Changes only the fields the mask names. The type comes first because the caption test below
// looks at the item's new type: separators, bitmaps and owner-drawn items keep their old caption,
// and null text empties it.
void Apply(Item& it, const MENUITEMINFO& info) {
  if (info.fMask & (MIIM_TYPE | MIIM_FTYPE)) it.type = info.fType;
  if ((info.fMask & (MIIM_TYPE | MIIM_STRING)) && !(it.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)))
    it.caption = info.dwTypeData ? info.dwTypeData : "";
  if (info.fMask & MIIM_STATE) it.state = info.fState;
  if (info.fMask & MIIM_ID) it.id = info.wID;
  if (info.fMask & MIIM_SUBMENU) it.sub = info.hSubMenu;
  if (info.fMask & MIIM_CHECKMARKS) {
    it.checked = info.hbmpChecked;
    it.unchecked = info.hbmpUnchecked;
  }
  if (info.fMask & MIIM_DATA) it.data = info.dwItemData;
  if (info.fMask & MIIM_BITMAP) it.bitmap = info.hbmpItem;
}

// What a user could pick: no sub-menu, no separator, nothing grey.
bool Choosable(const Item& it) {
  return !it.sub && !(it.type & MFT_SEPARATOR) && !(it.state & MFS_GRAYED);
}

}  // namespace

HMENU CreateMenu() { return Make(false); }
HMENU CreatePopupMenu() { return Make(true); }
BOOL IsMenu(HMENU menu) { return Find(menu) != nullptr; }

BOOL DestroyMenu(HMENU menu) {
  std::unique_ptr<Menu> doomed;
  {
    // The menu leaves the map under the lock before its sub-menus are destroyed. Should a sub-menu
    // lead back to this handle, the nested call finds nothing and the recursion ends.
    std::lock_guard lock(MenuMutex());
    auto it = Menus().find(menu);
    if (it == Menus().end()) return FALSE;
    doomed = std::move(it->second);
    Menus().erase(it);
  }
  for (Item& it : doomed->items)
    if (it.sub) DestroyMenu(it.sub);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  Menu* m = Find(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
  Menu* m = Find(menu);
  if (!m || !info) return FALSE;
  size_t at = m->items.size();
  if (byPosition) {
    at = std::min<size_t>(item, m->items.size());
  } else {
    // Unlike Locate, this looks only at the menu's own items. Without a match the new item goes to
    // the end.
    for (size_t i = 0; i < m->items.size(); ++i)
      if (!m->items[i].sub && m->items[i].id == item) at = i;
  }
  // Fields the mask leaves out keep the defaults of Item.
  Item it;
  Apply(it, *info);
  m->items.insert(m->items.begin() + static_cast<long>(at), it);
  return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
  Item* it = Locate(menu, item, byPosition);
  if (!it || !info) return FALSE;
  Apply(*it, *info);
  return TRUE;
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info) {
  Item* it = Locate(menu, item, byPosition);
  if (!it || !info) return FALSE;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->type;
  if (info->fMask & MIIM_STATE) info->fState = it->state;
  if (info->fMask & MIIM_ID) info->wID = it->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->sub;
  if (info->fMask & MIIM_CHECKMARKS) {
    info->hbmpChecked = it->checked;
    info->hbmpUnchecked = it->unchecked;
  }
  if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = it->bitmap;
  // Copies at most cch - 1 bytes and a closing zero, then sets cch to the full length. A 5-byte
  // caption with cch 4 gives 3 bytes and the zero, and cch becomes 5. With a null buffer only the
  // length is told, so a caller can size its buffer as cch + 1.
  if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
    if (info->dwTypeData && info->cch > 0) {
      size_t n = std::min<size_t>(info->cch - 1, it->caption.size());
      std::memcpy(info->dwTypeData, it->caption.data(), n);
      info->dwTypeData[n] = 0;
    }
    info->cch = static_cast<UINT>(it->caption.size());
  }
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, const char* caption) {
  MENUITEMINFO info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_ID | MIIM_SUBMENU;
  info.fType = (flags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
  // Grey and disabled are one state here, as in EnableMenuItem.
  info.fState = (flags & (MF_GRAYED | MF_DISABLED)) ? MFS_GRAYED : 0;
  if (flags & MF_CHECKED) info.fState |= MFS_CHECKED;
  if (flags & MF_POPUP) info.hSubMenu = reinterpret_cast<HMENU>(idOrSubMenu);
  else info.wID = static_cast<UINT>(idOrSubMenu);
  info.dwTypeData = const_cast<char*>(caption);
  // The item count as position means the end. For an unknown menu the count is -1, but
  // InsertMenuItem refuses the handle before using it.
  return InsertMenuItem(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
}

static BOOL Remove(HMENU menu, UINT item, UINT flags, bool destroySub) {
  Menu* owner = nullptr;
  size_t index = 0;
  Item* it = Locate(menu, item, (flags & MF_BYPOSITION) != 0, &owner, &index);
  if (!it) return FALSE;
  // Read before the erase, which makes the item pointer invalid.
  HMENU sub = it->sub;
  owner->items.erase(owner->items.begin() + static_cast<long>(index));
  if (destroySub && sub) DestroyMenu(sub);
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, true); }

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  Item* it = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!it) return static_cast<DWORD>(-1);
  DWORD old = it->state & MFS_CHECKED;
  it->state = (flags & MF_CHECKED) ? (it->state | MFS_CHECKED) : (it->state & ~MFS_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  Item* it = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!it) return -1;
  BOOL old = static_cast<BOOL>(it->state & MFS_GRAYED);
  it->state = (flags & (MF_GRAYED | MF_DISABLED)) ? (it->state | MFS_GRAYED) : (it->state & ~MFS_GRAYED);
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Item* it = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->state | ((it->type & MFT_SEPARATOR) ? MF_SEPARATOR : 0);
  // The item count of the sub-menu goes above the low byte: 3 items add 0x300.
  if (it->sub) state |= MF_POPUP | (static_cast<UINT>(GetMenuItemCount(it->sub)) << 8);
  return state;
}

UINT GetMenuItemID(HMENU menu, int position) {
  // A negative position is refused before the cast would turn it into a large unsigned one.
  Item* it = position < 0 ? nullptr : Locate(menu, static_cast<UINT>(position), true);
  return (!it || it->sub) ? static_cast<UINT>(-1) : it->id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Item* it = position < 0 ? nullptr : Locate(menu, static_cast<UINT>(position), true);
  return it ? it->sub : nullptr;
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  Item* it = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!it) return FALSE;
  it->unchecked = unchecked;
  it->checked = checked;
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!Find(menu)) return FALSE;
  // The owner hears of the menu before the question is put, so it can still enable, check or add
  // items for this showing.
  if (owner) {
    SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  }
  Question q;
  q.kind = "PopupMenu";
  q.owner = owner;
  q.menu = menu;
  q.at = POINT{x, y};
  q.defaultAnswer = 0;
  int chosen = Ask(q);
  // Looked up only after the answer, since the owner may have changed the items meanwhile. 0
  // stands for no choice, so an item with identifier 0 cannot be chosen.
  Item* it = chosen ? Locate(menu, static_cast<UINT>(chosen), false) : nullptr;
  UINT id = (it && Choosable(*it)) ? it->id : 0;
  if (owner) SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
  // The caller gets the identifier itself and no WM_COMMAND is posted.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  if (id && owner && !(flags & TPM_NONOTIFY)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), 0), 0);
  return id != 0;
}

}  // namespace win
