#pragma once
// TRpPlugInCommander: the control's command interpreter. It adds to the base commander the
// commands that need the report server, the page and the local task cache, the start-up
// commands, the accelerators, the "exe" notice before each command and the background job
// thread. The control makes one with its workspace and frees it.
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "host/commander/base_commander.h"
#include "host/standing/unit_standing.h"
#include "host/progress/plugin_progress.h"
#include "model/defs/task_vocabulary.h"

namespace tw::core {
class TJobThread;
}
namespace tw::engine {
struct TDataRec;
}
namespace tw::model {
class ITaskCommandHost;
class TLockInfoTextParser;
class TTask;
}
namespace tw::server {
class IValuesPoolHost;
class TLocalTaskCache;
class TPACellValuesPool;
class TRpServer;
}
namespace tw::ui {
class TAccelTable;
}

namespace tw::host {

class TAgreedFigures;
class TVostrelPlugin;

// Commands that send no "exe" notice: the lower-cased name occurs in this text.
inline constexpr const char* kQuietCommands =
    "getstates,getobjinfo,qs,listserverdata,sumchild,inittccache,initservercodes,qsdata,setinitstate,"
    "balancewayselect,hasbbhdata,setcanrbfocuscell,setcmd";

class TRpPlugInCommander : public TRpBaseCommander {
 public:
  TRpPlugInCommander(view::TRpWorkSpace* workspace, TVostrelPlugin* control);
  ~TRpPlugInCommander() override;

  const TCommandTable& Commands() const override;
  static const TCommandTable& PlugInCommands();

  // Disables the control's window while the command runs and tells the page "exe" first. The
  // command is work the person waits for: what is clicked and typed meanwhile goes to its windows
  // once it is done (win::BusyWork).
  void Execute(vcl::TObject* sender, const std::string& command, std::string& result) override;
  bool IsCheckedByName(const std::string& name, const std::string& params) override;
  // An existing skin file rebuilds the control's cool bar.
  void LoadSkinFile(const std::string& fileName) override;
  // With a cool bar: the workspace placed below it, its buttons' shown and enabled states.
  void RefreshCmdCtrls() override;
  // A data cell of the open task is skipped when the unit may not write it (locks, rights,
  // conditions; force passes over its visibility only, never a lock or a right).
  void SkipCellQuery(const std::string& report, const std::string& cell, bool& skip, bool force) override;
  // A unit whose lock state is "1" takes no import.
  bool CanImportData(std::string& message) override;

  // ---- parts
  void SetProgress(core::Ref<TPluginProgress> progress);
  TPluginProgress* Progress() const { return progress_.get(); }
  server::TRpServer& Server() { return *server_; }
  ui::TAccelTable& AccelTable() { return *accelTable_; }
  core::TJobThread& JobThread() { return *jobThread_; }
  TVostrelPlugin* Control() const { return control_; }
  // The page-command callback (the control's FirePageCmdEvent).
  std::function<void(const std::string& text)> PageCommand;

