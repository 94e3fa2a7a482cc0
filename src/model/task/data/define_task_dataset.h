#pragma once
// Record sets for the data reports of a task: TDefineTaskDataset gives every data report its
// record set and makes the default data source active; TTaskDataSet holds a second, file-less
// record set per report for batch work over many units.
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/task/data/report_dataset_def.h"

namespace tw::core {
class IProgress;
}

namespace tw::model {

class IDataset;
class TReportProxy;
class TTask;

class TTaskDataSet {
 public:
  // With fill the definitions are loaded at once (LoadDefinitions).
  explicit TTaskDataSet(TTask& task, bool fill = false);
  ~TTaskDataSet();
  TTaskDataSet(const TTaskDataSet&) = delete;
  TTaskDataSet& operator=(const TTaskDataSet&) = delete;
  TTask& Task() const { return *Task_; }
  // Every data report of the task gets a fresh, file-less record set under its name.
  void LoadDefinitions();
  void Add(const std::string& name, core::Ref<IDataset> dataset);
  // By name, any case; none when absent.
  core::Ref<IDataset> FindDataset(const std::string& name) const;
  // By position; none outside the list.
  core::Ref<IDataset> GetDataset(int index) const;
  const std::string& GetName(int index) const { return Names_.at(index); }
  int Count() const { return static_cast<int>(Datasets_.size()); }
  void Clear();

 private:
  TTask* Task_;
  std::vector<std::string> Names_;
  std::vector<core::Ref<IDataset>> Datasets_;
};

// Record sets defined right after their reports are read, while the reports' cells are still in
// the cache, for DefineTaskDatasets to finish in its turn. What cannot be defined then (a
// failure, decimals that follow the unit or the balance and may read the code dictionary) is
// left to DefineTaskDatasets, which raises the same errors in the same order as without them.
class TEarlyDatasets {
 public:
  explicit TEarlyDatasets(TTask& task);
  ~TEarlyDatasets();
  TEarlyDatasets(const TEarlyDatasets&) = delete;
  TEarlyDatasets& operator=(const TEarlyDatasets&) = delete;
  // Never raises.
  void Define(TReportProxy& proxy);
  // The record set defined for the entry's report by the same definition, taken once; none
  // when there is none or the report, the unit-code width or the decimals' source changed.
  core::Ref<IDataset> Take(TReportProxy& proxy, const TDefineRpDataset& definer);

 private:
  struct TDefined;
  const TDefineRpDataset Definer_;
  std::vector<TDefined> Defined_;
  size_t Next_ = 0;
};

class TDefineTaskDataset {
 public:
  // Every data report of the task (forward order) gets its record set, then the default data
  // factory becomes active. A none progress shows nothing; a cancel raises "cancel". Record
  // sets defined early are taken from early.
  static void DefineTaskDatasets(TTask& task, core::IProgress* progress,
                                 TEarlyDatasets* early = nullptr);
  // Every data report of the task data set's task gets a fresh, file-less record set there.
  static void DefineForTaskDataSet(TTaskDataSet& taskDataSet, core::IProgress* progress);
};

}  // namespace tw::model
