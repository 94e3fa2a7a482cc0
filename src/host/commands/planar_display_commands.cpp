// Display commands of variable-length reports: which rows show (display condition), in which
// order (sort fields) and which page of them (paging).
#include <string>
#include <vector>

#include "core/key_value.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/report_views.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

// A report without an open view is no error: its proxy already holds the new condition or order,
// and there is nothing to redraw.
void RefreshView(C& c, const std::string& report) {
  if (view::TAbstractReportEditor* view = ViewOfReport(c, report)) view->RefreshViews();
}

// "<report>=<condition>": a condition that is no logical formula shows every row.
void cmdSetPlanarDisPlayCondition(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  // The first "=" ends the report's name, so the condition may hold more of them: "R1=A=3" gives
  // report "R1" and condition "A=3". Without any "=" nothing changes.
  const size_t equal = p.find('=');
  if (equal == std::string::npos) return;
  const std::string report = p.substr(0, equal);
  model::TReportProxy* proxy = ws.Task()->FindReportProxy(report);
  if (!proxy || !proxy->GetReport()) return;
  proxy->SetDataFilterQuiet(p.substr(equal + 1));
  RefreshView(c, report);
}

void cmdShowPlanarData(C& c, const std::string& p) {
  // Runs the command above by its registered name with the same parameter, and passes its answer
  // on as this command's own.
  c.SetResult(RunNested(c, "SetPlanarDisPlayCondition " + p));
}

void cmdSetPlanarSortFields(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  std::string report = ParamOf(p, "rpt");
  // Without "rpt" the order goes to the report in the current view, and only if that is a planar
  // one.
  if (report.empty()) {
    view::TReportEditor2* current = dynamic_cast<view::TReportEditor2*>(ws.GetCurrentView());
    if (!current || !current->GetReport2()) return;
    report = current->GetReport2()->Name;
  }
  model::TReportProxy* proxy = ws.Task()->FindReportProxy(report);
  if (!proxy || !proxy->GetReport()) return;
  // The pairs in their order ("!" twice flips twice), "rpt" left out.
  std::vector<std::string> pairs;
  core::SplitToArray(&pairs, p, ";");
  std::string fields;
  for (const std::string& pair : pairs) {
    std::string name = core::SplitAtChar(pair, '=').first;
    // For a name of blanks alone the first erase clears it (npos takes everything) and npos + 1
    // wraps to 0, so the second erase is harmless.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (text::AnsiSameText(name, "rpt")) continue;
    // The pair is added as it was written; the trimmed name serves only to recognise "rpt".
    // "rpt=R1;A=1;B=0" leaves "A=1;B=0".
    fields += (fields.empty() ? "" : ";") + pair;
  }
  proxy->AddSortFields(fields);
  RefreshView(c, report);
}

// The planar editor a page command moves: the named report's, else the focused one.
view::TReportEditor2* PagedEditor(C& c, const std::string& p) {
  // The workspace itself is not used. The call returns a reference, so there is no null to test,
  // and it comes before any editor is looked up.
  TaskWorkspace(c);
  std::string report = p;
  // Blanks around the name are cut, so a parameter of blanks alone also means the focused editor.
  report.erase(0, report.find_first_not_of(' '));
  report.erase(report.find_last_not_of(' ') + 1);
  return report.empty() ? FocusedPlanar(c) : PlanarEditorOf(c, report);
}

// As in the other page commands, no editor means nothing happens; no result is set either way.
void cmdPlanarPageFirst(C& c, const std::string& p) {
  if (view::TReportEditor2* editor = PagedEditor(c, p)) editor->Grid().GotoFirstPage();
}
void cmdPlanarPageUp(C& c, const std::string& p) {
  if (view::TReportEditor2* editor = PagedEditor(c, p)) editor->Grid().PriorPage();
}
void cmdPlanarPageNext(C& c, const std::string& p) {
  if (view::TReportEditor2* editor = PagedEditor(c, p)) editor->Grid().NextPage();
}
void cmdPlanarPageEnd(C& c, const std::string& p) {
  if (view::TReportEditor2* editor = PagedEditor(c, p)) editor->Grid().GotoLastPage();
}

}  // namespace

void AddPlanarDisplayCommands(TCommandTable& table) {
  // cmdShowPlanarData spells this name in its nested call, so the two must change together.
  table.Add<C>("SetPlanarDisPlayCondition", cmdSetPlanarDisPlayCondition);
  table.Add<C>("ShowPlanarData", cmdShowPlanarData);
  table.Add<C>("setPlanarSortFields", cmdSetPlanarSortFields);
  table.Add<C>("PlanarPageFirst", cmdPlanarPageFirst);
  table.Add<C>("PlanarPageUp", cmdPlanarPageUp);
  table.Add<C>("PlanarPageNext", cmdPlanarPageNext);
  table.Add<C>("PlanarPageEnd", cmdPlanarPageEnd);
}

}  // namespace tw::host
