// The magnitude adjustment and the batch value of the base commander: one formula ("self()"
// for each cell) applied to the selected number cells of a fixed report or of the chosen rows
// of a variable-length report, or one typed value written into the chosen rows' selected
// cells. The cells that refuse their new value are listed in a text file the user may open.
#include <functional>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/file_funcs.h"

#include "core/number_text.h"
#include "core/rp_property.h"
#include "core/work_folders.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/report_views.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "output/tools/adjust_cell_data.h"
#include "output/tools/adjust_cell_form.h"
#include "platform/text/win_path.h"
#include "platform/win/window.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/shell_open.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/script_workspace.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

constexpr const char* kHistoryKey = "adjustcelldata";
constexpr const char* kNumberKinds = "I,N";

// An empty cell whose new value reads as 0 (an unreadable text counts as 0) stays empty.
std::string KeepEmptyEmpty(const std::string& current, const std::string& value) {
  if (!current.empty()) return value;
  return core::ParseFloatDef(value, 0) == 0 ? "" : value;
}

// An empty value, or one the cell accepts (prefix and suffix stripped, length and type checked).
bool Accepts(const model::TDataCell* cell, const std::string& value) {
  std::string checked = value, message;
  return value.empty() || (cell && cell->ValidateText(checked, message, ""));
}

// Lines "name\tvalue" of the refused cells, shown in a temporary text file when the user asks.
void OfferFailures(const std::vector<std::string>& failures, const std::string& question, const std::string& header) {
  if (failures.empty() || !ui::ConfirmYesNo(question)) return;
  const std::string file = core::getTempFileName(".txt");
  {
    std::string lines = header + "\r\n";
    for (const std::string& line : failures) lines += line + "\r\n";
    core::str2file(lines, file);
  }
  ui::ShellOpenFile(file);
}

void OfferAdjustFailures(const std::vector<std::string>& failures) {
  OfferFailures(failures, "调整后，某些表元的值超过设定的数据长度，是否查看详情?", "表元名\t调整后表元值");
}

// The adjustment form with the formula history, stored back whatever the answer; '' when no
// formula was chosen.
std::string AskFormula() {
  std::string history = core::GetRpProperty().getValueDef(kHistoryKey, "");
  std::string formula;
  output::ShowAdjustCellDataDialog(history, formula);
  core::GetRpProperty().setValue(kHistoryKey, history);
  return formula;
}

// The new values of the cells by the formula, read through the report's formulas (for a
// variable-length report on its current row).
std::vector<std::string> Adjusted(model::TReportProxy& proxy, const std::string& formula,
                                  const std::vector<std::string>& names) {
  output::TAdjustCellData adjust;
  adjust.SetFormula(formula);
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : "\r\n") + name;
  adjust.SetCellNamesText(text);
  adjust.OnCalculate = [&proxy](output::TAdjustCellData&, const std::string& expression, std::string& result) {
    result = proxy.EvaluateExp(expression);
  };
  adjust.Execute();
  std::vector<std::string> values = adjust.Results();
  values.resize(names.size());
  return values;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  core::SplitToArray(&lines, text, "\r\n");
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  return lines;
}

// ---- variable-length reports

// The selected data cells of a planar editor of the kinds ("*" every kind): the grid's selected
// columns, else the focused cell.
std::vector<std::string> PlanarSelection(view::TReportEditor2& editor, const std::string& kinds) {
  const std::string list = "," + kinds + ",";
  std::vector<std::string> names;
  const core::TIntList& columns = editor.Grid().SelectedColumns();
  for (int i = 0; i < columns.Count(); ++i) {
    model::TContextCell* cell = editor.Grid().GetColumnCell(columns[i]);
    model::TDataCell* data = cell ? cell->ShownData() : nullptr;
    if (!data) continue;
    if (kinds != "*" && list.find("," + std::string(1, data->GetDataType()) + ",") == std::string::npos) continue;
    names.push_back(cell->GetName());
  }
  if (names.empty()) names = Lines(editor.GetSelectedCellNames(true, "\r\n", false, kinds, false));
  return names;
}

// Changes the chosen rows (the grid's selected records, else its current one) one by one as the
// grid stores a row: checked before, posted, finished after. Nothing without a current row.
// The record set returns to the grid's current record, also when a row's check raises.
void ForEachChosenRow(view::TReportEditor2& editor, const std::function<void(model::IRpData2& rows)>& change) {
  view::TRpDBGrid& grid = editor.Grid();
  model::IRpData2* rows = editor.GetReport2()->PlanarData();
  const int current = grid.GetRowRecNo(grid.GetCurRow());
  if (!rows || current == -1) return;
  std::vector<int> recNos;
  const core::TIntList& selected = grid.SelectedRecords();
  for (int i = 0; i < selected.Count(); ++i) recNos.push_back(selected[i]);
  if (recNos.empty()) recNos.push_back(current);
  rows->SetRecNo(current);
  TRecordPosition position(*rows);
  for (const int recNo : recNos) {
    if (!rows->SetRecNo(recNo)) continue;
    const int row = grid.FindRowOfRecord(recNo);
    grid.BeforePost(row, false);
    change(*rows);
    rows->Post();
    grid.AfterPost(row, false);
  }
  editor.RefreshViews();
}

