// Calculation and default values of the open task's reports for the current unit.
#include <functional>
#include <vector>

#include "core/int_list.h"
#include "core/progress.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_managers.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "view/workspace/workspace.h"

namespace tw::view {

// Recalculates all reports, but for the current unit only. Afterwards each data report goes on the
// changed list, whether or not its values came out different.
void TRpWorkSpace::CalculateAll(core::IProgress* progress) {
  if (!task_) return;
  // Pending edits are posted first, so that the calculation works with what the user has typed.
  PostChanges(true, true);
  core::TIntList bookmarks;
  std::vector<int> current;
  GetCurrentUnitBookmarks(current);
  for (int bm : current) bookmarks.Add(bm);
  task_->CalcUnits(bookmarks, progress, true);
  for (int i = 0; i < task_->GetDataReportCount(); ++i)
    NoteReportChanged(task_->GetDataReportProxy(i)->GetRptName(), kChangedList);
  RefreshViews();
}

// The common frame for work on one report: caption, posting of pending edits, the work, then a
// repaint. An unknown name or a proxy without a report ends it before the work, though the edits
// are posted by then.
void TRpWorkSpace::CalculateEach(const std::string& name, core::IProgress* progress, const std::string& caption,
                                 const std::function<void(model::TReportProxy&)>& work) {
  if (!task_) return;
  if (progress) progress->SetCaption(caption + name);
  PostChanges(false, true);
  model::TReportProxy* proxy = task_->FindReportProxy(name);
  if (!proxy || !proxy->GetReport()) return;
  work(*proxy);
  RefreshViews();
}

void TRpWorkSpace::CalculateReport(const std::string& name, core::IProgress* progress) {
  CalculateEach(name, progress, "正在计算报表:",
                [progress](model::TReportProxy& proxy) { proxy.CalcReport(progress); });
}

void TRpWorkSpace::CalculateCurrentReport(core::IProgress* progress) {
  if (model::TReportProxy* proxy = GetCurrentReportProxy()) CalculateReport(proxy->GetRptName(), progress);
}

void TRpWorkSpace::CalcDefaultValues(const std::string& name, core::IProgress* progress) {
  CalculateEach(name, progress, "正在计算默认值,报表:", [progress](model::TReportProxy& proxy) {
    // A report without an expression manager has no defaults to calculate and is passed over.
    if (model::IReportExpMgr* mgr = proxy.GetReport()->GetExpMgr()) mgr->CalcDefaultValues(progress);
  });
}

// ---- changed reports

void TRpWorkSpace::NoteReportChanged(const std::string& name, int flags) {
  // The flags are tested as bits, so one call can set the data mark and list the report as well.
  if (flags & kChangedData) dataChanged_ = true;
  if ((flags & kChangedList) && !name.empty()) {
    // Keeps each name once, in the order first noted: A, B, A leaves A, B. The comparison is
    // exact, upper and lower case included.
    for (const std::string& n : changedReports_)
      if (n == name) return;
    changedReports_.push_back(name);
  }
}

void TRpWorkSpace::ClearChangedReports() {
  changedReports_.clear();
  dataChanged_ = false;
}

// Adds at most one record number and does not empty the vector first, so callers should pass an
// empty one.
void TRpWorkSpace::GetCurrentUnitBookmarks(std::vector<int>& out) {
  if (!task_ || task_->IsBbhEmpty()) return;
  model::TReportProxy* xxb = task_->XxbProxy();
  // The order of the tests matters: the unit must be located before the record number is read, or
  // the number could belong to another unit's row.
  if (xxb && xxb->Dataset() &&
      task_->LocateBbh(task_->CurrentBbq, task_->CurrentBbh.id, task_->CurrentBbh.type_))
    out.push_back(xxb->Dataset()->GetRecNo());
}

}  // namespace tw::view
