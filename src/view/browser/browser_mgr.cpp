/*
 * Hosts a list and a tree of units in one pane and forwards each request to whichever is active. A
 * switch makes the browser if needed, shows it, hides the other and refreshes it, so its rows
 * always come from the task as it is now. In the other direction the browsers call back here to
 * ask for a unit change, show status text or give up the keyboard, and the manager passes that on
 * to its hooks.
 */
#include "view/browser/browser_mgr.h"

#include <exception>

#include "model/task/task.h"
#include "platform/win/win.h"
#include "view/browser/list_browser.h"
#include "view/browser/tree_browser.h"

using namespace win;

namespace tw::view {

TRpBrowserMgr::TRpBrowserMgr(HWND parent)
    : TWindow(parent, WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN) {}

TRpBrowserMgr::~TRpBrowserMgr() {
  // active_ is a plain pointer into one of the two browsers. It is cleared first so that a call
  // arriving while they are destroyed finds nothing to forward to.
  active_ = nullptr;
  tree_.reset();
  list_.reset();
}

void TRpBrowserMgr::Activate(ui::TWindow& window, IRpBrowser& browser) {
  window.SetVisible(true);
  active_ = &browser;
  if (list_ && list_.get() != &window) list_->SetVisible(false);
  if (tree_ && tree_.get() != &window) tree_->SetVisible(false);
  Refresh();
}

void TRpBrowserMgr::UseList() {
  if (!list_) {
    list_ = Make<TRpListBrowser>(Handle(), *this);
    DoResize();
  }
  mode_ = kListMode;
  Activate(*list_, *list_);
}

void TRpBrowserMgr::UseTree() {
  if (!tree_) {
    tree_ = Make<TRpTreeBrowser>(Handle(), *this);
    tree_->SetCommandTarget(commandTarget_);
    DoResize();
  }
  mode_ = kTreeMode;
  Activate(*tree_, *tree_);
}

void TRpBrowserMgr::SetMode(int mode) {
  // mode_ holds the list's value even before a browser exists, so equal modes alone do not prove
  // there is nothing to do.
  if (active_ && mode == mode_) return;
  // The unit open in the task is the one to show; the old browser's row may be out of date.
  model::TBbh current;
  bool had = task_ && !task_->IsBbhEmpty();
  if (had) current = task_->CurrentBbh;
  else had = active_ && active_->GetCurrentBbh(current);
  if (mode == kTreeMode) UseTree();
  else UseList();
  // Activation has just rebuilt the rows and may itself have asked for a unit change. The unit is
  // therefore copied before the switch and located only after it.
  if (had) active_->LocateBbh(current.id, current.type_);
}

void TRpBrowserMgr::FocusActive() {
  ui::TWindow* shown = mode_ == kTreeMode ? static_cast<ui::TWindow*>(tree_.get()) : list_.get();
  // A hidden browser is passed over, so the focus cannot end up in a window that nobody sees.
  if (shown && shown->Handle() && IsWindowVisible(shown->Handle())) win::SetFocus(shown->Handle());
}

bool TRpBrowserMgr::LeftByKey(const ui::TMessage& m) {
  // Without an OnLeave hook the key counts as not handled and goes on to the control.
  if (m.Msg != WM_KEYDOWN || (m.WParam != VK_RETURN && m.WParam != VK_ESCAPE) || !OnLeave) return false;
  OnLeave();
  return true;
}

void TRpBrowserMgr::SetTask(model::TTask* task) {
  task_ = task;
  if (!task_ && active_) active_->Clear();
}

void TRpBrowserMgr::Refresh() {
  if (task_ && active_) active_->RefreshBrowser();
}

void TRpBrowserMgr::AddBbh(const model::TBbh& bbh) {
  if (active_) active_->AddBbh(bbh);
}

void TRpBrowserMgr::Clear() {
  if (active_) active_->Clear();
}

bool TRpBrowserMgr::LocateBbh(const std::string& id, const std::string& type_) {
  return active_ && active_->LocateBbh(id, type_);
}

bool TRpBrowserMgr::GetCurrentBbh(model::TBbh& out) { return active_ && active_->GetCurrentBbh(out); }

void TRpBrowserMgr::SetCodeTitle(const std::string& title) {
  if (list_) list_->SetCodeTitle(title);
}

void TRpBrowserMgr::SetNameTitle(const std::string& title) {
  if (list_) list_->SetNameTitle(title);
}

void TRpBrowserMgr::SetCommandTarget(core::ICommander* target) {
  commandTarget_ = target;
  if (tree_) tree_->SetCommandTarget(target);
}

bool TRpBrowserMgr::AskUnitChange(const std::string& oldId, const std::string& oldType,
                                  const std::string& newId, const std::string& newType) {
  // Starting from true means that a missing hook, or one that leaves the flag alone, agrees to the
  // change.
  bool accepted = true;
  if (OnUnitChange) OnUnitChange(oldId, oldType, newId, newType, accepted);
  return accepted;
}

std::vector<model::TBbh> TRpBrowserMgr::ListedUnits(const std::string& bbq, const std::string& upid) {
  if (!OnListUnits) return {};
  try {
    return OnListUnits(bbq, upid);
  } catch (const std::exception&) {
    return {};  // a server that cannot list its units leaves the task's own
  }
}

void TRpBrowserMgr::ShowStatus(const std::string& text) {
  if (OnStatusText) OnStatusText(this, text);
}

void TRpBrowserMgr::DoResize() {
  const RECT r = ClientRect();
  if (list_) list_->SetBoundsRect(r);
  if (tree_) tree_->SetBoundsRect(r);
}

}  // namespace tw::view
