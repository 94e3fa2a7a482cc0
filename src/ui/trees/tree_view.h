#pragma once
// TTreeview: the system tree view inside the window framework. Notifications reach overridable
// hooks and events; with check boxes the tree keeps the keys of the items the user checked (the
// key of an item is its text up to the first blank: items read key, blank, name).
#include <functional>
#include <string>
#include <vector>

#include "ui/trees/tree_functions.h"
#include "ui/window.h"

namespace win {
struct TreeItemTag;
struct TVITEM;
struct NMTREEVIEW;
struct NMTVCUSTOMDRAW;
}  // namespace win

namespace tw::ui {

// The key of an item text: the text up to its first blank.
std::string TreeItemKey(const std::string& text);

class TTreeview : public TWindow {
 public:
  using TItemAllowEvent = std::function<void(TWindow* sender, HTreeItem item, bool& allow)>;
  using TItemEvent = std::function<void(TWindow* sender, HTreeItem item)>;

  TTreeview(win::HWND parent, win::DWORD exStyle, win::DWORD style);

  std::function<void(HTreeItem item, bool& allow)> OnDblClickItem;
  std::function<void(TWindow* sender, const win::NMTREEVIEW& notification)> OnSelChanged;
  std::function<void(TWindow* sender, HTreeItem oldItem, bool& allow, HTreeItem newItem)> OnSelChanging;
  TItemAllowEvent OnExpanding;
  TItemEvent OnDeleteItem;
  TItemAllowEvent OnStateImageClick;
  TItemEvent OnCheckChanged;

  // Nesting of redraw switching; levels must be balanced.
  void BeginUpdate();
  void EndUpdate();
  int UpdateLevel() const { return updateLevel_; }
  void Clear();
  HTreeItem AddItem(HTreeItem parent, const std::string& text, HTreeItem after = nullptr);
  HTreeItem Selected() const;
  void SelectItem(HTreeItem item);
  HTreeItem Root() const;
  void Expand(HTreeItem item);
  // Item texts are read up to 512 bytes.
  std::string GetItemText(HTreeItem item) const;
  void SetItemText(HTreeItem item, const std::string& text);
  // The system record of the item for the mask; the text (when asked) goes to *text.
  bool GetItem(HTreeItem item, win::UINT mask, win::TVITEM& out, std::string* text = nullptr) const;
  void SetItemImage(HTreeItem item, int image, bool selectedImage);
  bool ItemHasChildren(HTreeItem item) const;
  HTreeItem FirstChild(HTreeItem item) const;
  HTreeItem NextSibling(HTreeItem item) const;
  HTreeItem ParentItem(HTreeItem item) const;

  bool HasCheckBoxes() const;
  // Switching check boxes off also clears every item's state image.
  void SetCheckBoxes(bool on);
  bool IsItemChecked(HTreeItem item) const;
  // Sets the check mark only: the checked keys follow the user's clicks and SetCheckedKeys.
  void SetItemChecked(HTreeItem item, bool checked);
  // Only with check boxes. With replace, the comma-separated keys become the checked keys and
  // exactly the items of those keys are checked; without, every item is unchecked and the given
  // keys are dropped from the checked keys.
  void SetCheckedKeys(const std::string& keys, bool replace);
  const std::vector<std::string>& CheckedKeys() const { return checkedKeys_; }

  // Calls back for each child of the item (each top-level item for none), in order, descending
  // into items with children when recursive.
  void ForEachItem(HTreeItem item, bool recursive, const std::function<void(HTreeItem)>& callback) const;
  void SelectByPrefix(const std::string& text);

  // Custom-draw answer; 0 lets the control draw.
  virtual win::LRESULT CustomDraw(win::NMTVCUSTOMDRAW& draw);
  void WndProc(TMessage& message) override;

 protected:
  virtual void DoSelChanged(const win::NMTREEVIEW& notification);
  // action: how the selection moves (TVC_BYKEYBOARD, TVC_BYMOUSE, or TVC_UNKNOWN for a program).
  virtual bool DoSelChanging(HTreeItem oldItem, HTreeItem newItem, win::UINT action);
  virtual void DoDeleteItem(HTreeItem item);
  virtual bool DoExpanding(HTreeItem item);
  virtual bool DoStateImageClick(HTreeItem item);
  virtual void DoCheckChanged(HTreeItem item);
  virtual void DoRightClick() {}

  void Dispatch(TMessage& message) override;
  void GetWindowClassName(std::string& name) override;
  win::HWND CreateWindowHandle(win::HWND parent, win::DWORD exStyle, win::DWORD style) override;

 private:
  HTreeItem HitTest(win::LPARAM point, win::UINT& flags) const;
  void Notify(TMessage& message);

  int updateLevel_ = 0;
  std::vector<std::string> checkedKeys_;
};

}  // namespace tw::ui
