// The enabled-state methods of the base commander and refreshCmdCtrls.
#include "host/commander/base_commander.h"
#include "host/commands/command_groups.h"

namespace tw::host {

namespace {

bool enbClear(TRpBaseCommander& c, const std::string&) { return c.UnitCurrent() && c.CellsSelected(); }
bool enbTaskView(TRpBaseCommander& c, const std::string&) { return c.TaskViewOpen(); }
void cmdRefreshCmdCtrls(TRpBaseCommander& c, const std::string&) { c.RefreshCmdCtrls(); }

}  // namespace

void AddBaseStateCommands(TCommandTable& table) {
  table.AddEnb<TRpBaseCommander>("clear", enbClear);
  table.AddEnb<TRpBaseCommander>("InforPanelSwitch", enbTaskView);
  table.AddEnb<TRpBaseCommander>("RowColHeaderSwitch", enbTaskView);
  table.AddEnb<TRpBaseCommander>("SetTabSetCaption", enbTaskView);
  table.Add<TRpBaseCommander>("refreshCmdCtrls", cmdRefreshCmdCtrls);
}

}  // namespace tw::host
