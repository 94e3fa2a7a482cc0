// The plug-in commander's load-data and cache commands: a unit's data downloaded from the
// server and loaded (the local cache of other units' data first), the list of units whose data
// a background job keeps cached, the batch download of that list, and a unit's server data
// into a file of the page's choosing.
#include <array>
#include <exception>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "core/work_folders.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "host/standing/seen_packages.h"
#include "host/standing/seen_server_data.h"
#include "host/commands/temp_file.h"
#include "host/standing/unit_standing.h"
#include "model/defs/dataset.h"
#include "model/defs/report_period.h"
#include "model/prop_text.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "server/http/http_session.h"
#include "server/packages/latest_reports.h"
#include "server/packages/new_download_data.h"
#include "server/rp_server.h"
#include "server/server_records.h"
#include "server/values/download_jobs.h"
#include "server/values/value_commands.h"
#include "server/values/values_pool_host.h"
#include "ui/dialogs/message_boxes.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

void Log(C& c, const std::string& line) {
  if (c.Progress()) c.Progress()->AddLog(line);
}

// A downloaded package is read whole before anything takes it: figures the program cannot read
// (cut, damaged) fail as a download that brought nothing, never as a unit without figures.
void CheckReadable(const std::string& file) {
  std::string bytes;
  if (!vcl::TryReadFileBytes(file, &bytes)) return;  // its load says why
  try {
    server::ReadPackageReportNames(bytes);
  } catch (const core::Exception& e) {
    throw core::Exception("服务器上的数据无法读取:" + std::string(e.what()));
  }
}

// Downloads a unit's data package into param.fn through the download job (logged in again when
// the session timed out); "数据下载失败!" when no file results, the reason when the package that
// came cannot be read whole. Only the file about to be written is deleted first.
void DownloadUnitData(C& c, const server::TDownLoadDataParam& param, core::IProgress* progress) {
  if (vcl::FileExists(param.fn)) vcl::DeleteFile(param.fn);
  // A session that timed out logs in again first, as a submission does.
  if (c.Server().NeedRelogin()) c.Server().Relogin();
  core::TStringMap request("\r\n", "=");
  server::DownloadParamToMap(param, &request);
  for (const auto& [name, value] : param.more) request.setValue(name, value);
  server::TNewDownloadData job(c.Server(), request, param.datasetname, server::GetDataPackageDir(), param.fn,
                               param.taskid);
  job.NewProtocol = c.NewTransferProtocol;
  job.Download(progress);
  if (!vcl::FileExists(param.fn)) throw core::Exception("数据下载失败!");
  CheckReadable(param.fn);
}

server::TDownLoadDataParam UnitParam(const std::string& taskId, const std::string& bbq, const std::string& id,
                                     const std::string& type) {
  server::TDownLoadDataParam param;
  param.downloadtype = "selected users";
  param.taskid = taskId;
  param.bbq = bbq;
  param.users = id + "," + type;
  return param;
}

// LoadDataPackage of a package of cached units: none of them need be current.
std::string CachedPackageParams(const std::string& file) {
  return ParamText({{"fn", file}, {"needcheckiscurrent", "false"}, {"needlocate", "false"}, {"lockload", "false"}});
}

int UnitRowCount(model::TTask& task) {
  model::TReportProxy* xxb = task.XxbProxy();
  return xxb && xxb->Dataset() ? xxb->Dataset()->RecordCount() : 0;
}

// The data of the next unit is taken from the cache when a requested date is given and the
// cached unit's SUBMITDATE is that date or later.
bool CachedDataServes(view::TRpWorkSpace& ws, model::TTask& task, const std::string& bbq, const std::string& id,
                      const std::string& type, const std::string& date) {
  if (ws.CacheStamp.empty() || date.empty() || !task.FindBbh(bbq, id, type)) return false;
  return task.GetBbhSubmitDate(bbq, id, type) >= date;
}

// What a control saw of a unit whose data were taken from the server: the package they came in
// ("" for data taken from the cache, whose package is not the unit's own). The submission date
// written in the data is the sender's text and never counts as the open time.
void SetOpenTime(C& c, const std::string& bbq, const std::string& id, const std::string& type,
                 const std::string& packageFile) {
  c.OpenTime = kNothingSeen;
  c.Standing.FiguresReplaced(UnitOf(c, bbq, id, type));
  NoteSeen(c, bbq, id, type, packageFile.empty() ? "" : ServerDataMark(c, bbq, id, type, packageFile), packageFile);
}

// After new data came: the need-submit list, the changed flag and the changed reports start
// empty again.
void ForgetChanges(C& c, view::TRpWorkSpace& ws) {
  c.NeedSubmit.clear();
  c.Changed = false;
  ws.ClearChangedReports();
}

