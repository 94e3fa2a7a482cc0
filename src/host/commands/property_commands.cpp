// setproperty: name=value pairs that set the commander's silence, the skin, the task's
// visibility and edit conditions or a task property, and the dotted forms: a report's data
// filter or sort fields, a cell's value or caption, a code's text. Values are stored as given,
// never evaluated here.
#include <string>
#include <vector>

#include "core/key_value.h"
#include "core/string_map.h"
#include "host/commander/base_commander.h"
#include "host/commands/command_groups.h"
#include "core/text_loader.h"
#include "model/cells/context_cell.h"
#include "model/cell.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/fixed_cells.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "platform/text/gbk.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

// report.datafilter / report.sortfields of a variable-length report.
void SetReportProperty(view::TRpWorkSpace& ws, model::TReportProxy& proxy, const std::string& kind,
                       const std::string& value) {
  // The kind is compared without regard to case. An unknown kind returns before the refresh below,
  // so the report is redrawn only after one of the two settings was replaced.
  if (text::AnsiSameText(kind, "datafilter"))
    proxy.SetDataFilter(value);
  else if (text::AnsiSameText(kind, "sortfields"))
    proxy.SetSortFields(value);
  else
    return;
  ws.RefreshReport(proxy.GetRptName());
}

// report.cell.value writes a data cell's value, report.cell.text a fixed cell's caption.
void SetCellProperty(view::TRpWorkSpace& ws, model::TReportProxy& proxy, const std::string& cellName,
                     const std::string& kind, const std::string& value) {
  // A proxy without a report and an unknown cell name both end as a null cell, which leaves
  // everything untouched.
  model::TReport* report = proxy.GetReport();
  model::TContextCell* cell = report ? report->GetDraw().getContextCellByName(cellName) : nullptr;
  if (!cell) return;
  if (text::AnsiSameText(kind, "value")) {
    // The value arrives escaped as attribute text and is unescaped before it is stored. A cell
    // that shows no data cell is skipped.
    if (model::TDataCell* data = cell->ShownData()) data->SetValue(core::UnescapeAttrValue(value));
  } else if (text::AnsiSameText(kind, "text")) {
    // The cast lets through only fixed cells, so a caption sent to another kind of cell changes
    // nothing.
    if (auto* fixed = dynamic_cast<model::TFixCell*>(cell->GetCell())) fixed->SetText(core::UnescapeAttrValue(value));
  } else {
    return;
  }
  // The book addresses a cell as report and cell name joined by an arrow, for example "R1->B2".
  ws.GetTaskBook().InvalidateCell(proxy.GetRptName() + "->" + cell->GetName());
}

// prefix.group.code.TEXTn: the code's text in column n.
void SetCodeProperty(model::TTask& task, const std::vector<std::string>& parts, const std::string& value) {
  // Reading parts[3] relies on the caller having checked for exactly four parts. The column is
  // upper-cased first, so "text2" works like "TEXT2".
  const std::string column = text::AnsiUpperCase(parts[3]);
  if (!column.starts_with("TEXT")) return;
  model::TCode* group = task.GetCodeMgr().findCode(parts[1], false);
  // A missing group and a missing code both give a negative index, so one test covers the two.
  int index = group ? group->indexOf(parts[2]) : -1;
  if (index < 0) return;
  int n = 0;
  // The digits after "TEXT" are read up to the first other character: "TEXT12" gives 1, then 1 *
  // 10 + 2 = 12. "TEXT" alone gives column 0.
  for (size_t i = 4; i < column.size() && column[i] >= '0' && column[i] <= '9'; ++i) n = n * 10 + (column[i] - '0');
  group->SetCodeText(index, n, value);
}

// The number of parts picks the target: "R1.datafilter" is a report setting, "R1.B2.value" a cell.
// Five or more parts do nothing. The caller must have made sure a task is open.
void SetDottedProperty(view::TRpWorkSpace& ws, const std::string& name, const std::string& value) {
  std::vector<std::string> parts;
  core::SplitToArray(&parts, name, ".");
  model::TTask& task = *ws.Task();
  // Four parts are handled before the report lookup, because the first part is then only a prefix
  // and need not name a report.
  if (parts.size() == 4) return SetCodeProperty(task, parts, value);
  model::TReportProxy* proxy = task.FindReportProxy(parts[0]);
  if (!proxy) return;
  if (parts.size() == 2) SetReportProperty(ws, *proxy, parts[1], value);
  if (parts.size() == 3) SetCellProperty(ws, *proxy, parts[1], parts[2], value);
}

// rowvisible / colvisible / celleditable replace the stored condition the task reads.
bool SetCondition(view::TRpWorkSpace& ws, const std::string& name, const std::string& value) {
  // This is a reference to the task's own conditions, so the assignments below change the task
  // directly.
  model::TTaskVisibleAndEditCondition& conditions = ws.Task()->VisibilityFormulas;
  if (text::AnsiSameText(name, "rowvisible"))
    conditions.rowVisibleHz = value;
  else if (text::AnsiSameText(name, "colvisible"))
    conditions.colVisibleHz = value;
  else if (text::AnsiSameText(name, "celleditable"))
    conditions.cellEditHz = value;
  else
    return false;
  // The new text must be in place before the expressions are loaded again, and the view is
  // invalidated last so that it redraws with them.
  ws.Task()->LoadRowColExps();
  ws.Task()->OptionsChanged = true;
  if (view::TAbstractReportEditor* view = ws.GetCurrentView()) view->Invalidate();
  return true;
}

// Pairs are handled one by one in the map's order, for example "silent=true;R1.B2.value=5". A pair
// that cannot be applied is passed over without stopping the rest.
void cmdSetProperty(TRpBaseCommander& c, const std::string& p) {
  core::TStringMap pairs(";", "=");
  pairs.mergeStr(p);
  for (int i = 0; i < pairs.count(); ++i) {
    std::string name = pairs.getValueName(i), value = pairs.getValue(i);
    const bool task = c.Workspace() && c.Workspace()->HasTask();
    // Only the name is searched for a dot, so a value such as 1.5 does not matter. Without a task
    // a dotted name is dropped, and it never becomes a task property.
    if (name.find('.') != std::string::npos) {
      if (task) SetDottedProperty(*c.Workspace(), name, value);
      continue;
    }
    // SetCondition returns true when the name was one of its three, which ends the work on this
    // pair. Without a task those names fall through and have no effect.
    if (task && SetCondition(*c.Workspace(), name, value)) continue;
    if (text::AnsiSameText(name, "silent")) {
      // Only the exact text "true" switches silence on; anything else, "True" included, switches
      // it off. The workspace is told as well, if there is one.
      c.Silent = value == "true";
      if (c.Workspace()) c.Workspace()->SetSilentMode(c.Silent);
    } else if (text::AnsiSameText(name, "skins")) {
      c.LoadSkinFile(value);
    } else if (task) {
      // Any name not recognised above is stored as a task property, so a misspelt one is kept
      // there and not reported.
      c.Workspace()->Task()->getPropertys().setValue(name, value);
    }
  }
}

}  // namespace

void AddPropertyCommands(TCommandTable& table) { table.Add<TRpBaseCommander>("setproperty", cmdSetProperty); }

}  // namespace tw::host
