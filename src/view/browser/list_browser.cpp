/*
 * Shows units from copies in records_, while the control itself holds just a row count, the
 * selection and the focus. A focus move reaches ItemChanged, which notes the old and new rows and
 * starts a timer; when it fires, RunChange asks the manager and either keeps the new row or
 * restores the old one. Code that moves rows itself does so with events off, sets previous_,
 * current_ and anchor_, and then schedules the change explicitly. previous_ is the row to return
 * to, current_ the row wanted, and anchor_ the row that last took the focus.
 */
#include "view/browser/list_browser.h"

#include <algorithm>
#include <cstdio>

#include "core/ref.h"
#include "model/task/bbh_browser.h"
#include "model/task/data/xxb.h"
#include "model/task/task.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"
#include "view/browser/bbh_images.h"
#include "view/browser/browser_mgr.h"
#include "view/browser/events_off.h"

using namespace win;

namespace tw::view {

TRpListBrowser::TRpListBrowser(HWND parent, TRpBrowserMgr& manager)
    : TListView(parent, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_OWNERDATA | LVS_SHOWSELALWAYS),
      manager_(manager) {}

TRpListBrowser::~TRpListBrowser() {
  if (Handle()) KillTimer(Handle(), kChangeTimer);
  // The control lets go of the marker before it is freed.
  if (Handle() && rowMark_) SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_STATE, 0);
}

void TRpListBrowser::AfterCreate() {
  TListView::AfterCreate();
  SetGridLines(false);
  SetFullRowSelect(true);
  AddColumn(0, 70, codeTitle_);
  AddColumn(1, 100, nameTitle_);
  AddColumn(2, 0, parentTitle_);
  rowMark_ = MakeCurrentRowImages();
  SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(rowMark_->Handle()));
}

void TRpListBrowser::SetCodeTitle(const std::string& title) {
  codeTitle_ = title;
  SetColumnCaption(0, title);
}

void TRpListBrowser::SetNameTitle(const std::string& title) {
  nameTitle_ = title;
  SetColumnCaption(1, title);
}

void TRpListBrowser::GetItemText(int item, int subItem, std::string& text) {
  ++textRequests_;
  if (!ValidRow(item)) return;
  const model::TBbh& b = records_[static_cast<size_t>(item)];
  switch (subItem) {
    // Type "9" is marked with an asterisk and other types get a blank, so unit 0101 of type "9"
    // shows as "*0101".
    case 0: text = (b.type_ == "9" ? "*" : " ") + b.id; break;
    case 1: text = b.name; break;
    case 2: text = b.upid; break;
    default: break;
  }
}

int TRpListBrowser::GetItemImage(int, int) { return -1; }
// The marker is computed from current_ at paint time, so whoever changes current_ must also have
// the old and new rows redrawn.
int TRpListBrowser::GetItemStateImage(int item) { return item == current_ ? 0 : -1; }

void TRpListBrowser::Dispatch(ui::TMessage& m) {
  if (manager_.LeftByKey(m)) return;
  if (m.Msg == WM_TIMER && m.WParam == kChangeTimer) {
    // A window timer repeats until it is killed. It is stopped before the change runs, so a hook
    // that pumps messages or throws does not meet it again.
    KillTimer(Handle(), kChangeTimer);
    if (eventsOn_) RunChange();
    return;
  }
  if (m.Msg == ui::CN_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* lv = reinterpret_cast<NMLISTVIEW*>(m.LParam);
      if ((lv->uChanged & LVIF_STATE) && lv->iSubItem == 0 && lv->iItem >= 0)
        ItemChanged(lv->iItem, lv->uOldState, lv->uNewState);
    }
  }
  TListView::Dispatch(m);
}

// Moving the focus from row 2 to row 3 gives two notices. The loss at 2 sets previous_ to 2 and,
// as 2 is still the anchor, current_ to -1; the gain at 3 then sets current_ and anchor_ to 3 and
// restarts the timer, so one change from 2 to 3 runs. If the gain came first, the anchor would
// already be 3 and the loss would leave current_ alone.
void TRpListBrowser::ItemChanged(int item, UINT oldState, UINT newState) {
  if (!eventsOn_) return;
  const bool was = oldState & LVIS_FOCUSED, is = newState & LVIS_FOCUSED;
  if (is && !was) {
    anchor_ = current_ = item;
    ScheduleChange(false);
  } else if (was && !is) {
    previous_ = item;
    RedrawRow(item);
    if (item == anchor_) {
      current_ = -1;
      ScheduleChange(false);
    }
  }
}

