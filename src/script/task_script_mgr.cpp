/*
 * Runs the event scripts of one task for the model and supplies their text. The overridden
 * ReadScriptOfKind takes text from Files_, so the base class's event, command and unit readers
 * draw on it too. Run looks up the compiled handler, sets its parameters by name, runs it and
 * copies the values back into the caller's args, while CallEvent uses the base class's positional
 * path without arguments. Both raise the task's RunningScripts for the duration.
 * RegisterTaskScripts gives the model the creator for these managers.
 */
#include "script/task_script_mgr.h"

#include "model/cells/context_cell.h"
#include "model/api/task_interfaces.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "model/wrappers/cell_wraper.h"
#include "model/wrappers/report_wraper.h"
#include "platform/text/win_path.h"
#include "script/script_engine.h"
#include "script/script_events.h"
#include "script/support_events.h"
#include "script/task_script_trust.h"
#include "server/packages/task_publication.h"
#include "ui/canvas.h"

namespace tw::script {
namespace {

// Marks a call of the task's scripts as under way for its life.
struct RunningScript {
  explicit RunningScript(model::TTask* task) : task(task) {
    if (task) ++task->RunningScripts;
  }
  // Runs on exceptions as well, so the count always returns to its earlier value. It is a counter
  // because calls can nest: an event fired from a handler takes it from 1 to 2 and back to 1.
  ~RunningScript() {
    if (task) --task->RunningScripts;
  }
  // A copy would lower the count twice for a single increase.
  RunningScript(const RunningScript&) = delete;
  RunningScript& operator=(const RunningScript&) = delete;
  model::TTask* task;
};

}  // namespace

// The base class is built first, so Folder() is already set when Files_ is initialised from it,
// and Files_ is ready when the guard is made.
TScriptTaskMgr::TScriptTaskMgr(std::string folder, model::TTask* task)
    : TScriptMgr(std::move(folder)), Task_(task), Files_(server::TTaskScriptFiles::Hold(Folder())) {
  SetContext(task);
  if (task) SetReachGuard(MakeTaskReachGuard(*task, Files_));
}

// Answers by doing the full read and dropping the text, so existence and reading cannot disagree.
bool TScriptTaskMgr::ScriptExists(int kind, const std::string& name) const {
  std::string script;
  return ReadScriptOfKind(kind, name, script);
}

bool TScriptTaskMgr::ReadScriptOfKind(int kind, const std::string& name, std::string& script) const {
  // Indexed by kind, so the order must follow TScriptKind; the range test has to come before the
  // lookup.
  static const char* const kKindFolders[] = {"event", "proc", "unit"};
  if (kind < skEvent || kind > skUnit) return false;
  const std::optional<std::string> file = text::ConfineName(kKindFolders[kind], name + ".spt");
  return file && Files_->Find(*file, script);
}

void TScriptTaskMgr::SetCellParam(TScriptMethod& handler, model::TCell& cell,
                                  core::Ref<model::IContextCell>& keep) {
  // Cell script objects stand on the model's cell wrappers, which only placed cells have: any
  // other cell reaches the script as nil.
  auto* shown = dynamic_cast<model::TContextCell*>(&cell);
  if (!shown || !Task_) return;
  // The handler receives only a bare pointer to the wrapper, so the reference is stored in the
  // caller's variable, which must outlast the run.
  keep = Task_->GetContextCellObject(*shown);
  handler.SetObjectParam("cl", dynamic_cast<model::TRpCellWraper*>(keep->GetImplementingObject()),
                         "TContextCell");
}

void TScriptTaskMgr::SetReportParam(TScriptMethod& handler, model::TReport& report,
                                    core::Ref<model::IReport>& keep) {
  // Without a task, or when no proxy has the report's name, keep stays empty and "rpt" is not set.
  model::TReportProxy* entry = Task_ ? Task_->FindReportProxy(report.Name) : nullptr;
  if (entry) keep = entry->GetIReport();
  if (keep)
    handler.SetObjectParam(
        "rpt", dynamic_cast<model::TRpReportWraper*>(keep->GetImplementingObject()), "TReport");
}

// RunEvent only looks the handler up here and nothing runs, though the first question about an
// object may compile its script.
bool TScriptTaskMgr::HasEvent(const std::string& object, const std::string& event) {
  TScriptEvent* script = GetScriptEvent(object);
  return script && script->RunEvent(event);
}

void TScriptTaskMgr::Run(const std::string& object, const std::string& event,
                         model::TScriptEventArgs& args) {
  TScriptEvent* script = GetScriptEvent(object);
  TScriptMethod* handler = script ? script->RunEvent(event) : nullptr;
  // Without a handler args stays as the caller filled it, Cancelled included, and nothing is
  // counted or logged.
  if (!handler) return;
  RunningScript running(Task_);
  LogScriptRun(skEvent, object, event);
  // The wrappers handed to the script live through the call.
  core::Ref<model::IReport> reportObject;
  core::Ref<model::IContextCell> cellObject;
  if (args.Report) SetReportParam(*handler, *args.Report, reportObject);
  if (args.Cell) SetCellParam(*handler, *args.Cell, cellObject);
  if (args.Canvas) handler->SetObjectParam("canvas", args.Canvas, "TCanvas");
  for (const auto& [name, value] : args.Texts) handler->SetParam(name, value);
  for (const auto& [name, value] : args.Flags) handler->SetParam(name, value);
  for (const auto& [name, value] : args.Numbers) handler->SetParam(name, value);
  handler->RunScriptEvent();
  // A handler that cancels hands back what it set before: the caller decides what it takes.
  args.Cancelled = handler->Cancelled();
  // "option" may be missing from the handler; every other name was set above.
  for (auto& [name, value] : args.Texts)
    if (handler->HasParam(name)) value = handler->GetParam(name).AsString();
  for (auto& [name, value] : args.Flags)
    if (handler->HasParam(name)) value = handler->GetParam(name).AsBool();
  for (auto& [name, value] : args.Numbers)
    if (handler->HasParam(name)) value = static_cast<int>(handler->GetParam(name).AsInt());
}

void TScriptTaskMgr::CallEvent(const std::string& eventAndFunction) {
  // Counted before the lookup, so the mark is raised briefly even if no handler is found.
  RunningScript running(Task_);
  std::vector<TEventArg> none;
  se::Value result;
  // The qualified name selects the base class's positional version; the handler's result is
  // dropped.
  TScriptMgr::CallEvent(eventAndFunction, none, result);
}

const TScriptEventInfo* TScriptTaskMgr::FindEvent(const std::string& name) const {
  return GetSupportEvents().FindTaskEvent(name);
}
int TScriptTaskMgr::EventCount() const { return GetSupportEvents().TaskEventCount(); }
const TScriptEventInfo& TScriptTaskMgr::EventAt(int index) const {
  return GetSupportEvents().TaskEvent(index);
}

std::string TaskScriptFolder(const std::string& taskDir) {
  // Adds the separator itself, so taskDir is expected without a trailing backslash.
  return taskDir + "\\" + server::kTaskScriptFolder;
}

void RegisterTaskScripts() {
  model::SetTaskScriptsCreator([](model::TTask& task) -> std::unique_ptr<model::ITaskScripts> {
    // The manager keeps the task's address as its script context, so the task must outlive it.
    return std::make_unique<TScriptTaskMgr>(TaskScriptFolder(task.TaskDir), &task);
  });
}

}  // namespace tw::script
