// The hooks a task installs on the drawings of its reports: display texts with macros, the
// scripts' painting events and the row and column visibility switch.
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "platform/text/gbk.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"

namespace tw::model {
namespace {

// One flag for the whole process, not one per task: switching it on makes RowColVisibleCallback
// show the rows and columns of every task's drawings.
bool g_allVisible = false;

constexpr uint32_t kPrintStateBit = 1u << 5;

}  // namespace

void TTask::SetAllVisible(bool on) { g_allVisible = on; }

// Works in two steps: only cells that are not data cells get their macros expanded, then the
// script handler may replace the text of either sort. A cell without a report is left as it is.
void TTask::OnFormatDisplayText(TContextCell& cell, std::string& text) {
  TReport* report = cell.DrawReport();
  if (!report) return;
  if (!cell.IsDataCell()) {
    // A report converted from a variable-length one speaks with its source's name.
    TReportProxy* proxy = FindReportProxy(report->Name);
    const std::string reportName =
        proxy && !proxy->ConvertedFrom.empty() ? proxy->ConvertedFrom : report->Name;
    // With no unit chosen, IsBbhEmpty() makes the known macros vanish instead of showing their
    // values; unknown names keep their percent signs.
    text = ExpandMacros(text, IsBbhEmpty(), reportName);
  }
  ITaskScripts* scripts = Scripts();
  if (!scripts || !scripts->HasEvent("onPaintReport", "onFormatDisplayText")) return;
  TScriptEventArgs args;
  args.Cell = &cell;
  // The key must stay spelled the same here and at the read-back below: Text() adds an empty entry
  // for a name it lacks, so a mismatch would blank the cell.
  args.Text("diaplaytext") = text;
  scripts->Run("onPaintReport", "onFormatDisplayText", args);
  text = args.Text("diaplaytext");
}

void TTask::OnPaintCell(ui::TCanvas& canvas, TContextCell& cell, bool& defaultDraw,
                        uint32_t state, int stage) {
  ITaskScripts* scripts = Scripts();
  if (!scripts) return;
  TReport* report = cell.DrawReport();
  const char* event = stage == 0 ? "onPaintCellBkGrd"
                      : stage == 1 ? "onPaintCellBorder"
                                   : "onPaintCellContent";
  TScriptEventArgs args;
  // The data row of a planar report has its own background event, which also gets the row and
  // column. IsPlanar() has to be tested before the cast to TReport2.
  if (stage == 0 && report && report->IsPlanar() && cell.getRow() >= 0 &&
      cell.getRow() == static_cast<TReport2*>(report)->GetDataRow()) {
    event = "onPaintGridCellBkGrd";
    args.Numbers.emplace_back("ARow", cell.getRow());
    args.Numbers.emplace_back("ACol", cell.getCol());
  }
  if (!scripts->HasEvent("onPaintReport", event)) return;
  args.Cell = &cell;
  args.Canvas = &canvas;
  args.Flag("defaultDraw") = defaultDraw;
  args.Flag("isprint") = (state & kPrintStateBit) != 0;
  try {
    scripts->Run("onPaintReport", event, args);
    defaultDraw = args.Flag("defaultDraw");
  } catch (const std::exception&) {
    // A failing handler must not leave the cell unpainted, so the standard drawing is switched
    // back on whatever the handler had set.
    defaultDraw = true;
  }
}

void TTask::RowColVisibleCallback(TReportDraw& draw, int kind, bool& visible, int index) {
  if (g_allVisible) {
    visible = true;
    return;
  }
  IsRowColVisible(draw, kind == 1, visible, index);
}

}  // namespace tw::model
