#include "host/commands/merge_server_data.h"

#include <vector>

#include "core/progress.h"
#include "core/ref.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/task/data/define_task_dataset.h"
#include "model/task/task.h"
#include "output/tools/combine_data_form.h"
#include "server/packages/plugin_package_loader.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

// Every data report shows a record set of the server copy for the scope; its own data come
// back when the scope ends, also after an error.
class TServerDataInPlace {
 public:
  TServerDataInPlace(model::ITask& task, model::TTaskDataSet& server, model::TTaskDataSet& local) {
    for (int i = 0; i < server.Count(); ++i) {
      core::Ref<model::IReport> report = task.getReportByName(server.GetName(i));
      if (!report) continue;
      core::Ref<model::IDataset> own = report->SwapData(server.GetDataset(i));
      if (!own) continue;
      local.Add(server.GetName(i), own);
      swapped_.push_back(report);
    }
    local_ = &local;
  }
  ~TServerDataInPlace() {
    for (size_t i = 0; i < swapped_.size(); ++i) swapped_[i]->SwapData(local_->GetDataset(static_cast<int>(i)));
  }
  TServerDataInPlace(const TServerDataInPlace&) = delete;
  TServerDataInPlace& operator=(const TServerDataInPlace&) = delete;

 private:
  model::TTaskDataSet* local_ = nullptr;
  std::vector<core::Ref<model::IReport>> swapped_;
};

}  // namespace

bool MergeServerData(view::TRpWorkSpace& ws, const std::string& packageFile) {
  model::TTask& task = *ws.Task();
  core::Ref<model::ITask> itask = task.GetITask(false);
  model::TTaskDataSet server(task, true), local(task);
  const std::string bbq = task.CurrentBbq, id = task.CurrentBbh.id, type = task.CurrentBbh.type_;
  {
    TServerDataInPlace inPlace(*itask, server, local);
    server::TRpPlugInDataPackageLoader loader(itask, ws.Handle());
    loader.LoadFromFile(packageFile, nullptr);
  }
  // The local record sets go back to the current unit's row.
  task.SelectBbh(bbq, id, type);
  if (!output::ShowCombineDataDialog(task, server, local)) return false;
  for (int i = 0; i < local.Count(); ++i)
    if (local.GetDataset(i)->RecordCount() > 0) local.GetDataset(i)->Post(false);
  // The reports show what their record sets now hold.
  task.SelectBbh(bbq, id, type);
  for (int i = 0; i < server.Count(); ++i)
    if (server.GetDataset(i)->RecordCount() > 0)
      ws.NoteReportChanged(server.GetName(i), view::TRpWorkSpace::kChangedList | view::TRpWorkSpace::kChangedData);
  ws.RefreshViews();
  return true;
}

}  // namespace tw::host
