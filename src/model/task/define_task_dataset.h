#pragma once
// Record sets for the data reports of a task: TDefineTaskDataset gives every data report its
// record set and makes the default data source active; TTaskDataSet holds a second, file-less
// record set per report for batch work over many units.
#include <string>
#include <utility>
#include <vector>

#include "core/ref.h"

namespace tw::core {
class IProgress;
}

namespace tw::model {

class IDataset;
class TTask;

class TTaskDataSet {
 public:
  explicit TTaskDataSet(TTask& task) : Task_(&task) {}
  TTask& Task() const { return *Task_; }
  // Keeps the record set under the report's name (upper case), replacing an earlier one.
  void AddDataset(const std::string& reportName, core::Ref<IDataset> dataset);
  // none when the report has none here.
  core::Ref<IDataset> GetDataset(const std::string& reportName) const;
  int Count() const { return static_cast<int>(Datasets_.size()); }

 private:
  TTask* Task_;
  std::vector<std::pair<std::string, core::Ref<IDataset>>> Datasets_;
};

class TDefineTaskDataset {
 public:
  // Every data report of the task (forward order) gets its record set, then the default data
  // factory becomes active. A none progress shows nothing; a cancel raises "cancel".
  static void DefineTaskDatasets(TTask& task, core::IProgress* progress);
  // Every data report of the task data set's task gets a fresh, file-less record set there.
  static void DefineForTaskDataSet(TTaskDataSet& taskDataSet, core::IProgress* progress);
};

}  // namespace tw::model