  // The control's canClose: posts pending edits; without changes true; else asks
  // "数据已改变是否需要上报?" (Yes submits first, No closes, Cancel keeps the page).
  bool CloseQuestion();
  // Whether the unit shown has unsubmitted figures, pending edits posted first (audited after the
  // post with auditAfterPost, as closing does): the submission's question of nothing changed.
  // Judged from the unit's figures against what the server last gave or took; a unit the server
  // never gave or took figures of has unsubmitted ones when it holds any. With no unit shown,
  // whether data changed since the last load.
  bool UnsubmittedChanges(bool auditAfterPost);
  // The same for every unit the task holds, shown or not, whatever road brought or changed its
  // figures: closing and the page's needSubmit ask this.
  bool HeldFiguresUnsubmitted(bool auditAfterPost);
  // A road about to clear, replace or drop figures: the units it touches (period, id, type; none
  // given: every unit held), with the unit shown among them when shownToo says so (its figures
  // give way to another unit's). When one of them is unsubmitted the question (Yes/No, "否" the
  // default) decides; true when the road goes on. Pending edits are posted first.
  bool MayDropFigures(const std::vector<std::array<std::string, 3>>* units, const std::string& question,
                      bool shownToo = true);
  // While set (a start-up that asked once for all its steps), MayDropFigures asks nothing.
  void SetFiguresLetGo(bool letGo) { figuresLetGo_ = letGo; }
  bool FiguresLetGo() const { return figuresLetGo_; }
  // The judgement of one unit of the open task (nothing posted), and the reports it finds
  // changed.
  bool UnitUnsubmitted(const std::string& bbq, const std::string& id, const std::string& type);
  std::vector<std::string> UnsubmittedReports(const std::string& bbq, const std::string& id, const std::string& type);
  // The unit's figures are what the server gave or took: as they are now, or as given
  // (UnitFigureDigests when its package was made); all reports, or only those named (the ones a
  // submission sent).
  void AgreeFigures(const std::string& bbq, const std::string& id, const std::string& type,
                    const std::vector<std::string>* reports = nullptr,
                    const std::map<std::string, std::string>* figures = nullptr);
  // AgreeFigures of each unit a package just loaded (PackageUnits), the reports it brought.
  void AgreePackageUnits();
  // What the server gave or took of each unit, and the digests kept between judgements.
  TAgreedFigures& AgreedFigures() { return *agreedFigures_; }

  // The "exe" notice and boxes show passwords as "***".
  static std::string HidePasswords(const std::string& params);
  // A whole command text (name, blank, parameters) with its passwords hidden.
  static std::string HideCommandPasswords(const std::string& command);

  // ---- the open task and the task commands' helpers
  // The workspace's open task; none without one.
  model::TTask* Task() const;
  // The open task; raises "没有打开任务!" without one.
  model::TTask& RequireTask() const;
  // Adds the report's name to the need-submit list (once) and marks the data changed.
  void NoteReportChanged(const std::string& report);
  // Installed on every opened task: the commander as its command host and QS requester, its
  // cell-file requests, the data-changed and variable hooks.
  void InstallTaskHooks();
  // The end of every start-up command: the task's open script, then the initialisation flag.
  void AfterTaskOpened();
  // The workspace's close query: a modified task is saved under the task's reservation
  // (given up after about 3 s); the reservation is always released.
  void SaveTaskBeforeClose();
  // A cell-file download of the open task queued once per key on the job thread.
  void QueueCellFileDownload(const std::string& period, const std::string& unitId,
                             const std::string& unitType, const std::string& cell,
                             const std::string& report);
  const TCommandTextSet& QueuedCellFiles() const { return queuedCellFiles_; }
  // The host the background jobs (cached units, cell files) are made with.
  server::IValuesPoolHost& PoolHost() { return *poolHost_; }
  // The server-information provider (0 user id ... 12).
  std::string GetServerInfo(int index);
  // Runs a command of this commander directly (start-up steps): its errors raise.
  void RunStep(const std::string& name, const std::string& params);
  // Runs each step; the first that raises ends the group, its error swallowed.
  void RunGroup(std::initializer_list<const char*> names, const std::string& params);
  // Runs each step, every error swallowed.
  void RunEach(std::initializer_list<const char*> names, const std::string& params);
  // Reports to submit (sorted, without case).
  TCommandTextSet NeedSubmit;
  // The units the last LoadDataPackage brought, each with the reports (upper-cased) the package
  // held for it: only those are the server's figures when the package came from the server.
  struct TPackageUnit {
    std::string bbq, id, type;
    std::vector<std::string> reports;
  };
  std::vector<TPackageUnit> PackageUnits;

