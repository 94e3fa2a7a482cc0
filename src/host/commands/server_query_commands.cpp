// The plug-in commander's list and server-query commands: the reports still to send and the
// changed reports, the need-summary switch, and the generic queries of a server path whose
// answers go back to the page.
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "server/rp_server.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

void cmdAddNeedSubmitReport(C& c, const std::string& p) {
  if (!p.empty()) c.NeedSubmit.insert(text::AnsiUpperCase(p));
}

// "*" or nothing: every loaded report that holds balanced figures.
void cmdCollectBalanceNeedSubmitReports(C& c, const std::string& p) {
  if (!p.empty() && p != "*") {
    for (const std::string& name : NameList(p)) c.NeedSubmit.insert(name);
    return;
  }
  model::TTask& task = c.RequireTask();
  for (int i = 0; i < task.GetReportProxyCount(); ++i) {
    model::TReportProxy* entry = task.GetReportProxy(i);
    if (entry && entry->IsLoaded() && entry->GetReport()->BalanceFlag) c.NeedSubmit.insert(entry->RptName);
  }
}

void cmdGetUpdateReports(C& c, const std::string&) {
  c.SetResult(core::JoinStrings(std::vector<std::string>(c.NeedSubmit.begin(), c.NeedSubmit.end()), ","));
}

void cmdGetChangeReports(C& c, const std::string&) {
  c.SetResult(c.Workspace() ? core::JoinStrings(c.Workspace()->GetChangedReports(), ",") : std::string());
}

// The task's summary check reads "ignorneedsum"; the switch changes no stored option.
void cmdSetIgnorNeesSum(C& c, const std::string& p) {
  model::TTask& task = c.RequireTask();
  const bool changed = task.OptionsChanged;
  const bool ignore = text::AnsiLowerCase(ParamOf(p, "ignorneedsum")) == "true";
  task.Options().setValue("ignorneedsum", ignore ? "true" : "false");
  task.OptionsChanged = changed;
}

// A query goes to the server the session is logged in to: a path that names another host
// ("scheme://..." or "//host...") is refused.
std::string ServerPath(const std::string& p) {
  const bool twoSlashes = p.size() >= 2 && (p[0] == '/' || p[0] == '\\') && (p[1] == '/' || p[1] == '\\');
  if (p.find("://") != std::string::npos || twoSlashes) throw core::Exception("非法的服务器路径:" + p);
  return p;
}

void cmdQs(C& c, const std::string& p) { c.SetResult(c.Server().Query(ServerPath(p), true)); }

}  // namespace

void AddServerQueryCommands(TCommandTable& table) {
  table.Add<C>("AddNeedSubmitReport", cmdAddNeedSubmitReport);
  table.Add<C>("CollectBalanceNeedSubmitReports", cmdCollectBalanceNeedSubmitReports);
  table.Add<C>("getUpdateReports", cmdGetUpdateReports);
  table.Add<C>("getChangeReports", cmdGetChangeReports);
  table.Add<C>("setIgnorNeesSum", cmdSetIgnorNeesSum);
  table.Add<C>("Qs", cmdQs);
  table.Add<C>("ListserverData", cmdQs);
}

}  // namespace tw::host
