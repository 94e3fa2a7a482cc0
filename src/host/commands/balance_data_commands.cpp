// The plug-in commander's rounding-balance data commands: the server's balance of the current
// unit, the choice of the balance way, switching the server to the balance data set and back,
// and the task's initial state.
#include <string>

#include "core/key_value.h"
#include "engine/balance/balance_way.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "host/commands/temp_file.h"
#include "host/commands/unit_package.h"
#include "model/cell.h"
#include "model/task/measurement_units.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "server/rp_server.h"
#include "server/values/cell_values_pool.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

// "getdata" sends the current unit's package of all reports; the answer is the server's reply
// text. The temporary package goes on every path; only "fn", about to be written, is deleted.
void cmdGetBalanceData(C& c, const std::string& p) {
  const std::string act = ParamOf(p, "act"), fn = ParamOf(p, "fn");
  if (!fn.empty() && vcl::FileExists(fn)) vcl::DeleteFile(fn);
  TTempFile package;
  std::string packageFile;
  if (act == "getdata") {
    TUnitPackageOptions options;
    options.allReports = true;
    options.zip = false;
    MakeUnitPackage(c, package.name, options, nullptr);
    packageFile = package.name;
  }
  bool cancel = false;
  core::LoadBoolParam(p, "cancel", &cancel);
  // The workspace names the unit "bbh"; the page "userid".
  std::string unit = ParamOf(p, "userid");
  if (unit.empty()) unit = ParamOf(p, "bbh");
  c.SetResult(c.Server().Balance(act, c.TaskId, ParamOf(p, "bbq"), ParamOf(p, "processguid"), cancel, unit,
                                 ParamOf(p, "btype"), ParamOf(p, "adjusttounit"), "plugin", packageFile, fn));
}

void cmdBalanceWaySelect(C& c, const std::string& p) {
  bool hasData = true;
  core::LoadBoolParam(p, "hasbbhdata", &hasData);
  c.SetResult(engine::SelectBalanceWay(hasData));
}

// The data set the balanced figures are submitted to.
std::string BalanceDataset(C& c) {
  model::TTask* task = c.Task();
  std::string name = task ? task->Units().UnitCodeToDatasetName(task->BalanceUnitCode) : std::string();
  return name.empty() ? "SWPH" : name;
}

void cmdSetroundBalance(C& c, const std::string& p) {
  if (p == "close") {
    c.Server().SetDatasetName(c.SavedDatasetName);
  } else {
    c.SavedDatasetName = c.Server().DatasetName();
    c.Server().SetDatasetName(BalanceDataset(c));
  }
  if (c.Pool()) c.Pool()->Clear(true);
}

void cmdSetInitState(C& c, const std::string& p) {
  c.InitState = p;
  model::CellPermissionEditMode = false;
  model::QueryInputMode = false;
  const bool balanceSet = c.Workspace() && text::AnsiSameText(c.Workspace()->DataSetName(), "swph");
  if (text::AnsiSameText(p, "swph") || balanceSet) RunNested(c, "InitRoundBalance");
}

}  // namespace

void AddBalanceDataCommands(TCommandTable& table) {
  table.Add<C>("GetBalanceData", cmdGetBalanceData);
  table.Add<C>("BalanceWaySelect", cmdBalanceWaySelect);
  table.Add<C>("SetroundBalance", cmdSetroundBalance);
  table.Add<C>("SetInitState", cmdSetInitState);
}

}  // namespace tw::host
