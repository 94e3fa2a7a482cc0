#include "output/print/print_entry.h"

#include "model/api/task_interfaces.h"
#include "output/print/insert_print.h"
#include "output/print/report_print.h"

namespace tw::output {

namespace {

// Hides the report's no-print rows and columns for its lifetime.
class THiddenRowsCols {
 public:
  explicit THiddenRowsCols(model::IReport& report) : Report_(report) { Report_.HidePrintRowsCols(); }
  ~THiddenRowsCols() {
    try {
      Report_.RestoreHiddenRowsCols();
    } catch (...) {
      // A destructor never raises; the report's sizes are its own to repair then.
    }
  }
  THiddenRowsCols(const THiddenRowsCols&) = delete;
  THiddenRowsCols& operator=(const THiddenRowsCols&) = delete;

 private:
  model::IReport& Report_;
};

}  // namespace

void PrintReportWithOptions(const core::Ref<model::IReport>& report, bool printPageNumber,
                            const TPrintSelectInfo& selection) {
  if (!report) return;
  // Declared first, so the rows come back after the print has put its own changes back.
  THiddenRowsCols hidden(*report);
  TReportPrint print;
  print.SetReport(report);
  print.SetPrintPageNumber(printPageNumber);
  print.SetPrintOption(report->getPrintOption(), true);
  print.Print(selection, true);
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
