// What a report editor places on its cells while painting: the drop-down button in the focus
// frame of code, list and date cells, and the live input boxes (check groups and logical check
// boxes) of cells whose value shows as a box.
#include <algorithm>

#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/task/task.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/controls/caption_layout.h"
#include "ui/controls/formatted_box.h"
#include "ui/draw/selection_draw.h"
#include "ui/draw/ui_canvas.h"
#include "ui/window.h"
#include "view/report/abstract_report_editor.h"

namespace tw::view {

namespace {

// Bits looked for in the paint state a cell arrives with; DoPaintCell turns them into the box's
// background colour and tests the note bit first.
constexpr uint32_t kAuditError = 0x10;
constexpr uint32_t kAuditNote = 0x200;

// The box's window keeps to the cell shrunk by 2 pixels and hides when too small to use.
void FitBoxWindow(ui::TWindow& window, const win::RECT& device) {
  // The comparisons at the end both demand at least 3 pixels after the shrink, so a cell must be
  // at least 7 by 7 device pixels to show its box. A cell of 40 by 6 leaves 36 by 2 and its box
  // stays hidden.
  win::RECT r = device;
  win::InflateRect(&r, -2, -2);
  window.SetBoundsRect(r);
  // With the no-move and no-size flags the zeros are ignored: the call only lifts the box above
  // its sibling windows.
  win::SetWindowPos(window.Handle(), win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  window.SetVisible(r.right - r.left >= 3 && r.bottom - r.top > 2);
}

}  // namespace

// The inherited frame is painted first so that the button lands on top of it; cells without a
// drop-down end there.
void TAbstractReportEditor::DrawFocusFrame(ui::TCanvas& canvas, model::TContextCell& cell, const win::RECT& rect) {
  TReportView::DrawFocusFrame(canvas, cell, rect);
  if (!IsDropDownCell(cell)) return;
  TRect button{rect.left, rect.top, rect.right, rect.bottom};
  model::TDataCell* data = cell.ShownData();
  if (data && data->GetDataType() == 'C') {
    // A text cell's button keeps to one line of its font, centred.
    TUiCanvas measure(canvas);
    ApplyFontRecord(measure, cell.Font());
    const int line = std::max(canvas.TextHeight("中") + 4, 22);
    // The height is one line, at least 22, but no more than the cell. A text height of 16 gives
    // 22: in a cell from 100 to 160 the button runs from 119 to 141, while a cell only 18 high is
    // filled from edge to edge.
    const int height = std::min(button.Bottom - button.Top, line);
    button.Top += (button.Bottom - button.Top - height) / 2;
    button.Bottom = button.Top + height;
  }
  TUiCanvas ui(canvas);
  DrawDropDownButton(ui, button);
}

// Null means the cell is painted without a live control: it shows no data cell, permissions are
// being edited, its content is hidden, or its data has no box of its own.
ui::IFormatedBox* TAbstractReportEditor::GetCellBox(model::TContextCell& cell) {
  model::TDataCell* data = cell.ShownData();
  if (!data || model::CellPermissionEditMode || cell.IsContentHidden()) return nullptr;
  return data->GetFormatedBox();
}

bool TAbstractReportEditor::DoPaintCell(ui::TCanvas& canvas, model::TContextCell& cell, const win::RECT& rect,
                                        const std::string& rowKey, uint32_t& state) {
  const bool result = TReportView::DoPaintCell(canvas, cell, rect, rowKey, state);
  // A chart cell is finished here, even if its control could not be made, so a cell gets either a
  // chart or a box.
  if (DrawChartCell(cell, rect)) return result;
  ui::IFormatedBox* box = GetCellBox(cell);
  if (!box) return result;
  // The state is the caller's variable, so the flag is also seen after this call returns.
  state |= kViewLiveBox;
  model::TTask* task = Task();
  // A cell carrying both marks, state 0x210, takes the note colour. Without a task there are no
  // audit colours to ask for, and the cell's own background is used.
  if ((state & kAuditNote) && task) box->SetColor(task->GetAuditInfColor());
  else if ((state & kAuditError) && task) box->SetColor(task->GetAuditErrColor());
  else box->SetColor(cell.GetBackColor(state, true));
  ui::TFontState font = box->GetFont();
  ui::ApplyFontRec(cell.Font(), font);
  font.Color = cell.GetFontColor(cell.Font().color);
  box->SetFont(font);
  if (Draw()) box->SetScale(Draw()->ZoomH(), Draw()->ZoomV());
  // The box comes from the data cell and may still sit in another view's window; the view that
  // paints it takes it over.
  if (box->GetParentHandle() != Handle()) box->SetParentHandle(Handle());
  // The handlers keep the name by value and look the cell up when they run, because the cell
  // reference belongs to this paint only.
  const std::string name = cell.GetName();
  box->SetOnTextChanged([this, name](ui::IFormatedBox&, std::string& text, bool&) { OnBoxChange(name, text); });
  // A tick is asked for at the moment it is made: locks and rights may have changed since.
  box->SetOnCanEdit([this, name](ui::TWindow*, model::TDataCellImpl*, bool& allow) {
    model::TContextCell* shown = Draw() ? Draw()->getContextCellByName(name) : nullptr;
    std::string reason;
    // The check can only narrow the answer: a refusal made before it stays a refusal.
    allow = allow && shown && CanChangeCell(shown, reason, false, true);
  });
  box->SetDrawState(state);
  const std::string value = GetCellValue(cell);
  // A repaint leaves a box alone that already holds the value.
  if (box->GetText() != value) box->SetText(value);
  ui::TWindow* window = box->GetWindow();
  if (!window) return result;
  FitBoxWindow(*window, RectLogicalToDevice(rect));
  std::string reason;
  window->SetEnabled(CanChangeCell(&cell, reason, false, true));
  // Entries are told apart by the box itself, so repeated paints do not add it twice. The
  // reference held in the list keeps the box alive until ReleaseCellBoxes.
  if (std::none_of(boxes_.begin(), boxes_.end(), [&](const auto& placed) { return placed.second.get() == box; }))
    boxes_.emplace_back(name, core::Ref<ui::IFormatedBox>(box));
  return result;
}

void TAbstractReportEditor::OnBoxChange(const std::string& cellName, const std::string& value) {
  model::TContextCell* cell = Draw() ? Draw()->getContextCellByName(cellName) : nullptr;
  if (!cell) return;
  // The edited report and the report the cell is drawn from can be different objects, so both are
  // marked as modified, and the view as well, before the value is stored.
  if (auto* own = dynamic_cast<model::TDataReport*>(Report())) own->SetModified(true);
  if (auto* shown = dynamic_cast<model::TDataReport*>(cell->DrawReport())) shown->SetModified(true);
  SetModified(true);
  SetCellValue(*cell, value);
}

// Runs after the cells are painted and walks the recorded boxes, so a box whose cell has scrolled
// out of sight or shrunk to nothing is hidden although that cell was not painted this time.
void TAbstractReportEditor::PlaceCellBoxes() {
  if (!Draw()) return;
  for (const auto& [name, box] : boxes_) {
    model::TContextCell* cell = Draw()->getContextCellByName(name);
    if (!cell || box->GetParentHandle() != Handle() || !box->GetWindow()) continue;
    const TRect r = cell->GetRect();
    const bool shown = IsCellVisible(*cell) && r.Right > r.Left && r.Bottom > r.Top;
    if (shown) FitBoxWindow(*box->GetWindow(), RectLogicalToDevice(win::RECT{r.Left, r.Top, r.Right, r.Bottom}));
    else box->GetWindow()->SetVisible(false);
  }
}

void TAbstractReportEditor::ReleaseCellBoxes() {
  for (const auto& [name, box] : boxes_) {
    if (box->GetParentHandle() != Handle()) continue;  // another view took it meanwhile
    if (ui::TWindow* window = box->GetWindow()) window->SetVisible(false);
    // Both handlers hold a pointer to this view and must go before it does. Moving the box to the
    // desktop window keeps it from being destroyed along with this view's window, as child windows
    // are.
    box->SetOnTextChanged(nullptr);
    box->SetOnCanEdit(nullptr);
    box->SetParentHandle(win::GetDesktopWindow());
  }
  boxes_.clear();
}

}  // namespace tw::view
