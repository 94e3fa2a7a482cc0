/*
 * Fills a command table by passing it in turn to one registration function per group, from two
 * separate lists. Neither list calls the other, so a table given to one gets none of the other's
 * groups from it.
 */
#include "host/commands/command_groups.h"

namespace tw::host {

void AddBaseCommandGroups(TCommandTable& table) {
  AddBaseStateCommands(table);
  AddPropertyCommands(table);
  AddCalcCommands(table);
  AddCellValueCommands(table);
  AddAuditCommands(table);
  AddPrintCommands(table);
  AddExcelCommands(table);
  AddAdjustCommands(table);
  AddFindCommands(table);
  AddPlanarRowCommands(table);
  AddMasterDetailCommands(table);
  AddQbeFormCommands(table);
  AddQbeModeCommands(table);
  AddPlanarDisplayCommands(table);
  AddEditCommands(table);
  AddNavigationCommands(table);
  AddViewSwitchCommands(table);
  AddBalanceCommands(table);
}

// Declaring a group in the header registers nothing: its handlers reach the table through the call
// here.
void AddPlugInCommandGroups(TCommandTable& table) {
  AddPlugInServerCommands(table);
  AddPlugInTaskCommands(table);
  AddPlugInStartUpCommands(table);
  AddPlugInValueCommands(table);
  AddPlugInPageCommands(table);
  AddPlugInStateCommands(table);
  AddGuiSkinCommands(table);
  AddSubmitCommands(table);
  AddLockCommands(table);
  AddDataPackageCommands(table);
  AddLoadDataCommands(table);
  AddServerQueryCommands(table);
  AddBalanceDataCommands(table);
  AddDataFetchCommands(table);
}

}  // namespace tw::host
