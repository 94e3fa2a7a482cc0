// The start-up commands the page sends after "run": InitPlugIn (a task from the server),
// InitUser (another unit) and InitPluginTaskDir (a task from a local folder). Each runs the
// commands of its steps with its one parameter text; some groups end at their first error,
// some steps ignore theirs, and a failure to open the task ends the start-up: the message is
// shown and the host is asked to close the page.
#include <exception>
#include <string>
#include <vector>

#include "core/date_text.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/process_functions.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "host/standing/pending_submissions.h"
#include "host/control/vostrel_plugin.h"
#include "model/defs/rpt_params.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "platform/win/timers.h"
#include "server/rp_server.h"
#include "server/values/cell_values_pool.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"
#include "view/report/abstract_report_editor.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

void SetReportParams(C& c, const std::string& p) {
  std::string params;
  if (!core::LoadParam(p, "params", &params)) return;
  try {
    c.RequireTask().GetRptParams().SetParamValues(params);
  } catch (const std::exception&) {
  }
}

// loaddata "true" loads the unit's data, anything else adds the unit; answers whether data
// were loaded. The loading flag stays set: from here on the cell-value pool answers formulas.
bool LoadOrAddUnit(C& c, const std::string& p) {
  c.Loading = true;
  c.RunStep("loadCacheBBhDataParam", p);
  bool load = core::GetParam(p, "loaddata") == "true";
  c.RunStep(load ? "loadData" : "AddBbh", p);
  return load;
}

// A start-up that left no unit open shows the report that showed before the views were cleared
// (the first one the tabs list when it is not among them): the page's opens, its states and its
// commands on the figures then answer. One that opened a unit leaves the views to be made when
// a report is shown.
void ShowReportAgain(C& c, const std::string& report) {
  if (report.empty() || !c.Workspace() || !c.Workspace()->HasTask() || !c.Workspace()->Task()->IsBbhEmpty() ||
      c.Workspace()->GetCurrentView())
    return;
  view::TRpTabset& tabs = c.Workspace()->GetTabset();
  const std::string name = tabs.HasReport(report) ? report : tabs.ReportNames().empty() ? "" : tabs.ReportNames().front();
  if (name.empty()) return;
  // Its tab may still be the active one: the tab set then has nothing to change.
  tabs.SelectReport(name);
  if (!c.Workspace()->GetCurrentView()) c.Workspace()->GetTaskBook().ShowReport(name);
}

// A start-up that cannot go on: the message, then the host closes the page (without a host
// that can, the control stays with the message shown).
void AbortStartUp(C& c, const std::string& message, bool log) {
  std::string shown = C::HidePasswords(message);
  ui::ShowErrorText(shown);
  if (log) core::GetLogger()->WriteEntry("插件初始化时出现异常，异常信息：" + shown);
  if (c.Control()) c.Control()->ClosePage();
}

// Submissions a program that ended left in the upload list: the user hears where their
// packages are, as after a failed upload. Until they have been told, every start tells them.
void TellUnsentSubmissions() {
  TReclaimedSubmissions copies;
  if (copies.Paths().empty()) return;
  std::string message = "上次上报数据时程序意外终止，服务器是否收到数据未能确认。\r\n为防止数据丢失，数据已经保存到本地，路径:";
  for (const std::string& copy : copies.Paths()) message += "\r\n" + text::ShownPath(copy);
  ui::ShowErrorText(message);
  copies.Shown();
}

void cmdInitPlugIn(C& c, const std::string& p) {
  core::GetLogger()->WriteEntry("初始打开插件......");
  uint64_t started = win::GetTickCount64();
  c.SetInitDone(false);
  TCommandProgress progress(c);
  try {
    c.RunGroup({"SetServerUrl", "SetSilent", "InitDatasetName", "SetCurrentBBh", "setDownloadDataSourcePath",
                "setXXbDataCopy", "setSubmitTag", "SetServerProperty", "SetServerVersion", "InitOpenTime",
                "clearExpCache"},
               p);
    c.RunEach({"GetLoginInfo", "SetSubFileMaxSize", "setHttpServerToactionRequest"}, p);
    c.RunStep("OpenTask", p);
    c.DeleteCacheDataFile();
    c.RunStep("SetPrebbq", p);
    c.RunStep("setRegInfo", p);
    c.RunStep("SetTaskInitParam", p);
    SetReportParams(c, p);
    c.RunEach({"setIgnorNeesSum", "SetReadOnly", "setViewReports"}, p);
    try {
      c.DataLoaded = core::GetParam(p, "loaddata") == "true";
      LoadOrAddUnit(c, p);
    } catch (const std::exception&) {
    }
    c.RunEach({"setViewReports", "SetTableRWPermission"}, p);
    progress.Hide();
    if (c.DataLoaded && c.Pool()) c.Pool()->PreprocessOnce();
    c.AfterTaskOpened();
    c.RunStep("QueryLockInfo", p);
  } catch (const std::exception& e) {
    progress.Hide();
    if (!core::IsCancel(e)) AbortStartUp(c, e.what(), true);
  }
  TellUnsentSubmissions();
  std::string duration = core::DurationToTextMs(static_cast<uint32_t>(win::GetTickCount64() - started), true);
  core::GetLogger()->WriteEntry("初始打开插件完成！" + (duration.empty() ? std::string() : "耗时：" + duration + "."));
}