void TRpListBrowser::ScheduleChange(bool atOnce) {
  // Killing the pending timer restarts the full delay on each move, and keeps an immediate change
  // from being followed by a stale one.
  KillTimer(Handle(), kChangeTimer);
  if (atOnce) RunChange();
  else SetTimer(Handle(), kChangeTimer, kChangeDelayMs, nullptr);
}

void TRpListBrowser::RunChange() {
  model::TBbh none;
  // A row outside the list stands for no unit: the hook then gets the id and type of a default
  // record.
  const model::TBbh& from = ValidRow(previous_) ? records_[static_cast<size_t>(previous_)] : none;
  const model::TBbh& to = ValidRow(current_) ? records_[static_cast<size_t>(current_)] : none;
  bool accepted = false;
  try {
    accepted = manager_.AskUnitChange(from.id, from.type_, to.id, to.type_);
  } catch (...) {
    // An exception counts as a refusal for the display, but it still travels on to the caller, and
    // the status text is left as it was.
    PlaceRow(previous_);
    throw;
  }
  if (!accepted) PlaceRow(previous_);
  else previous_ = current_;
  char status[64];
  std::snprintf(status, sizeof status, "单位总数:%d 选中:%d", Count(), SelectedCount());
  manager_.ShowStatus(status);
}

void TRpListBrowser::PlaceRow(int row) {
  // Selecting and focusing make the control send the same notices as a user's move. With events
  // on, putting a row back would schedule another change.
  TEventsOff off(eventsOn_);
  const int left = current_;
  ClearSelection();
  if (ValidRow(row)) {
    SetItemSelected(row, true);
    SetItemFocused(row, true);
    SendMessage(Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), 0);
  }
  // current_ has to be set before the redraws, since the marker is drawn from it: the row left
  // behind loses it and the new row gains it.
  current_ = anchor_ = row;
  RedrawRow(left);
  RedrawRow(row);
}

void TRpListBrowser::RedrawRow(int row) {
  if (row >= 0) SendMessage(Handle(), LVM_REDRAWITEMS, static_cast<WPARAM>(row), row);
}

int TRpListBrowser::SelectedCount() const {
  int n = 0;
  for (int i = 0; i < static_cast<int>(records_.size()); ++i)
    if (IsItemSelected(i)) ++n;
  return n;
}

bool TRpListBrowser::LocateBbh(const std::string& id, const std::string& type_) {
  for (int i = 0; i < static_cast<int>(records_.size()); ++i) {
    const model::TBbh& b = records_[static_cast<size_t>(i)];
    if (b.id == id && b.type_ == type_) {
      PlaceRow(i);
      // The located row also becomes the one to return to, and the hook is not asked: this only
      // moves the display.
      previous_ = i;
      return true;
    }
  }
  return false;
}

void TRpListBrowser::AddBbh(const model::TBbh& bbh) {
  records_.push_back(bbh);
  {
    TEventsOff off(eventsOn_);
    // The control must know of the new row before PlaceRow can select it.
    SetVirtualCount(static_cast<int>(records_.size()));
  }
  PlaceRow(static_cast<int>(records_.size()) - 1);
  // previous_ still names the row from before the addition, so a refusal goes back there while the
  // added row stays in the list.
  ScheduleChange(true);
}

core::Ref<core::IIterator> TRpListBrowser::GetCheckedBbhs() {
  std::vector<model::TBbh> out;
  for (int i = 0; i < static_cast<int>(records_.size()); ++i)
    if (IsItemSelected(i)) out.push_back(records_[static_cast<size_t>(i)]);
  return MakeBbhIterator(std::move(out));
}

core::Ref<core::IIterator> TRpListBrowser::GetAllBbhs() { return MakeBbhIterator(records_); }

void TRpListBrowser::GetBookmarks(std::vector<int>& out) {
  for (const model::TBbh& b : records_) out.push_back(b.bm);
}

void TRpListBrowser::GetCheckedBookmarks(std::vector<int>& out) {
  for (int i = 0; i < static_cast<int>(records_.size()); ++i)
    if (IsItemSelected(i)) out.push_back(records_[static_cast<size_t>(i)].bm);
}

