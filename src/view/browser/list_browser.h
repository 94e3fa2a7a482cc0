#pragma once
// TRpListBrowser: the flat list of the units of the current period. A virtual list: the rows
// are copies of the unit records and the control asks only for the rows it shows. A row that
// takes the keyboard focus schedules the unit change (300 ms, so that moving through rows with
// the keys changes the unit once); a refused change puts the previous row back.
#include <memory>
#include <string>
#include <vector>

#include "ui/trees/list_view.h"
#include "view/browser/rp_browser.h"

namespace tw::ui {
class TImageList;
}

namespace tw::view {

class TRpBrowserMgr;

class TRpListBrowser : public ui::TListView, public IRpBrowser {
 public:
  TRpListBrowser(win::HWND parent, TRpBrowserMgr& manager);
  ~TRpListBrowser() override;

  static constexpr win::UINT_PTR kChangeTimer = 145;
  static constexpr win::UINT kChangeDelayMs = 300;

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
  void SelectAll(bool selected) override;
  void DeleteChecked() override;

  using TListView::GetItemText;
  void SetCodeTitle(const std::string& title);
  void SetNameTitle(const std::string& title);
  const std::string& CodeTitle() const { return codeTitle_; }
  const std::string& NameTitle() const { return nameTitle_; }
  int CurrentRow() const { return current_; }
  // How many row texts the control asked for (the virtual list's work).
  int TextRequests() const { return textRequests_; }

 protected:
  void Dispatch(ui::TMessage& message) override;
  void GetItemText(int item, int subItem, std::string& text) override;
  int GetItemImage(int item, int subItem) override;
  int GetItemStateImage(int item) override;
  void AfterCreate() override;

 private:
  void ItemChanged(int item, win::UINT oldState, win::UINT newState);
  // Runs the change now, or after the delay.
  void ScheduleChange(bool atOnce);
  void RunChange();
  // Selects and focuses one row with the events off; -1 clears.
  void PlaceRow(int row);
  void RedrawRow(int row);
  bool ValidRow(int row) const { return row >= 0 && row < static_cast<int>(records_.size()); }
  int SelectedCount() const;

  TRpBrowserMgr& manager_;
  std::unique_ptr<ui::TImageList> rowMark_;
  std::vector<model::TBbh> records_;
  std::string codeTitle_ = "单位代码", nameTitle_ = "单位名称", parentTitle_ = "上级代码";
  int previous_ = -1, anchor_ = -1, current_ = -1;
  bool eventsOn_ = true;
  int textRequests_ = 0;
};

}  // namespace tw::view
