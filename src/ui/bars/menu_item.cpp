/*
 * Keeps a tree of item objects in step with Win32 menus. Hidden items stay in the tree but leave
 * the Win32 menu, so positions differ between the two and existing items are addressed by command
 * identifier. Changes made while an item is hidden are kept in its fields and written when it is
 * inserted again. Menu messages enter at TMenu::HandleMenuMessage, which finds the item by
 * identifier or submenu handle, runs its command through the commander and, for an opening
 * submenu, refreshes the children's states.
 */
#include "ui/bars/menu_item.h"

#include <algorithm>
#include <set>

#include "core/commander.h"
#include "core/exception.h"
#include "platform/win/win.h"
#include "ui/bars/popup_list.h"

namespace tw::ui {

using namespace win;

namespace {

// WM_COMMAND carries an identifier in 16 bits: the counter stays in 1..0xFFFF and skips the
// identifiers of items still alive, so a long session that rebuilds menus never gives two
// living items one identifier.
std::set<int>& LiveIds() {
  // Created at the latest inside the first item's constructor, so it outlives even items with
  // static lifetime, whose destructors still erase from it.
  static std::set<int> ids;
  return ids;
}

int TakeCommandId() {
  static int next = 1;
  std::set<int>& live = LiveIds();
  // One full round tries each identifier once. After 0xFFFF the counter returns to 1, so 0 is
  // never given out; the exception means that all 65535 are in use.
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    int id = next;
    next = next >= 0xFFFF ? 1 : next + 1;
    if (live.insert(id).second) return id;
  }
  throw core::Exception("can not createmenu.");
}

}  // namespace

// ---- TMenuItem ----

TMenuItem::TMenuItem() : id_(TakeCommandId()) {}

TMenuItem::TMenuItem(HMENU ownHandle) : submenu_(ownHandle), id_(TakeCommandId()) {}

TMenuItem::~TMenuItem() {
  // The children must leave the menu before DestroyMenu, which also destroys submenus still
  // attached; each child's destructor destroys its own submenu handle.
  Clear();
  if (submenu_) DestroyMenu(submenu_);
  if (unchecked_) DeleteObject(unchecked_);
  if (checkedBitmap_) DeleteObject(checkedBitmap_);
  LiveIds().erase(id_);
}

TMenuItem* TMenuItem::Add(const std::string& caption) { return Insert(caption, Count()); }

TMenuItem* TMenuItem::Insert(const std::string& caption, int position) {
  position = std::clamp(position, 0, Count());
  auto item = std::make_unique<TMenuItem>();
  item->parent_ = this;
  item->caption_ = caption;
  item->position_ = position;
  TMenuItem* raw = item.get();
  // The child joins the list before its Win32 insertion, because Win32Position finds its place by
  // walking the siblings.
  children_.insert(children_.begin() + position, std::move(item));
  HMENU menu = GetHandle();
  MENUITEMINFO probe;
  probe.fMask = MIIM_ID;
  raw->InsertWin32Item();
  // InsertWin32Item reports no result, so looking up the identifier tells whether the insertion
  // worked; if not, the child is freed again.
  if (!GetMenuItemInfo(menu, static_cast<UINT>(raw->id_), FALSE, &probe)) {
    children_.erase(children_.begin() + position);
    return nullptr;
  }
  return raw;
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  TMenuItem* child = children_[index].get();
  if (child->visible_) child->RemoveWin32Item();
  children_.erase(children_.begin() + index);
}

void TMenuItem::Clear() {
  while (Count() > 0) Delete(0);
}

TMenuItem* TMenuItem::GetItem(int index) const {
  return index >= 0 && index < Count() ? children_[index].get() : nullptr;
}

TMenuItem* TMenuItem::FindById(int id) {
  for (auto& child : children_) {
    if (child->id_ == id) return child.get();
    if (TMenuItem* found = child->FindById(id)) return found;
  }
  return nullptr;
}

