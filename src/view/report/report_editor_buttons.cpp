// The push buttons of a report editor's button cells: made on first placement, refreshed with
// the cells' rectangles as shown (zoomed and scrolled) after every paint, their clicks handed to
// the task's "onButtonClick" script event.
#include "core/exception.h"
#include "core/number_text.h"
#include "model/cells/context_cell.h"
#include "model/fixed_cells.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "view/report/abstract_report_editor.h"
#include "view/report/report_button.h"

namespace tw::view {

// A whole number is taken as it stands, a percentage as a share of the extent: "40" gives 40, and
// "50%" of an extent of 120 gives 60. A lone "%", an empty text or other words throw.
int ParseButtonSize(const std::string& text, int extent) {
  int value = 0;
  if (core::TryParseInt(text, &value)) return value;
  long double share = 0;
  if (text.size() > 1 && text.back() == '%' &&
      core::TryParseFloat(std::string_view(text).substr(0, text.size() - 1), &share))
    return core::RoundEven(static_cast<double>(share * extent / 100));
  throw core::Exception("既不是整数也不是百分比");
}

namespace {

// An empty property counts as one that was not set.
std::string PropertyOr(model::TContextCell& cell, const char* name, const char* def) {
  const std::string value = cell.GetProperty(name);
  return value.empty() ? def : value;
}

bool IsButtonCell(model::TContextCell& cell) {
  auto* fix = dynamic_cast<model::TFixCell*>(cell.GetCell());
  return fix && !cell.IsHeader() && fix->IsInputButton();
}

}  // namespace

// Built anew for creation and for each placement, so position, caption, font and properties follow
// the cell as it is now.
TReportButtonInfo TAbstractReportEditor::ButtonInfoOf(model::TContextCell& cell) {
  const TRect logical = cell.GetRect();
  const win::RECT r = RectLogicalToDevice(win::RECT{logical.Left, logical.Top, logical.Right, logical.Bottom});
  TReportButtonInfo info;
  info.Left = r.left;
  info.Top = r.top;
  info.Right = r.right;
  info.Bottom = r.bottom;
  info.Name = cell.GetName();
  // This text comes back as the second argument of OnReportButtonClick, which hands it to the
  // script as "rptName".
  info.ClickParam = Report() ? Report()->Name : std::string();
  info.Caption = cell.GetDisplayText();
  // A pointer into the cell, not a copy: the cell has to exist for as long as the font is read
  // through this record.
  info.Font = &cell.Font();
  const model::TTextLayout layout = cell.GetTextFormat();
  info.HorzAlign = layout.horzAlign;
  info.VertAlign = layout.vertAlign;
  info.OnClick = [this](const std::string& name, const std::string& param) {
    OnReportButtonClick(name, param);
  };
  // Only the exact text "false" switches the button off; "False" or "0" leaves it on. Visibility
  // follows the same rule.
  info.Enabled = PropertyOr(cell, "input.button.Enabled", "true") != "false";
  info.Visible = PropertyOr(cell, "input.button.Visible", "true") != "false";
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Vertical values are shares of the cell's height and horizontal ones of its width, both in
  // device pixels, so percentages grow with the zoom while plain numbers do not.
  info.TopOffset = ParseButtonSize(PropertyOr(cell, "input.button.top", "0"), h);
  info.LeftOffset = ParseButtonSize(PropertyOr(cell, "input.button.left", "0"), w);
  info.Width = ParseButtonSize(PropertyOr(cell, "input.button.width", "75"), w);
  info.Height = ParseButtonSize(PropertyOr(cell, "input.button.height", "25"), h);
  // A size that comes out below 1 falls back to the default: "0", or a percentage of a cell shrunk
  // to nothing, gives 75 by 25. The offsets have no such floor.
  if (info.Width < 1) info.Width = 75;
  if (info.Height < 1) info.Height = 25;
  return info;
}

void TAbstractReportEditor::CreateReportButtons() {
  // Raised before the scan, so PlaceReportButtons does not start a second one and double the
  // buttons while the flag stands.
  buttonsMade_ = true;
  model::TReport* report = Report();
  if (!report || !Draw()) return;
  for (int row = 0; row < report->RowCount(); ++row)
    for (int col = 0; col < report->ColCount(); ++col) {
      model::TContextCell* cell = Draw()->getContextCell(row, col);
      // A merged area answers for the positions it covers too. Comparing row and column keeps its
      // origin only: an area starting in row 2 is passed over when row 3 is asked, and gets one
      // button.
      if (!cell || cell->getRow() != row || cell->getCol() != col || !IsButtonCell(*cell)) continue;
      buttons_.push_back(TReportButton::Create(ButtonInfoOf(*cell), Handle()));
    }
}

void TAbstractReportEditor::PlaceReportButtons() {
  if (!buttonsMade_) CreateReportButtons();
  if (!Draw()) return;
  for (core::Ref<IReportButton>& button : buttons_) {
    // The button's info text serves as the name of its cell. A button whose cell is not found
    // keeps its last place.
    model::TContextCell* cell = Draw()->getContextCellByName(button->GetInfoText());
    if (!cell) continue;
    button->SetButtonInfo(ButtonInfoOf(*cell));
    button->SetParentWindow(Handle());
  }
}

void TAbstractReportEditor::PaintReport(ui::TCanvas& canvas) {
  // Painting the cells comes first because it collects the chart failures, records the live boxes
  // and creates the chart controls. The failure text must go over the finished cells, and boxes
  // and buttons are then set to the rectangles as they now stand.
  TReportView::PaintReport(canvas);
  WriteChartFailures(canvas);
  PlaceCellBoxes();
  PlaceReportButtons();
}

void TAbstractReportEditor::OnReportButtonClick(const std::string& name, const std::string& report) {
  model::TTask* task = Task();
  model::ITaskScripts* scripts = task ? task->Scripts() : nullptr;
  // A click does nothing when there is no task, no script host or no handler for the event.
  if (!scripts || !scripts->HasEvent("onButtonClick", "onButtonClick")) return;
  model::TScriptEventArgs args;
  args.Text("buttonName") = name;
  args.Text("rptName") = report;
  scripts->Run("onButtonClick", "onButtonClick", args);
}

}  // namespace tw::view
