// The plug-in commander's data fetch and cell-permission commands: QSData loads data the
// server computes for the current unit (one package, or one per data set of a server
// configuration) and stamps the information table; CellPerM edits the unit's and the login's
// cell permissions.
#include <exception>
#include <string>

#include "core/date_text.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "host/commands/temp_file.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/task/report_proxy.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "server/fetch/qs_data_config.h"
#include "server/rp_server.h"
#include "ui/dialogs/message_boxes.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

// The words of QSData; what else the text holds is sent as the request's parameters.
struct TFetch {
  // The first five steer the command itself: the server query, the three message texts and the
  // stamped field; params is what remains for the server.
  std::string name, info, preInfo, errInfo, tagField, params;

  explicit TFetch(const std::string& p) {
    core::TStringMap map(";", "=");
    map.mergeStr(p);
    // Reading a key also takes it out of the map, so params must be filled last:
    // "qsname=a;info=b;x=1" leaves just x for the request.
    auto take = [&map](const char* key) { return map.remove(key); };
    name = take("qsname");
    info = take("info");
    preInfo = take("preinfo");
    errInfo = take("errinfo");
    tagField = take("ReadTagField");
    params = map.tostring();
  }
  void ShowNoData() const { ui::ShowInformation(errInfo.empty() ? "未读入数据" : errInfo); }
};

// The information table's rows placed on the current unit's row, when they have the field;
// none otherwise.
model::IDataset* UnitRow(model::TTask& task, const std::string& field) {
  model::TReportProxy* xxb = task.XxbProxy();
  // The cheap checks come first, so the task's row position moves only when the field exists. The
  // returned pointer is borrowed from the proxy, and its row holds until something else moves or
  // reloads the dataset.
  if (field.empty() || !xxb || !xxb->Dataset() || !xxb->Dataset()->GetMetaData()->getFieldInfoByName(field, nullptr) ||
      !task.LocateBbh(task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_))
    return nullptr;
  return xxb->Dataset().get();
}

// Loads a fetched package; false after a load error (shown with its reason when asked) or a
// declined question.
bool LoadFetched(C& c, const std::string& file, bool withReason) {
  try {
    // Runs the LoadDataPackage command by name. With lockload false that command installs no skip
    // handler, so fetched values are not held back by its lock check.
    c.RunStep("LoadDataPackage", ParamText({{"fn", file}, {"lockload", "false"}}));
    return true;
  } catch (const std::exception& e) {
    // A cancel or an exception with an empty message ends the load without an error box.
    if (core::IsCancel(e) || !*e.what()) return false;
    ui::ShowErrorText(withReason ? "数据包载入错误!原因:" + std::string(e.what()) : std::string("数据包载入错误!"));
    return false;
  }
}

bool SimpleFetch(C& c, model::TTask& task, const TFetch& f) {
  TTempFile file;
  c.Server().QsData(f.name, task.GetTaskId(), task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_, f.params,
                    file.name);
  // The file's existence is the sign that the server had data; an exception from the request
  // itself passes on to the caller.
  if (!vcl::FileExists(file.name)) {
    f.ShowNoData();
    return false;
  }
  return LoadFetched(c, file.name, false);
}

// One request per data set of the server's configuration whose filters hold for the unit.
bool ConfiguredFetch(C& c, model::TTask& task, const TFetch& f) {
  server::TQsDataConfig config;
  {
    TTempFile file;
    try {
      // The configuration is asked for under the query name with "config" appended, so
      // "serverqsdata" asks for "serverqsdataconfig".
      c.Server().QsData(f.name + "config", task.GetTaskId(), task.CurrentBbq, task.CurrentBbh.id,
                        task.CurrentBbh.type_, f.params, file.name);
    } catch (const std::exception& e) {
      // Only a cancel leaves the function here; another failure falls through to the file check,
      // which reports it.
      if (core::IsCancel(e)) throw;
    }
    if (!vcl::FileExists(file.name)) {
      ui::ShowErrorText("无法获取配置文件!");
      return false;
    }
    config.LoadFromText(file.name);
  }
  server::TQsDataProcess process;
  model::TReportProxy* xxb = task.XxbProxy();
  process.OnFilter = [xxb](server::TQsDataProcess&, const std::string& filter, bool& holds) {
    // A filter holds when its result begins with T in either case: "true" passes, "0" does not.
    // Without the information table no filter holds.
    holds = xxb && text::AnsiUpperCase(xxb->EvaluateExp(filter)).starts_with("T");
  };
  for (int i = 0; i < config.Count(); ++i) {
    const std::string request = process.BuildRequest(config.GetDatasetName(i), config.GetItems(i));
    // An empty request means this data set has nothing to ask for, so the loop goes on to the
    // next.
    if (request.empty()) continue;
    TTempFile file;
    try {
      c.Server().QsData(f.name, task.GetTaskId(), task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_,
                        request, file.name);
    } catch (const std::exception& e) {
      if (core::IsCancel(e)) throw;
    }
    if (!vcl::FileExists(file.name)) {
      f.ShowNoData();
      // One data set without a file ends the whole run. Sets loaded in earlier rounds stay in the
      // task, but the false result keeps the caller from stamping the unit.
      return false;
    }
    if (!LoadFetched(c, file.name, true)) return false;
  }
  return true;
}