TMenuItem* TMenuItem::FindBySubmenu(HMENU menu) {
  // Items without a submenu hold a null handle, so a null search would match the first of them.
  if (!menu) return nullptr;
  for (auto& child : children_) {
    if (child->submenu_ == menu) return child.get();
    if (TMenuItem* found = child->FindBySubmenu(menu)) return found;
  }
  return nullptr;
}

HMENU TMenuItem::GetHandle() {
  if (submenu_) return submenu_;
  submenu_ = CreateMenu();
  // A hidden item gets its submenu when it is put back into the parent's menu.
  if (parent_ && visible_) {
    MENUITEMINFO info;
    info.fMask = MIIM_SUBMENU;
    info.hSubMenu = submenu_;
    // The parent's GetHandle may in turn create and attach its own submenu, so missing handles are
    // made up the whole chain.
    if (!submenu_ || !SetMenuItemInfo(parent_->GetHandle(), static_cast<UINT>(id_), FALSE, &info))
      throw core::Exception("");
  }
  return submenu_;
}

int TMenuItem::Win32Position() const {
  int n = 0;
  if (!parent_) return 0;
  // With A visible, B hidden and C asking, the result is 1, although C is at index 2 in children_.
  for (auto& sibling : parent_->children_) {
    if (sibling.get() == this) break;
    if (sibling->visible_) ++n;
  }
  return n;
}

void TMenuItem::InsertWin32Item() {
  if (!visible_ || !parent_) return;
  MENUITEMINFO info;
  info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_TYPE;
  info.wID = static_cast<UINT>(id_);
  // A separator takes no text, state or submenu.
  if (caption_ == "-") {
    info.fType = MFT_SEPARATOR;
  } else {
    info.fType = MFT_STRING;
    info.dwTypeData = const_cast<char*>(caption_.c_str());
    info.cch = static_cast<UINT>(caption_.size());
    if (checked_) info.fState |= MFS_CHECKED;
    if (!enabled_) info.fState |= MFS_GRAYED | MFS_DISABLED;
    // This may still be null; GetHandle attaches the submenu later if one is needed.
    info.hSubMenu = submenu_;
  }
  HMENU menu = parent_->GetHandle();
  if (InsertMenuItem(menu, static_cast<UINT>(Win32Position()), TRUE, &info))
    SetMenuItemBitmaps(menu, static_cast<UINT>(id_), MF_BYCOMMAND, unchecked_, checkedBitmap_);
}

void TMenuItem::RemoveWin32Item() {
  // RemoveMenu detaches the item without destroying its submenu, so the handle can be used again
  // when the item is shown.
  if (parent_ && parent_->submenu_) RemoveMenu(parent_->submenu_, static_cast<UINT>(id_), MF_BYCOMMAND);
}

void TMenuItem::SetVisible(bool visible) {
  if (visible == visible_) return;
  // The flag changes first because InsertWin32Item does nothing while it is false.
  visible_ = visible;
  if (visible) InsertWin32Item();
  else RemoveWin32Item();
}

void TMenuItem::WriteState(UINT set, UINT clear) {
  // Nothing is lost by returning here: the caller has already stored the flag, and InsertWin32Item
  // reads it when the item is put in.
  if (!visible_ || !parent_ || !parent_->submenu_) return;
  MENUITEMINFO info;
  info.fMask = MIIM_STATE | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_DATA;
  if (!GetMenuItemInfo(parent_->submenu_, static_cast<UINT>(id_), FALSE, &info)) return;
  // Bits outside set and clear survive: enabling a checked, grayed item clears the gray bits and
  // leaves the check mark.
  info.fState = (info.fState & ~clear) | set;
  info.fMask = MIIM_STATE;
  SetMenuItemInfo(parent_->submenu_, static_cast<UINT>(id_), FALSE, &info);
}

void TMenuItem::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  WriteState(checked ? MFS_CHECKED : 0, checked ? 0 : MFS_CHECKED);
}

void TMenuItem::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  WriteState(enabled ? 0 : (MFS_GRAYED | MFS_DISABLED), enabled ? (MFS_GRAYED | MFS_DISABLED) : 0);
}

