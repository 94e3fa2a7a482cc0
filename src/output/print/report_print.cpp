/*
 * Carries one report from binding to printed sheets. Load binds the report and its page numbering
 * first and sets the option last, since that step works out Info, including the page count. Print
 * and PaintPage then paint from the shared Model and Info, and EndPrintJob runs the closing script
 * event and lets the report go.
 */
#include "output/print/report_print.h"

#include <cmath>

#include "core/exception.h"
#include "core/number_text.h"
#include "model/api/task_interfaces.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "output/print/page_paint.h"
#include "output/print/print_job.h"
#include "output/print/print_layout.h"
#include "platform/print/printer.h"
#include "ui/canvas.h"

namespace tw::output {

model::ITaskScripts* TaskScriptsOf(model::IReport& report) {
  core::Ref<model::ITask> task = report.getTask();
  model::TTask* object = task ? task->GetTaskObject() : nullptr;
  return object ? object->Scripts() : nullptr;
}

model::TReport* ReportObjectOf(model::IReport& report) {
  model::TReportProxy* proxy = report.GetReportProxy();
  return proxy ? proxy->GetReport() : nullptr;
}

// Until Load says otherwise, page numbers are printed and start at 1.
TReportPrint::TReportPrint() {
  Info.PrintPageNumber = true;
  Info.FirstPageNumber = 1;
}

TReportPrint::~TReportPrint() = default;

void FireAfterPrint(model::ITaskScripts* scripts) {
  if (!scripts || !scripts->HasEvent("onPaintReport", "onAfterPrint")) return;
  model::TScriptEventArgs args;
  args.Flag("ispreview") = true;
  scripts->Run("onPaintReport", "onAfterPrint", args);
}

void TReportPrint::SetReport(const core::Ref<model::IReport>& report) {
  // The previous report's data and drawing are put back while Model still holds that report; only
  // then may another be bound.
  DataKeeper_.Restore();
  Kept_.reset();
  Model.UsesBasicReport = false;
  if (report && report->isReport2() && report->getPrintOption().multiPage == 1) {
    Model.SetReport(report->GetBasicReport());
    Model.UsesBasicReport = true;
  } else {
    Model.SetReport(report);
  }
  // The scripts come from the report passed in, even when Model holds its basic conversion.
  ScriptMgr = report ? TaskScriptsOf(*report) : nullptr;
  if (Model.Report()) Kept_ = std::make_unique<TDrawingGuard>(Model.Report().get());
}

void TReportPrint::EndPrintJob() {
  // The event runs before anything is restored, so the scripts still meet the report in its
  // printed state.
  FireAfterPrint(ScriptMgr);
  DataKeeper_.Restore();
  Kept_.reset();
  Model.SetReport(nullptr);
}

TReport& TReportPrint::GetLinkedModel() {
  if (!LinkedModel_) LinkedModel_ = std::make_unique<TReport>();
  return *LinkedModel_;
}

}  // namespace tw::output

namespace tw::output {

bool TReportPrint::IsFitMode() const {
  return Model.Option.printMode == model::kPrintModeFillScreen || Model.Option.printMode == model::kPrintModeAutoFit;
}

// Outside the fit modes this is the page's own scale. In a fit mode without the view-rate option,
// a header rate of 1.5 gives 1.5 on both axes for the printer, and 0.75 in a preview whose
// ViewRate is 0.5.
std::pair<float, float> TReportPrint::GetHeaderZoom(bool toPrinter) const {
  std::pair<float, float> z{Info.ScaleX, Info.ScaleY};
  const model::TrpfPrintOption& o = Model.Option;
  if (IsFitMode()) {
    if (o.zoomHeaderFontSizeByViewRate) z.first = static_cast<float>(o.headerFontSizeRate) * Info.ScaleX;
    else z = {static_cast<float>(o.headerFontSizeRate), static_cast<float>(o.headerFontSizeRate)};
  }
  if (!toPrinter) {
    z.first = static_cast<float>(z.first * Info.ViewRate);
    z.second = static_cast<float>(z.second * Info.ViewRate);
  }
  return z;
}

int TReportPrint::GetCellFontSize(int size, bool toPrinter) const {
  if (!IsFitMode()) return size;
  const double rate = static_cast<double>(Model.Option.cellFontSizeRate);
  // Size 9 at rate 1.5 gives 13.5, so 14 on the printer; with a ViewRate of 0.5 the preview gets
  // 6.75, so 7.
  return core::RoundEven(size * rate * (toPrinter ? 1.0 : Info.ViewRate));
}

void TReportPrint::PrepareHeaders(TReport& model, bool toPrinter) {
  const std::pair<float, float> z = GetHeaderZoom(toPrinter);
  // A zero zoom would be the divisor below.
  if (z.first == 0) return;
  const std::pair<float, float> page = model.GetZoom();
  // The grid's printed width expressed in header units: width 1000 at page zoom 2 and header zoom
  // 1.25 gives 1600, which drawn at 1.25 spans the same 2000. The page zoom has to be read before
  // SetZoom replaces it.
  const int width = core::RoundEven(model.GetTotalWidthAt1() * static_cast<double>(page.first) / z.first);
  TZoomScope keep(model);
  model.SetZoom(z.first, z.second);
  model.LayoutHeaders(width);
}

void TReportPrint::SetPrintOption(const model::TrpfPrintOption& option, bool toPrinter) {
  Model.Option = option;
  InitPrintInfo(*this, Model, Info, toPrinter);
}

void TReportPrint::Load(const core::Ref<model::IReport>& report, const model::TrpfPrintOption& option,
                        bool pageNumbers, int firstPage, bool toPrinter) {
  SetReport(report);
  SetPrintPageNumber(pageNumbers);
  SetFirstPageNumber(firstPage);
  SetPrintOption(option, toPrinter);
}

void TReportPrint::PaintPage(ui::TCanvas& canvas, int page, bool toPrinter) {
  InCellPass = false;
  PaintPageWithScript(*this, Model, Info, toPrinter, page, canvas);
}

void TReportPrint::Print(const TPrintSelectInfo& selection, bool reinit) {
  if (!Model.Report()) return;
  InCellPass = false;
  Model.Option.printerName = selection.PrinterName;
  // The printer name is already in the option here, so the page settings and page count are worked
  // out for the selected printer. Without reinit those computed earlier stay in force.
  if (reinit) InitPrintInfo(*this, Model, Info, true);
  printing::Printer().Title = Model.GetTitle();
  struct ResumeScope {
    // Clears the resume position on every way out, an exception included, so that later painting
    // does not start from a row of this job.
    TPlanarResume& resume;
    ~ResumeScope() { resume = TPlanarResume{}; }
  } scope{PlanarResume};
  PlanarResume = TPlanarResume{};
  PlanarResume.Active = !(ScriptMgr && ScriptMgr->HasEvent("onPaintReport", "onPaintReport"));
  RunPrintJob([&](const TNewPage& newPage) {
    // Pages 1 and 2 in two copies come out as 1 2 1 2 when collated and as 1 1 2 2 otherwise.
    const int sets = selection.Collate ? selection.Copies : 1;
    const int repeats = selection.Collate ? 1 : selection.Copies;
    for (int set = 0; set < sets; ++set)
      for (int n = 1; n <= Info.PageCount; ++n) {
        // Tested before newPage is called, so a page left out takes no sheet. The selection counts
        // pages from 1, the painter from 0.
        if (!PageSelected(selection, n)) continue;
        for (int r = 0; r < repeats; ++r) PaintPageWithScript(*this, Model, Info, true, n - 1, newPage());
      }
  });
}

}  // namespace tw::output