// The reports the package just loaded brought of each unit are the server's figures now; the
// unit's other reports keep their judgement.
void AgreeLoadedUnits(C& c) {
  c.AgreePackageUnits();
}

// The unit becomes current with the data of file (none: the data the task holds).
void MakeUnitCurrent(C& c, view::TRpWorkSpace& ws, model::TTask& task, const std::string& bbq,
                     const std::string& id, const std::string& type, const std::string& file) {
  model::TBbh unit;
  unit.id = id;
  unit.type_ = type;
  task.SetCurrentBbq(bbq);
  task.SetCurrentBbh(unit);
  if (!file.empty())
    c.RunStep("LoadDataPackage", ParamText({{"fn", file}, {"needlocate", "false"}, {"lockload", "false"}}));
  if (task.FindBbh(bbq, id, type)) task.SelectBbh(bbq, id, type);
  ws.RefreshViews();
  ws.BrowseCurrentBbh();
  ForgetChanges(c, ws);
  if (c.BorrowPreBbqXxbData && c.SubmitTag == "1") {
    task.CopyXxbFromPrevPeriod(true);
    if (model::TReportProxy* xxb = task.XxbProxy()) xxb->ReloadData();
  }
  if (view::TReportView* view = ws.GetCurrentView()) view->Invalidate();
}

// The background job downloads the listed units into the task folder's cache file.
void StartCacheDownload(C& c, view::TRpWorkSpace& ws) {
  std::string units;
  for (const std::string& unit : ws.CachedBbhs()) units += unit + "\r\n";
  server::QueueCacheDownload(c.PoolHost(), units);
  ws.ClearCachedBbhs();
}

// A download gives the open unit's figures way to the server's (or to another unit's or
// period's), and replaces the figures of the units it brings; loading the cache file replaces
// those of the units it holds, and on its first load (or with more units held than the cache
// keeps) clears every unit held. Figures not yet submitted of any unit touched are asked about
// first; true when the download goes on. "否" keeps them and downloads nothing.
bool MayGiveChangesWay(C& c, const std::vector<std::array<std::string, 3>>& replaced, bool everyUnit) {
  return c.MayDropFigures(everyUnit ? nullptr : &replaced,
                          "数据已改变尚未上报，下载后这些改变将丢失，是否继续下载?");
}

// Loads the cache file the background job left (only whole files are renamed into place);
// true when it was loaded. A failed load keeps the file and says so in the log, as does a load
// the person declined (asked here unless the command asked about every unit already).
bool LoadCacheFile(C& c, view::TRpWorkSpace& ws, model::TTask& task, bool asked) {
  const std::string file = c.GetCacheDataFile();
  if (!vcl::FileExists(file)) return false;
  if (!asked && !MayGiveChangesWay(c, {}, true)) return false;
  if (ws.CacheStamp != task.GetTaskId() || UnitRowCount(task) > ws.CacheTimeout) {
    task.ClearAllData();
    ws.CacheStamp.clear();
  }
  try {
    c.RunStep("LoadDataPackage", CachedPackageParams(file));
  } catch (const std::exception& e) {
    core::GetLogger()->WriteEntry("缓存数据没有载入，文件保留:" + file + (*e.what() ? "，原因:" + std::string(e.what()) : ""));
    return false;
  }
  vcl::DeleteFile(file);
  ForgetChanges(c, ws);
  AgreeLoadedUnits(c);
  ws.CacheStamp = task.GetTaskId();
  return true;
}

// The units a batch download of the cache list brings (period of the open unit).
std::vector<std::array<std::string, 3>> ListedUnits(view::TRpWorkSpace& ws, model::TTask& task) {
  std::vector<std::array<std::string, 3>> units;
  for (const std::string& line : ws.CachedBbhs()) {
    const size_t comma = line.find(',');
    const std::string id = line.substr(0, comma);
    std::string type = comma == std::string::npos ? "0" : line.substr(comma + 1);
    type = type.substr(0, type.find(','));
    units.push_back({task.CurrentBbq, id, type.empty() ? "0" : type});
  }
  return units;
}

// A person who downloads the open unit's data from a menu or a button hears how it went (a
// period picked shows itself in the title and the figures).
// Whether the running command is this loadData, chosen from a menu or a button (read at its
// start: state queries while it works replace the sender).
bool AskedByPerson(C& c) {
  const std::string& running = c.CommandText();
  return c.SenderMenu() && text::AnsiSameText(running.substr(0, running.find(' ')), "loadData");
}

