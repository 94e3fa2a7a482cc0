// The commands through which the cell-value pool asks the server: server values, login
// information and the sums of child units.
#include <string>

#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "server/values/value_commands.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

void cmdGetServerValues(C& c, const std::string& p) { c.SetResult(server::GetServerValuesCommand(c.Server(), p)); }
void cmdGetLoginInfs(C& c, const std::string& p) { c.SetResult(server::GetLoginInfsCommand(c.Server(), p)); }
void cmdSumChild(C& c, const std::string& p) { c.SetResult(server::SumChildCommand(c.Server(), p)); }

}  // namespace

void AddPlugInValueCommands(TCommandTable& table) {
  table.Add<C>("getServerValues", cmdGetServerValues);
  table.Add<C>("getLoginInfs", cmdGetLoginInfs);
  table.Add<C>("sumChild", cmdSumChild);
}

}  // namespace tw::host
