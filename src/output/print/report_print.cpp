#include "output/print/report_print.h"

#include "model/api/task_interfaces.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"

namespace tw::output {

model::ITaskScripts* TaskScriptsOf(model::IReport& report) {
  core::Ref<model::ITask> task = report.getTask();
  model::TTask* object = task ? task->GetTaskObject() : nullptr;
  return object ? object->Scripts() : nullptr;
}

TReportPrint::TReportPrint() {
  Info.PrintPageNumber = true;
  Info.FirstPageNumber = 1;
}

TReportPrint::~TReportPrint() = default;

void TReportPrint::SetReport(const core::Ref<model::IReport>& report) {
  Model.UsesBasicReport = false;
  if (report && report->isReport2() && report->getPrintOption().multiPage == 1) {
    Model.SetReport(report->GetBasicReport());
    Model.UsesBasicReport = true;
  } else {
    Model.SetReport(report);
  }
  ScriptMgr = report ? TaskScriptsOf(*report) : nullptr;
}

void TReportPrint::EndPrintJob() {
  if (ScriptMgr && ScriptMgr->HasEvent("onPaintReport", "onAfterPrint")) {
    model::TScriptEventArgs args;
    args.Flag("ispreview") = true;
    ScriptMgr->Run("onPaintReport", "onAfterPrint", args);
  }
  Model.SetReport(nullptr);
}

TReport& TReportPrint::GetLinkedModel() {
  if (!LinkedModel_) LinkedModel_ = std::make_unique<TReport>();
  return *LinkedModel_;
}

}  // namespace tw::output
