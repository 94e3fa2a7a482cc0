#pragma once
// Printing several reports of a task in one go: the reports are split into jobs, one printer
// document for each run of consecutive reports that share orientation, paper and printer; the
// same page ranges apply to every report, and page numbers may run on from report to report.
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"

namespace tw::model {
class IReport;
class ITask;
}  // namespace tw::model

namespace tw::output {

class TReportPrint;
class TPrintManage;

using TReportList = std::vector<core::Ref<model::IReport>>;

// One job: reports printed as one document.
class TPrintTask {
 public:
  explicit TPrintTask(TPrintManage& manager) : Manager_(manager) {}
  virtual ~TPrintTask() = default;
  // True for an empty job, else when the report's orientation, paper and printer (exactly) are
  // those of the job's last report.
  virtual bool CanAdd(model::IReport& report);
  // Prints the job: each report's pages in the ranges ("n" or "a-b"; none: every page), with its
  // no-print rows and columns hidden meanwhile. A range past a report's pages prints nothing and
  // the later ranges still print. A piece that is no number raises; a failure of the printer
  // raises "打印失败，请检查打印机是否连通！?" followed by its message.
  virtual void Run(const std::vector<std::string>& ranges);
  void Add(const core::Ref<model::IReport>& report) { Reports_.push_back(report); }
  const TReportList& Reports() const { return Reports_; }

 private:
  TPrintManage& Manager_;
  TReportList Reports_;
};

// The kind of job the manager makes.
class TSequencePrintTask : public TPrintTask {
 public:
  using TPrintTask::TPrintTask;
};

class TPrintManage {
 public:
  // startPage above 0 prints page numbers on every report, running on from there; 0 prints each
  // report's footer as its own print does (its option's "打印页码"), counted within the report.
  TPrintManage(TReportList reports, int startPage);
  ~TPrintManage();
  TPrintManage(const TPrintManage&) = delete;
  TPrintManage& operator=(const TPrintManage&) = delete;

  // Splits the reports into jobs; raises "No Report to Print!" for none.
  void BuildJobs();
  void Run(const std::vector<std::string>& ranges);
  const std::vector<std::unique_ptr<TPrintTask>>& Jobs() const { return Jobs_; }

  TReportPrint& Engine() { return *Engine_; }
  int PageNumber = 1;        // printed on the next report's first page
  bool PageNumbers = false;
  int LastPageCount = 0;

 private:
  TReportList Reports_;
  std::vector<std::unique_ptr<TPrintTask>> Jobs_;
  std::unique_ptr<TReportPrint> Engine_;
};

void PrintReportList(const TReportList& reports, const std::vector<std::string>& ranges, int startPage);
// The same, answering the page count of the report printed last.
int PrintReportListCounted(const TReportList& reports, const std::vector<std::string>& ranges, int startPage);
// The task's visible reports of those names, in the order given, printed once without running
// page numbers (each with its own footer); true.
bool SilentPrintReports(const core::Ref<model::ITask>& task, const std::vector<std::string>& names);

// A page range piece: "n", or "a-b" cut at the first "-"; each side a whole number once
// trimmed. False (and *first, *last untouched) for anything else.
bool ReadPageRange(const std::string& piece, int* first, int* last);

// The visible report of that name, or none.
core::Ref<model::IReport> VisibleReport(model::ITask& task, const std::string& name);

}  // namespace tw::output
