#pragma once
// The link cells of the open task: a click on a cell that links to a page, a dialog or a page
// script sends the expanded target to the page.
#include <string>

namespace tw::model {
class TContextCell;
}

namespace tw::host {

class TRpPlugInCommander;

// Installs the workspace's link-cell hook (nothing without a workspace).
void InstallLinkCellHandler(TRpPlugInCommander& c);

// The target with its macros ("@bbq", "@bbh", "@btype", "@rpt", "@taskid", "@cl", "@bk",
// "@dataset", any case) replaced and each "<%= expression %>" block replaced by the value of
// the expression in the cell's report, its macros given as quoted texts (an expression that
// fails gives ''). Values are never expanded again, so the expansion always ends; a "<%="
// without "%>" stays as it is.
std::string ExpandLinkTarget(TRpPlugInCommander& c, model::TContextCell& cell, const std::string& target);

}  // namespace tw::host
