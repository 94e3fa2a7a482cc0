#pragma once
// TRpReportWorkSpace: the part of the workspace that shows the open task's reports — the
// report tab set at the bottom and the task book above it. It decides what a tab change does
// (post, show, initial data), posts single views and checks the unit information table's
// required unit name.
#include <memory>
#include <string>

#include "ui/window.h"

namespace tw::model {
class TContextCell;
class TTask;
}  // namespace tw::model

namespace tw::view {

class TAbstractReportEditor;
class TRpTabset;
class TRpTaskBook;
class TRpWorkSpace;
class TReportView;

class TRpReportWorkSpace : public ui::TWindow {
 public:
  // Posted to rebuild the tabs later when a post happens while the report events are off.
  static constexpr win::UINT kRebuildTabsMessage = 0x0400 + 100;

  TRpReportWorkSpace(win::HWND parent, bool edgeStyle, TRpWorkSpace& workspace);
  ~TRpReportWorkSpace() override;

  TRpTabset& Tabset() const { return *tabset_; }
  TRpTaskBook& TaskBook() const { return *book_; }
  // The task book and the tab set show the task (none: nothing).
  void SetTask(model::TTask* task);
  TAbstractReportEditor* GetCurrentView() const;
  // Posts the view's edits and then the changed data of the fixed data reports; true when the
  // view itself posted.
  bool PostView(TAbstractReportEditor* view);
  bool PostCurrentView() { return PostView(GetCurrentView()); }
  // The tabs follow the reports again (nothing without a task or a report to show).
  void RebuildTabs();
  // Raises when the unit name or a required cell of the unit information table is empty (only
  // with a current unit, a unit table and the workspace's unit check on).
  bool CheckUnitName();
  // Tab set at the bottom, task book above.
  void DoLayout();
  int TabsetHeight() const { return tabsetHeight_; }
  void SetTabsetHeight(int height);
  const std::string& LastReport() const { return lastReport_; }
  // The tab set asks before a report's tab becomes current: post, show, initial data.
  void SelectReport(const std::string& report, bool& accepted);
  // A view painted a link-report cell: the linked report's in-place editor is laid over the
  // cell (shrunk by its left, top and right pixel and its bottom border) and shown when that
  // leaves at least 3 by 3 pixels; answers whether it shows.
  bool PlaceLinkedReport(TReportView& host, model::TContextCell& cell, const std::string& report);

 protected:
  void DoResize() override { DoLayout(); }
  void Dispatch(ui::TMessage& message) override;
  void AfterCreate() override;

 private:
  TRpWorkSpace& workspace_;
  bool edgeStyle_;
  std::unique_ptr<TRpTabset> tabset_;
  std::unique_ptr<TRpTaskBook> book_;
  std::string lastReport_;
  int tabsetHeight_ = 18;
};

}  // namespace tw::view
