// The planar grid and the user: beginning to edit a cell (the script's edit-cell event, the
// check-digit confirmation), link cells under the mouse, clicks and the right button.
#include <memory>

#include "core/number_text.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/draw_helpers.h"
#include "view/dialogs/auto_check_edit.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/report_view_owner.h"

namespace tw::view {

using namespace win;

namespace {

// The right and bottom edges lie outside, so a point on the border of two touching rectangles
// belongs to just one of them.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// ---- beginning to edit

void TRpDBGrid::FireEditCellEvent(int, int column, std::string& value, bool& handled) {
  model::TTask* task = Task();
  model::ITaskScripts* scripts = task ? task->Scripts() : nullptr;
  if (!scripts || !scripts->HasEvent("onEditReport", "onEditCell") || !Report_) return;
  model::TScriptEventArgs args;
  args.Cell = Report_->getDataICell(column);
  // Both arguments carry the caller's values in and are read back after the run, so a script that
  // sets neither leaves the edit as it was.
  args.Flag("handled") = handled;
  args.Text("value") = value;
  scripts->Run("onEditReport", "onEditCell", args);
  handled = args.Flag("handled");
  value = args.Text("value");
}

// Works in stages, each of which can end the call: permission, the script event, the check-digit
// dialog, and last the base grid's own editor. The typed character reaches only that last stage.
void TRpDBGrid::BeginEdit(int row, int column, char typed) {
  if (IsReadOnly() || IsEditing()) return;
  std::string reason;
  if (!CanEditCell(row, column, false, reason)) {
    MakeCurrent(row, column);
    // The refusal is shown only when all three flags are off; the cell becomes current in any
    // case.
    if (!model::CellPermissionEditMode && !EditSilentMode && !ReadOnlySilentMode)
      ui::ShowInformation(reason.empty() ? kCellReadOnlyMessage : reason, Handle());
    return;
  }
  model::TContextCell* shared = GetColumnCell(column);
  if (!shared) return;
  // The copy belongs to this call and is freed on every return path.
  std::unique_ptr<model::TContextCell> cell = shared->CloneContext();
  Editor_.Notify("editcell", cell->GetFullName());
  // The task's script may take the edit over and give the value itself.
  std::string value = GetCellText(row, column);
  bool handled = false;
  FireEditCellEvent(row, column, value, handled);
  if (handled) {
    MakeCurrent(row, column);
    // An unchanged value is not stored again, so a script can handle the edit without changing the
    // cell.
    if (value != GetCellText(row, column)) SetCellValue(row, column, value);
    InvalidateCell(row, column);
    return;
  }
  const std::string check = cell->GetProperty("autoCheckExp");
  if (!check.empty()) {
    MakeCurrent(row, column);
    model::TTask* task = Task();
    std::string result;
    // A length that is missing or no number becomes 0, and a fraction is cut off: "8.5" gives 8.
    ShowAutoCheckEdit(static_cast<int>(core::ParseFloatDef(cell->GetProperty("autoCheckLen"), 0)), value, check,
                      result, task ? task->GetITask(false) : core::Ref<model::ITask>());
    // An empty result leaves the cell as it was; in both cases the base editor is not opened.
    if (!result.empty()) {
      SetCellValue(row, column, result);
      EndEdit(false);
      InvalidateCell(row, column);
    }
    return;
  }
  TRpGrid::BeginEdit(row, column, typed);
}

// ---- link cells

bool TRpDBGrid::IsMouseOverLink(int row, int column) {
  // Tests the cursor's position at the time of the call, not the point of a mouse message. A cell
  // with no text never counts as a link.
  model::TContextCell* shared = GetColumnCell(column);
  if (!shared || !shared->GetCell() || !shared->GetCell()->IsLinkCell() || GetCellText(row, column).empty())
    return false;
  std::unique_ptr<model::TContextCell> cell = shared->CloneContext();
  POINT mouse;
  ::win::GetCursorPos(&mouse);
  ScreenToClient(Handle(), &mouse);
  // The link texts as the cell lays them out in the report, moved onto the grid row.
  const TRect drawn = cell->GetRect();
  const RECT shown = CellRect(row, column);
  ui::TCanvas measure;
  measure.SetHandle(ui::SharedMemoryDC());
  std::vector<TRect> rects;
  cell->GetTextRects(measure, 0, rects);
  // The memory DC is shared, so the canvas lets go of it before going out of scope.
  measure.SetHandle(nullptr);
  for (const TRect& r : rects) {
    // Shifts by the difference between the two top-left corners. With drawn.Left 100 and
    // shown.left 300, a text from 110 to 150 is tested from 310 to 350.
    const RECT moved{r.Left - drawn.Left + shown.left, r.Top - drawn.Top + shown.top,
                     r.Right - drawn.Left + shown.left, r.Bottom - drawn.Top + shown.top};
    if (Inside(moved, mouse)) return true;
  }
  return false;
}

void TRpDBGrid::UpdateCellCursor(POINT, int row, int column) {
  // The order matters: the validity test comes before the column is used, and IsMouseOverLink
  // returns true only when the column cell and its inner cell exist, so the next line may
  // dereference both.
  if (!IsCellValid(row, column) || !IsMouseOverLink(row, column)) return;
  const int kind = GetColumnCell(column)->GetCell()->GetLinkCursor();
  if (kind == 1) ::win::SetCursor(LoadCursor(nullptr, IDC_HAND));
  else if (kind == 2) ::win::SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void TRpDBGrid::CellClicked(int row, int column, bool& flag, int recNo) {
  if (!Report_) return;
  // GetKeyState is negative while the key is down, so this branch runs with Ctrl up. A click with
  // Ctrl held leaves MasterRecNo alone and fires no grid event, but can still follow a link below.
  if (GetKeyState(VK_CONTROL) >= 0) {
    Report_->MasterRecNo = recNo;
    Editor_.FireGridEvent(this, flag ? 1 : 0, recNo, column, row);
  }
  // A row without a record follows no link. The text handed on is report name, "->", cell name, a
  // tab and the cell's text.
  if (recNo != -1 && Editor_.OnLinkInfo && IsMouseOverLink(row, column)) {
    const std::string name = Report_->getDataICell(column)->GetName();
    Editor_.OnLinkInfo(&Editor_, Report_->Name + "->" + name + "\t" + GetCellText(row, column));
  }
}

// ---- the right button

void TRpDBGrid::RightClickAt(POINT point) {
  int column = -1, row = -1;
  CellAtPoint(point, column, row);
  const bool valid = IsCellValid(row, column);
  // A right click inside a selected row does not move the current cell; elsewhere the clicked cell
  // becomes current before the menu opens.
  if (valid && (row != GetCurRow() || column != GetCurCol()) && !IsRowSelected(row)) MakeCurrent(row, column);
  if (!Report_) return;
  // The editor's right click opens the views' context menu at the point.
  if (HWND editor = Editor_.Handle()) {
    // The mapping overwrites its point, so it works on a copy in the editor's client coordinates.
    POINT inEditor = point;
    MapWindowPoints(Handle(), editor, &inEditor, 1);
    Editor_.DoRightClick(inEditor.x, inEditor.y);
  }
  Editor_.Notify("mousedown", Report_->Name + " x=" + std::to_string(column) + ";y=" + std::to_string(row) +
                                  ";button=right");
  // A click outside the cells sends this second notice after "mousedown".
  if (!valid) Editor_.Notify("focusrpf", Report_->Name);
}

void TRpDBGrid::ForwardMouseMove(WPARAM keys, POINT point) {
  // Moves with a button held are not passed on, so dragging in the grid stays with the grid.
  if (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) return;
  int column = -1, row = -1;
  CellAtPoint(point, column, row);
  if (IsCellValid(row, column) && IsMouseOverLink(row, column)) return;
  HWND editor = Editor_.Handle();
  if (!editor) return;
  // The point is a by-value parameter, so converting it in place does not affect the caller.
  MapWindowPoints(Handle(), editor, &point, 1);
  PostMessage(editor, WM_MOUSEMOVE, keys, MAKELPARAM(point.x, point.y));
}

void TRpDBGrid::Dispatch(ui::TMessage& m) {
  // The right button's release is used up here and does not reach the base grid. A mouse move goes
  // to the base first and is then offered to the editor.
  if (m.Msg == WM_RBUTTONUP) {
    RightClickAt(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
    return;
  }
  TRpGrid::Dispatch(m);
  if (m.Msg == WM_MOUSEMOVE) ForwardMouseMove(m.WParam, POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
}

}  // namespace tw::view
