/*
 * Prints a list of reports as a row of print jobs. BuildJobs gathers neighbouring reports with
 * equal paper, orientation and printer into one task, and Run then works through the tasks in list
 * order. Within a task each report is loaded into the manager's engine, its pages are counted and
 * the wanted ones painted. The manager carries the running page number and the latest page count
 * from report to report and across tasks. BuildJobs has to come before Run, which otherwise finds
 * no tasks.
 */
#include "output/print/print_reports.h"

#include <algorithm>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "model/api/task_interfaces.h"
#include "output/print/no_print_rows.h"
#include "output/print/print_job.h"
#include "output/print/printer_access.h"
#include "output/print/report_print.h"
#include "platform/print/printer.h"

namespace tw::output {

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A whole number, or the conversion's error.
int RangeNumber(const std::string& text) {
  int value = 0;
  if (!core::TryParseInt(Trimmed(text), &value)) throw core::Exception("'" + Trimmed(text) + "' is not a valid integer value");
  return value;
}

struct TRange {
  int first, last;
};

// A range, or the conversion's error of its first side that is no number.
TRange ReadRange(const std::string& piece) {
  TRange range{0, 0};
  if (ReadPageRange(piece, &range.first, &range.last)) return range;
  const size_t dash = piece.find('-');
  // Reached only when ReadPageRange has refused the piece, so one of these calls throws and their
  // results are not needed. For "3-x" the first accepts 3 and the second reports 'x'.
  RangeNumber(piece.substr(0, dash));
  if (dash != std::string::npos) RangeNumber(piece.substr(dash + 1));
  return range;
}

std::string DisplayName(model::IReport& report) {
  for (const std::string& text : {report.getCaption(), report.getAlias()})
    if (!text.empty()) return text;
  return report.getName();
}

}  // namespace

bool ReadPageRange(const std::string& piece, int* first, int* last) {
  // The split is at the first dash; without one the whole piece is a single page, so "5" gives 5
  // to 5. The order is not checked: "5-2" is accepted and later prints nothing. On false the
  // caller's values stay untouched.
  const size_t dash = piece.find('-');
  int a = 0, b = 0;
  if (!core::TryParseInt(Trimmed(piece.substr(0, dash)), &a)) return false;
  if (dash == std::string::npos) b = a;
  else if (!core::TryParseInt(Trimmed(piece.substr(dash + 1)), &b)) return false;
  *first = a;
  *last = b;
  return true;
}

bool TPrintTask::CanAdd(model::IReport& report) {
  if (Reports_.empty()) return true;
  // Comparing with the last report is enough: each one added this way equals the one before it, so
  // the whole task agrees.
  const model::TrpfPrintOption a = report.getPrintOption(), b = Reports_.back()->getPrintOption();
  return a.orient == b.orient && a.pageType == b.pageType && a.pageWidth == b.pageWidth &&
         a.pageHeight == b.pageHeight && a.printerName == b.printerName;
}

void TPrintTask::Run(const std::vector<std::string>& ranges) {
  if (Reports_.empty()) return;
  printing::TPrinter& printer = printing::Printer();
  // The first report's settings serve the whole task, which is why CanAdd asks for equal paper and
  // printer.
  ApplyPrinterSettings(printer, Reports_.front()->getPrintOption());
  printer.Title = DisplayName(*Reports_.front()) + (Reports_.size() > 1 ? "等报表" : "");
  TReportPrint& engine = Manager_.Engine();
  const auto failure = [](const std::exception& e) {
    return std::string("打印失败，请检查打印机是否连通！?") + e.what();
  };
  RunPrintJob(
      [&](const TNewPage& newPage) {
        for (const core::Ref<model::IReport>& report : Reports_) {
          TNoPrintRowsHidden hidden(*report);
          // The engine lets go of the report (and its drawing) before the rows come back.
          struct TRelease {
            TReportPrint& engine;
            ~TRelease() { engine.SetReport(nullptr); }
          } release{engine};
          // Each report is laid out as its own print lays it out: with running page numbers
          // the footer is on every report, else each report keeps its own footer setting.
          const model::TrpfPrintOption option = report->getPrintOption();
          engine.Load(report, option, Manager_.PageNumbers || option.needPageNum,
                      Manager_.PageNumbers ? Manager_.PageNumber : 1, false);
          const int count = engine.GetPageCount();
          Manager_.LastPageCount = count;
          // The number moves on by the full page count, even when the ranges print fewer pages.
          // Starting at 5, reports of 3 and 4 pages begin at 5 and 8, and the next one would begin
          // at 12.
          Manager_.PageNumber += count;
          std::vector<TRange> pages;
          if (ranges.empty()) pages.push_back({1, count});
          // Ranges count from 1 within each report, whatever page number is printed, and apply to
          // each report anew. With 4 pages, "3-9" prints 3 and 4; overlapping ranges print the
          // shared pages again. All pieces are read before the report's first page is painted, so
          // a bad one throws before that.
          for (const std::string& piece : ranges) pages.push_back(ReadRange(piece));
          // A range past the pages prints nothing; pages start only when one is painted, so no
          // document ends with an empty sheet.
          for (const TRange& range : pages)
            for (int p = std::max(range.first, 1); p <= std::min(range.last, count); ++p)
              engine.PaintPage(newPage(), p - 1, true);
          engine.EndPrintJob();
        }
      },
      failure);
}

// A start page above 0 switches running numbers on for the whole list; with 0 or less each report
// numbers from 1 by its own setting.
TPrintManage::TPrintManage(TReportList reports, int startPage)
    : PageNumber(startPage), PageNumbers(startPage > 0), Reports_(std::move(reports)),
      Engine_(std::make_unique<TReportPrint>()) {}

TPrintManage::~TPrintManage() = default;

void TPrintManage::BuildJobs() {
  if (Reports_.empty()) throw core::Exception("No Report to Print!");
  Jobs_.clear();
  for (const core::Ref<model::IReport>& report : Reports_) {
    // Only the latest task is tried, which keeps the list's order: papers A4, A4, A3, A4 make
    // three tasks, not two.
    if (Jobs_.empty() || !Jobs_.back()->CanAdd(*report)) Jobs_.push_back(std::make_unique<TSequencePrintTask>(*this));
    Jobs_.back()->Add(report);
  }
}

void TPrintManage::Run(const std::vector<std::string>& ranges) {
  for (const std::unique_ptr<TPrintTask>& job : Jobs_) job->Run(ranges);
}

int PrintReportListCounted(const TReportList& reports, const std::vector<std::string>& ranges, int startPage) {
  TPrintManage manager(reports, startPage);
  manager.BuildJobs();
  manager.Run(ranges);
  // This is the page count of the last report loaded, not a total: after reports of 3 and 4 pages
  // it is 4.
  return manager.LastPageCount;
}

void PrintReportList(const TReportList& reports, const std::vector<std::string>& ranges, int startPage) {
  PrintReportListCounted(reports, ranges, startPage);
}

core::Ref<model::IReport> VisibleReport(model::ITask& task, const std::string& name) {
  core::Ref<model::IReport> report = task.getReportByName(name);
  // An unknown name and an invisible report both give null, so SilentPrintReports passes over
  // either without a message.
  return report && report->IsVisible() ? report : nullptr;
}

bool SilentPrintReports(const core::Ref<model::ITask>& task, const std::vector<std::string>& names) {
  if (!task) return true;
  TReportList reports;
  for (const std::string& name : names)
    if (core::Ref<model::IReport> report = VisibleReport(*task, name)) reports.push_back(report);
  PrintReportList(reports, {}, 0);
  return true;
}

}  // namespace tw::output