void TMenuItem::SetBitmaps(HBITMAP unchecked, HBITMAP checked) {
  if (unchecked_ && unchecked_ != unchecked) DeleteObject(unchecked_);
  if (checkedBitmap_ && checkedBitmap_ != checked) DeleteObject(checkedBitmap_);
  unchecked_ = unchecked;
  checkedBitmap_ = checked;
  if (visible_ && parent_ && parent_->submenu_)
    SetMenuItemBitmaps(parent_->submenu_, static_cast<UINT>(id_), MF_BYCOMMAND, unchecked_, checkedBitmap_);
}

// ---- TMenu ----

namespace {
HMENU CheckedMenu(HMENU menu) {
  // This runs while the base constructor's argument is evaluated, so a failed menu takes no
  // identifier.
  if (!menu) throw core::Exception("can not createmenu.");
  return menu;
}
}  // namespace

TMenu::TMenu() : TMenuItem(CheckedMenu(CreateMenu())) {}
TMenu::TMenu(HMENU handle) : TMenuItem(CheckedMenu(handle)) {}
TMenu::~TMenu() = default;

void TMenu::SetCommander(core::ICommander* commander) { commander_ = core::Ref<core::ICommander>(commander); }

void TMenu::HandleMenuMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_COMMAND:
      ExecuteItem(FindById(LOWORD(m.WParam)));
      break;
    case WM_INITMENUPOPUP: {
      // Without a commander, opening a submenu does not fire OnItemClick either.
      if (!commander_) break;
      auto menu = reinterpret_cast<HMENU>(m.WParam);
      TMenuItem* item = FindBySubmenu(menu);
      // FindBySubmenu searches the descendants only, so the menu's own handle is compared
      // separately.
      if (!item && menu == GetHandle()) item = this;
      if (!item) break;
      // The submenu's command runs before the refresh, so children it adds get their states too.
      // It must not free the item, which RefreshChildren uses next.
      ExecuteItem(item);
      RefreshChildren(item);
      break;
    }
    case WM_MENUSELECT:
      if (OnSelect) {
        if (TMenuItem* item = FindById(LOWORD(m.WParam))) OnSelect(item);
      }
      break;
    default:
      break;
  }
}

void TMenu::RefreshChildren(TMenuItem* item) {
  // The commander is kept alive while it answers: a command may replace it.
  core::Ref<core::ICommander> commander = commander_;
  if (!commander) return;
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* child = item->GetItem(i);
    if (child->Command.empty()) continue;
    try {
      // Visibility comes first, so an item being shown again is already in the menu when its other
      // states are written.
      child->SetVisible(commander->IsCommandVisible(child, child->Command));
      child->SetEnabled(commander->GetCommandState(child, child->Command));
      child->SetChecked(commander->IsCommandChecked(child, child->Command));
    } catch (const std::exception&) {
      // A state the commander cannot tell leaves the item as it was.
    }
  }
}

void TMenu::ExecuteItem(TMenuItem* item) {
  if (!item) return;
  // The handler is called even for an item without a command.
  if (OnItemClick) OnItemClick(item);
  core::Ref<core::ICommander> commander = commander_;
  if (!commander || item->Command.empty()) return;
  // The copy keeps the text valid if the command rebuilds the menu and frees the item.
  std::string command = item->Command;
  try {
    std::string result;
    // The state is asked again here, because the item's own flag may date from the last time its
    // menu was opened.
    if (commander->GetCommandState(item, command)) commander->Execute(item, command, result);
  } catch (const std::exception&) {
    // The commander reports its own failures.
  }
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu() : TMenu(CreatePopupMenu()) { PopupList().Add(this); }

TPopupMenu::~TPopupMenu() { PopupList().Remove(this); }

void TPopupMenu::Popup(int x, int y) {
  // The flags do not ask for the chosen identifier as the result, so the choice reaches Owner as
  // WM_COMMAND and a zero result means failure.
  if (!TrackPopupMenu(GetHandle(), 0, x, y, 0, Owner, nullptr)) throw core::Exception("");
}

void TPopupMenu::PopupAtCursor() {
  POINT p;
  GetCursorPos(&p);
  Popup(p.x, p.y);
}

}  // namespace tw::ui
