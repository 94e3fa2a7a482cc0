// The task's script events the workspace runs, and its notice handler.
#include <algorithm>
#include <exception>

#include "core/key_value.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "view/workspace/workspace.h"

namespace tw::view {

// args is the caller's own object, so a value a handler sets there can be read back after the
// return, as RunInitDataPlans does with needCalc. Without a task, a script manager or a handler
// for the event, args stays as the caller filled it.
void TRpWorkSpace::RunScriptEvent(const std::string& eventClass, const std::string& event,
                                  model::TScriptEventArgs& args) {
  if (!task_) return;
  model::ITaskScripts* scripts = task_->GetScriptMgr();
  if (!scripts || !scripts->HasEvent(eventClass, event)) return;
  scripts->Run(eventClass, event, args);
}

void TRpWorkSpace::RunScriptEvent(const std::string& eventClass, const std::string& event) {
  model::TScriptEventArgs args;
  RunScriptEvent(eventClass, event, args);
}

void TRpWorkSpace::BeforePost(model::TReportProxy& proxy) {
  model::TScriptEventArgs args;
  args.Report = proxy.GetReport();
  RunScriptEvent("onEditReport", "onBeforePost", args);
  if (Hooks.OnBeforePost) Hooks.OnBeforePost(&proxy);
}

void TRpWorkSpace::AfterPost(model::TReportProxy& proxy, int bookmark) {
  // A report posted again while its own event runs (also from a nested event of another
  // report) does not run the event again: the chain of posting reports is kept, not only the
  // innermost one.
  const std::string name = proxy.GetRptName();
  if (std::find(postingReports_.begin(), postingReports_.end(), name) != postingReports_.end())
    return;
  postingReports_.push_back(name);
  // Names come off in the reverse order of going on, because a nested AfterPost ends before the
  // outer one. The destructor also runs when the script throws, so a later post of the report can
  // run the event again.
  struct Guard {
    std::vector<std::string>& chain;
    ~Guard() { chain.pop_back(); }
  } guard{postingReports_};
  model::TScriptEventArgs args;
  args.Report = proxy.GetReport();
  if (bookmark >= 0) args.Numbers.emplace_back("databk", bookmark);
  RunScriptEvent("onEditReport", "onAfterPost", args);
}

void TRpWorkSpace::SaveProxyData(model::TReportProxy& proxy) {
  BeforePost(proxy);
  proxy.SaveCurrentData();
  // Read after the save, so it is the record the dataset stands on by then. Without a dataset it
  // is -1, and AfterPost leaves out databk.
  const int bookmark = proxy.Dataset() ? proxy.Dataset()->GetRecNo() : -1;
  AfterPost(proxy, bookmark);
}

void TRpWorkSpace::HandleNotice(vcl::TObject* sender, const std::string& name, std::string& result,
                                const std::string& param) {
  result.clear();
  // Both post notices end here, even when the report is not found, and do not reach OnNotify.
  // onBeforePost takes the bare report name as param, onAfterPost the named values rpt and bk.
  if (name == "onBeforePost" || name == "onAfterPost") {
    const bool before = name == "onBeforePost";
    const std::string report = before ? param : core::GetParam(param, "rpt");
    model::TReportProxy* proxy = task_ ? task_->FindReportProxy(report) : nullptr;
    if (!proxy) return;
    if (before) {
      BeforePost(*proxy);
    } else {
      int bookmark = -1;
      // stoi throws on text without a leading number; that counts as no bookmark, and the event
      // still runs.
      try {
        bookmark = std::stoi(core::GetParam(param, "bk"));
      } catch (const std::exception&) {
        bookmark = -1;
      }
      AfterPost(*proxy, bookmark);
    }
    return;
  }
  if (Hooks.OnNotify) Hooks.OnNotify(sender, name, result, param);
}

void TRpWorkSpace::Notify(const std::string& event, const std::string& param) {
  std::string result;
  HandleNotice(this, event, result, param);
}

}  // namespace tw::view
