// What the plug-in commander installs into the workspace and each opened task, its start-up
// helpers, the close-time save and the queued cell-file downloads.
#include <exception>
#include <optional>

#include "core/exception.h"
#include "core/job_thread.h"
#include "core/logger.h"
#include "core/string_map.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/link_cell_handler.h"
#include "model/cell.h"
#include "model/cells/file_cells.h"
#include "model/defs/task_vocabulary.h"
#include "model/report/report.h"
#include "model/api/task_interfaces.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/text/disk_errors.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/cell_file_download.h"
#include "server/packages/local_task_cache.h"
#include "engine/calc/task_calc_engine.h"
#include "engine/calc/task_exp_provider.h"
#include "server/rp_server.h"
#include "server/values/cell_values_pool.h"
#include "server/values/value_commands.h"
#include "server/values/download_jobs.h"
#include "server/server_records.h"
#include "ui/dialogs/message_boxes.h"
#include "view/workspace/workspace.h"

namespace tw::host {
namespace {

// The name of the report's file cell whose file has the key; '' when none has.
std::string FileCellOfKey(model::TTask& task, const std::string& report, const std::string& key) {
  model::TReport* r = task.FindReport(report);
  for (int i = 0; r && i < r->getDataCellCount(); ++i) {
    model::TDataCell* cell = r->getDataICell(i);
    auto* file = cell ? dynamic_cast<model::TFileCellImpl*>(cell->Holder()) : nullptr;
    if (file && file->HasFile() && (file->PathText().empty() ? file->FileInfo().displayName : file->PathText()) == key)
      return cell->GetName();
  }
  return {};
}

}  // namespace

server::TLocalTaskCache& TRpPlugInCommander::TaskCache() {
  static server::TLocalTaskCache cache;
  return cache;
}

model::TTask* TRpPlugInCommander::Task() const { return Workspace() ? Workspace()->Task() : nullptr; }

model::TTask& TRpPlugInCommander::RequireTask() const {
  model::TTask* task = Task();
  if (!task) throw core::Exception("没有打开任务!");
  return *task;
}

void TRpPlugInCommander::RunStep(const std::string& name, const std::string& params) {
  // A step whose command group is not part of this build is passed over.
  if (HasCommandMethod(name)) DispatchCommand(name, params);
}

void TRpPlugInCommander::RunGroup(std::initializer_list<const char*> names, const std::string& params) {
  try {
    for (const char* name : names) RunStep(name, params);
  } catch (const std::exception& e) {
    core::GetLogger()->WriteEntry(HidePasswords(e.what()));
  }
}

void TRpPlugInCommander::RunEach(std::initializer_list<const char*> names, const std::string& params) {
  for (const char* name : names) {
    try {
      RunStep(name, params);
    } catch (const std::exception&) {
    }
  }
}

std::string TRpPlugInCommander::GetCacheDataFile() const {
  model::TTask* task = Task();
  return task ? task->TaskDir + "\\cachedatafile.NDT" : std::string();
}

void TRpPlugInCommander::DeleteCacheDataFile(bool taskAlive) {
  model::TTask* task = taskAlive ? Task() : nullptr;
  const std::string folder = task ? task->TaskDir : lastTaskDir_;
  if (folder.empty()) return;
  const std::string file = folder + "\\cachedatafile.NDT";
  if (vcl::FileExists(file)) vcl::DeleteFile(file);
}

void TRpPlugInCommander::InstallTaskHooks() {
  model::TTask* task = Task();
  if (!task) return;
  lastTaskDir_ = task->TaskDir;
  task->SetCommandHost(taskHost_.get());
  task->PassHostToQsCache(this);
  // A file cell asks by its file's key (its local path text, else its file name): the job
  // wants the cell that holds that file.
  task->OnRequestCellFile = [this](const std::string&, const std::string& fileKey, const std::string& report) {
    model::TTask* t = Task();
    const std::string cell = t ? FileCellOfKey(*t, report, fileKey) : std::string();
    if (!cell.empty()) QueueCellFileDownload(t->CurrentBbq, t->CurrentBbh.id, t->CurrentBbh.type_, cell, report);
  };
  task->SetHostValueGetter([this](const std::string& name) {
    return text::AnsiSameText(name, "dataset") && Workspace() ? Workspace()->DataSetName() : std::string();
  });
  // The task bound now and every one the workspace binds later read LOGININF and L_ID here.
  const auto provide = [this](model::TTask& t) { t.SetServerInfoProvider([this](int index) { return GetServerInfo(index); }); };
  provide(*task);
  Workspace()->Hooks.OnTaskChanged = [provide](view::TRpWorkSpace*, model::TTask* t) {
    if (t) provide(*t);
  };
  InstallLinkCellHandler(*this);
  InstallAccountUnits();
  if (auto* engine = dynamic_cast<engine::TTaskCalcEngine*>(&task->Engine())) {
    engine->Provider().OnTaskCell = [this](const std::string& source, const std::string& report, bool& handled,
                                           engine::TDataRec* result, const std::string& unit,
                                           const std::string& period, const std::string& cell) {
      handled = true;
      ResolveTaskCellValue(Task(), source, result, unit, period, cell, report);
    };
  }
}

void TRpPlugInCommander::MakePool() {
  DropPool();
  model::TTask* task = Task();
  if (!task) return;
  pool_ = std::make_unique<server::TPACellValuesPool>(*poolHost_, *task);
  // The reports of another period or unit a formula brought are the server's figures; the unit's
  // other reports stay as they were judged.
  pool_->OnUnitDataLoaded = [this](const std::string& bbq, const std::string& id, const std::string& type,
                                   const std::vector<std::string>& reports) { AgreeFigures(bbq, id, type, &reports); };
  if (auto* engine = dynamic_cast<engine::TTaskCalcEngine*>(&task->Engine()))
    server::RouteServerRequests(*pool_, engine->Provider(), [this] {
      return Workspace() ? Workspace()->DataSetName() : std::string();
    });
}

void TRpPlugInCommander::DropPool() {
  if (!pool_) return;
  // The pool's own hooks go with it; the server-value route of W points at it too.
  if (auto* engine = dynamic_cast<engine::TTaskCalcEngine*>(&pool_->Task().Engine()))
    engine->Provider().OnServerRequest = nullptr;
  pool_.reset();
}

void TRpPlugInCommander::DetachFromTask() {
  // A running job may still reach the task: the worker ends and is joined, a fresh one follows.
  jobThread_->Stop();
  jobThread_ = std::make_unique<core::TJobThread>(true, -1);
  DropPool();
  DropAccountUnits();
  if (Workspace()) Workspace()->Hooks.OnTaskChanged = nullptr;
  if (model::TTask* task = Task(); task && task->CommandHost() == taskHost_.get()) {
    task->SetCommandHost(nullptr);
    task->OnRequestCellFile = nullptr;
    task->SetHostValueGetter(nullptr);
    task->SetServerInfoProvider(nullptr);
    if (auto* engine = dynamic_cast<engine::TTaskCalcEngine*>(&task->Engine())) engine->Provider().OnTaskCell = nullptr;
  }
}

void TRpPlugInCommander::AfterTaskOpened() {
  model::TTask* task = Task();
  // Whatever happens: the open script's posts audit nothing, the automatic audit comes back
  // afterwards and the start-up counts as done.
  struct Finally {
    TRpPlugInCommander& c;
    ~Finally() { c.SetInitDone(true); }
  } finally{*this};
  if (!task) return;
  std::optional<view::TNoAuditOnPost> quiet;
  if (Workspace()) quiet.emplace(*Workspace());
  if (model::ITaskScripts* scripts = task->Scripts(); scripts && scripts->HasEvent("onOpenTask", "onAfterOpen")) {
    model::TScriptEventArgs args;
    // The task is open whatever its open script does: a failure of the script is told and
    // logged, and the task stays open and usable.
    try {
      scripts->Run("onOpenTask", "onAfterOpen", args);
    } catch (const std::exception& e) {
      if (core::IsCancel(e)) throw;
      core::GetLogger()->WriteEntry(e.what());
      // The script read the system's own words; the person reads theirs.
      ui::ShowErrorText(text::FileFailuresInUsersWords(e.what()));
    }
  }
}

void TRpPlugInCommander::SaveTaskBeforeClose() {
  view::TRpWorkSpace* ws = Workspace();
  if (!ws || !ws->HasTask()) return;
  try {
    if (!ws->IsTaskModified()) return;
    // Another control may hold the task: about 3 s of tries, then the close goes on unsaved.
    server::TTaskReservation reservation(TaskCache(), ws->Task()->GetTaskId(), Progress(), 3000);
    if (reservation.Held()) ws->SaveTaskChanges();
  } catch (const std::exception& e) {
    ui::ShowErrorText(std::string("保存任务格式异常!\r\n") + e.what());
  }
}

void TRpPlugInCommander::QueueCellFileDownload(const std::string& period, const std::string& unitId,
                                               const std::string& unitType, const std::string& cell,
                                               const std::string& report) {
  std::string key = server::TDownCellFileDataJob::KeyOf(period, unitId, unitType, report, cell);
  if (queuedCellFiles_.count(key)) return;
  queuedCellFiles_.insert(key);
  server::QueueCellFileDownload(*poolHost_, period, unitId, unitType, cell, report, Task());
}

std::string TRpPlugInCommander::GetServerInfo(int index) {
  server::TRpServer& s = *server_;
  switch (index) {
    case 0: return s.UserId();
    case 1: return s.UserName();
    case 2: return s.UserType();
    case 3: return "plugin";
    case 4: return s.UserTitle();
    case 5: return s.Department();
    case 10:
    case 11:
    case 12: {
      server::TAccessBbhInfos units;
      s.ListBbhOfUser("", s.TaskId(), &units);
      if (units.empty()) return {};
      // The first, third and fourth text of the first accessible unit.
      const std::string* texts = units[0].user.texts;
      return index == 10 ? texts[0] : index == 11 ? texts[2] : texts[3];
    }
    default: return {};
  }
}

std::unique_ptr<model::ITaskCommandHost> MakeTaskCommandHost(TRpPlugInCommander& owner) {
  class THost : public model::ITaskCommandHost {
   public:
    explicit THost(TRpPlugInCommander& owner) : owner_(owner) {}
    // The task asks "GetStates initdone" whether the start-up has ended, also while cells
    // paint: the command runs without the page notice and without disabling the control.
    std::string Execute(const std::string& command) override {
      std::string result;
      owner_.TRpBaseCommander::Execute(nullptr, command, result);
      return result;
    }

   private:
    TRpPlugInCommander& owner_;
  };
  return std::make_unique<THost>(owner);
}

}  // namespace tw::host
