#pragma once
// TReportPrint: the print state of one report — its print model, the model of reports printed
// inside link cells, the task's scripts and the page settings — and the object the preview and
// the print runs work through.
#include <memory>

#include "core/ref.h"
#include "output/print/drawing_snapshot.h"
#include "output/print/print_info.h"
#include "output/print/page_select.h"
#include "output/print/print_data_keeper.h"
#include "output/print/print_model.h"

namespace tw::model {
class IReport;
class ITaskScripts;
class TReport;
}  // namespace tw::model
namespace tw::ui {
class TCanvas;
}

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
  // Copies the option into the model and computes the page settings and the page count; with
  // toPrinter the option is applied to the printer first.
  void SetPrintOption(const model::TrpfPrintOption& option, bool toPrinter);
  // Binds a report as every print of it does (one report, several, the preview): the report,
  // whether its pages carry the footer line and the number of its first page, then the option,
  // which lays the pages out.
  void Load(const core::Ref<model::IReport>& report, const model::TrpfPrintOption& option, bool pageNumbers,
            int firstPage, bool toPrinter);
  // Paints page (from 0) on the canvas: a printer page, or the preview's paper.
  void PaintPage(ui::TCanvas& canvas, int page, bool toPrinter);
  // The print job on the process's printer: the selected pages, copies and collation. A failure
  // while pages print ends the document and raises "打印失败，请检查打印机是否连通！".
  void Print(const TPrintSelectInfo& selection, bool reinit);
  // After the pages of one report of a run: "onPaintReport.onAfterPrint" with "ispreview" True
  // (after printing too), then the print model lets go of its report.
  void EndPrintJob();
  // What printing changes on reports' data, put back when the print ends (EndPrintJob, another
  // report bound, or this object destroyed).
  TPrintDataKeeper& DataKeeper() { return DataKeeper_; }
  // The model of reports printed inside cells, made on first use.
  TReport& GetLinkedModel();
  // Print mode 1 (fill) or 2 (autofit) of the page's own report.
  bool IsFitMode() const;
  // The zoom of header cells and the font size of grid cells, by the page's own option.
  std::pair<float, float> GetHeaderZoom(bool toPrinter) const;
  int GetCellFontSize(int size, bool toPrinter) const;
  // Lays the headers out at the header zoom so that they span the printed grid.
  void PrepareHeaders(TReport& model, bool toPrinter);

  // Where the last planar page positioned while Print runs began. Without a page script nothing
  // moves a report's rows between printed pages, so the page after it starts from there instead
  // of stepping from the unit's first row again (a print is linear in its pages).
  struct TPlanarResume {
    bool Active = false;
    const TReport* Model = nullptr;
    int Page = -1;
    int Bookmark = -1;
  };
  TPlanarResume PlanarResume;

  bool InCellPass = false;
  model::ITaskScripts* ScriptMgr = nullptr;  // the task's, not owned
  TReport Model;
  TPrintInfo Info;

 private:
  std::unique_ptr<TReport> LinkedModel_;
  // The bound report's drawing as it was when bound: what the layout leaves in it (host rows of
  // planar reports in cells) is put back when the print ends or another report is bound.
  std::unique_ptr<TDrawingGuard> Kept_;
  TPrintDataKeeper DataKeeper_;
};

// "onPaintReport.onAfterPrint" of the task's scripts with "ispreview" True (after printing too);
// nothing without scripts or without that function.
void FireAfterPrint(model::ITaskScripts* scripts);

// The task scripts of a report's task; nullptr when it has none.
model::ITaskScripts* TaskScriptsOf(model::IReport& report);
// The model object of a report, handed to scripts as "rpt"; nullptr when there is none.
model::TReport* ReportObjectOf(model::IReport& report);

}  // namespace tw::output
