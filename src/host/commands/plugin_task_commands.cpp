// The plug-in commander's task and unit commands: the data set, the unit and period, the
// registration, opening a task from the local task cache (downloading its package when the
// cache is stale), adding a unit, the report rights and permissions, the code groups.
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/strfunc.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/text_loader.h"
#include "core/work_folders.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "host/commands/task_publication.h"
#include "host/standing/seen_server_data.h"
#include "host/standing/unit_standing.h"
#include "model/cell.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/defs/dataset.h"
#include "model/defs/report_period.h"
#include "model/defs/rpt_params.h"
#include "model/defs/task_reg_info.h"
#include "model/report/report.h"
#include "model/task/measurement_units.h"
#include "model/task/calc/qs_cache.h"
#include "model/task/report_proxy.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/task_download.h"
#include "server/packages/task_publication.h"
#include "server/rp_server.h"
#include "server/server_codes.h"
#include "server/server_records.h"
#include "server/values/cell_values_pool.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::host {

void LoadServerCodeGroups(TRpPlugInCommander& c);

namespace {

using C = TRpPlugInCommander;

view::TRpWorkSpace& RequireWorkspace(C& c) {
  if (!c.Workspace()) throw core::Exception("没有工作区!");
  return *c.Workspace();
}

void cmdInitDatasetName(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = RequireWorkspace(c);
  std::string name = core::GetParam(p, "dataSetName");
  if (model::TTask* task = c.Task()) {
    model::TMeasurementUnits units = task->Units();
    if (units.HasUnitCode() && units.DatasetNameToUnitCode(name, 0) != units.DatasetNameToUnitCode(ws.DataSetName(), 0))
      ws.CloseTask();
  }
  if (name != ws.DataSetName()) {
    if (ws.HasCachedBbhs()) ws.ClearCachedBbhs();
    ws.SetDataSetName(name);
    if (model::TTask* task = c.Task()) task->ClearAllData();
    c.DataLoaded = false;
    // Units cached for the other data set must never be served for this one.
    c.DeleteCacheDataFile();
  }
  c.Server().SetDatasetName(ws.DataSetName());
}

void cmdSetCurrentBBh(C& c, const std::string& p) {
  std::string reg = ParamOf(p, "reginfo");
  if (reg.empty()) return;
  c.Server().SetCurrentUnit(core::GetParam(reg, "userid"), core::GetParam(reg, "btype"), "", "");
}

void cmdSetRegInfo(C& c, const std::string& p) {
  model::TTask& task = c.RequireTask();
  std::string reg = ParamOf(p, "reginfo");
  model::TRpTaskRegInfo& info = task.RegInfo();
  info.userId = ParamOf(reg, "userid");
  info.SetRegTypeCode(ParamOf(reg, "btype"));
  info.upId = ParamOf(reg, "upid");
  info.userName = ParamOf(reg, "username");
  c.Server().SetCurrentUnit(info.userId, info.GetRegTypeCode(), info.userName, info.upId);
  info.userName = core::UnescapeAttrValue(info.userName);
}

void cmdSetXXbDataCopy(C& c, const std::string& p) {
  bool on = false;
  core::LoadBoolParam(p, "forceBorrowPreBbqXxbData", &on);
  c.BorrowPreBbqXxbData = on;
}

void cmdSetSubmitTag(C& c, const std::string& p) { c.SubmitTag = ParamOf(p, "submitTag"); }

// The page opens a unit or period afresh: the open time starts again, but what the figures held
// stand on changes only when a download or a package replaces them (a download declined keeps
// both).
void cmdInitOpenTime(C& c, const std::string&) { c.OpenTime.clear(); }

void cmdClearExpCache(C& c, const std::string& p) {
  model::TTask* task = c.Task();
  if (server::TPACellValuesPool* pool = c.Pool()) {
    std::string bbq = core::GetParam(p, "bbq");
    pool->Clear(task && bbq != task->CurrentBbq);
  }
  // The data-fetch cache of the open task is prepared again on next use.
  if (task) task->QsCache()->Clear();
}

void cmdInitTCCache(C& c, const std::string&) {
  if (c.Pool() && !(c.Workspace() && c.Workspace()->ReadOnly())) c.Pool()->PreprocessOnce();
}

// Opens the task of the parameters: a local ".NRP" folder directly, else the local task cache's
// folder of the task, downloaded first unless it holds the publication the server publishes now
// (the page's date may be of another one: a page shown before the task was published again).
void cmdOpenTask(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = RequireWorkspace(c);
  std::string folder = core::GetParam(p, "taskdir");
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  c.TaskId = core::GetParam(p, "taskid");
  bool localFolder = !folder.empty() && core::DirectoryExists(folder) && text::AnsiUpperCase(folder).ends_with(".NRP");
  TCommandProgress progress(c, "请稍等...");
  std::string key = c.TaskId, date = core::GetParam(p, "taskpublishdate"), digest;
  if (!localFolder) {
    // Not listed, the package the server serves tells the publication (downloaded and compared).
    std::string why;
    if (const std::optional<server::TServerTaskInfo> listed = ListedNow(c, &why)) {
      key = listed->id.empty() ? c.TaskId : listed->id;
      date = listed->publishDate;
      digest = listed->packageDigest;
    } else if (date.empty()) {
      throw core::Exception("服务器上没有需要的任务!\r\n" + C::HidePasswords(p));
    }
    folder = server::FetchTaskIntoCache(c.Server(), C::TaskCache(), key, date, digest, c.Progress());
  }
  progress.State("打开任务");
  model::TTask* open = ws.Task();
  if (!open || open->GetTaskId() != c.TaskId || c.TaskId.empty()) {
    ws.CloseTask();
    bool opened = false;
    try {
      opened = ws.OpenTask(folder, p, c.Progress());
    } catch (const std::exception& e) {
      if (localFolder || core::IsCancel(e)) throw;
      // A publication the cache holds that cannot be read (its files lost to a power cut of an
      // install that had not put them on the disk) is fetched again, once, not refused for good.
      core::GetLogger()->WriteEntry("任务无法打开，重新下载任务:" + std::string(e.what()));
      ws.CloseTask();
      folder = server::FetchTaskIntoCache(c.Server(), C::TaskCache(), key, date, digest, c.Progress(), true);
      opened = ws.OpenTask(folder, p, c.Progress());
    }
    if (!opened) core::RaiseCancel();
    // The publication open: the package the cache's folder was installed from (and the date the
    // server listed for it), whatever the server lists by now. A submission refuses figures placed
    // by it once the server publishes the task again (none for a local folder).
    const std::optional<server::TTaskPublication> installed =
        localFolder ? std::nullopt : server::FindTaskPublication(folder);
    c.TaskPublishDate = localFolder ? std::string() : date;
    c.TaskPackageDigest = installed ? installed->digest : std::string();
    LoadServerCodeGroups(c);
    c.MakePool();
  }
  c.NeedSubmit.clear();
  c.InstallTaskHooks();
  c.Server().SetTaskId(c.TaskId);
}

void cmdSetTaskCacheDir(C& c, const std::string& p) {
  if (!p.empty()) C::TaskCache().SetRoot(p);
  c.SetResult(C::TaskCache().Root());
}

void cmdSetTaskInitParam(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = RequireWorkspace(c);
  ws.SetUnitCode(p);
  ws.GetAuditForm().BindTask();
  c.RunStep("SetInitState", core::GetParam(p, "InitState"));
  if (text::AnsiUpperCase(ws.DataSetName()) == "SWPH") c.RunStep("SetInitState", "swph");
}

// AddBbh: the unit (period, id, type, parent, name) is added to the task and shown; an
// existing unit is refreshed (its rows go first).
void cmdAddBbh(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = RequireWorkspace(c);
  model::TTask& task = c.RequireTask();
  std::string bbq = core::GetParam(p, "bbq"), id = core::GetParam(p, "userid"), type = core::GetParam(p, "btype");
  std::string name = core::UnescapeAttrValue(core::GetParam(p, "username")), upid = core::GetParam(p, "upid");
  // The figures of the unit shown stay with it, as when another unit is picked.
  if (!task.IsBbhEmpty()) ws.PostChanges(false, true);
  if (task.FindBbh(bbq, id, type)) {
    // An existing unit's figures go: unsubmitted ones only when the person lets them.
    const std::vector<std::array<std::string, 3>> dropped{{bbq, id, type}};
    if (!c.MayDropFigures(&dropped, kAskBeforeDroppingFigures, false)) return;
    task.DeleteBbhData(bbq, id, type);
  }
  task.SetCurrentBbq(bbq);
  if (type == "0" && id == "auto" && task.IsAutoUserid()) id = model::MakeNewUserId();
  ws.AddBbh(id, type, upid, name);
  if (model::TReportProxy* current = ws.GetCurrentReportProxy()) c.NeedSubmit.insert(current->RptName);
  c.Changed = false;
  // The unit's figures as added are the ones it starts from; another unit's figures keep their
  // own judgement.
  c.AgreeFigures(task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_);
  // None of the unit's server data were seen: whatever the server holds is asked about before a
  // submission replaces it. What was seen of another unit stays its own (the mark names its unit).
  c.OpenTime = kNothingSeen;
  c.Standing.FiguresReplaced(UnitOf(c, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_));
  NoteSeen(c, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_, "", "");
}

// The current unit gets another id in every data report's rows; "true" on success, "false"
// when anything fails.
void cmdSetUserid(C& c, const std::string& p) {
  c.SetResult("false");
  try {
    model::TTask& task = c.RequireTask();
    const std::string old = task.CurrentBbh.id;
    for (int i = 0; i < task.GetReportProxyCount(); ++i) {
      model::TReportProxy* proxy = task.GetReportProxy(i);
      if (!proxy->IsDataReport() || !proxy->Dataset()) continue;
      proxy->SaveCurrentData();
      model::IDataset& rows = *proxy->Dataset();
      // The rows are found first: a changed key may move a row in the set's order.
      std::vector<int> found;
      for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.GetStringByName("USERID") == old) found.push_back(rows.GetRecNo());
      for (int recNo : found) {
        if (!rows.SetRecNo(recNo)) continue;
        rows.SetStringByName("USERID", p);
        rows.Post(false);
      }
    }
    task.SelectBbh(task.CurrentBbq, p, task.CurrentBbh.type_);
    RequireWorkspace(c).SelectBbq("");
    c.SetResult("true");
  } catch (const std::exception&) {
    c.SetResult("false");
  }
}

