#include "host/commands/unit_package.h"

#include "core/folder_funcs.h"
#include "core/iterator.h"
#include "core/ref.h"
#include "core/work_folders.h"
#include "host/commander/plugin_commander.h"
#include "host/standing/seen_server_data.h"
#include "host/standing/unit_standing.h"
#include "model/api/task_interfaces.h"
#include "model/task/task.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/data_package_maker.h"

namespace tw::host {

std::string UnitFilesFolder(const std::string& fnDir) {
  std::string folder = fnDir;
  if (folder.empty() || !core::ForceDir(folder)) folder = core::GetUnitFilesFolder();
  return vcl::IncludeTrailingPathDelimiter(folder);
}

void MakeUnitPackage(TRpPlugInCommander& c, const std::string& file, const TUnitPackageOptions& options,
                     std::vector<std::string>* separateFiles) {
  model::TTask& task = c.RequireTask();
  server::TRpMakeDataPackage maker;
  maker.Task = task.GetITask(false);
  if (c.Progress()) maker.Progress = core::Ref<core::IProgress>(c.Progress());
  maker.Units = task.GetCurrentBbhIterator();
  maker.Zip = options.zip;
  maker.SkipHiddenCells = options.skipHiddenCells;
  maker.KeepAllFilesInPackage = options.keepAllFiles;
  if (!options.allReports) {
    maker.OnReportFilter = [&c](server::TRpMakeDataPackage&, model::IReport& report, bool* skip) {
      *skip = c.NeedSubmit.count(report.getName()) == 0;
    };
  }
  // What the package was built on goes with it, into any copy of it.
  // A package of figures built on nothing known says so: loaded again, it does not pass for one
  // built on whatever the program saw since.
  std::string seen = SeenBase(c, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_);
  if (seen.empty()) seen = kBuiltOnUnknown;
  maker.OnHead = [&seen](server::TRpMakeDataPackage&, std::string* text) {
    *text += std::string(kBuiltOnKey) + "=" + seen + "\r\n";
  };
  maker.SaveToFile(file);
  maker.GetSeparateCellFiles(separateFiles);
}

}  // namespace tw::host