void TellDownloaded(C& c, model::TTask& task, bool asked, const std::string& what) {
  if (!asked || c.Silent) return;
  const std::string unit = task.CurrentBbh.name.empty() ? task.CurrentBbh.id : task.CurrentBbh.name;
  ui::ShowInformation(unit + " " + model::BbqDisplayText(task.CurrentBbq, task.BbqType) + what);
}

// The unit and period as the title names them: "name（id） period", the id alone without a name.
std::string AskedText(model::TTask& task, const model::TBbh& unit, const std::string& bbq) {
  const std::string who = unit.name.empty() ? unit.id : unit.name + "（" + unit.id + "）";
  return who + " " + model::BbqDisplayText(bbq, task.BbqType);
}

// The server holds nothing of the unit for the period: it opens as on the first day of a month,
// a unit added afresh named as the rows held or the account's unit list name it (rows of it held
// from before go, their figures asked about already).
void OpenEmptyMonth(C& c, model::TTask& task, model::TBbh unit, const std::string& bbq) {
  if (task.LocateBbh(bbq, unit.id, unit.type_)) {
    // Its name and parent as the rows held named them.
    model::IDataset& rows = *task.XxbProxy()->Dataset();
    if (unit.name.empty()) unit.name = rows.GetStringByName("USERNAME");
    if (unit.upid.empty()) unit.upid = rows.GetStringByName("UPID");
    task.DeleteBbhData(bbq, unit.id, unit.type_);
  }
  if (unit.name.empty()) {
    const model::TBbh listed = c.AccountUnit(unit.id, unit.type_);
    unit.name = listed.name;
    if (unit.upid.empty()) unit.upid = listed.upid;
  }
  c.RunStep("AddBbh", ParamText({{"bbq", bbq},
                                 {"userid", unit.id},
                                 {"btype", unit.type_},
                                 {"username", core::EscapeAttrValue(unit.name)},
                                 {"upid", unit.upid}}));
}

// Another unit or period could not be opened, and whether the server holds figures of it is not
// known: an empty month of it could be submitted over them, and the unit that was open is not
// the one asked for. No unit stays open (nothing to type into, nothing to submit); the figures
// held stay in the task as they were, and she reads which could not be opened and why.
void LeaveNoneOpen(C& c, view::TRpWorkSpace& ws, model::TTask& task, const model::TBbh& unit,
                   const std::string& bbq, const std::string& why) {
  ws.PostChanges(false, false);
  // The unit the reports were bound to is the one opened again by a period picked from here.
  if (!task.IsBbhEmpty()) c.ReportsUnit = task.CurrentBbh;
  else if (c.ReportsUnit.id.empty()) c.ReportsUnit = unit;
  task.ClearCurrentBbh();
  task.SetCurrentBbq(bbq);
  ws.RefreshViews();
  // Said even to a silent page, as every failed download is: nothing else tells her.
  const std::string reason = why.empty() || why == "null" ? std::string() : "\r\n" + why;
  ui::ShowInformation("未能打开" + AskedText(task, unit, bbq) + "，现在没有打开的单位。" + reason, ws.Handle(), true);
}

// The unit asked for as the title will name it: the page's name, else the open unit's own (a
// period picked), else the browser's.
model::TBbh AskedUnit(view::TRpWorkSpace& ws, model::TTask& task, const std::string& p, const std::string& id,
                      const std::string& type) {
  model::TBbh unit = id == task.CurrentBbh.id && type == task.CurrentBbh.type_ ? task.CurrentBbh : ws.ListedUnit(id, type);
  unit.id = id;
  unit.type_ = type;
  if (const std::string name = core::UnescapeAttrValue(ParamOf(p, "username")); !name.empty()) unit.name = name;
  if (const std::string upid = ParamOf(p, "upid"); !upid.empty()) unit.upid = upid;
  return unit;
}