void cmdInValidUser(C& c, const std::string& p) {
  model::TTask& task = c.RequireTask();
  std::string bbq = core::GetParam(p, "bbq"), id = core::GetParam(p, "userid"), type = core::GetParam(p, "btype");
  if (bbq.empty()) bbq = task.CurrentBbq;
  if (id.empty()) id = task.CurrentBbh.id;
  if (type.empty()) type = task.CurrentBbh.type_;
  if (task.FindBbh(bbq, id, type)) task.SetBbhSubmitDate(bbq, id, type, "0000");
}

void cmdSetViewReports(C& c, const std::string& p) {
  std::string reports = core::GetParam(p, "reports");
  if (reports.empty()) return;
  model::TTask& task = c.RequireTask();
  task.ReportRights = core::ReplaceAllStr(reports, ":", "=");
  RequireWorkspace(c).ReportWorkSpace().RebuildTabs();
}

void cmdSetVisibleReports(C& c, const std::string& p) {
  RequireWorkspace(c).ReportWorkSpace().RebuildTabs();
  std::string result;
  c.Execute(nullptr, "gotoreport " + p, result);
  c.SetResult(result);
}

// Permission texts without line breaks name tables: "table:" is put in front.
std::string TablePermissionText(std::string text) {
  if (text.find("\r\n") != std::string::npos) return text;
  if (text.empty()) text = "*";
  return text.starts_with("table:") ? text : "table:" + text;
}

