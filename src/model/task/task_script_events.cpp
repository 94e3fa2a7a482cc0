// The task's script manager and the cell objects its events get; what follows the loading of
// the reports (the relations of linked reports, the show-lock-state flag and each report's own
// preparation); the image cache's release.
#include <typeinfo>

#include "core/exception.h"
#include "core/string_map.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cells/context_cell.h"
#include "model/cells/special_cells.h"
#include "model/report/report.h"
#include "model/report/report_after_load.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "model/wrappers/cell_wraper.h"
#include "model/wrappers/draw_wraper.h"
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

core::Ref<IContextCell> TTask::GetContextCellIntf(TContextCell& cell) {
  TReport* report = cell.DrawReport();
  TReportProxy* entry = report ? FindReportProxy(report->Name) : nullptr;
  if (!entry) return {};
  core::Ref<IReport> reportIntf = entry->GetIReport();
  core::Ref<IReportDraw> draw = reportIntf ? reportIntf->getDraw() : core::Ref<IReportDraw>();
  auto* wrapper =
      draw ? dynamic_cast<TRpReportDrawWraper*>(draw->GetImplementingObject()) : nullptr;
  return wrapper ? wrapper->HandOut(&cell) : core::Ref<IContextCell>();
}

core::Ref<IContextCell> TTask::GetContextCellObject(TContextCell& cell) {
  core::Ref<IContextCell> intf = GetContextCellIntf(cell);
  if (!intf || !dynamic_cast<TRpCellWraper*>(intf->GetImplementingObject())) {
    TReport* report = cell.DrawReport();
    throw core::Exception("无法获得表元" + (report ? report->Name : std::string()) + "->" +
                          cell.GetName() + "的IContextCell接口");
  }
  return intf;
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
    if (!report || report->OtherGridCellCount() == 0) continue;
    for (int c = 0; c < report->GetCellCount(); ++c) {
      TCell* cell = report->GetCell(c);
      // Most cells are data cells: known at once, without the cast's walk over the classes.
      if (!cell || typeid(*cell) == typeid(TDataCell)) continue;
      auto* link = dynamic_cast<TLinkRptCell*>(cell);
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
