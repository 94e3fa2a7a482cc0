/*
 * Gives the data reports of a task their record sets, either in the report proxies themselves or
 * collected in a separate TTaskDataSet. Both ways run through the same walk, which hands one
 * definer to every report, so all record sets get the same unit-code width.
 */
#include "model/task/define_task_dataset.h"

#include <algorithm>

#include "core/progress.h"
#include "model/defs/dataset.h"
#include "model/task/report_dataset_def.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::model {

// Names are folded here and in GetDataset, so case does not matter. Adding "r1" after "R1"
// replaces the record set in place and Count stays 1.
void TTaskDataSet::AddDataset(const std::string& reportName, core::Ref<IDataset> dataset) {
  const std::string key = text::AnsiUpperCase(reportName);
  auto it = std::find_if(Datasets_.begin(), Datasets_.end(),
                         [&](const auto& entry) { return entry.first == key; });
  if (it != Datasets_.end()) {
    it->second = std::move(dataset);
    return;
  }
  Datasets_.emplace_back(key, std::move(dataset));
}

core::Ref<IDataset> TTaskDataSet::GetDataset(const std::string& reportName) const {
  const std::string key = text::AnsiUpperCase(reportName);
  for (const auto& [name, dataset] : Datasets_)
    if (name == key) return dataset;
  return {};
}

namespace {

// Calls define for every data report of the task in forward order, stepping the progress.
template <typename Fn>
void ForEachDataReport(TTask& task, core::IProgress* progress, Fn define) {
  // The count is read once, so define must not add or remove reports.
  const int count = task.GetDataReportCount();
  if (progress) {
    progress->SetPosition(0, 0);
    progress->SetProgress(0, count, 1, 0);
  }
  // One definer serves the whole walk because it also remembers the folder it made last.
  const TDefineRpDataset definer(task.GetUseridLen());
  for (int i = 0; i < count; ++i) {
    define(*task.GetDataReportProxy(i), definer);
    if (progress) progress->StepIt(0);
  }
}

}  // namespace

void TDefineTaskDataset::DefineTaskDatasets(TTask& task, core::IProgress* progress) {
  ForEachDataReport(task, progress, [](TReportProxy& proxy, const TDefineRpDataset& definer) {
    proxy.GetReport();
    proxy.DefineDataset(definer);
  });
  // Reached only when every report has been defined; an exception on the way leaves the factory
  // switch undone.
  task.UseDefaultDataFactory();
}

void TDefineTaskDataset::DefineForTaskDataSet(TTaskDataSet& taskDataSet,
                                              core::IProgress* progress) {
  ForEachDataReport(taskDataSet.Task(), progress,
                    [&](TReportProxy& proxy, const TDefineRpDataset& definer) {
                      taskDataSet.AddDataset(proxy.RptName, proxy.DefineFreshDataset(definer));
                    });
}

}  // namespace tw::model
