// The plug-in commander's lock-information commands: the unit's lock information from the
// server (what the page edits and reads back), the lock status that marks cells locked (mode,
// operator and lock document), editing the lock information from the focused view's selection,
// and the display of lock marks.
#include <memory>
#include <optional>
#include <string>

#include "core/exception.h"
#include "core/logger.h"
#include "core/string_map.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "model/defs/lock_info.h"
#include "model/defs/lock_parser.h"
#include "model/task/report_proxy.h"
#include "model/task/rights/lock_processor.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "server/rp_server.h"
#include "view/report/abstract_report_editor.h"
#include "view/report/report_view.h"
#include "view/workspace/workspace.h"

namespace tw::host {
namespace {

using C = TRpPlugInCommander;

void RepaintCurrent(C& c) {
  if (c.Workspace())
    if (view::TAbstractReportEditor* view = c.Workspace()->GetCurrentView()) view->Invalidate();
}

void RepaintFocused(C& c) {
  if (c.Workspace())
    if (view::TAbstractReportEditor* view = c.Workspace()->GetFocusedView()) view->Invalidate();
}

// The server's answer for a unit that has no lock information: the usual state of a unit.
constexpr const char* kNoLockInformation = "没有锁定信息";

// Sends a lock request; the text of an OK answer, else there is no answer. A failure (a refusal
// other than a unit without lock information, or an unreachable server) is logged.
std::optional<std::string> LockRequest(C& c, const std::string& path, const core::TStringMap& request) {
  std::string status, payload, message;
  c.Server().RequestToText(path, request, &status, &payload, &message);
  if (status.starts_with("OK")) return payload;
  if (!(status.starts_with("EXCEPTION") && message == kNoLockInformation))
    core::GetLogger()->WriteEntry(path + ": " + status + " " + message);
  return std::nullopt;
}

void cmdQueryLockInfo(C& c, const std::string&) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  model::TTask& task = *ws.Task();
  core::TStringMap request("\r\n", "=");
  request.setValue("taskid", c.TaskId);
  request.setValue("ds", ws.DataSetName());
  request.setValue("bbq", task.CurrentBbq);
  request.setValue("userid", task.CurrentBbh.id);
  request.setValue("btype", task.CurrentBbh.type_);
  if (std::optional<std::string> text = LockRequest(c, "lockbbh.do?cmd=loadlockinfo", request))
    c.RunStep("SetLockInfo", *text);
}

std::string QueryLockStatus(C& c, model::TTask& task) {
  core::TStringMap request("\r\n", "=");
  request.setValue("taskid", c.TaskId);
  request.setValue("ds", c.Workspace()->DataSetName());
  request.setValue("bbq", task.CurrentBbq);
  request.setValue("curbbhid", task.CurrentBbh.id);
  request.setValue("curbbhtype", task.CurrentBbh.type_);
  return LockRequest(c, "lockbbh.do?cmd=loadlockstatus", request).value_or("");
}

// "mode;operator id;operator name;document": the processor takes the first three, the rest is
// the lock document it reads from now on.
void SetLockStatus(C& c, model::TTask& task, const std::string& text) {
  std::string parts[3];
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t semi = at == std::string::npos ? std::string::npos : text.find(';', at);
    if (at != std::string::npos) parts[i] = text.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
    at = semi == std::string::npos ? std::string::npos : semi + 1;
  }
  const std::string document = at == std::string::npos ? "" : text.substr(at);
  auto parser = std::make_unique<model::TLockInfoTextParser>(document);
  model::TRpLockProcessor& processor = task.LockProcessor();
  processor.SetMode(parts[0], parts[1], parts[2]);
  processor.SetTask(&task);
  processor.SetOperators(parser.get());
  c.LockDocument = std::move(parser);
  processor.EnsureLockInfo();
  processor.Rebuild();
  RepaintCurrent(c);
}

void ReloadLockStatus(C& c) {
  model::TTask* task = c.Task();
  if (!task) return;
  const std::string text = QueryLockStatus(c, *task);
  if (!text.empty()) SetLockStatus(c, *task, text);
}

void cmdGetLockInfo(C& c, const std::string& p) {
  model::TTask& task = c.RequireTask();
  if (text::AnsiSameText(p, "isinfochange"))
    c.SetResult(task.LockInfo().Modified() ? "true" : "false");
  else
    c.SetResult(task.LockInfo().GetText());
}

