// The task's script manager and what follows the loading of the reports: the relations of
// linked reports, the show-lock-state flag and each report's own preparation; and the image
// cache's release.
#include "core/string_map.h"
#include "model/cells/special_cells.h"
#include "model/report/report.h"
#include "model/report/report_after_load.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts.h"
#include "platform/text/gbk.h"
#include "platform/win/picture.h"

namespace tw::model {

ITaskScripts* TTask::GetScriptMgr() {
  if (Scripts_) return Scripts_;
  // Made once: a task without a maker does not ask again on every event.
  if (!ScriptMgrMade_) {
    ScriptMgrMade_ = true;
    if (const TTaskScriptsCreator& creator = TaskScriptsCreator()) ScriptMgr_ = creator(*this);
  }
  return ScriptMgr_.get();
}

void TTask::RunScriptProc(const std::string& eventAndFunction) {
  if (ITaskScripts* scripts = GetScriptMgr()) scripts->CallEvent(eventAndFunction);
}

void TTask::PrepareReportsAfterLoad() {
  ShowLockState_ = Options_->getBool("TaskOption.ShowLockState", true);
  for (auto& [name, proxy] : DataReportList_)
    if (TReport* report = proxy->Report()) PrepareReportAfterLoad(*report);
  LinkReportRelations();
}

void TTask::LinkReportRelations() {
  for (int i = 0; i < GetReportProxyCount(); ++i) {
    TReportProxy* entry = GetReportProxy(i);
    TReport* report = entry ? entry->Report() : nullptr;
    if (!report) continue;
    for (int c = 0; c < report->GetCellCount(); ++c) {
      auto* link = dynamic_cast<TLinkRptCell*>(report->GetCell(c));
      if (!link) continue;
      TReportProxy* linked = FindReportProxy(link->LinkedReportName());
      if (!linked) continue;
      bool listed = false;
      for (TReportProxy* known : linked->Relations)
        listed = listed || text::AnsiSameText(known->RptName, entry->RptName);
      if (!listed) linked->Relations.push_back(entry);
    }
  }
}

void TTask::FreeImages() {
  for (auto& [name, picture] : Images_)
    if (picture) win::FreePicture(*picture);
  Images_.clear();
}

}  // namespace tw::model
