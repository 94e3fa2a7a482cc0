// The chart controls of a report editor's chart cells: one per chart cell, placed over the cell
// when it paints, given the chart's run-time option text when it changed; the control's mouse
// events come back as mouse messages of the view.
#include <algorithm>

#include "core/key_value.h"
#include "model/cells/context_cell.h"
#include "model/fixed_cells.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/report/run_time_chart.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "view/report/abstract_report_editor.h"
#include "view/report/chart_control.h"

namespace tw::view {

namespace {

// The gap left on each side between a chart cell's edge and its control: a cell of 200 by 100
// device pixels holds a control of 184 by 84.
constexpr int kChartInset = 8;
const char* const kNoChartControl = "统计图插件没有注册，统计图无法显示！";

// Null unless the cell is a fixed cell that is set to show a chart and really has one, so callers
// may use Chart() of the result without another check.
model::TFixCell* ChartCellOf(model::TContextCell& cell) {
  auto* fix = dynamic_cast<model::TFixCell*>(cell.GetCell());
  return fix && fix->ShowsChart() && fix->Chart() ? fix : nullptr;
}

}  // namespace

std::unique_ptr<TChartControl> TAbstractReportEditor::CreateChartControl() { return TChartControl::Create(Handle()); }

// The pointer stays owned by the list entry. It survives growth of the list, which moves only the
// owning pointer, but not FreeCharts.
TChartControl* TAbstractReportEditor::FindChart(const std::string& cellName) const {
  for (const TChartEntry& entry : charts_)
    if (entry.CellName == cellName) return entry.Control.get();
  return nullptr;
}

// Dropping the entries destroys their controls; the next paint creates them again and sends their
// option text afresh.
void TAbstractReportEditor::FreeCharts() {
  charts_.clear();
  chartFailures_.clear();
}

// True says that the cell is a chart cell and needs no box, not that a chart is visible: it is
// also returned when no control could be made.
bool TAbstractReportEditor::DrawChartCell(model::TContextCell& cell, const win::RECT& rect) {
  model::TFixCell* fix = ChartCellOf(cell);
  if (!fix || cell.IsHeader() || !Report()) return false;
  const std::string name = cell.GetName();
  auto entry = std::find_if(charts_.begin(), charts_.end(), [&](const TChartEntry& e) { return e.CellName == name; });
  if (entry == charts_.end()) {
    std::unique_ptr<TChartControl> made = CreateChartControl();
    if (!made) {
      // Written once the cell itself is painted (WriteChartFailures).
      if (std::find(chartFailures_.begin(), chartFailures_.end(), name) == chartFailures_.end())
        chartFailures_.push_back(name);
      return true;
    }
    made->SetCellName(name);
    made->OnChartEvent = [this](const std::string& command, const std::string& param) { ChartEvent(command, param); };
    made->SetVisible(true);
    charts_.push_back(TChartEntry{name, {}, std::move(made)});
    // Adding to the list can move its storage and invalidate the iterator, so it is taken again
    // from the end.
    entry = charts_.end() - 1;
  }
  // The drawing keeps the chart's place only in the view's own list: the cell is shared by
  // every view of the report.
  win::RECT placed = RectLogicalToDevice(rect);
  win::InflateRect(&placed, -kChartInset, -kChartInset);
  entry->Control->SetBoundsRect(placed);
  // The option text is worked out at each paint but sent only when it differs from the last one
  // sent. A fresh entry starts with an empty text, so its first real option goes out at once.
  const std::string option = model::GetRunTimeChartText(*Report(), *fix->Chart());
  if (option != entry->OptionText) {
    entry->OptionText = option;
    entry->Control->Command("setchartoption " + option);
    entry->Control->SetVisible(true);
    entry->Control->Refresh();
  }
  return true;
}

void TAbstractReportEditor::WriteChartFailures(ui::TCanvas& canvas) {
  if (chartFailures_.empty() || !Draw()) return;
  // The canvas font is put back at the end, since painting goes on with the same canvas; the clear
  // brush lets the painted cell show behind the message.
  const ui::TFontState font = canvas.Font;
  canvas.Font = ui::TFontState{};
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  for (const std::string& name : chartFailures_)
    if (model::TContextCell* cell = Draw()->getContextCellByName(name)) {
      const TRect r = cell->GetRect();
      canvas.TextRect(win::RECT{r.Left, r.Top, r.Right, r.Bottom}, r.Left + 10, r.Top + 10, kNoChartControl);
    }
  canvas.Font = font;
}

// Coordinates that the parameter text lacks stay 0. The cell is looked up by the name carried in
// "clname", and an event for an unknown cell, or without a window to post to, is dropped.
void TAbstractReportEditor::ChartEvent(const std::string& command, const std::string& param) {
  int x = 0, y = 0;
  core::LoadIntParam(param, "x", &x);
  core::LoadIntParam(param, "y", &y);
  model::TContextCell* cell = Draw() ? Draw()->getContextCellByName(core::GetParam(param, "clname")) : nullptr;
  if (!cell || !Handle()) return;
  const TRect r = cell->GetRect();
  const win::RECT device = RectLogicalToDevice(
      win::RECT{r.Left + kChartInset, r.Top + kChartInset, r.Right - kChartInset, r.Bottom - kChartInset});
  // Both coordinates are packed as 16-bit halves, the form in which the view's Dispatch unpacks
  // them with their sign.
  const win::LPARAM at = win::MAKELPARAM(device.left + x, device.top + y);
  if (command == "mousedown") {
    // Posted rather than sent, so the control's event handler returns before the view acts on the
    // mouse message. Commands other than these three are ignored.
    win::PostMessage(Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, at);
  } else if (command == "mouseup") {
    win::PostMessage(Handle(), win::WM_LBUTTONUP, 0, at);
  } else if (command == "mousemove") {
    win::SetCursor(win::LoadCursor(nullptr, win::IDC_HAND));
    win::PostMessage(Handle(), win::WM_MOUSEMOVE, 0, at);
  }
}

}  // namespace tw::view
