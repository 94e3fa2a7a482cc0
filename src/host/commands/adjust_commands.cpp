// The magnitude adjustment of the base commander: one formula ("self()" for each cell) applied
// to the selected number cells of a fixed report; the cells that refuse their new value are
// listed in a text file the user may open.
#include <fstream>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/rp_property.h"
#include "core/work_folders.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "output/tools/adjust_cell_data.h"
#include "output/tools/adjust_cell_form.h"
#include "platform/text/win_path.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/shell_open.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/script_workspace.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

constexpr const char* kHistoryKey = "adjustcelldata";

// An empty cell whose new value reads as 0 (an unreadable text counts as 0) stays empty.
std::string KeepEmptyEmpty(const std::string& current, const std::string& value) {
  if (!current.empty()) return value;
  return core::ParseFloatDef(value, 0) == 0 ? "" : value;
}

// Lines "name\tvalue" of the refused cells, shown in a temporary text file when the user asks.
void OfferFailures(const std::vector<std::string>& failures, const std::string& question, const std::string& header) {
  if (failures.empty() || !ui::ConfirmYesNo(question)) return;
  const std::string file = core::getTempFileName(".txt");
  {
    std::ofstream out(text::LocalPath(file), std::ios::binary);
    out << header << "\r\n";
    for (const std::string& line : failures) out << line << "\r\n";
  }
  ui::ShellOpenFile(file);
}

void cmdAdjustCellData(C& c, const std::string&) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  if (ws->ReadOnly()) {
    ui::ShowInformation("数据只读不能进行数量级调整!");
    return;
  }
  view::TAbstractReportEditor* view = ws->GetFocusedView();
  if (!view) view = ws->GetCurrentView();
  model::TReport* report = view ? view->Report() : nullptr;
  if (report && report->Type == "planar") return;
  ws->PostChanges(false, ws->UnitCheckOnPost());
  model::TTask& task = *ws->Task();
  if (task.CurrentBbh.type_ == "9" && !task.GetITask(true)->getPropertyBool("canUpdateHzUserData"))
    throw core::Exception("汇总户不允许数量级调整!");
  const std::string names = view ? view->GetSelectedCellNames(true, "\r\n", false, "I,N", false) : "";
  if (!report || names.empty()) throw core::Exception("您没有选择数据表元!");
  model::TReportProxy* proxy = task.FindReportProxy(report->Name);
  if (!proxy) return;

  std::string history = core::GetRpProperty().getValueDef(kHistoryKey, "");
  std::string formula;
  output::ShowAdjustCellDataDialog(history, formula);
  core::GetRpProperty().setValue(kHistoryKey, history);
  if (formula.empty()) return;

  output::TAdjustCellData adjust;
  adjust.SetFormula(formula);
  adjust.SetCellNamesText(names);
  adjust.OnCalculate = [proxy](output::TAdjustCellData&, const std::string& expression, std::string& result) {
    result = proxy->EvaluateExp(expression);
  };
  adjust.Execute();

  core::Ref<view::IReportSheet> sheet = ws->GetWorkSpaceIntf().getSheet(report->Name);
  std::vector<std::string> failures;
  const std::vector<std::string>& cells = adjust.CellNames();
  for (size_t i = 0; i < cells.size() && i < adjust.Results().size(); ++i) {
    std::string value = KeepEmptyEmpty(sheet->getCellValue(cells[i]), adjust.Results()[i]);
    model::TDataCell* cell = report->FindDataCell(cells[i]);
    std::string checked = value, message;
    if (value.empty() || (cell && cell->ValidateText(checked, message, "")))
      sheet->setCellValue(cells[i], value, false);
    else
      failures.push_back(cells[i] + "\t" + value);
  }
  OfferFailures(failures, "调整后，某些表元的值超过设定的数据长度，是否查看详情?", "表元名\t调整后表元值");
}

}  // namespace

void AddAdjustCommands(TCommandTable& table) { table.Add<C>("AdjustCellData", cmdAdjustCellData); }

}  // namespace tw::host
