#pragma once
// TReportPrint: the print state of one report — its print model, the model of reports printed
// inside link cells, the task's scripts and the page settings — and the object the preview and
// the print runs work through.
#include <memory>

#include "core/ref.h"
#include "output/print/print_info.h"
#include "output/print/print_model.h"

namespace tw::model {
class IReport;
class ITaskScripts;
}  // namespace tw::model

namespace tw::output {

class TReportPrint {
 public:
  TReportPrint();
  ~TReportPrint();
  TReportPrint(const TReportPrint&) = delete;
  TReportPrint& operator=(const TReportPrint&) = delete;

  // Binds the report: a planar report whose option asks for fixed pagination prints through its
  // basic conversion. The task's scripts are taken along.
  void SetReport(const core::Ref<model::IReport>& report);
  core::Ref<model::IReport> GetReport() const { return Model.Report(); }
  int GetPageCount() const { return Info.PageCount; }
  void SetFirstPageNumber(int n) { Info.FirstPageNumber = n; }
  void SetPrintPageNumber(bool flag) { Info.PrintPageNumber = flag; }
  // After the pages of one report of a run: "onPaintReport.onAfterPrint" with "ispreview" True
  // (after printing too), then the print model lets go of its report.
  void EndPrintJob();
  // The model of reports printed inside cells, made on first use.
  TReport& GetLinkedModel();

  bool InCellPass = false;
  model::ITaskScripts* ScriptMgr = nullptr;  // the task's, not owned
  TReport Model;
  TPrintInfo Info;

 private:
  std::unique_ptr<TReport> LinkedModel_;
};

// The task scripts of a report's task; nullptr when it has none.
model::ITaskScripts* TaskScriptsOf(model::IReport& report);

}  // namespace tw::output
