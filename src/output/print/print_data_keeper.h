#pragma once
// What a print changes on reports' data and puts back when it ends: the task's planar view flag,
// and for a master/detail print the detail form's values and record position and the master's
// record position. A print or preview thus leaves the data as it found it, also after an
// exception.
#include <string>
#include <utility>
#include <vector>

#include "core/ref.h"

namespace tw::model {
class IReport;
class IReportData;
class ITask;
}  // namespace tw::model

namespace tw::output {

class TPrintDataKeeper {
 public:
  TPrintDataKeeper();
  ~TPrintDataKeeper();  // Restore; never raises
  TPrintDataKeeper(const TPrintDataKeeper&) = delete;
  TPrintDataKeeper& operator=(const TPrintDataKeeper&) = delete;

  // Sets the task's planar view flag; the value it had first comes back at Restore.
  void UseView(model::ITask& task);
  // Before master rows are copied into the detail form (the master's "src" report): keeps the
  // form's values and record position and the master's record position, the first time.
  void KeepMasterDetail(model::ITask& task, model::IReport& master);
  // Puts everything kept back and forgets it.
  void Restore();

 private:
  core::Ref<model::ITask> ViewTask_;
  bool OldUseView_ = false;
  core::Ref<model::IReport> Detail_;
  core::Ref<model::IReportData> DetailData_;
  int DetailBookmark_ = -1;
  std::vector<std::pair<std::string, std::string>> DetailValues_;  // data cell name, value
  core::Ref<model::IReportData> MasterData_;
  int MasterBookmark_ = -1;
  bool Kept_ = false;
};

}  // namespace tw::output
