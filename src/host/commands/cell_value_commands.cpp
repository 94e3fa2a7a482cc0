// Cell value, cell listing, property, code and script commands of the base commander. Values
// are written through the workspace's script-facing sheets, so they pass the same checks,
// events and recalculation as values set by scripts.
#include <set>
#include <string>
#include <vector>

#include "core/cell_code.h"
#include "core/key_value.h"
#include "core/ref.h"
#include "core/string_map.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "model/value_check.h"
#include "platform/text/gbk.h"
#include "script/script_mgr.h"
#include "ui/dialogs/message_boxes.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/script_workspace.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

// A cell reference: "report->cell" or "report.cell" name the report, which then overrides the
// given one; without a report part the given one (or the current report when empty) stays.
void SplitCellReference(std::string& report, std::string& cell) {
  size_t arrow = cell.find("->");
  size_t dot = cell.find('.');
  if (arrow != std::string::npos) {
    report = cell.substr(0, arrow);
    cell = cell.substr(arrow + 2);
  } else if (dot != std::string::npos) {
    report = cell.substr(0, dot);
    cell = cell.substr(dot + 1);
  }
}

// The sheet of a loaded report of the open task (the current report for an empty name); none
// for a report the task has not loaded or that has no view.
core::Ref<view::IReportSheet> SheetOf(C& c, std::string report) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return nullptr;
  if (report.empty()) {
    model::TReportProxy* current = ws->GetCurrentReportProxy();
    if (!current) return nullptr;
    report = current->GetRptName();
  }
  model::TReportProxy* proxy = ws->Task()->FindReportProxy(report);
  if (!proxy || !proxy->GetReport()) return nullptr;
  return ws->GetWorkSpaceIntf().getSheet(proxy->GetRptName());
}

void cmdSetCellValue(C& c, const std::string& p) {
  std::string report = ParamOf(p, "rpt"), cell = ParamOf(p, "cell");
  SplitCellReference(report, cell);
  if (cell.empty()) return;
  core::Ref<view::IReportSheet> sheet = SheetOf(c, report);
  if (!sheet) return;
  sheet->setCellValue(cell, ParamOf(p, "value"), text::AnsiSameText(ParamOf(p, "force"), "true"));
}

void cmdGetCellValue(C& c, const std::string& p) {
  c.SetResult("");
  std::string report = ParamOf(p, "rpt"), cell = ParamOf(p, "cell");
  SplitCellReference(report, cell);
  if (cell.empty()) return;
  if (core::Ref<view::IReportSheet> sheet = SheetOf(c, report)) c.SetResult(sheet->getCellValue(cell));
}

// Whether the report's view refuses the value of its cell: the cell may not be changed
// (unless forced) or does not take the text as its value (a non-number for a number cell). A
// name that is no data cell of the report is not refused: it writes nothing.
bool RefusesValue(view::TAbstractReportEditor* view, const std::string& cell, const std::string& value, bool force) {
  model::TContextCell* context = view && view->Report() ? view->Report()->GetDraw().getContextCellByName(cell) : nullptr;
  model::TDataCell* data = context ? context->ShownData() : nullptr;
  if (!data) return false;
  std::string reason;
  if (!force && !view->CanChangeCell(context, reason, false, false)) return true;
  return !model::GivenCellValue(model::ValueShapeOf(*data), value);
}

// Pairs cell=value written into the report named by "rpt"; with "bk" 1 or more into the planar
// row of that record number. Every value the report takes is written; those it refuses are
// named afterwards in the error.
void cmdSetReportCellValues(C& c, const std::string& p) {
  core::TStringMap pairs(";", "=");
  pairs.mergeStr(p);
  std::string report = pairs.getValueDef("rpt", "");
  if (report.empty()) return;
  core::Ref<view::IReportSheet> sheet = SheetOf(c, report);
  if (!sheet) return;
  int bk = 0;
  core::LoadIntParam(p, "bk", &bk);
  const bool force = text::AnsiSameText(pairs.getValueDef("force", ""), "true");
  view::TRpWorkSpace& ws = *c.Workspace();
  view::TAbstractReportEditor* view = ws.GetTaskBook().GetReportView(report);
  std::string refused;
  for (int i = 0; i < pairs.count(); ++i) {
    const std::string name = pairs.getValueName(i), value = pairs.getValue(i);
    if (std::string("rpt,bk,force").find(text::AnsiLowerCase(name)) != std::string::npos) continue;
    if (RefusesValue(view, name, value, force)) {
      refused += (refused.empty() ? "" : ";") + name + "=" + value;
      continue;
    }
    if (bk < 1) sheet->setCellValue(name, value, force);
    else sheet->SetRowCellValue(name, value, force, bk);
  }
  RunNested(c, "InitTCCache");
  if (view::TAbstractReportEditor* focused = ws.GetFocusedView()) {
    focused->Invalidate();
    if (auto* planar = dynamic_cast<view::TReportEditor2*>(focused)) planar->RefreshViews();
  }
  if (!refused.empty()) throw core::Exception("以下表元的值没有写入:" + refused);
}

