// The base commander's view of the workspace: state predicates, checked answers, the busy flag
// and the header marks. The workspace class is still being built; until it is wired in, every
// answer is the one for a commander without a workspace.
#include "host/commander/base_commander.h"

namespace tw::host {

bool TRpBaseCommander::TaskViewOpen() { return false; }
bool TRpBaseCommander::UnitCurrent() { return false; }
bool TRpBaseCommander::CellsSelected() { return false; }
bool TRpBaseCommander::PlanarFocused() { return false; }
bool TRpBaseCommander::PlanarRowReady() { return false; }
view::TReportView* TRpBaseCommander::FocusedView() { return nullptr; }
view::TReportView* TRpBaseCommander::CurrentView() { return FocusedView(); }
bool TRpBaseCommander::WorkspaceBusy() { return false; }
bool TRpBaseCommander::HasChangedReports() { return false; }
bool TRpBaseCommander::IsWorkspaceChecked(const std::string&, const std::string&) { return false; }
void TRpBaseCommander::MarkFocusInHeaders(const std::string&, const std::string&) {}

}  // namespace tw::host
