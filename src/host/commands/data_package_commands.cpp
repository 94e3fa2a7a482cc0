// The plug-in commander's data package commands: making the current unit's package, loading a
// package file (or a unit's file of a cache folder) into the open task, reading a package's
// head, choosing a package file, the task's special data from the server, and clearing the
// task's data when another unit or period comes.
#include <set>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/string_map.h"
#include "core/work_folders.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "host/standing/seen_server_data.h"
#include "host/standing/unit_standing.h"
#include "core/plugin_folder.h"
#include "host/commands/unit_package.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/defs/rpt_params.h"
#include "model/report/report.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/rights/lock_processor.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/data_package_format.h"
#include "server/packages/package_dialogs.h"
#include "server/packages/plugin_package_loader.h"
#include "server/special_data_source.h"
#include "server/values/cell_values_pool.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/message_boxes.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

bool BoolParam(const std::string& p, const char* name, bool def) {
  bool value = def;
  core::LoadBoolParam(p, name, &value);
  return value;
}

void cmdMakeDataPackage(C& c, const std::string& p) {
  if (!c.Task()) return;
  // The file is named by "fn" only: other text is options, never a file in the current folder.
  std::string file;
  if (!core::LoadParam(p, "fn", &file) || file.empty()) throw core::Exception("没有指定数据包文件名!");
  TUnitPackageOptions options;
  options.allReports = BoolParam(p, "submitAllReport", false);
  options.zip = BoolParam(p, "needzip", true);
  options.skipHiddenCells = BoolParam(p, "ignoreNonVisbileCells", false);
  options.keepAllFiles = BoolParam(p, "onlylocal", false);
  MakeUnitPackage(c, file, options, nullptr);
}

// The current unit's file of a cache folder: fndir (UnitFilesFolder), the task id,
// "period_unit_type.NDT". The unit's parts come from outside: a name that would leave the
// folder is no cache file of it.
std::string CacheFolderFile(C& c, model::TTask& task, const std::string& fnDir) {
  const std::string folder = UnitFilesFolder(fnDir);
  const std::string name = c.TaskId + "\\" + task.CurrentBbq + "_" + task.CurrentBbh.id + "_" +
                           task.CurrentBbh.type_ + ".NDT";
  if (!text::ConfineName(folder, name)) throw core::Exception("缓存数据不存在!");
  return folder + name;
}

// The package file the parameters name; empty when the user declined or cancelled.
std::string PackageFileOf(C& c, view::TRpWorkSpace& ws, model::TTask& task, const std::string& p,
                          bool* checkCurrent) {
  std::string fnDir;
  if (core::LoadParam(p, "fndir", &fnDir)) {
    const std::string file = CacheFolderFile(c, task, fnDir);
    // Looking is reading: a task script that may not read the folder learns nothing of what it
    // holds, its package answering as a missing one.
    if (!reach::MayRead(text::LocalPath(file)) || !vcl::FileExists(file)) throw core::Exception("缓存数据不存在!");
    return ui::ConfirmYesNo("读入缓存中的数据，将会覆盖当前的数据，确定吗?") ? file : std::string();
  }
  std::string file;
  if (core::LoadParam(p, "fn", &file)) {
    *checkCurrent = BoolParam(p, "needcheckiscurrent", true);
    return file;
  }
  if (!p.empty()) return p;
  ws.CheckNotReadOnly();
  server::OpenPackageDialog(ws.Handle(), &file);
  return file;
}

constexpr const char* kNotLoadedAdvice = "\r\n请核对以上各项：没有装入的值需要时请在报表中相应的表元里重新录入。";

// What the package could not put into its cells, told once the load has ended; the program's
// log keeps every line.
void TellNotLoaded(C& c, view::TRpWorkSpace& ws, const std::vector<std::string>& notes) {
  if (notes.empty() || c.Silent) return;
  constexpr size_t kShown = 20;
  // The box shows the first notes; the log holds them all, and the box says where it is.
  const core::Ref<core::IRpLoger> log = core::GetLogger();
  const auto* file = dynamic_cast<const core::TFileLoger*>(log.get());
  std::string text = "数据包中以下数据没有装入或被截断(已记入日志" + (file ? "文件" + file->FileName() : std::string()) + "):";
  for (size_t i = 0; i < notes.size() && i < kShown; ++i) text += "\r\n" + notes[i];
  if (notes.size() > kShown) text += "\r\n……共" + std::to_string(notes.size()) + "条";
  // What she does with them: a value not loaded went into no other cell.
  text += kNotLoadedAdvice;
  ui::ShowInformation(text, ws.Handle());
}

