#pragma once
// The toolkit's own menus over Win32 menu handles: a tree of TMenuItem objects, the menu
// TMenu that routes menu messages to its items and to an ICommander, and the popup menu
// TPopupMenu, registered in TPopupList for its whole life. Every item carries a command text;
// choosing it runs the command, and opening a submenu refreshes its items' states from the
// commander.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "platform/vcl/object.h"
#include "platform/win/types.h"
#include "ui/message.h"

namespace tw::core {
class ICommander;
}

namespace tw::ui {

class TMenuItem : public vcl::TObject {
 public:
  // Takes the next free command identifier; visible and enabled, not checked.
  TMenuItem();
  ~TMenuItem() override;
  TMenuItem(const TMenuItem&) = delete;
  TMenuItem& operator=(const TMenuItem&) = delete;

  // A new child at the end; none when Win32 refuses to insert it.
  TMenuItem* Add(const std::string& caption);
  // A new child at position (clamped to the children); none when Win32 refuses it.
  TMenuItem* Insert(const std::string& caption, int position);
  // Removes and frees the child; nothing for an index out of range.
  void Delete(int index);
  void Clear();
  int Count() const { return static_cast<int>(children_.size()); }
  TMenuItem* GetItem(int index) const;
  TMenuItem* Parent() const { return parent_; }
  const std::string& GetCaption() const { return caption_; }
  int CommandId() const { return id_; }
  int Position() const { return position_; }

  // Depth-first, a child before its own children; none when absent.
  TMenuItem* FindById(int id);
  TMenuItem* FindBySubmenu(win::HMENU menu);

  // The submenu handle, made on first need and attached to this item in the parent's menu;
  // raises an exception without message when it cannot be attached.
  win::HMENU GetHandle();
  bool HasHandle() const { return submenu_ != nullptr; }

  // Each does nothing when the value does not change.
  void SetVisible(bool visible);
  void SetEnabled(bool enabled);
  void SetChecked(bool checked);
  bool Visible() const { return visible_; }
  bool Enabled() const { return enabled_; }
  bool Checked() const { return checked_; }
  // Takes both bitmaps (the old ones are deleted) and shows them when the item is visible.
  void SetBitmaps(win::HBITMAP unchecked, win::HBITMAP checked);

  std::string Command;  // handed to the commander; empty = no command
  std::string Hint;     // from the markup; the menu does not show it

 protected:
  // For the menus themselves: the handle is theirs from construction.
  explicit TMenuItem(win::HMENU ownHandle);

 private:
  void InsertWin32Item();
  void RemoveWin32Item();
  void WriteState(win::UINT set, win::UINT clear);
  int Win32Position() const;  // visible siblings before this item

  TMenuItem* parent_ = nullptr;
  win::HMENU submenu_ = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> children_;
  int position_ = 0;
  int id_ = 0;
  std::string caption_;
  bool visible_ = true;
  bool checked_ = false;
  bool enabled_ = true;
  win::HBITMAP unchecked_ = nullptr;
  win::HBITMAP checkedBitmap_ = nullptr;
};

using TMenuItemEvent = std::function<void(TMenuItem* item)>;

class TMenu : public TMenuItem {
 public:
  // Raises "can not createmenu." when the menu handle cannot be made.
  TMenu();
  ~TMenu() override;

  void SetCommander(core::ICommander* commander);
  core::ICommander* Commander() const { return commander_.get(); }
  TMenuItemEvent OnSelect;
  TMenuItemEvent OnItemClick;

  // WM_COMMAND runs the chosen item, WM_INITMENUPOPUP runs the opening submenu's own command
  // and refreshes its items' states, WM_MENUSELECT fires OnSelect.
  virtual void HandleMenuMessage(TMessage& message);
  // OnItemClick, then the item's command when the commander enables it; the commander's
  // exceptions are swallowed (it reports its own failures).
  void ExecuteItem(TMenuItem* item);

 protected:
  explicit TMenu(win::HMENU handle);

 private:
  void RefreshChildren(TMenuItem* item);
  core::Ref<core::ICommander> commander_;
};

class TPopupMenu : public TMenu {
 public:
  TPopupMenu();
  ~TPopupMenu() override;

  // The window that receives the menu's messages (0 until the creator sets it).
  win::HWND Owner = nullptr;
  // Shows the menu at the screen point; raises an exception without message when Win32 fails.
  void Popup(int x, int y);
  void PopupAtCursor();
  // How the popup list hands a message on.
  virtual void PassMenuMessage(TMessage& message) { HandleMenuMessage(message); }
};

// Every menu built from markup is of this class.
class TRpPopupMenu : public TPopupMenu {};

// The messages that windows owning menus hand on to the popup list.
bool IsMenuMessage(win::UINT msg);
// Sends the message to the popup list's hidden window (which offers it to every popup menu);
// answers false when no popup menu exists.
bool ForwardToPopupList(const TMessage& message);
// The hidden window of the popup list, 0 while no popup menu exists.
win::HWND PopupListWindow();

}  // namespace tw::ui
