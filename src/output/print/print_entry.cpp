/*
 * Prints a single report from start to end, through the normal print engine or into its
 * pre-printed form. Each routine makes its own print object for the one call and does nothing for
 * a null report.
 */
#include "output/print/print_entry.h"

#include "model/api/task_interfaces.h"
#include "output/print/insert_print.h"
#include "output/print/no_print_rows.h"
#include "output/print/report_print.h"

namespace tw::output {

void PrintReportWithOptions(const core::Ref<model::IReport>& report, bool printPageNumber,
                            const TPrintSelectInfo& selection) {
  if (!report) return;
  // Declared first, so the rows come back after the print has put its own changes back.
  TNoPrintRowsHidden hidden(*report);
  TReportPrint print;
  print.Load(report, report->getPrintOption(), printPageNumber, 1, true);
  print.Print(selection, true);
  // Not reached when Print throws, so the job is ended here only after the pages went out without
  // an exception.
  print.EndPrintJob();
}

void InsertPrintReport(const core::Ref<model::IReport>& report, const TPrintSelectInfo& selection,
                       const model::TRpBkPicInfo& background, const std::string& resourceFolder) {
  if (!report) return;
  TReportInsertPrint print;
  print.SetReport(report);
  print.Print(selection, background, resourceFolder);
}

}  // namespace tw::output
