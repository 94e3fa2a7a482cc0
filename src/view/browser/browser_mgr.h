#pragma once
// TRpBrowserMgr: the left pane of the workspace. It hosts the list browser (mode 1, the start)
// or the tree browser (mode 0), makes each on first use, and talks only to the active one. A
// browser that wants to change the unit asks the manager, which asks the workspace's hook.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/window.h"
#include "view/browser/rp_browser.h"

namespace tw::core {
class ICommander;
}
namespace tw::model {
class TTask;
}

namespace tw::view {

class TRpListBrowser;
class TRpTreeBrowser;

class TRpBrowserMgr : public ui::TWindow {
 public:
  // (old id, old type, new id, new type, accepted): set accepted false or raise to refuse.
  using TUnitChangeHook = std::function<void(const std::string& oldId, const std::string& oldType,
                                             const std::string& newId, const std::string& newType,
                                             bool& accepted)>;
  using TStatusTextHook = std::function<void(TRpBrowserMgr* sender, const std::string& text)>;
  // The units listed under a parent for a period beside the task's own (the units the account
  // may report for, as its server lists them).
  using TListUnitsHook = std::function<std::vector<model::TBbh>(const std::string& bbq, const std::string& upid)>;

  explicit TRpBrowserMgr(win::HWND parent);
  ~TRpBrowserMgr() override;

  enum : int { kTreeMode = 0, kListMode = 1 };
  // Switches browsers, keeping the current unit when the new one can show it.
  void SetMode(int mode);
  int Mode() const { return mode_; }
  void SetTask(model::TTask* task);
  model::TTask* Task() const { return task_; }
  // Refreshes the active browser when a task is set.
  void Refresh();
  IRpBrowser& Active() const { return *active_; }
  TRpListBrowser* ListBrowser() const { return list_.get(); }
  TRpTreeBrowser* TreeBrowser() const { return tree_.get(); }

  void AddBbh(const model::TBbh& bbh);
  void Clear();
  bool LocateBbh(const std::string& id, const std::string& type_);
  bool GetCurrentBbh(model::TBbh& out);
  // Column titles of the list browser (when it exists).
  void SetCodeTitle(const std::string& title);
  void SetNameTitle(const std::string& title);
  // Where the tree's add commands go ("addBbh ..."); none: they do nothing.
  void SetCommandTarget(core::ICommander* target);

  TUnitChangeHook OnUnitChange;
  TStatusTextHook OnStatusText;
  TListUnitsHook OnListUnits;
  // Enter or Escape in a browser: the keys go back to the report.
  std::function<void()> OnLeave;

  // The shown browser takes the keys (a person asked for it).
  void FocusActive();
  // For the browsers: whether the message is Enter or Escape, which hand the keys back (the
  // hook is run then).
  bool LeftByKey(const ui::TMessage& message);

  // For the browsers: asks the hook (accepted without one); the hook's exception propagates.
  bool AskUnitChange(const std::string& oldId, const std::string& oldType, const std::string& newId,
                     const std::string& newType);
  void ShowStatus(const std::string& text);
  // The hook's units under upid; none without a hook or when it fails.
  std::vector<model::TBbh> ListedUnits(const std::string& bbq, const std::string& upid);

 protected:
  void DoResize() override;
  // Starts with the list browser.
  void AfterCreate() override { UseList(); }

 private:
  void UseList();
  void UseTree();
  void Activate(ui::TWindow& window, IRpBrowser& browser);

  model::TTask* task_ = nullptr;
  IRpBrowser* active_ = nullptr;
  std::unique_ptr<TRpTreeBrowser> tree_;
  std::unique_ptr<TRpListBrowser> list_;
  core::ICommander* commandTarget_ = nullptr;
  int mode_ = kListMode;
};

}  // namespace tw::view
