#pragma once
// TScriptTaskMgr: the script manager of one task, over the task folder's "_script" folder with
// the task as its context. It answers the task events of the supported-event list and is the
// implementation of the task model's script seam: the model fires its events through it. The
// folder's files are held when the manager is made and each is read when a script first needs
// it: every script it compiles (events, commands, units) is taken from those bytes, judged by its
// guard as they are read; a file in a folder changed since the manager was made gives none.
#include <memory>
#include <string>

#include "core/ref.h"
#include "model/task/task_scripts_seam.h"
#include "platform/vcl/object.h"
#include "script/script_mgr.h"
#include "server/packages/task_script_files.h"

namespace tw::model {
class IContextCell;
class IReport;
class TCell;
class TReport;
class TTask;
}  // namespace tw::model

namespace tw::script {

class TScriptMethod;

class TScriptTaskMgr : public TScriptMgr, public model::ITaskScripts, public vcl::TObject {
 public:
  // folder: the task folder followed by "\_script".
  TScriptTaskMgr(std::string folder, model::TTask* task);

  // ITaskScripts: the event script exists and has the handler.
  bool HasEvent(const std::string& object, const std::string& event) override;
  // Sets "rpt" (the report entry's wrapper, class TReport), "cl" (a drawn cell as its cell
  // wrapper, class TContextCell) and "canvas" (when given), the texts, flags and numbers by name, runs the
  // handler and reads the texts, flags and numbers back.
  void Run(const std::string& object, const std::string& event,
           model::TScriptEventArgs& args) override;
  using TScriptMgr::CallEvent;
  void CallEvent(const std::string& eventAndFunction) override;
  // From the files as held when the manager was made (server::TTaskScriptFiles).
  bool ScriptExists(int kind, const std::string& name) const override;
  bool ReadScriptOfKind(int kind, const std::string& name, std::string& text) const override;

 protected:
  const TScriptEventInfo* FindEvent(const std::string& name) const override;
  int EventCount() const override;
  const TScriptEventInfo& EventAt(int index) const override;

 private:
  void SetReportParam(TScriptMethod& handler, model::TReport& report,
                      core::Ref<model::IReport>& keep);
  void SetCellParam(TScriptMethod& handler, model::TCell& cell,
                    core::Ref<model::IContextCell>& keep);
  model::TTask* Task_;
  std::shared_ptr<server::TTaskScriptFiles> Files_;
};

// The task folder's script folder.
std::string TaskScriptFolder(const std::string& taskDir);
// Installs the task scripts on every task made afterwards: a task makes its manager on first use.
void RegisterTaskScripts();

}  // namespace tw::script