// Whether the start-up of another unit or period clears every unit's figures (ClearData), or
// the data set's or the task's go.
bool StartUpDropsFigures(C& c, const std::string& p) {
  model::TTask* task = c.Task();
  return task && c.Workspace() &&
         (ClearDataDropsFigures(c, core::GetParam(p, "bbq")) ||
          core::GetParam(p, "dataSetName") != c.Workspace()->DataSetName() ||
          core::GetParam(p, "taskid") != task->GetTaskId());
}

void cmdInitUser(C& c, const std::string& p) {
  // Unsubmitted figures it drops are asked about once, before the first step, and the steps ask
  // no more; "否" leaves everything as it was. (One that drops nothing leaves its steps to ask.)
  const bool drops = StartUpDropsFigures(c, p);
  if (drops && !c.MayDropFigures(nullptr, kAskBeforeDroppingFigures)) return;
  struct LetGo {
    C& c;
    bool was = c.FiguresLetGo();
    ~LetGo() { c.SetFiguresLetGo(was); }
  } letGo{c};
  c.SetFiguresLetGo(drops || letGo.was);
  c.SetInitDone(false);
  TCommandProgress progress(c);
  try {
    c.RunGroup({"clearExpCache", "ClearData", "SetServerUrl", "InitDatasetName", "setSubmitTag", "SetServerProperty",
                "InitOpenTime"},
               p);
    c.RunEach({"GetLoginInfo", "SetSubFileMaxSize", "setHttpServerToactionRequest"}, p);
    c.RunGroup({"OpenTask", "SetPrebbq", "SetTaskInitParam"}, p);
    SetReportParams(c, p);
    c.RunEach({"SetReadOnly", "setViewReports"}, p);
    try {
      c.DataLoaded = LoadOrAddUnit(c, p);
    } catch (const std::exception&) {
    }
    // With no unit open the views are made again at once (see ShowReportAgain).
    const std::string shown = c.CurrentReportName();
    if (c.Workspace()) c.Workspace()->GetTaskBook().ClearViews();
    c.RunEach({"setViewReports", "SetTableRWPermission"}, p);
    ShowReportAgain(c, shown);
    progress.Hide();
    if (c.DataLoaded && c.Pool()) c.Pool()->PreprocessOnce();
    c.AfterTaskOpened();
    c.RunStep("QueryLockInfo", p);
    if (c.Workspace()) {
      if (view::TReportView* view = c.Workspace()->GetCurrentView()) {
        view->Invalidate();
        view->RefreshLayout();
      }
    }
  } catch (const std::exception& e) {
    progress.Hide();
    if (!core::IsCancel(e)) AbortStartUp(c, e.what(), false);
  }
}

void cmdInitPluginTaskDir(C& c, const std::string& p) {
  TCommandProgress progress(c);
  c.SetInitDone(false);
  try {
    c.RunGroup({"SetServerUrl", "SetSilent", "InitDatasetName", "SetCurrentBBh", "setXXbDataCopy", "setSubmitTag",
                "SetServerProperty", "clearExpCache"},
               p);
    c.RunEach({"GetLoginInfo", "SetSubFileMaxSize", "setHttpServerToactionRequest"}, p);
    c.RunStep("OpenTask", p);
    c.RunStep("SetPrebbq", p);
    c.RunStep("setRegInfo", p);
    c.RunStep("SetTaskInitParam", p);
    SetReportParams(c, p);
    c.RunEach({"setIgnorNeesSum"}, p);
    ui::ProcessPendingMessages();
    c.RunEach({"SetReadOnly", "setViewReports", "AddBbh", "setViewReports", "SetTableRWPermission"}, p);
    progress.Hide();
    c.AfterTaskOpened();
    c.RunStep("InitTCCache", p);
  } catch (const std::exception& e) {
    progress.Hide();
    if (!core::IsCancel(e)) AbortStartUp(c, e.what(), false);
  }
}

}  // namespace

void AddPlugInStartUpCommands(TCommandTable& table) {
  table.Add<C>("InitPlugIn", cmdInitPlugIn);
  table.Add<C>("InitUser", cmdInitUser);
  table.Add<C>("InitPluginTaskDir", cmdInitPluginTaskDir);
}

}  // namespace tw::host
