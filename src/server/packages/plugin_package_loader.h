#pragma once
// TRpPlugInDataPackageLoader: loads a data package into the open task the way the plug-in
// does: a package of another task or period loads only after the user confirms, only the
// current unit's data is taken, a report whose structure changed since the package was made
// loads (each value into the cell it was typed for) only after the user agrees, and the names
// of the reports that received data are recorded.
#include <memory>
#include <string>
#include <vector>

#include "model/defs/task_vocabulary.h"
#include "platform/win/types.h"
#include "server/packages/data_package_loader.h"

namespace tw::server {

class TRpPlugInDataPackageLoader {
 public:
  // owner: the window that owns the questions (the workspace's).
  TRpPlugInDataPackageLoader(core::Ref<model::ITask> task, win::HWND owner);
  ~TRpPlugInDataPackageLoader();

  void ReadHead(const std::string& fileName, core::TStringMap* map);
  // A No to a question ends the load with an exception without message.
  void LoadFromFile(const std::string& fileName, const core::Ref<core::IProgress>& progress);
  // The value hook the cell locks use.
  void SetOnSkipCell(TRpLoadDataPackage::ValueHook handler);

  bool CheckCurrentUnit = true;
  bool MatchByIdOnly = false;
  const std::vector<std::string>& LoadedReportNames() const { return loadedReports_; }
  TRpLoadDataPackage& Reader() { return *reader_; }

 private:
  void CheckHead(bool* cancel);
  void CheckUnit(std::string* id, std::string* type, std::string* bbq, bool* skip);
  // Yes loads the changed report, No leaves it out, Cancel ends the load.
  void AskStructure(const std::string& report, const std::string& taskReport, int* answer);

  core::Ref<model::ITask> task_;
  win::HWND owner_;
  model::TBbh unit_;
  std::unique_ptr<TRpLoadDataPackage> reader_;
  std::vector<std::string> loadedReports_;
  bool toldNotCurrent_ = false;
};

}  // namespace tw::server
