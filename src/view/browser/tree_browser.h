#pragma once
// TRpTreeBrowser: the units as a tree under the registered unit, with check boxes and a context
// menu whose commands (add a base or summary unit under the clicked node, check groups of
// nodes) the browser runs itself. Children are read from the unit table the first time a node
// expands. The add commands run "addBbh ..." through the command target; without one they do
// nothing. A click opens the unit clicked; the keys only move the selection, and Enter opens the
// unit they chose (Escape, or the keys going elsewhere, shows the open unit again).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/commander.h"
#include "ui/trees/tree_view.h"
#include "view/browser/rp_browser.h"

namespace tw::ui {
class TRpPopupMenu;
}

namespace tw::view {

class TRpBbhImageList;

class TRpBrowserMgr;

class TRpTreeBrowser : public ui::TTreeview, public IRpBrowser, public core::ICommander {
 public:
  TRpTreeBrowser(win::HWND parent, TRpBrowserMgr& manager);
  ~TRpTreeBrowser() override;

  // The manager owns the browser.
  int AddRef() override { return 0; }
  int Release() override { return 0; }

  bool LocateBbh(const std::string& id, const std::string& type_) override;
  void AddBbh(const model::TBbh& bbh) override;
  core::Ref<core::IIterator> GetCheckedBbhs() override;
  core::Ref<core::IIterator> GetAllBbhs() override;
  void GetBookmarks(std::vector<int>& out) override;
  void GetCheckedBookmarks(std::vector<int>& out) override;
  void RefreshBrowser() override;
  bool GetCurrentBbh(model::TBbh& out) override;
  void DeleteCurrent() override;
  void UpdateCurrentBbh(const std::string& name) override;
  int GetCheckedCount() override;
  int GetCount() override;
  void Clear() override;
  // Raises "TRpTreeBrowser to do".
  void SelectAll(bool selected) override;
  void DeleteChecked() override;

  // The context menu's commands (treeAddSubJC, treeAddSubHZ, treeSelectAll, treeSelectSibling,
  // treeSelectAllSub, treeSelectDirectSub, treeCancelSelect).
  void Execute(vcl::TObject* sender, const std::string& command, std::string& result) override;
  bool GetCommandState(vcl::TObject* sender, const std::string& command) override;
  bool IsCommandVisible(vcl::TObject*, const std::string&) override { return true; }
  bool IsCommandChecked(vcl::TObject*, const std::string&) override { return false; }

  void SetCommandTarget(core::ICommander* target) { target_ = target; }
  // The node the context menu works on (the one under the mouse at the last right click).
  void SetClickedNode(ui::HTreeItem node) { clicked_ = node; }
  ui::HTreeItem ClickedNode() const { return clicked_; }
  ui::TRpPopupMenu* PopupMenu() const { return menu_.get(); }
  // The unit record of a node; none for a node without one.
  const model::TBbh* NodeBbh(ui::HTreeItem node) const;
  ui::HTreeItem FindNode(const std::string& id, const std::string& type_) const;

 protected:
  bool DoSelChanging(ui::HTreeItem oldItem, ui::HTreeItem newItem, win::UINT action) override;
  void DoSelChanged(const win::NMTREEVIEW& notification) override;
  void DoDeleteItem(ui::HTreeItem item) override;
  bool DoExpanding(ui::HTreeItem item) override;
  void DoRightClick() override;
  void AfterCreate() override;
  void Dispatch(ui::TMessage& message) override;
  void WndProc(ui::TMessage& message) override;

 private:
  // Whether the unit is the one open in the workspace.
  bool IsOpen(const model::TBbh& unit) const;
  // Asks the workspace to open the unit (none: no unit); its answer, or false when it raised.
  bool AskToOpen(const model::TBbh* unit);
  // Opens the node's unit; answers whether it is open afterwards (the selection goes back to
  // the open unit when it is not).
  bool OpenNode(ui::HTreeItem node);
  // The selection back on the open unit: a choice by the keys that was not taken.
  void ShowOpenUnit();
  ui::HTreeItem AddNode(ui::HTreeItem parent, const model::TBbh& bbh);
  void AddChildUnits(ui::HTreeItem node);
  // The selection moved to no node: the unit change runs with no unit.
  void ChangeToNone();
  void CheckChildren(ui::HTreeItem parent, bool recursive);
  void CheckAll(bool checked);
  std::vector<ui::HTreeItem> AllNodes() const;
  bool ClickedIsSummary() const;
  void RunAdd(const std::string& btype);

  TRpBrowserMgr& manager_;
  std::unordered_map<ui::HTreeItem, model::TBbh> nodes_;
  std::unordered_map<ui::HTreeItem, bool> expandedOnce_;
  std::unique_ptr<ui::TRpPopupMenu> menu_;
  std::unique_ptr<TRpBbhImageList> images_;
  std::string bbq_;
  ui::HTreeItem clicked_ = nullptr;
  core::ICommander* target_ = nullptr;
  bool eventsOn_ = true;
  bool opening_ = false;  // a unit is being opened (its download may take a while)
  // A click on a group's button runs: a selection the collapse moves up to the group is the
  // tree's, not the person's choice of the group.
  bool byButton_ = false;
};

}  // namespace tw::view
