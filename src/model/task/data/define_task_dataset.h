#pragma once
// Record sets for the data reports of a task: TDefineTaskDataset gives every data report its
// record set and makes the default data source active; TTaskDataSet holds a second, file-less
// record set per report for batch work over many units.
#include <string>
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

class TDefineTaskDataset {
 public:
  // Every data report of the task (forward order) gets its record set, then the default data
  // factory becomes active. A none progress shows nothing; a cancel raises "cancel".
  static void DefineTaskDatasets(TTask& task, core::IProgress* progress);
  // Every data report of the task data set's task gets a fresh, file-less record set there.
  static void DefineForTaskDataSet(TTaskDataSet& taskDataSet, core::IProgress* progress);
};

}  // namespace tw::model
