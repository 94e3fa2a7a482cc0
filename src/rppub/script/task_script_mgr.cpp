/*
 * Fires the script events of one task. An object name picks a compiled script through
 * GetScriptEvent, an event name picks a function in it, and Run copies the caller's args into that
 * function's parameters by name, calls it and copies the values back. When the script or the
 * function is missing, Run returns with args untouched. The event lookups answer from the task
 * events of GetSupportEvents, and RegisterTaskScripts gives the model a creator that builds such a
 * manager for a task.
 */
#include "rppub/script/task_script_mgr.h"

#include "model/cells/context_cell.h"
#include "model/task/task.h"
#include "model/task/task_scripts.h"
#include "rppub/script/script_engine.h"
#include "rppub/script/script_events.h"
#include "rppub/script/support_events.h"

namespace tw::script {
namespace {

// The script class of a cell handed to a handler: the drawn cell's class when it is one.
const char* CellClassName(model::TCell* cell) {
  return dynamic_cast<model::TContextCell*>(cell) ? "TContextCell" : "TCell";
}

}  // namespace

TScriptTaskMgr::TScriptTaskMgr(std::string folder, model::TTask* task)
    : TScriptMgr(std::move(folder)) {
  // Scripts are compiled on first use and take the context at that moment, so the task has to be
  // set before the first event is looked up.
  SetContext(task);
}

bool TScriptTaskMgr::HasEvent(const std::string& object, const std::string& event) {
  TScriptEvent* script = GetScriptEvent(object);
  // RunEvent looks the function up without calling it. The first question about an object still
  // loads and compiles its script.
  return script && script->RunEvent(event);
}

void TScriptTaskMgr::Run(const std::string& object, const std::string& event,
                         model::TScriptEventArgs& args) {
  TScriptEvent* script = GetScriptEvent(object);
  TScriptMethod* handler = script ? script->RunEvent(event) : nullptr;
  if (!handler) return;
  if (args.Report) handler->SetObjectParam("rpt", args.Report, "TReport");
  if (args.Cell) handler->SetObjectParam("cl", args.Cell, CellClassName(args.Cell));
  if (args.Canvas) handler->SetObjectParam("canvas", args.Canvas, "TCanvas");
  // SetParam raises for a name the handler does not declare, "option" excepted, so the keys of
  // these maps must match the handler's parameter list.
  for (const auto& [name, value] : args.Texts) handler->SetParam(name, value);
  for (const auto& [name, value] : args.Flags) handler->SetParam(name, value);
  for (const auto& [name, value] : args.Numbers) handler->SetParam(name, value);
  // A failure other than a cancel raises here, so the copying below is skipped and args keeps the
  // caller's values.
  handler->RunScriptEvent();
  // "option" may be missing from the handler; every other name was set above.
  for (auto& [name, value] : args.Texts)
    if (handler->HasParam(name)) value = handler->GetParam(name).AsString();
  for (auto& [name, value] : args.Flags)
    if (handler->HasParam(name)) value = handler->GetParam(name).AsBool();
  for (auto& [name, value] : args.Numbers)
    if (handler->HasParam(name)) value = static_cast<int>(handler->GetParam(name).AsInt());
}

void TScriptTaskMgr::CallEvent(const std::string& eventAndFunction) {
  // With an empty argument list no parameter is set or read back, so the handler runs on its own
  // defaults, and the result is dropped.
  std::vector<TEventArg> none;
  se::Value result;
  TScriptMgr::CallEvent(eventAndFunction, none, result);
}

const TScriptEventInfo* TScriptTaskMgr::FindEvent(const std::string& name) const {
  return GetSupportEvents().FindTaskEvent(name);
}
int TScriptTaskMgr::EventCount() const { return GetSupportEvents().TaskEventCount(); }
const TScriptEventInfo& TScriptTaskMgr::EventAt(int index) const {
  return GetSupportEvents().TaskEvent(index);
}

std::string TaskScriptFolder(const std::string& taskDir) { return taskDir + "\\_script"; }

void RegisterTaskScripts() {
  model::SetTaskScriptsCreator([](model::TTask& task) -> std::unique_ptr<model::ITaskScripts> {
    // The manager is given the task by address, so the task has to outlive it.
    return std::make_unique<TScriptTaskMgr>(TaskScriptFolder(task.TaskDir), &task);
  });
}

}  // namespace tw::script
