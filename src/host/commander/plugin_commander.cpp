#include "host/commander/plugin_commander.h"

#include <vector>
#include <algorithm>
#include <cstring>
#include <exception>

#include "core/job_thread.h"
#include "core/key_value.h"
#include "host/commander/agreed_figures.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commander/values_pool_host.h"
#include "host/commands/qbe_mode.h"
#include "host/control/vostrel_plugin.h"
#include "script/units/report/server_ctrl.h"
#include "server/values/cell_values_pool.h"
#include "server/values/values_pool_host.h"
#include "core/folder_funcs.h"
#include "model/defs/lock_info.h"
#include "model/defs/lock_parser.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "ui/window_utils.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"
#include "platform/text/gbk.h"
#include "platform/win/answers.h"
#include "platform/win/busy_work.h"
#include "platform/win/constants.h"
#include "server/rp_server.h"
#include "ui/bars/accel_table.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/bars/rp_cool_bar.h"
#include "platform/vcl/file_utils.h"
#include "ui/window.h"

namespace tw::host {

namespace {

constexpr const char* kAccelerators[][2] = {
    {"CTRL+C", "copy"},          {"CTRL+X", "cut"},
    {"CTRL+V", "paste"},         {"CTRL+L", "lockrowcol"},
    {"CTRL+ADD", "zoom in"},     {"CTRL+SUB", "zoom out"},
    {"F5", "refresh"},           {"CTRL+A", "selectall"},
    {"CTRL+Z", "undo"},          {"CTRL+SHIFT+Z", "redo"},
    {"DEL", "clear"},            {"CTRL+T", "testcmd"},
    {"F4", "roundbalance !"},    {"CTRL+F", "findreplace"},
    {"F9", "calculatecurrentreport"}, {"F10", "auditcurrentreport"},
    // The other copy, paste and cut keys spreadsheets know.
    {"CTRL+INSERT", "copy"},     {"SHIFT+INSERT", "paste"},
    {"SHIFT+DELETE", "cut"},
};

bool IsPasswordName(const std::string& name) {
  return text::AnsiSameText(name, "pw") || text::AnsiSameText(name, "password");
}

// Whether a value that no formula calculates differs from the unit's stored row (from empty
// when it has none yet): what a script wrote into the report directly.
bool InputValuesDiffer(model::TTask& task, model::TReportProxy& proxy) {
  model::TReport* report = proxy.GetReport();
  model::IRpData* values = proxy.ReportData();
  model::IDataset* rows = proxy.Dataset().get();
  if (!report || !values || !rows) return false;
  const bool stored = rows->Seek(task.MakeBbhKey(task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_));
  for (int i = 0; i < report->getDataCellCount(); ++i) {
    const model::TDataCell* cell = report->getDataICell(i);
    if (!cell || cell->CellExp()) continue;
    const std::string before = stored ? rows->GetStringByName(cell->GetDbFieldName()) : std::string();
    if (values->GetStringByName(cell->GetName()) != before) return true;
  }
  return false;
}

// Whether a posted report holds values the user or a command changed: its view was edited, the
// workspace noted a change of its values (typed, set, pasted, imported, calculated on
// request), or a value no formula gives differs from the stored one.
bool HoldsChangedValues(view::TRpWorkSpace& ws, model::TReportProxy& proxy) {
  if (ws.DataChanged()) return true;
  for (const std::string& name : ws.GetChangedReports())
    if (text::AnsiSameText(name, proxy.RptName)) return true;
  const view::TEditorInfo* info = ws.GetTaskBook().FindInfo(proxy.RptName);
  if (info && info->View && info->View->GetModified()) return true;
  return ws.Task() && InputValuesDiffer(*ws.Task(), proxy);
}

}  // namespace

namespace {

// Scripts of a task reach the server client of the control that shows the task
// (getPlugInServerCtrl); several controls may live in one process.
void RegisterServerForScripts(TRpPlugInCommander* commander, bool add) {
  static std::vector<TRpPlugInCommander*> commanders;
  if (add) {
    commanders.push_back(commander);
  } else {
    commanders.erase(std::remove(commanders.begin(), commanders.end(), commander), commanders.end());
  }
  if (commanders.empty()) {
    script::SetPlugInServerSource(nullptr);
    return;
  }
  script::SetPlugInServerSource([](model::TTask& task) -> server::TRpServer* {
    for (TRpPlugInCommander* c : commanders)
      if (c->Workspace() && c->Workspace()->Task() == &task) return &c->Server();
    return nullptr;
  });
}

}  // namespace

TRpPlugInCommander::TRpPlugInCommander(view::TRpWorkSpace* workspace, TVostrelPlugin* control)
    : TRpBaseCommander(workspace),
      control_(control),
      server_(std::make_unique<server::TRpServer>()),
      accelTable_(std::make_unique<ui::TAccelTable>()),
      jobThread_(std::make_unique<core::TJobThread>(true, -1)),
      taskHost_(MakeTaskCommandHost(*this)),
      poolHost_(MakeValuesPoolHost(*this)),
      agreedFigures_(std::make_unique<TAgreedFigures>()) {
  accelTable_->SetCommander(this);
  for (const auto& accel : kAccelerators) accelTable_->AddShortcut(accel[0], accel[1]);
  RegisterServerForScripts(this, true);
  if (workspace) {
    workspace->Hooks.OnCloseQuery = [this](model::TTask* task, bool&) {
      SaveTaskBeforeClose();
      DropPool();
      if (task) core::DeletePathChecked(task->TaskDir + "\\data\\temp");
    };
    workspace->Hooks.OnBeforePost = [this, workspace](model::TReportProxy* proxy) {
      // A report is also posted when only its formulas were calculated (as it was shown): that
      // is no change the unit must submit.
      if (proxy && !HoldsChangedValues(*workspace, *proxy)) return;
      NoteReportChanged(proxy ? proxy->RptName : std::string());
    };
  }
}

TRpPlugInCommander::~TRpPlugInCommander() {
  RegisterServerForScripts(this, false);
  // The job thread goes first: a running job may still reach the server or the task.
  jobThread_->Stop();
  jobThread_.reset();
  DropPool();
  poolHost_.reset();
  accelTable_->SetCommander(nullptr);
  accelTable_.reset();
  server_->SetProgress(nullptr);
  server_.reset();
  progress_ = nullptr;
  DeleteCacheDataFile(false);
}

const TCommandTable& TRpPlugInCommander::PlugInCommands() {
  static const TCommandTable table = [] {
    TCommandTable t(&BaseCommands());
    AddPlugInCommandGroups(t);
    return t;
  }();
  return table;
}

const TCommandTable& TRpPlugInCommander::Commands() const { return PlugInCommands(); }

void TRpPlugInCommander::SetProgress(core::Ref<TPluginProgress> progress) {
  server_->SetProgress(progress ? core::Ref<core::IProgress>(progress.get()) : nullptr);
  progress_ = std::move(progress);
}

std::string TRpPlugInCommander::HidePasswords(const std::string& params) {
  std::string out;
  size_t cursor = 0;
  bool first = true;
  while (cursor != std::string::npos && cursor < params.size()) {
    std::string item = core::NextRecordText(params, &cursor, '=', ';');
    if (!first) out += ';';
    first = false;
    size_t equal = item.find('=');
    if (equal != std::string::npos) {
      std::string name = item.substr(0, equal), value = item.substr(equal + 1);
      if (IsPasswordName(name)) {
        item = name + "=***";
      } else if (text::AnsiSameText(name, "loginInfo")) {
        bool quoted = core::IsQuotedAt(value, 0, '"');
        std::string inner = HidePasswords(quoted ? core::DequoteText(value, '"') : value);
        item = name + "=" + (quoted ? core::QuoteText(inner, '"') : inner);
      }
    }
    out += item;
  }
  return out;
}

std::string TRpPlugInCommander::HideCommandPasswords(const std::string& command) {
  const size_t blank = command.find(' ');
  return blank == std::string::npos ? command : command.substr(0, blank + 1) + HidePasswords(command.substr(blank + 1));
}

void TRpPlugInCommander::Execute(vcl::TObject* sender, const std::string& command,
                                 std::string& result) {
  // Clicks and keys made while the command runs wait for the windows they were made in, and
  // go there once it is done.
  win::BusyWork busy;
  ui::TWindow* panel = control_ ? control_->Panel() : nullptr;
  bool wasEnabled = panel && panel->GetEnabled();
  if (panel) panel->SetEnabled(false);
  try {
    size_t blank = command.find(' ');
    std::string name = text::AnsiLowerCase(command.substr(0, blank));
    if (std::strstr(kQuietCommands, name.c_str()) == nullptr) {
      std::string ignored;
      SendToPage("exe", HideCommandPasswords(command), ignored);
    }
    TRpBaseCommander::Execute(sender, command, result);
  } catch (...) {
    if (panel) panel->SetEnabled(wasEnabled);
    throw;
  }
  if (panel) panel->SetEnabled(wasEnabled);
}

bool TRpPlugInCommander::CloseQuestion() {
  // Conditions typed for a query are never data: the data set aside comes back before closing;
  // when it cannot, the page stays open rather than lose it.
  try {
    EndQueryModeFirst(*this);
  } catch (const std::exception& e) {
    ui::ShowErrorText(e.what());
    return false;
  }
  // Every unit held goes with the window, not only the one shown.
  if (!HeldFiguresUnsubmitted(true)) return true;
  win::HWND owner = control_ && control_->Panel() ? control_->Panel()->Handle() : nullptr;
  int answer = win::MessageBox(owner, "数据已改变是否需要上报?", "请确定",
                               win::MB_YESNOCANCEL | win::MB_ICONQUESTION | win::MB_TOPMOST);
  if (answer == win::IDCANCEL) return false;
  if (answer == win::IDYES) {
    // The submission sends the unit shown; another unit's figures are submitted when it is shown.
    KeptCopy.clear();
    if (UnsubmittedChanges(false)) {
      std::string ignored;
      Execute(nullptr, "SubmitData", ignored);
    }
    // Figures typed while the submission waited on the server come in only now: when the
    // submission took everything, what is unsubmitted after them (of any unit held) keeps the
    // page open.
    const bool submitted = !UnsubmittedChanges(false);
    ui::ProcessPendingMessages();
    if (submitted) return !HeldFiguresUnsubmitted(true);
    // A submission that failed keeps its package in a back-up copy, whose path its message gave,
    // and the page closes. One that ended with no copy (the user's answer, the audit, the task
    // script) leaves the figures only here: the page stays open and says so.
    if (!KeptCopy.empty()) return true;
    ui::ShowInformation("数据没有上报，窗口没有关闭，数据仍保留在本单位中。", owner);
    return false;
  }
  return true;
}

bool TRpPlugInCommander::UnsubmittedChanges(bool auditAfterPost) {
  if (Workspace()) Workspace()->PostChanges(auditAfterPost, auditAfterPost);
  model::TTask* task = Task();
  if (!task || task->IsBbhEmpty()) return Changed;
  return UnitUnsubmitted(task->CurrentBbq, task->CurrentBbh.id, task->CurrentBbh.type_);
}

void TRpPlugInCommander::LoadSkinFile(const std::string& fileName) {
  if (control_ && vcl::FileExists(fileName)) control_->BuildCoolBar(fileName);
}

void TRpPlugInCommander::RefreshCmdCtrls() {
  TRpBaseCommander::RefreshCmdCtrls();
  if (!CoolBar()) return;
  if (control_) control_->RelayoutBelowCoolBar();
  CoolBar()->UpdateCommandStates();
}

void TRpPlugInCommander::SkipCellQuery(const std::string& report, const std::string& cell, bool& skip, bool force) {
  model::TTask* task = Task();
  model::TReport* found = task && !report.empty() && !cell.empty() ? task->FindReport(report) : nullptr;
  if (!found || !found->FindDataCell(cell)) return;
  skip = !CommandMayWriteCell(*Workspace(), report, cell, force);
}

bool TRpPlugInCommander::CanImportData(std::string& message) {
  model::TTask* task = Task();
  if (task && task->HasLockInfo() && task->LockInfo().GetLockBbh() == "1") {
    message = "报表户数据被锁定，不能导入！";
    return false;
  }
  return true;
}

bool TRpPlugInCommander::IsCheckedByName(const std::string& name, const std::string& params) {
  if (name == "ieviewswitch") {
    if (!control_ || params.empty()) return false;
    switch (params[0]) {
      case 'm': return control_->BrowserBarShown("toolbar") && control_->BrowserBarShown("menubar");
      case 's': return control_->BrowserBarShown("statusbar");
      case 't': return control_->BrowserBarShown("toolbar");
      default: return false;
    }
  }
  return TRpBaseCommander::IsCheckedByName(name, params);
}

}  // namespace tw::host