void cmdSetTableRWPermission(C& c, const std::string& p) {
  model::TTask& task = c.RequireTask();
  view::TRpWorkSpace& ws = RequireWorkspace(c);
  if (core::GetParam(p, "dontlisttablepermission") != "true") {
    std::string text = core::GetParam(p, "bbhpermission");
    if (text.empty() && (task.ReportRights == "*" || task.ReportRights.empty()))
      text = c.Server().ListPermissionForCurrentTask(task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.upid,
                                                     task.CurrentBbh.type_);
    task.UnitPermission().SetPermissionText(TablePermissionText(text));
    std::string rights = task.ReportRights;
    if (!rights.empty()) {
      if (rights != "*") {
        model::TBbhPermission filter;
        filter.SetPermissionText(TablePermissionText(rights));
        model::TBbhPermission& unit = task.UnitPermission();
        for (int i = unit.ReportCount() - 1; i >= 0; --i)
          if (!filter.FindReport(unit.GetReport(i)->ReportName())) unit.DeleteReport(i);
      }
      task.ReportRights.clear();
    }
    ws.ReportWorkSpace().RebuildTabs();
  }
  std::string online = core::GetParam(p, "TjOnlineReadReport");
  if (!online.empty()) {
    task.UnitPermission().Clear();
    task.OnlineReadMode = true;
    if (task.ReportRights == "*" || task.ReportRights.empty()) task.ReportRights = online;
    ws.ReportWorkSpace().RebuildTabs();
  }
}

