#pragma once
// TTreeCombobox: the combo box of code cells whose code group is a tree. Instead of the system
// list it drops a tree of the group's codes below (or above) the field; the user picks one
// code, or with check boxes several, joined by ",". While the user types, the combo box's own
// filtering still works with the system list. The codes come from the loader its owner hands
// it (the toolkit does not decide which codes a cell offers).
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/my_combobox.h"
#include "ui/trees/code_tree_loader.h"
#include "ui/trees/tree_view.h"

namespace tw::model {
class TCode;
}

namespace tw::ui {

class TTreeCombobox : public TMyCombobox {
 public:
  TTreeCombobox(win::HWND parent, bool readOnly);
  ~TTreeCombobox() override;

  bool KeepDuplicates = false;
  bool LeavesOnly = false;
  std::function<void(TWindow* sender, bool& allow)> OnSelectCode;
  TNotifyEvent OnTextChanged;
  TNotifyEvent OnTreeDropDown;
  std::function<void(TWindow* sender, std::string& text)> OnChooseText;
  // The group whose codes the tree shows (borrowed), for leaf tests and selecting a code.
  model::TCode* CodeGroup = nullptr;
  // Fills the tree; none leaves it with what was added by hand.
  std::shared_ptr<ICodeTreeLoader> CodeLoader;
  // An item that can never be chosen or checked.
  HTreeItem ExcludedItem = nullptr;

  // The drop-down tree, made and wired on first use.
  TTreeview* GetTree();
  void ShowTree(bool show);
  bool TreeVisible() const;
  // Takes the tree's choice into the field; true when a choice was taken.
  bool ChooseSelected();
  // The checked codes joined by ","; '' without check boxes.
  std::string GetCheckedCodes();
  // With check boxes: checks exactly the codes of the comma-separated text; otherwise selects
  // the item of the code.
  void SetCodes(const std::string& text);
  // With a code group and leaves only: whether the code is a leaf; otherwise true.
  bool AcceptsCode(const std::string& code) const;

  // Fills the tree through the loader; branches it left unloaded load when they open. Codes
  // checked before show checked.
  void LoadCodeTree();

  void WndProc(TMessage& message) override;

 protected:
  void SelectText(const std::string& text) override;
  bool CanDropDown(bool show) override;
  bool DoKeyDown(TMessage& message) override;

 private:
  void LoadChildren(HTreeItem item);
  // Check marks of the items below the item (top level for none) from the checked keys.
  void ShowCheckedKeys(HTreeItem item, bool recursive);
  HTreeItem SelectCode(const std::string& code);
  void TreeKeyDown(win::WPARAM key, bool& allow);
  void FocusLeft(win::HWND focused);
  void SetTextQuietly(const std::string& text);

  std::unique_ptr<TTreeview> tree_;
};

}  // namespace tw::ui