void cmdLoadData(C& c, const std::string& p) {
  if (!c.TaskViewOpen()) return;
  view::TRpWorkSpace& ws = *c.Workspace();
  model::TTask& task = c.RequireTask();
  std::string bbq = ParamOf(p, "bbq"), id = ParamOf(p, "userid"), type = ParamOf(p, "btype");
  if (bbq.empty()) bbq = task.CurrentBbq;
  const bool tell = AskedByPerson(c) && bbq == task.CurrentBbq;
  // Without a unit the current one's data come: a person who opened another unit of the account
  // and picks a period stays with that unit. With none open, the unit the reports were bound
  // to opens again; the log-in name names an account, never a unit.
  const model::TBbh& open = task.IsBbhEmpty() ? c.ReportsUnit : task.CurrentBbh;
  if (id.empty()) {
    if (open.id.empty()) throw core::Exception(kNoUnitOpen);
    id = open.id;
    if (type.empty()) type = open.type_;
  }
  if (type.empty()) type = c.Server().UserType();
  // A cache file the background job left is loaded first (asked about with the rest); one that
  // lands while this command runs is asked about when it comes.
  const bool cacheFile = vcl::FileExists(c.GetCacheDataFile());
  if (!MayGiveChangesWay(c, {{bbq, id, type}}, cacheFile)) return;
  const std::string date = ParamOf(p, "submitdate");
  if (CachedDataServes(ws, task, bbq, id, type, date)) {
    MakeUnitCurrent(c, ws, task, bbq, id, type, "");
    SetOpenTime(c, bbq, id, type, "");
    TellDownloaded(c, task, tell, "的数据与服务器上的相同，不用下载。");
    return;
  }
  if (ws.HasCachedBbhs()) StartCacheDownload(c, ws);
  if (LoadCacheFile(c, ws, task, cacheFile) && CachedDataServes(ws, task, bbq, id, type, date)) {
    MakeUnitCurrent(c, ws, task, bbq, id, type, "");
    SetOpenTime(c, bbq, id, type, "");
    return;
  }
  // Only the unit and period open, held in the task, may stay open when nothing comes.
  const bool askedIsOpen = !task.IsBbhEmpty() && bbq == task.CurrentBbq && id == task.CurrentBbh.id &&
                           type == task.CurrentBbh.type_ && task.FindBbh(bbq, id, type);
  const model::TBbh asked = AskedUnit(ws, task, p, id, type);
  TCommandProgress progress(c, "正在下载数据...", true);
  progress.State("正在从服务器下载数据，请稍等...");
  Log(c, "");
  Log(c, "");
  Log(c, "发送下载请求 报表期:" + bbq + "  报表单位:" + id + " 单位类型:" + (type == "9" ? "汇总" : "基层"));
  TTempFile file;
  server::TDownLoadDataParam param = UnitParam(task.GetTaskId(), bbq, id, type);
  param.reports = ParamOf(p, "fromreports");
  param.client = "plugin";
  param.fn = file.name;
  try {
    DownloadUnitData(c, param, c.Progress());
  } catch (const std::exception& e) {
    progress.Hide();
    const std::string why = e.what();
    if (core::IsCancel(e)) {
      // The person who cancelled it hears that the figures did not come.
      if (!askedIsOpen) LeaveNoneOpen(c, ws, task, asked, bbq, "下载已取消!");
      else if (tell && !c.Silent) ui::ShowInformation("下载已取消!", ws.Handle());
      throw;
    }
    // Nothing came. The unit and period open keep their figures: what they stand on stays as it
    // was, and the next submission asks the server for whatever it holds beyond that.
    c.OpenTime = kNothingSeen;
    if (!askedIsOpen && why.find(server::kNoUnitData) != std::string::npos) {
      OpenEmptyMonth(c, task, asked, bbq);
    } else if (!askedIsOpen) {
      LeaveNoneOpen(c, ws, task, asked, bbq, why);
      return;
    }
    if (why != "null") ui::ShowInformation(why, ws.Handle(), true);
    return;
  }
  // The unit's rows give way to the package only once it came: a failed download keeps the
  // open unit and its figures.
  if (task.FindBbh(bbq, id, type)) task.DeleteBbhData(bbq, id, type);
  MakeUnitCurrent(c, ws, task, bbq, id, type, file.name);
  SetOpenTime(c, bbq, id, type, file.name);
  task.CalcReportsDefaultValues(c.Progress(), true, false);
  c.AgreeFigures(bbq, id, type);
  progress.Hide();
  TellDownloaded(c, task, tell, "的数据已从服务器下载。");
}

void cmdLoadBbhDataToFile(C& c, const std::string& p) {
  server::TDownLoadDataParam param = UnitParam(ParamOf(p, "taskid"), ParamOf(p, "bbq"), ParamOf(p, "bbh"),
                                               ParamOf(p, "btype"));
  param.fn = ParamOf(p, "fn");
  param.datasetname = ParamOf(p, "dataset");
  param.date = ParamOf(p, "date");
  // The package already seen: a server that knows it answers nothing while it is the unit's latest.
  if (!ParamOf(p, "seenmd5").empty()) param.more.emplace_back("seenmd5", ParamOf(p, "seenmd5"));
  param.zip = true;
  bool silent = false;
  core::LoadBoolParam(p, "silent", &silent);
  try {
    DownloadUnitData(c, param, c.Progress());
  } catch (const std::exception& e) {
    if (core::IsCancel(e)) throw;
    // No half-written file stays behind the answer.
    vcl::DeleteFile(param.fn);
    if (!silent) ui::ShowInformation(e.what());
  }
}