// Whether the cell matches one of the upper-cased kinds.
bool CellOfKind(const model::TContextCell& cell, const std::vector<std::string>& kinds) {
  const model::TDataCell* data = cell.ShownData();
  for (const std::string& kind : kinds) {
    if (kind == "ALL") return true;
    if (kind == "DATA") {
      if (data) return true;
    } else if (kind == "TEXT") {
      std::string type = cell.GetCell() ? cell.GetCell()->GetCellType() : std::string();
      if (!data && (type.empty() || type == "bias")) return true;
    } else if (data && kind.size() == 1 && kind[0] == data->GetDataType()) {
      return true;
    }
  }
  return false;
}

// Each cell that begins its area, row by row: visit(row, col, cell).
template <class F>
void EachCell(model::TReportDraw& draw, F visit) {
  for (int row = 0; row < draw.getRowCount(); ++row)
    for (int col = 0; col < draw.getColCount(); ++col) {
      model::TContextCell* cell = draw.getContextCell(row, col);
      if (cell && cell->getRow() == row && cell->getCol() == col) visit(row, col, *cell);
    }
}

std::string JoinNames(const std::vector<std::string>& names, const std::string& sep) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : sep) + name;
  return out;
}

void cmdGetCells(C& c, const std::string& p) {
  c.SetResult("");
  std::string trimmed = model::TrimText(p);
  view::TReportView* view = c.Workspace() ? c.Workspace()->GetCurrentView() : nullptr;
  if (trimmed.empty() || !view || !view->Report()) return;
  std::vector<std::string> kinds;
  core::SplitToArray(&kinds, text::AnsiUpperCase(trimmed), ",");
  for (std::string& kind : kinds) kind = model::TrimText(kind);
  std::vector<std::string> names;
  std::set<std::string> seen;
  EachCell(view->Report()->GetDraw(), [&](int, int, model::TContextCell& cell) {
    if (CellOfKind(cell, kinds) && seen.insert(cell.GetName()).second) names.push_back(cell.GetName());
  });
  c.SetResult(JoinNames(names, ","));
}

void cmdGetSelectCells(C& c, const std::string& p) {
  c.SetResult("");
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  auto flag = [&p](const char* name, bool fallback) {
    std::string value;
    return core::LoadParam(p, name, &value) ? value == "true" : fallback;
  };
  const bool dataOnly = flag("onlydatacell", true), withReport = flag("includeRpt", true);
  const bool fieldNames = flag("isdbfield", false), allReports = flag("allreport", false);
  std::string sep = ",", kinds;
  core::LoadParam(p, "sep", &sep);
  core::LoadParam(p, "celltypes", &kinds);
  std::vector<std::string> parts;
  view::TRpTaskBook& book = ws->GetTaskBook();
  if (allReports) {
    for (int i = 0; i < book.GetViewCount(); ++i)
      parts.push_back(book.GetView(i)->GetSelectedCellNames(dataOnly, sep, fieldNames, kinds, withReport));
  } else if (view::TAbstractReportEditor* view = ws->GetCurrentView()) {
    parts.push_back(view->GetSelectedCellNames(dataOnly, sep, fieldNames, kinds, withReport));
  }
  parts.push_back(book.GetInplaceSelectedCells(dataOnly, sep, fieldNames, kinds, withReport, sep));
  std::vector<std::string> filled;
  for (const std::string& part : parts)
    if (!part.empty()) filled.push_back(part);
  c.SetResult(JoinNames(filled, sep));
}

// The cell of the current view's report for a reference.
model::TContextCell* CurrentReportCell(C& c, const std::string& reference) {
  view::TReportView* view = c.Workspace() ? c.Workspace()->GetCurrentView() : nullptr;
  if (!view || !view->Report()) return nullptr;
  std::string report, cell = reference;
  SplitCellReference(report, cell);
  return view->Report()->GetDraw().getContextCellByName(cell);
}