// A package this control made (a back-up copy) names the server package its figures were built
// on: loaded into the current unit, that package is what this control saw, so that a submission
// asks about anything the server took since, whatever the start-up downloaded.
// Whether the file is one of the upload list's back-up copies.
bool IsBackUpCopy(const std::string& file) {
  try {
    const std::string list = text::LocalPath(core::GetPluginFolder() + "upload\\");
    return text::LocalPath(file).starts_with(list);
  } catch (const std::exception&) {
    return false;
  }
}

void KeepWhatThePackageWasBuiltOn(C& c, const std::string& bbq, const model::TBbh& unit, const std::string& file) {
  const std::string builtOn = BuiltOnPackage(file);
  if (builtOn.empty()) return;
  // The server keeps the head of what it takes: the very package seen, as a page wrote it from the
  // server into a file, names what its sender had seen, older than what it is.
  if (SeenDataMark(bbq, unit.id, unit.type_, file) == c.ServerDataSeen) return;
  for (const C::TPackageUnit& loaded : c.PackageUnits)
    if (loaded.bbq == bbq && loaded.id == unit.id && loaded.type == unit.type_) {
      // A copy made while its unit stood on nothing known leaves the base unknown: the submission
      // then asks about whatever the server holds. The record on disk keeps what the last
      // download or submission left (the copy names its base again when loaded again).
      NoteSeen(c, bbq, unit.id, unit.type_, UnitDataMark(bbq, unit.id, unit.type_, builtOn == kBuiltOnUnknown ? "" : builtOn),
               "");
      // A back-up copy of the upload list is this program's package: should the server hold it
      // (its reply lost, or the program killed while it waited), that is her own doing, not
      // another person's. A package downloaded (whose head names what its sender saw) is not.
      if (IsBackUpCopy(file)) {
        const TStandingUnit standing = UnitOf(c, bbq, unit.id, unit.type_);
        c.Standing.FiguresReplaced(standing);
        c.Standing.Sent(standing, SeenDigest(SeenDataMark(bbq, unit.id, unit.type_, file), bbq, unit.id, unit.type_));
        c.Standing.HoldsBackUpCopy(standing, file);
      }
      return;
    }
}

void cmdLoadDataPackage(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  model::TTask& task = c.RequireTask();
  bool checkCurrent = true;
  const std::string file = PackageFileOf(c, ws, task, p, &checkCurrent);
  if (file.empty()) return;
  const std::string bbq = task.CurrentBbq;
  const model::TBbh unit = task.CurrentBbh;

  server::TRpPlugInDataPackageLoader loader(task.GetITask(false), ws.Handle());
  loader.MatchByIdOnly = BoolParam(p, "isloadswphdata", false);
  loader.CheckCurrentUnit = checkCurrent;
  TCommandProgress progress(c, "请稍等...");
  progress.State("装入数据");
  if (BoolParam(p, "lockload", true)) {
    // Locked cells keep their values, locked by the unit's lock information or by the lock
    // status (asked by the cell's id).
    loader.SetOnSkipCell([&task](const std::string&, bool* skip, std::string*, int, const std::string& cell,
                                 const std::string& report, const std::string&, const std::string&) {
      model::TReport* r = task.FindReport(report);
      model::TDataCell* data = r ? r->FindDataCell(cell) : nullptr;
      if (!data) return;
      if (task.IsCellLockedByLockInfo(report, cell) ||
          (task.HasLockProcessor() && task.LockProcessor().IsCellLocked(report, data->GetIdText())))
        *skip = true;
    });
  }
  c.PackageUnits.clear();
  // A unit's reports are read before the unit is told loaded.
  std::set<std::string> brought;
  loader.Reader().OnReportLoaded = [&brought](model::IReport& report) {
    brought.insert(text::AnsiUpperCase(report.getName()));
  };
  loader.Reader().OnUnitLoaded = [&c, &brought](const std::string& bbq, const std::string& id, const std::string&,
                                                const std::string&, const std::string& type) {
    c.PackageUnits.push_back({bbq, id, type, {brought.begin(), brought.end()}});
    brought.clear();
  };
  try {
    loader.LoadFromFile(file, c.Progress() ? core::Ref<core::IProgress>(c.Progress()) : nullptr);
  } catch (const core::Exception& e) {
    // A copy torn by a crash or a full disk loads nothing, and stays where it is for her to see.
    if (std::string_view(e.what()) != server::kPackageNotWholeMessage) throw;
    throw core::Exception(std::string(server::kPackageNotWholeMessage) + "没有装入任何数据，文件保留在:" +
                          text::ShownPath(file));
  }
  KeepWhatThePackageWasBuiltOn(c, bbq, unit, file);
  TellNotLoaded(c, ws, loader.Reader().Notes());
  for (const std::string& name : loader.LoadedReportNames()) {
    c.NoteReportChanged(name);
    ws.NoteReportChanged(name, view::TRpWorkSpace::kChangedList);
  }
  c.Changed = true;
  progress.State("刷新数据...");
  if (BoolParam(p, "needlocate", true)) {
    task.SetCurrentBbq(bbq);
    task.SetCurrentBbh(unit);
    task.SelectBbh(bbq, unit.id, unit.type_);
    ws.RefreshViews();
    ws.BrowseCurrentBbh();
    if (view::TReportView* view = ws.GetCurrentView()) view->Invalidate();
  }
}