void cmdHasBbhData(C& c, const std::string& p) {
  const bool has = c.Server().HasBbhData(ParamOf(p, "taskid"), ParamOf(p, "bbq"), ParamOf(p, "bbh"),
                                         ParamOf(p, "btype"), ParamOf(p, "dataset"));
  c.SetResult(has ? "TRUE" : "FALSE");
}

void cmdCacheBbhs(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws) return;
  const size_t blank = p.find(' ');
  const std::string word = text::AnsiLowerCase(p.substr(0, blank));
  const std::string rest = blank == std::string::npos ? std::string() : p.substr(blank + 1);
  if (word == "set") {
    ws->SetCachedBbhs(rest);
  } else if (word == "add") {
    ws->AddCachedBbh(rest);
  } else if (word == "clear") {
    ws->ClearCachedBbhs();
  } else if (word == "max") {
    int max = 0;
    ws->CacheTimeout = core::TryParseInt(model::TrimText(rest), &max) ? max : 1;
  }
}

void cmdLoadCacheBBhDataParam(C& c, const std::string& p) {
  const std::string units = ParamOf(p, "cachebbhs");
  if (!units.empty() && c.Workspace()) c.Workspace()->SetCachedBbhs(units);
}

void cmdLoadCacheBBhData(C& c, const std::string&) {
  if (!c.TaskViewOpen()) return;
  view::TRpWorkSpace& ws = *c.Workspace();
  model::TTask& task = c.RequireTask();
  if (!MayGiveChangesWay(c, ListedUnits(ws, task), UnitRowCount(task) > ws.CacheTimeout)) return;
  TCommandProgress progress(c, "请稍等...");
  progress.State("下载数据");
  Log(c, "");
  Log(c, "发送下载请求.......");
  TTempFile file;
  server::TBbhDownLoadDataParam param;
  for (const std::string& unit : ws.CachedBbhs()) param.units += (param.units.empty() ? "" : "\r\n") + unit;
  param.taskid = task.GetTaskId();
  param.zip = false;
  param.datasetname = ws.DataSetName();
  param.fn = file.name;
  param.bbq = task.CurrentBbq;
  param.newProtocol = c.NewTransferProtocol;
  try {
    server::DownloadUnitsBatch(c.Server(), param);
  } catch (const std::exception& e) {
    if (core::IsCancel(e)) throw;
    progress.Hide();
    ui::ShowInformation(e.what());
    return;
  }
  if (UnitRowCount(task) > ws.CacheTimeout) task.ClearAllData();
  c.RunStep("LoadDataPackage", CachedPackageParams(file.name));
  ForgetChanges(c, ws);
  AgreeLoadedUnits(c);
  ws.ClearCachedBbhs();
  ws.CacheStamp = task.GetTaskId();
}

}  // namespace

std::string ServerDataMark(C& c, const std::string& bbq, const std::string& id, const std::string& type,
                           const std::string& packageFile) {
  const std::string own = SeenDataMark(bbq, id, type, packageFile);
  const std::string named = NamedStoredPackage(packageFile);
  if (own.empty() || named.empty() || SeenDigest(own, bbq, id, type) == named) return own;
  // Asked for the unit's data other than the package named, the server that built the answer
  // from it has none; a package it holds as sent comes back.
  model::TTask* task = c.Task();
  TTempFile other;
  server::TDownLoadDataParam param = UnitParam(task ? task->GetTaskId() : c.TaskId, bbq, id, type);
  param.fn = other.name;
  param.date = kNothingSeen;
  param.more.emplace_back("seenmd5", named);
  param.zip = true;
  try {
    DownloadUnitData(c, param, c.Progress());
  } catch (const std::exception& e) {
    if (core::IsCancel(e)) throw;
    if (std::string(e.what()).find(server::kNoUnitData) != std::string::npos) return UnitDataMark(bbq, id, type, named);
  }
  return own;
}

void AddLoadDataCommands(TCommandTable& table) {
  table.Add<C>("loadData", cmdLoadData);
  table.Add<C>("LoadBbhDataToFile", cmdLoadBbhDataToFile);
  table.Add<C>("HasBbhData", cmdHasBbhData);
  table.Add<C>("cacheBbhs", cmdCacheBbhs);
  table.Add<C>("loadCacheBBhDataParam", cmdLoadCacheBBhDataParam);
  table.Add<C>("loadCacheBBhData", cmdLoadCacheBBhData);
}

}  // namespace tw::host