void cmdGetCellType(C& c, const std::string& p) {
  model::TContextCell* cell = CurrentReportCell(c, p);
  if (!cell) return;
  model::TDataCell* data = cell->ShownData();
  c.SetResult(data ? std::string(1, data->GetDataType()) : "text");
}

void cmdGetCellDetailName(C& c, const std::string& p) {
  model::TContextCell* cell = CurrentReportCell(c, p);
  if (cell && cell->GetCell()) c.SetResult(cell->GetCell()->GetDetailName());
}

// The first cell of the last row of the report whose "addprops" holds the text.
std::string CellByAddProperty(model::TReport& report, const std::string& lowered) {
  std::string found;
  int foundRow = -1;
  EachCell(report.GetDraw(), [&](int row, int, model::TContextCell& cell) {
    if (row == foundRow || !cell.GetCell()) return;
    if (text::AnsiLowerCase(cell.GetCell()->GetPropValue("addprops")).find(lowered) == std::string::npos) return;
    found = cell.GetName();
    foundRow = row;
  });
  return found;
}

// The current report first, then the data reports in order; the first report with such a cell
// answers.
void cmdGetCellNameByAddProperty(C& c, const std::string& p) {
  c.SetResult("");
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  const std::string lowered = text::AnsiLowerCase(p);
  if (view::TAbstractReportEditor* view = ws->GetCurrentView())
    if (view->Report()) c.SetResult(CellByAddProperty(*view->Report(), lowered));
  model::TTask& task = *ws->Task();
  for (int i = 0; c.Result().empty() && i < task.GetDataReportCount(); ++i)
    if (model::TReport* report = task.GetDataReportProxy(i)->GetReport())
      c.SetResult(CellByAddProperty(*report, lowered));
}

// "A1:C3" (optionally "report->" in front): the names of the cells that begin an area of the
// range, row by row; the corners may come in either order.
void cmdExpandCellArray(C& c, const std::string& p) {
  c.SetResult("");
  std::string range = p, prefix;
  size_t arrow = range.find("->");
  if (arrow != std::string::npos) {
    prefix = range.substr(0, arrow);
    range = range.substr(arrow + 2);
  }
  size_t colon = range.find(':');
  if (colon == std::string::npos) return;
  int r1, c1, r2, c2;
  if (!core::GetRowColByCellName(range.substr(0, colon), &r1, &c1) || c1 < 0) return;
  if (!core::GetRowColByCellName(range.substr(colon + 1), &r2, &c2) || c2 < 0) return;
  model::TReport* report = nullptr;
  view::TRpWorkSpace* ws = c.Workspace();
  if (!prefix.empty() && ws && ws->HasTask()) {
    if (model::TReportProxy* proxy = ws->Task()->FindReportProxy(prefix)) report = proxy->GetReport();
  } else if (ws && ws->GetCurrentView()) {
    report = ws->GetCurrentView()->Report();
  }
  if (!report) return;
  model::TReportDraw& draw = report->GetDraw();
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (int row = std::min(r1, r2); row <= std::max(r1, r2); ++row)
    for (int col = std::min(c1, c2); col <= std::max(c1, c2); ++col) {
      if (row >= draw.getRowCount() || col >= draw.getColCount()) continue;
      model::TContextCell* cell = draw.getContextCell(row, col);
      if (!cell || cell->getRow() != row || cell->getCol() != col) continue;
      std::string name = (prefix.empty() ? "" : prefix + "->") + cell->GetName();
      if (seen.insert(name).second) names.push_back(name);
    }
  c.SetResult(JoinNames(names, ","));
}

void cmdGetProperty(C& c, const std::string& p) {
  if (c.Workspace() && c.Workspace()->HasTask()) c.SetResult(c.Workspace()->Task()->getPropertys().getValueDef(p, ""));
}

// "group code [column]": the code's text in that column.
void cmdGetCodeText(C& c, const std::string& p) {
  c.SetResult("");
  size_t blank = p.find(' ');
  if (p.empty() || blank == std::string::npos || !c.Workspace() || !c.Workspace()->HasTask()) return;
  std::string group = p.substr(0, blank), rest = p.substr(blank + 1), code = rest, column;
  size_t second = rest.find(' ');
  if (second != std::string::npos) {
    code = rest.substr(0, second);
    column = model::TrimText(rest.substr(second + 1));
  }
  if (group.empty() || code.empty()) return;
  model::TCode* codes = c.Workspace()->Task()->GetCodeMgr().findCode(group, false);
  if (!codes) return;
  int index = 0;
  try {
    index = column.empty() ? 0 : std::stoi(column);
  } catch (const std::exception&) {
    index = 0;
  }
  c.SetResult(codes->GetCodeTextByname(code, index));
}

