/*
 * Walks the data reports of a task and obtains a record set for each, either for the report's
 * proxy itself or for a separate TTaskDataSet. Both walks share ForEachDataReport, which builds
 * one definer and steps the progress. TEarlyDatasets lets part of the first walk happen ahead of
 * time: Define stores record sets as reports become available, and DefineTaskDatasets later
 * collects them through Take. What Take does not hand out is passed to the proxy as an empty
 * reference.
 */
#include "model/task/data/define_task_dataset.h"

#include "core/progress.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_host.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::model {

TTaskDataSet::TTaskDataSet(TTask& task, bool fill) : Task_(&task) {
  if (fill) LoadDefinitions();
}

TTaskDataSet::~TTaskDataSet() { Clear(); }

void TTaskDataSet::LoadDefinitions() { TDefineTaskDataset::DefineForTaskDataSet(*this, nullptr); }

void TTaskDataSet::Add(const std::string& name, core::Ref<IDataset> dataset) {
  // Names_ and Datasets_ run in parallel, one index for both, so they are always extended and
  // cleared together.
  Names_.push_back(name);
  Datasets_.push_back(std::move(dataset));
}

core::Ref<IDataset> TTaskDataSet::FindDataset(const std::string& name) const {
  for (size_t i = 0; i < Names_.size(); ++i)
    if (text::AnsiSameText(Names_[i], name)) return Datasets_[i];
  return {};
}

core::Ref<IDataset> TTaskDataSet::GetDataset(int index) const {
  if (index < 0 || index >= Count()) return {};
  return Datasets_[index];
}

void TTaskDataSet::Clear() {
  Names_.clear();
  Datasets_.clear();
}

// The report is remembered beside its proxy so that Take can tell when the proxy has come to hold
// another one.
struct TEarlyDatasets::TDefined {
  TReportProxy* proxy;
  TReport* report;
  core::Ref<IDataset> dataset;
};

TEarlyDatasets::TEarlyDatasets(TTask& task) : Definer_(task.GetUseridLen(), true) {}

TEarlyDatasets::~TEarlyDatasets() = default;

void TEarlyDatasets::Define(TReportProxy& proxy) {
  TReport* report = proxy.Report();
  // Passed over here: a proxy without a report, one that already has its record set, and a report
  // whose decimals depend on the walk.
  if (!report || proxy.Dataset() || report->Host().CellDecimalsOfWalk(*report)) return;
  try {
    core::Ref<IDataset> dataset = proxy.DefineDatasetFields(Definer_);
    Defined_.push_back({&proxy, report, std::move(dataset)});
  } catch (...) {
    // DefineTaskDatasets defines it again in its turn and raises there.
  }
}

core::Ref<IDataset> TEarlyDatasets::Take(TReportProxy& proxy, const TDefineRpDataset& definer) {
  // Taken in the order they were defined: the next one is the one asked for.
  size_t at = Next_;
  // Next_ is only a guess that saves the search. With A, B, C defined and A just taken, a request
  // for B hits at once, while one for C searches from the start and moves Next_ to 3.
  if (at >= Defined_.size() || Defined_[at].proxy != &proxy) {
    at = 0;
    while (at < Defined_.size() && Defined_[at].proxy != &proxy) ++at;
    if (at == Defined_.size()) return {};
  }
  Next_ = at + 1;
  TDefined& defined = Defined_[at];
  // Moved out before the checks, so an entry is used up even when it is refused; a second request
  // finds it empty.
  core::Ref<IDataset> dataset = std::move(defined.dataset);
  TReport* report = proxy.Report();
  if (!dataset || report != defined.report || definer.UseridLen() != Definer_.UseridLen() ||
      report->Host().CellDecimalsOfWalk(*report))
    return {};
  return dataset;
}

namespace {

// Calls define for every data report of the task in forward order, stepping the progress.
template <typename Fn>
void ForEachDataReport(TTask& task, core::IProgress* progress, Fn define) {
  const int count = task.GetDataReportCount();
  if (progress) {
    progress->SetPosition(0, 0);
    progress->SetProgress(0, count, 1, 0);
  }
  // The unit-code width is read once, so all reports of one walk are defined with the same width.
  const TDefineRpDataset definer(task.GetUseridLen());
  for (int i = 0; i < count; ++i) {
    define(*task.GetDataReportProxy(i), definer);
    if (progress) progress->StepIt(0);
  }
}

}  // namespace

void TDefineTaskDataset::DefineTaskDatasets(TTask& task, core::IProgress* progress,
                                            TEarlyDatasets* early) {
  ForEachDataReport(task, progress, [early](TReportProxy& proxy, const TDefineRpDataset& definer) {
    // GetReport has to come before Take, which compares the proxy's current report with the one
    // stored early.
    proxy.GetReport();
    proxy.DefineDataset(definer, early ? early->Take(proxy, definer) : core::Ref<IDataset>());
  });
  // Reached only when the whole walk succeeded; an exception from a report leaves the data factory
  // as it was.
  task.UseDefaultDataFactory();
}

void TDefineTaskDataset::DefineForTaskDataSet(TTaskDataSet& taskDataSet,
                                              core::IProgress* progress) {
  // The record sets are added to the task data set under the report names, behind any it already
  // holds.
  ForEachDataReport(taskDataSet.Task(), progress,
                    [&](TReportProxy& proxy, const TDefineRpDataset& definer) {
                      taskDataSet.Add(proxy.RptName, proxy.DefineFreshDataset(definer));
                    });
}

}  // namespace tw::model