void cmdSetSubmitReportByPermission(C& c, const std::string&) {
  model::TTask& task = c.RequireTask();
  if (task.ReportRights == "*" || ParamOf(task.ReportRights, "W") == "*") return;
  for (auto it = c.NeedSubmit.begin(); it != c.NeedSubmit.end();) {
    model::TReportProxy* proxy = task.FindReportProxy(*it);
    it = proxy && proxy->CanWrite() ? std::next(it) : c.NeedSubmit.erase(it);
  }
}

void cmdInitServerCodes(C& c, const std::string&) { LoadServerCodeGroups(c); }

}  // namespace

// The code groups the task's text cells name and that came from the server (a ".DCD" file in
// the task's code folder) are loaded now, without the code-download progress.
void LoadServerCodeGroups(TRpPlugInCommander& c) {
  model::TTask* task = c.Task();
  if (!task) return;
  struct Quiet {
    bool was = server::SetQuietCodeDownload(true);
    ~Quiet() { server::SetQuietCodeDownload(was); }
  } quiet;
  model::TCodeDictionary& codes = task->GetCodeMgr();
  for (int i = 0; i < task->GetReportProxyCount(); ++i) {
    model::TReportProxy* proxy = task->GetReportProxy(i);
    if (!proxy->IsDataReport()) continue;
    model::TReport* report = proxy->GetReport();
    for (int k = 0; report && k < report->getDataCellCount(); ++k) {
      model::TDataCell* cell = report->getDataICell(k);
      if (!cell || cell->GetDataType() != 'C') continue;
      model::TCellInput input;
      cell->GetInput(input);
      if (input.CodeName.empty()) continue;
      if (vcl::FileExists(codes.Folder() + input.CodeName + ".DCD")) codes.findCode(input.CodeName, false);
    }
  }
}

void AddPlugInTaskCommands(TCommandTable& table) {
  table.Add<C>("InitDatasetName", cmdInitDatasetName);
  table.Add<C>("SetCurrentBBh", cmdSetCurrentBBh);
  table.Add<C>("setRegInfo", cmdSetRegInfo);
  table.Add<C>("setXXbDataCopy", cmdSetXXbDataCopy);
  table.Add<C>("setSubmitTag", cmdSetSubmitTag);
  table.Add<C>("InitOpenTime", cmdInitOpenTime);
  table.Add<C>("clearExpCache", cmdClearExpCache);
  table.Add<C>("InitTCCache", cmdInitTCCache);
  table.Add<C>("OpenTask", cmdOpenTask);
  table.Add<C>("settaskCachedir", cmdSetTaskCacheDir);
  table.Add<C>("SetTaskInitParam", cmdSetTaskInitParam);
  table.Add<C>("AddBbh", cmdAddBbh);
  table.Add<C>("SetUserid", cmdSetUserid);
  table.Add<C>("inValidUser", cmdInValidUser);
  table.Add<C>("setViewReports", cmdSetViewReports);
  table.Add<C>("SetVisibleReports", cmdSetVisibleReports);
  table.Add<C>("SetTableRWPermission", cmdSetTableRWPermission);
  table.Add<C>("SetSubmitReportByPermission", cmdSetSubmitReportByPermission);
  table.Add<C>("InitServerCodes", cmdInitServerCodes);
}

}  // namespace tw::host