void cmdReloadCodeDictionary(C& c, const std::string&) {
  if (c.Workspace() && c.Workspace()->HasTask()) c.Workspace()->Task()->ReloadCodeDictionary();
}

void cmdRunScript(C& c, const std::string& p) {
  model::TTask* task = c.Workspace() ? c.Workspace()->Task() : nullptr;
  script::TScriptMgr* taskMgr = task ? dynamic_cast<script::TScriptMgr*>(task->GetScriptMgr()) : nullptr;
  script::RunScriptCommand(p, taskMgr);
}

// The cell clicked or edited last, as "report.cell" ("Other." in front for cells that are not
// numbers).
void cmdGetCellName(C& c, const std::string&) { c.SetResult(view::LastEditedCellText()); }

void cmdResetCellName(C& c, const std::string& p) {
  if (!c.Workspace() || !c.Workspace()->HasTask()) return;
  view::ResetLastEditedCell();
  view::SetLastEditedCellRemembered(p == "1");
}

// Marks the unit's questionnaire as submitted, once the information table says that it is
// complete and the user agrees; the task's setting "checkdcsubmit" names the report, its mark
// cell and the completion cell of the information table.
void cmdSubmitDcwjTag(C& c, const std::string&) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  model::TTask& task = *ws.Task();
  if (task.CurrentBbh.id.size() < 15) {
    ui::ShowInformation("该用户无需提交调查问卷");
    return;
  }
  const std::string settings = task.AddProps().getValueDef("checkdcsubmit", "");
  if (settings.empty()) {
    ui::ShowInformation("该任务没有配置问卷调查扩展参数");
    return;
  }
  const std::string report = ParamOf(settings, "dc"), mark = ParamOf(settings, "subcel"),
                    done = ParamOf(settings, "dctag");
  if (report.empty() || mark.empty() || done.empty()) return;
  model::TReportProxy* proxy = task.FindReportProxy(report);
  model::TReport* questionnaire = proxy ? proxy->GetReport() : nullptr;
  if (!questionnaire) return ui::ShowInformation("无法找到问卷调查表:" + report);
  if (!questionnaire->FindDataCell(mark)) return ui::ShowInformation("无法找到问卷调查表上报标记表元:" + mark);
  if (!task.CanEditCell(*questionnaire, mark)) return ui::ShowInformation("调查问卷表上报标记表元不允许编辑");
  RunNested(c, "CalculateAll");
  model::TReport* info = task.XxbProxy() ? task.XxbProxy()->GetReport() : nullptr;
  if (!info) return ui::ShowInformation("无法找到信息表");
  model::TCell* tag = info->FindCell(done);
  if (!tag || model::TrimText(tag->GetDisplayText()) != "1")
    return ui::ShowInformation("调查问卷尚未填写完整，请检查");
  if (!ui::ConfirmYesNo("您的调查问卷已填写完整，提交后将不能再修改，是否继续?")) return;
  if (core::Ref<view::IReportSheet> sheet = SheetOf(c, proxy->GetRptName())) sheet->setCellValue(mark, "true", false);
}

}  // namespace

void AddCellValueCommands(TCommandTable& table) {
  table.Add<C>("SetCellValue", cmdSetCellValue);
  table.Add<C>("GetCellValue", cmdGetCellValue);
  table.Add<C>("setReportCellValues", cmdSetReportCellValues);
  table.Add<C>("getCells", cmdGetCells);
  table.Add<C>("GetSelectCells", cmdGetSelectCells);
  table.Add<C>("getCellType", cmdGetCellType);
  table.Add<C>("getCellDetailName", cmdGetCellDetailName);
  table.Add<C>("getCellNameByAddProperty", cmdGetCellNameByAddProperty);
  table.Add<C>("expandcellarray", cmdExpandCellArray);
  table.Add<C>("getproperty", cmdGetProperty);
  table.Add<C>("GetCodeText", cmdGetCodeText);
  table.Add<C>("ReloadCodedictionary", cmdReloadCodeDictionary);
  table.Add<C>("RunScript", cmdRunScript);
  table.Add<C>("GetCellName", cmdGetCellName);
  table.Add<C>("resetCellName", cmdResetCellName);
  table.Add<C>("submitdcwjtag", cmdSubmitDcwjTag);
}

}  // namespace tw::host