// The rows' cells take their value where the cell accepts it; the refused ones are listed.
// Cells the unit may not change (locks, rights, conditions) keep their values.
void SetRowValues(view::TRpWorkSpace& ws, model::TReport2& report, model::IRpData2& rows,
                  const std::vector<std::string>& names,
                  const std::function<std::string(size_t index, const std::string& current)>& valueOf,
                  std::vector<std::string>& failures) {
  for (size_t i = 0; i < names.size(); ++i) {
    model::TDataCell* cell = report.FindDataCell(names[i]);
    if (!cell || !CommandMayWriteCell(ws, report.Name, names[i], false)) continue;
    const std::string field = cell->GetDbFieldName();
    const std::string value = valueOf(i, rows.GetStringByName(field));
    if (Accepts(cell, value))
      rows.SetStringByName(field, value);
    else
      failures.push_back(names[i] + "\t" + value);
  }
}

void AdjustPlanar(view::TRpWorkSpace& ws, view::TReportEditor2& editor) {
  const std::vector<std::string> names = PlanarSelection(editor, kNumberKinds);
  const std::string formula = AskFormula();
  if (formula.empty()) return;
  model::TReport2& report = *editor.GetReport2();
  model::TReportProxy* proxy = ws.Task()->FindReportProxy(report.Name);
  if (!proxy) return;
  std::vector<std::string> failures;
  ForEachChosenRow(editor, [&](model::IRpData2& rows) {
    const std::vector<std::string> values = Adjusted(*proxy, formula, names);
    SetRowValues(ws, report, rows, names,
                 [&](size_t i, const std::string& current) { return KeepEmptyEmpty(current, values[i]); }, failures);
  });
  OfferAdjustFailures(failures);
}

// ---- fixed reports

// The view whose selected number cells are adjusted: the focused (else the current) view, or
// the first fixed in-place editor inside it that has such a selection.
view::TAbstractReportEditor* FixedTarget(view::TRpWorkSpace& ws, view::TAbstractReportEditor* view,
                                         std::vector<std::string>& names) {
  if (!view) return nullptr;
  names = Lines(view->GetSelectedCellNames(true, "\r\n", false, kNumberKinds, false));
  if (!names.empty()) return view;
  view::TRpTaskBook& book = ws.GetTaskBook();
  for (int i = 0; i < book.GetInplaceEditorCount(); ++i) {
    view::TAbstractReportEditor* inplace = book.GetInplaceEditorAt(i);
    if (!inplace || inplace == view || dynamic_cast<view::TReportEditor2*>(inplace) ||
        !win::IsChild(view->Handle(), inplace->Handle()))
      continue;
    names = Lines(inplace->GetSelectedCellNames(true, "\r\n", false, kNumberKinds, false));
    if (!names.empty()) return inplace;
  }
  return nullptr;
}

void AdjustFixed(view::TRpWorkSpace& ws, view::TAbstractReportEditor* view) {
  model::TTask& task = *ws.Task();
  if (task.CurrentBbh.type_ == "9" && !task.GetITask(true)->getPropertyBool("canUpdateHzUserData"))
    throw core::Exception("汇总户不允许数量级调整!");
  std::vector<std::string> names;
  view::TAbstractReportEditor* target = FixedTarget(ws, view, names);
  model::TReport* report = target ? target->Report() : nullptr;
  if (!report) throw core::Exception("您没有选择数据表元!");
  model::TReportProxy* proxy = task.FindReportProxy(report->Name);
  if (!proxy) return;
  const std::string formula = AskFormula();
  if (formula.empty()) return;
  const std::vector<std::string> values = Adjusted(*proxy, formula, names);
  core::Ref<view::IReportSheet> sheet = ws.GetWorkSpaceIntf().getSheet(report->Name);
  std::vector<std::string> failures;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string value = KeepEmptyEmpty(sheet->getCellValue(names[i]), values[i]);
    if (Accepts(report->FindDataCell(names[i]), value))
      sheet->setCellValue(names[i], value, false);
    else
      failures.push_back(names[i] + "\t" + value);
  }
  OfferAdjustFailures(failures);
}

void cmdAdjustCellData(C& c, const std::string&) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  if (ws->ReadOnly()) {
    ui::ShowInformation("数据只读不能进行数量级调整!");
    return;
  }
  view::TAbstractReportEditor* focused = ws->GetFocusedView();
  if (auto* planar = dynamic_cast<view::TReportEditor2*>(focused); planar && planar->GetReport2()) {
    ws->PostChanges(false, ws->UnitCheckOnPost());
    AdjustPlanar(*ws, *planar);
    return;
  }
  ws->PostChanges(false, ws->UnitCheckOnPost());
  AdjustFixed(*ws, focused ? focused : ws->GetCurrentView());
}

void cmdBatchsetCellValue(C& c, const std::string&) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  if (ws->ReadOnly()) {
    ui::ShowInformation("只读数据无法操作!");
    return;
  }
  auto* editor = dynamic_cast<view::TReportEditor2*>(ws->GetFocusedView());
  if (!editor || !editor->GetReport2()) return;  // fixed reports take no batch value
  ws->PostChanges(false, ws->UnitCheckOnPost());
  const std::vector<std::string> names = PlanarSelection(*editor, "*");
  std::string value;
  if (!output::InputCellValueDialog(value)) return;
  if (value.empty() && !ui::ConfirmYesNo("确定要清空表元值吗?")) return;
  std::vector<std::string> failures;
  ForEachChosenRow(*editor, [&](model::IRpData2& rows) {
    SetRowValues(*ws, *editor->GetReport2(), rows, names, [&](size_t, const std::string&) { return value; }, failures);
  });
  OfferFailures(failures, "设置后，某些表元的值设置出现错误，是否查看详情?", "表元名\t设置后表元值");
}

}  // namespace

void AddAdjustCommands(TCommandTable& table) {
  table.Add<C>("AdjustCellData", cmdAdjustCellData);
  table.Add<C>("BatchsetCellValue", cmdBatchsetCellValue);
}

}  // namespace tw::host
