#pragma once
// The command groups of the commanders. A group is one file of src/host/commands/ with one
// function that adds its "cmd" and "enb" methods to the table of its commander class; the
// lists in command_groups.cpp name every group once.
namespace tw::host {

class TCommandTable;

// Every group of TRpBaseCommander (state methods, editing, view, calculation ... commands).
void AddBaseCommandGroups(TCommandTable& table);
// Every group of TRpPlugInCommander (start-up, task, login, unit, page ... commands).
void AddPlugInCommandGroups(TCommandTable& table);

// ---- the groups
void AddBaseStateCommands(TCommandTable& table);
void AddPropertyCommands(TCommandTable& table);
void AddCalcCommands(TCommandTable& table);
void AddCellValueCommands(TCommandTable& table);
void AddAuditCommands(TCommandTable& table);
void AddPrintCommands(TCommandTable& table);
void AddExcelCommands(TCommandTable& table);
void AddAdjustCommands(TCommandTable& table);
void AddFindCommands(TCommandTable& table);
void AddPlugInServerCommands(TCommandTable& table);
void AddPlugInTaskCommands(TCommandTable& table);
void AddPlugInStartUpCommands(TCommandTable& table);
void AddPlugInValueCommands(TCommandTable& table);
void AddPlugInPageCommands(TCommandTable& table);
void AddPlugInStateCommands(TCommandTable& table);
void AddGuiSkinCommands(TCommandTable& table);
void AddSubmitCommands(TCommandTable& table);
void AddLockCommands(TCommandTable& table);
void AddDataPackageCommands(TCommandTable& table);
void AddLoadDataCommands(TCommandTable& table);
void AddServerQueryCommands(TCommandTable& table);
void AddBalanceDataCommands(TCommandTable& table);
void AddDataFetchCommands(TCommandTable& table);
void AddPlanarRowCommands(TCommandTable& table);
void AddMasterDetailCommands(TCommandTable& table);
void AddQbeFormCommands(TCommandTable& table);
void AddQbeModeCommands(TCommandTable& table);
void AddPlanarDisplayCommands(TCommandTable& table);
void AddEditCommands(TCommandTable& table);
void AddNavigationCommands(TCommandTable& table);
void AddViewSwitchCommands(TCommandTable& table);
void AddBalanceCommands(TCommandTable& table);

}  // namespace tw::host