// Fetches and loads first, and only after full success stamps the tag field, reloads the
// information table and reports. A refused question or failed load returns before the stamp.
void cmdQSData(C& c, const std::string& p) {
  if (!c.Loading) return;
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  model::TTask& task = c.RequireTask();
  ws.PostChanges(false, false);
  if (ws.ReadOnly()) throw core::Exception("数据只读!不能读入数据");
  const TFetch f(p);
  // The question is asked only if the tag field already holds text, normally the time stamped by
  // an earlier fetch. A first fetch finds it empty and goes straight on.
  if (!f.preInfo.empty()) {
    model::IDataset* row = UnitRow(task, f.tagField);
    const std::string tag = row ? row->GetStringByName(f.tagField) : std::string();
    if (!tag.empty() && !ui::ConfirmYesNo(f.preInfo)) return;
  }
  const bool fetched =
      text::AnsiLowerCase(f.name) == "serverqsdata" ? ConfiguredFetch(c, task, f) : SimpleFetch(c, task, f);
  if (!fetched) return;
  // The row is located afresh, because the loads in between may have moved the dataset away from
  // it.
  if (model::IDataset* row = UnitRow(task, f.tagField)) {
    row->SetStringByName(f.tagField, core::NowText());
    row->Post(false);
  }
  if (model::TReportProxy* xxb = task.XxbProxy()) xxb->ReloadData();
  ui::ShowInformation(f.info.empty() ? "成功读入数据!" : f.info);
}

void Repaint(C& c) {
  if (view::TReportView* view = c.Workspace() ? c.Workspace()->GetCurrentView() : nullptr) view->Invalidate();
}

// The first word (lower case) and the trimmed rest.
void SplitWord(const std::string& text, std::string* word, std::string* rest) {
  // "Init login A b" gives the word "init" and the rest "login A b": only the first word is
  // lowered, so the rest keeps its case. A single word leaves the rest empty.
  const std::string trimmed = model::TrimText(text);
  const size_t blank = trimmed.find(' ');
  *word = text::AnsiLowerCase(trimmed.substr(0, blank));
  *rest = blank == std::string::npos ? std::string() : model::TrimText(trimmed.substr(blank + 1));
}

// The first word picks the action, and an unknown one does nothing. "start" and "end" both empty
// the two permission sets and differ only in the edit mode they leave, so "collect" has to come
// before "end".
void cmdCellPerM(C& c, const std::string& p) {
  model::TTask* task = c.Task();
  if (!task) throw core::Exception("请先打开任务!");
  std::string word, rest;
  SplitWord(p, &word, &rest);
  model::TBbhPermission& unit = task->UnitPermission();
  model::TBbhPermission& login = task->Permission();
  if (word == "start" || word == "end") {
    unit.Clear();
    login.Clear();
    model::CellPermissionEditMode = word == "start";
    Repaint(c);
  } else if (word == "init") {
    std::string which, text;
    SplitWord(rest, &which, &text);
    (which == "login" ? login : unit).SetPermissionText(text);
    // The merge waits until both sets are filled, so the two "init" calls may come in either
    // order. It changes the login's set alone; "collect" still returns the unit's own text.
    if (!login.IsEmpty() && !unit.IsEmpty()) login.MergeMax(unit);
    if (model::CellPermissionEditMode) Repaint(c);
  } else if (word == "collect") {
    c.SetResult(unit.GetPermissionText());
  } else if (word == "set") {
    c.SetResult(TaskWorkspace(c).ApplyPermission(rest) ? "true" : "false");
  }
}

}  // namespace

void AddDataFetchCommands(TCommandTable& table) {
  table.Add<C>("QSData", cmdQSData);
  table.Add<C>("CellPerM", cmdCellPerM);
}

}  // namespace tw::host