void cmdGetDataPackageHead(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  model::TTask& task = c.RequireTask();
  std::string file = p;
  if (file.empty()) {
    ws.CheckNotReadOnly();
    server::OpenPackageDialog(ws.Handle(), &file);
    if (file.empty()) return;
  }
  core::TStringMap head("\r\n", "=");
  server::TRpPlugInDataPackageLoader(task.GetITask(false), ws.Handle()).ReadHead(file, &head);
  c.SetResult(head.tostring());
}

void cmdGetOpenFile(C& c, const std::string& p) {
  std::string file;
  if (BoolParam(p, "isdata", true)) {
    server::OpenPackageDialog(c.Workspace() ? c.Workspace()->Handle() : nullptr, &file);
  } else {
    ui::PromptOpenFileName(c.Workspace() ? c.Workspace()->Handle() : nullptr, "", "", &file, "");
  }
  c.SetResult(file);
}

void cmdLoadSpecialData(C& c, const std::string&) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  model::TTask& task = c.RequireTask();
  if (server::LoadSpecialData(c.Server(), task, task.CurrentBbq, task.CurrentBbh.type_, task.CurrentBbh.id))
    ws.SelectBbq(task.CurrentBbq);
}

bool enbTaskUnit(C& c, const std::string&) { return c.TaskViewOpen() && c.UnitCurrent(); }

void cmdClearData(C& c, const std::string& p) {
  model::TTask* task = c.Task();
  if (!task) return;
  view::TRpWorkSpace& ws = *c.Workspace();
  if (ClearDataDropsFigures(c, core::GetParam(p, "bbq")) && !c.MayDropFigures(nullptr, kAskBeforeDroppingFigures))
    return;
  // The report-change events stay quiet while the data goes, and come back afterwards.
  const bool eventsOn = ws.ReportEventsOn();
  ws.SetReportEventsOn(false);
  struct Restore {
    view::TRpWorkSpace& ws;
    bool on;
    ~Restore() { ws.SetReportEventsOn(on); }
  } restore{ws, eventsOn};
  bool cleared = false;
  if (core::GetParam(p, "bbq") != task->CurrentBbq) {
    task->ClearAllData();
    cleared = true;
  }
  task->CurrentBbq.clear();
  task->UnitCodeInUse = task->UnitCodeValue;
  if (task->HasRptParams()) task->GetRptParams().ResetAll();
  task->UnitPermission().Clear();
  task->Permission().Clear();
  if (ws.CacheStamp != task->GetTaskId()) {
    if (!cleared) task->ClearAllData();
    cleared = true;
    if (c.Pool()) c.Pool()->Clear(true);
  }
  // Changes of figures that went are none to submit (nor to ask about again).
  if (cleared) c.Changed = false;
  ws.SetLoadedDataState(false);
  ws.ClearChangedReports();
  ws.ClearBalanceState();
  if (ws.HasAuditForm() && ws.IsAuditFormShown()) ws.GetAuditForm().Clear();
  c.NeedSubmit.clear();
  ws.SetDataChanged(false);
  if (view::TReportView* view = ws.GetCurrentView()) view->UnselectAll();
}

void cmdSubmitAuditResult(C&, const std::string&) {}

}  // namespace

bool ClearDataDropsFigures(TRpPlugInCommander& c, const std::string& bbq) {
  model::TTask* task = c.Task();
  return task && c.Workspace() && (bbq != task->CurrentBbq || c.Workspace()->CacheStamp != task->GetTaskId());
}

void AddDataPackageCommands(TCommandTable& table) {
  table.Add<C>("makeDataPackage", cmdMakeDataPackage);
  table.Add<C>("LoadDataPackage", cmdLoadDataPackage);
  table.Add<C>("GetDataPackageHead", cmdGetDataPackageHead);
  table.Add<C>("GetOpenFile", cmdGetOpenFile);
  table.Add<C>("LoadSpecialData", cmdLoadSpecialData);
  table.AddEnb<C>("LoadSpecialData", enbTaskUnit);
  table.Add<C>("ClearData", cmdClearData);
  table.Add<C>("SubmitAuditResult", cmdSubmitAuditResult);
  table.AddEnb<C>("SubmitAuditResult", enbTaskUnit);
}

}  // namespace tw::host