  // ---- state of the start-up and task commands
  bool Changed = false;
  bool Loading = false;
  std::string TaskId, TaskPublishDate;
  // The MD5 of the task package of the publication open ("" for a task from a local folder).
  std::string TaskPackageDigest;
  int PackageSizeLimit = 10;
  bool NewTransferProtocol = false;
  double ServerVersion = 0;
  // The server's "newmenustyle": a non-empty style keeps the control from building its cool bar.
  std::string NewMenuStyle;
  // Login of the page (never logged), submit tag, open time, the unit table's borrowing flag.
  std::string LoginId, LoginPassword, SubmitTag, OpenTime;
  // The unit's server data this control has seen (SeenDataMark): loaded, merged or sent.
  std::string ServerDataSeen;
  // Where each unit stands with the server: what its figures stand on, whose a send is, which
  // base copies may go (the one owner of that knowledge).
  TUnitStanding Standing;
  // Why the record of where the units stand was last not written ("" when it was): told with the
  // outcome of the submission that meets it.
  std::string StandingNotSaved;
  // The back-up copy the last submission that did not go left its package in ("" for none).
  std::string KeptCopy;
  bool BorrowPreBbqXxbData = false;
  // The task's initial state (SetInitState): "swph" is the rounding-balance data set.
  std::string InitState;
  // The server's data set while SetroundBalance has it on the balance data set.
  std::string SavedDatasetName;
  bool DataLoaded = false;
  // The unit the reports were bound to when an open left none open: a period picked then opens
  // it again.
  model::TBbh ReportsUnit;
  // The lock document the open task's lock processor reads (the processor does not own it).
  std::unique_ptr<model::TLockInfoTextParser> LockDocument;

  // The cell-value pool of the open task (none before a task is opened).
  server::TPACellValuesPool* Pool() const { return pool_.get(); }
  // A new pool for the open task, its server-value requests routed to it; none without a task.
  void MakePool();
  void DropPool();
  // Before the workspace and its task go: the pool dropped, the task's host and hooks unset.
  void DetachFromTask();

  // ---- the units of the account (account_units.cpp)
  // The units its server lists for the account under a parent (asked once per task).
  std::vector<model::TBbh> AccountUnitsUnder(const std::string& upid);
  // The unit as its server lists it for the account (its name and parent); the id and type alone
  // when it lists none such.
  model::TBbh AccountUnit(const std::string& id, const std::string& type);
  // A listed unit the task holds nothing of: its server data for the period, else a new unit.
  void OpenListedUnit(const model::TBbh& unit);
  void InstallAccountUnits();
  void DropAccountUnits();

  // ---- values of other units, periods and tasks (task_cell_values.cpp)
  // The TC and TASK_CELL hook of the task's formula context: the value of a cell of another
  // unit, period, row or task, typed by its cell or field. Pool and evaluation errors go up.
  void ResolveTaskCellValue(model::TTask* task, const std::string& source, engine::TDataRec* result,
                            const std::string& unitText, const std::string& periodText,
                            const std::string& cellText, const std::string& reportText);
  // The source names a related task or a data set other than the workspace's.
  bool IsOtherSource(const std::string& source) const;

  // The process's local task cache.
  static server::TLocalTaskCache& TaskCache();

  // The cached data of other units in the open task's folder ("cachedatafile.NDT"); '' without
  // a task. Deleting takes the folder of the last task opened when none is open any more: it
  // belongs to a data set that is going or gone.
  std::string GetCacheDataFile() const;
  // taskAlive false: the workspace may be freed already, so only the remembered folder is read.
  void DeleteCacheDataFile(bool taskAlive = true);

 private:
  TVostrelPlugin* control_;
  core::Ref<TPluginProgress> progress_;
  std::unique_ptr<server::TRpServer> server_;
  std::unique_ptr<ui::TAccelTable> accelTable_;
  std::unique_ptr<core::TJobThread> jobThread_;
  // The task's command host: the task asks "GetStates initdone" through it.
  std::unique_ptr<model::ITaskCommandHost> taskHost_;
  std::unique_ptr<server::IValuesPoolHost> poolHost_;
  std::unique_ptr<server::TPACellValuesPool> pool_;
  TCommandTextSet queuedCellFiles_;
  std::string lastTaskDir_;
  std::vector<model::TBbh> accountUnits_;
  bool accountUnitsAsked_ = false;
  std::unique_ptr<TAgreedFigures> agreedFigures_;
  bool figuresLetGo_ = false;
  bool AnyHeldUnitUnsubmitted(model::TTask& task);
};

// The command host the commander hands to each task it opens.
std::unique_ptr<model::ITaskCommandHost> MakeTaskCommandHost(TRpPlugInCommander& owner);

}  // namespace tw::host