void TRpListBrowser::RefreshBrowser() {
  {
    TEventsOff off(eventsOn_);
    KillTimer(Handle(), kChangeTimer);
    // The control is emptied before the records go, so it has no rows left to ask for while
    // records_ is rebuilt.
    SetVirtualCount(0);
    current_ = previous_ = anchor_ = -1;
    records_.clear();
    model::TTask* task = manager_.Task();
    model::TXXb* xxb = task ? task->Xxb() : nullptr;
    if (xxb) {
      const std::string bbq = task->CurrentBbq;
      // The estimate only reserves room; the walk decides the real count. The lower bound of 0
      // keeps a negative estimate from turning into a huge size.
      records_.reserve(static_cast<size_t>(std::max(0, task->GetBbhCountEstimate(bbq))));
      core::Ref<model::IBbhBrowser> walk = xxb->GetBbhBrowser(bbq);
      for (walk->First(); !walk->Eof(); walk->Next()) records_.push_back(walk->GetBbh());
    }
    SetVirtualCount(static_cast<int>(records_.size()));
  }
  if (!records_.empty()) PlaceRow(0);
  // previous_ is -1 here, so the change runs from no unit to the first row, or from none to none
  // when the list is empty.
  ScheduleChange(true);
}

bool TRpListBrowser::GetCurrentBbh(model::TBbh& out) {
  if (!ValidRow(current_)) return false;
  out = records_[static_cast<size_t>(current_)];
  return true;
}

void TRpListBrowser::DeleteCurrent() {
  if (!ValidRow(current_)) return;
  const int index = current_;
  {
    TEventsOff off(eventsOn_);
    records_.erase(records_.begin() + index);
    SetVirtualCount(static_cast<int>(records_.size()));
    Invalidate();
  }
  const int count = static_cast<int>(records_.size());
  // The row that moves up into the gap is taken, or the new last row when the end was deleted. Of
  // 5 rows, deleting row 1 leads to row 1 again and deleting row 4 leads to row 3; deleting the
  // sole row gives -1.
  int next = index < count ? index : count - 1;
  // The deleted row's unit is gone: the change starts from no unit.
  previous_ = -1;
  PlaceRow(next);
  ScheduleChange(false);
}

void TRpListBrowser::UpdateCurrentBbh(const std::string& name) {
  if (!ValidRow(current_)) return;
  records_[static_cast<size_t>(current_)].name = name;
  RedrawRow(current_);
}

int TRpListBrowser::GetCheckedCount() { return SelectedCount(); }
int TRpListBrowser::GetCount() { return static_cast<int>(records_.size()); }

void TRpListBrowser::Clear() {
  TEventsOff off(eventsOn_);
  KillTimer(Handle(), kChangeTimer);
  SetVirtualCount(0);
  records_.clear();
  // The rows are dropped without asking for a unit change, unlike a refresh, which always runs
  // one.
  current_ = previous_ = anchor_ = -1;
}

void TRpListBrowser::SelectAll(bool selected) {
  TEventsOff off(eventsOn_);
  TListView::SelectAll(selected);
}

void TRpListBrowser::DeleteChecked() {
  int lastRemoved = -1;
  {
    TEventsOff off(eventsOn_);
    // Going from the end down keeps the indexes of the rows still to be checked in step with the
    // control's selection, which does not shift when a record is erased.
    for (int i = static_cast<int>(records_.size()) - 1; i >= 0; --i) {
      if (!IsItemSelected(i)) continue;
      // The control keeps selection by index, so without this the row that moves into the slot
      // could appear selected.
      SetItemSelected(i, false);
      records_.erase(records_.begin() + i);
      lastRemoved = i;
    }
    SetVirtualCount(static_cast<int>(records_.size()));
  }
  if (lastRemoved < 0) return;
  const int count = static_cast<int>(records_.size());
  // lastRemoved is the lowest row removed, and the row just above it survived. With rows 2 and 4
  // of 6 removed it is 2, so row 1 becomes current; if row 0 went, the new first row is taken, or
  // none when the list is empty.
  int next = lastRemoved > 0 ? lastRemoved - 1 : (count > 0 ? 0 : -1);
  if (next >= count) next = -1;
  previous_ = -1;
  PlaceRow(next);
  ScheduleChange(false);
}

}  // namespace tw::view