void cmdSetLockInfo(C& c, const std::string& p) {
  model::TTask& task = c.RequireTask();
  task.LockInfo().SetText(p);
  if (task.IsEditingLockInfo()) RepaintFocused(c);
}

void cmdStartEditLockInfo(C& c, const std::string&) {
  model::TTask& task = c.RequireTask();
  if (task.IsEditingLockInfo()) return;
  task.SetEditingLockInfo(true);
  RepaintFocused(c);
}

void cmdEndEditLockInfo(C& c, const std::string&) {
  model::TTask& task = c.RequireTask();
  if (!task.IsEditingLockInfo()) return;
  task.SetEditingLockInfo(false);
  RepaintFocused(c);
}

// One edit of the lock information: the unit's lock state "0" means the entries list the
// unlocked parts, so locking removes and unlocking adds.
void EditLocks(C& c, model::TTask& task, const std::string& word, const std::string& report) {
  model::TBbhLockInfo& info = task.LockInfo();
  const bool entriesUnlock = info.GetLockBbh() == "0";
  bool lock;
  std::string what;
  if (word.starts_with("lock")) {
    lock = true;
    what = word.substr(4);
  } else if (word.starts_with("unlock")) {
    lock = false;
    what = word.substr(6);
  } else {
    return;
  }
  const bool add = lock != entriesUnlock;
  if (what == "task") {
    if (!add) {
      info.Clear();
      return;
    }
    for (int i = 0; i < task.GetReportProxyCount(); ++i)
      if (model::TReportProxy* proxy = task.GetReportProxy(i); proxy->IsDataReport())
        info.SetReportLock(text::AnsiLowerCase(proxy->RptName), true);
  } else if (what == "report") {
    if (add)
      info.SetReportLock(report, true);
    else
      info.UnlockReport(report);
  } else if (what == "cells") {
    view::TReportView* view = c.FocusedView();
    if (!view) return;
    const std::string cells = view->GetSelectedCellNames(true, ",", false, "*", false);
    if (cells.empty()) return;
    if (add)
      info.LockCells(report, cells);
    else
      info.UnlockCells(report, cells);
  }
}

void cmdEditLockInfo(C& c, const std::string& p) {
  model::TTask* task = c.Task();
  if (!task || !c.Workspace()) return;
  model::TReportProxy* proxy = c.Workspace()->GetFocusedReportProxy();
  if (!proxy) return;
  // Only the word is lower-cased: the text after "load " keeps its names and ids as sent.
  std::string text = p;
  const size_t blank = text.find(' ');
  std::string word = text::AnsiLowerCase(text.substr(0, blank));
  const std::string rest = blank == std::string::npos ? "" : text.substr(blank + 1);
  if (word.empty()) return;
  if (word == "reloadlock") {
    ReloadLockStatus(c);
    return;
  }
  if (word == "load") {
    const std::string status = blank == std::string::npos ? QueryLockStatus(c, *task) : rest;
    if (!status.empty()) SetLockStatus(c, *task, status);
    return;
  }
  if (!task->IsEditingLockInfo()) return;
  // Report names are lower-cased as the lock text keeps them.
  EditLocks(c, *task, word, text::AnsiLowerCase(proxy->RptName));
  RepaintFocused(c);
}

void cmdShowLockInfoSwitch(C& c, const std::string& p) {
  model::TTask& task = c.RequireTask();
  task.SetShowLockState(p.empty() ? !task.ShowLockState() : text::AnsiSameText(p, "true"));
  RepaintCurrent(c);
}

}  // namespace

void AddLockCommands(TCommandTable& table) {
  table.Add<C>("QueryLockInfo", cmdQueryLockInfo);
  table.Add<C>("GetLockInfo", cmdGetLockInfo);
  table.Add<C>("SetLockInfo", cmdSetLockInfo);
  table.Add<C>("StartEditLockInfo", cmdStartEditLockInfo);
  table.Add<C>("EndEditLockInfo", cmdEndEditLockInfo);
  table.Add<C>("EditLockInfo", cmdEditLockInfo);
  table.Add<C>("ShowLockInfoSwitch", cmdShowLockInfoSwitch);
}

}  // namespace tw::host
