// The edit life cycle of a report editor: may a cell change, the in-place editor over it, the
// check of the typed text and its store.
#include "view/report/abstract_report_editor.h"

#include <algorithm>

#include "core/exception.h"
#include "core/number_text.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/api/task_interfaces.h"
#include "model/defs/style_sequence.h"
#include "model/query_form.h"
#include "model/report/report_draw.h"
#include "model/report/report_links.h"
#include "model/task/report_proxy.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/clipboard.h"
#include "ui/controls/formatted_box.h"
#include "ui/dialogs/message_boxes.h"
#include "view/dialogs/auto_check_edit.h"
#include "view/report/cell_editor_factory.h"
#include "view/report/chart_control.h"
#include "view/report/report_button.h"
#include "view/report/report_view_owner.h"

namespace tw::view {

// Either of these two flags keeps BeginEdit from showing the message about a cell that cannot be
// edited.
bool EditSilentMode = false;
bool ReadOnlySilentMode = false;
const char* const kCellReadOnlyMessage = "不能编辑，表元处于只读状态，或者隐藏状态！";

namespace {

// Shared by all editors, so these hold the last cell used in whichever report it was.
std::string g_lastText, g_lastName;
bool g_rememberCells = true;

void RememberEditedCell(model::TContextCell& cell, model::TReport* report) {
  if (!g_rememberCells) return;
  const std::string reportName = report ? report->Name : std::string();
  model::TDataCell* data = cell.ShownData();
  const char type = data ? data->GetDataType() : ' ';
  // For cell A1 of report R1 a number cell is kept as "R1.A1" and another as "Other.R1.A1". A cell
  // without data counts as other.
  g_lastText = (type == 'N' || type == 'I' ? "" : "Other.") + reportName + "." + cell.GetName();
  g_lastName = cell.GetName();
}

}  // namespace

const std::string& LastEditedCellText() { return g_lastText; }
const std::string& LastEditedCellName() { return g_lastName; }
void ResetLastEditedCell() {
  g_lastText.clear();
  g_lastName.clear();
}
// Turning this off keeps what was recorded so far; ResetLastEditedCell is what clears it.
void SetLastEditedCellRemembered(bool on) { g_rememberCells = on; }

TAbstractReportEditor::TAbstractReportEditor(win::HWND parent) : TReportView(parent) {}

TAbstractReportEditor::~TAbstractReportEditor() {
  FreeCharts();
  ReleaseCellBoxes();
  if (editor_) editor_->Hide();
  editor_ = nullptr;
  buttons_.clear();
}

void TAbstractReportEditor::SetReport(model::TReport* report, bool ownDrawing) {
  // Charts and boxes belong to the cells of the report being left, so they go before the base
  // class switches. Setting the same report again keeps them.
  if (report != Report()) {
    FreeCharts();
    ReleaseCellBoxes();
  }
  TReportView::SetReport(report, ownDrawing);
}

model::TTask* TAbstractReportEditor::Task() { return Owner() ? Owner()->Task() : nullptr; }

// ---- decisions

bool TAbstractReportEditor::CanEditReport(std::string& reason, bool paint) {
  // The read-only flag is just the starting answer: the handler receives it and can turn it either
  // way, giving its reason.
  bool ok = !readOnly_;
  if (OnCanEditReport) OnCanEditReport(this, ok, reason, paint);
  return ok;
}

bool TAbstractReportEditor::CanChangeCell(model::TContextCell* cell, std::string& reason,
                                          bool force, bool paint) {
  if (!cell) return false;
  // A balance report and query input allow any cell, without asking the task or the handler.
  if ((Report() && Report()->BalanceFlag) || IsQueryMode()) return true;
  // Force lets a calculated cell through this first test, but the tests after it still apply.
  bool ok = cell->IsDataCell() && (force || !IsCalcCell(*cell));
  if (ok) {
    // A header cell is not held back by a read-only report.
    const bool boundHeader = cell->IsHeader();
    ok = boundHeader || CanEditReport(reason, paint);
  }
  // The task judges the cell itself: its rights, visibility, conditions and locks.
  if (ok && Task()) ok = Task()->CanEditCell(*cell, reason);
  // The handler runs even after a refusal and has the last word.
  if (OnCanChangeCell) OnCanChangeCell(this, *cell, reason, paint, ok);
  return ok;
}

// For callers that need just the answer and have no use for the reason.
bool TAbstractReportEditor::CanChangeCell(model::TContextCell* cell) {
  std::string reason;
  return CanChangeCell(cell, reason, false, false);
}

TNumberLimits TAbstractReportEditor::LimitsFor(const model::TDataCell& cell) {
  TNumberLimits limits;
  if (Report()) limits.Decimals = Report()->GetCellDecimals(cell);
  if (model::TTask* task = Task()) {
    const std::string except = task->GetOption("swphExcept");
    // Set when the option holds something other than "0" or "false" and the task is in round
    // balance mode as well.
    limits.DropDecLen = !except.empty() && except != "0" && !text::AnsiSameText(except, "false") &&
                        task->IsRoundBalanceMode();
  }
  return limits;
}

// The check made while the user types, reached through ValidateEditText. The handler sees the
// result of the standard check and may reverse it.
bool TAbstractReportEditor::CheckValueText(model::TContextCell& cell, const std::string& text) {
  model::TDataCell* data = cell.ShownData();
  if (IsQueryMode() || !data) return true;
  bool ok = CheckCellText(*data, text, LimitsFor(*data));
  if (OnCheckValue) OnCheckValue(this, cell, ok, text);
  return ok;
}

// The check made when the value is stored. An empty message means the text is valid; OnCheckValue
// is not asked here.
bool TAbstractReportEditor::ValidateCellValue(model::TContextCell& cell, const std::string& text,
                                              std::string& message) {
  model::TDataCell* data = cell.ShownData();
  if (IsQueryMode() || !data) return true;
  message = CellTextMessage(*data, cell.GetName(), text, LimitsFor(*data));
  return message.empty();
}

void TAbstractReportEditor::ValidateEditText(const std::string& text, bool& accept) {
  model::TContextCell* cell = GetEditingCell();
  // With no cell being edited, accept keeps the value the caller gave it.
  if (cell) accept = CheckValueText(*cell, text);
}

bool TAbstractReportEditor::IsDropDownCell(model::TContextCell& cell) {
  model::TDataCell* data = cell.ShownData();
  const bool kind = cell.isCodeInput() || cell.isEnumInput() || (data && data->GetDataType() == 'D');
  // The kind is tested first, so other cells do not cause the permission check and its handlers to
  // run.
  return kind && CanChangeCell(&cell);
}

bool TAbstractReportEditor::IsBoxCell(model::TContextCell& cell, std::string& text) {
  bool use = false;
  // The handler can also change the text, and BeginEdit goes on with the changed one.
  if (OnUseBox) OnUseBox(this, cell, text, use);
  return use;
}

bool TAbstractReportEditor::IsInputAllowed() {
  return model::InQueryInput(Report());
}

// The mode is one global of the model, so switching it affects every editor at once.
bool TAbstractReportEditor::IsQueryMode() { return model::QueryInputMode; }
void TAbstractReportEditor::SetQueryMode(bool on) { model::QueryInputMode = on; }

// ---- values

std::string TAbstractReportEditor::GetCellValue(model::TContextCell& cell) {
  (void)cell;
  // This class holds no values: a read gives an empty text, and SetCellValue below drops what it
  // is given.
  return {};
}

void TAbstractReportEditor::SetCellValue(model::TContextCell& cell, const std::string& value) {
  (void)cell;
  (void)value;
}

// Without a handler the change is allowed. A handler may refuse it and may also rewrite the value
// in place.
bool TAbstractReportEditor::FireBeforeCellChange(model::TContextCell& cell, std::string& value) {
  bool ok = true;
  if (OnBeforeCellChange) OnBeforeCellChange(this, cell, ok, value);
  return ok;
}

void TAbstractReportEditor::Paste(const std::string& text, core::IProgress* progress,
                                  const std::string& options, int flags) {
  (void)text;
  (void)progress;
  (void)options;
  (void)flags;
}

void TAbstractReportEditor::PasteFromClipboard(const std::string& options, int flags,
                                               core::IProgress* progress) {
  ui::TClipboard& clipboard = ui::GetClipboard();
  clipboard.Open();
  std::string text;
  // An open clipboard is blocked for other programs, so it is closed on an exception too, and
  // before Paste starts its possibly long work.
  try {
    text = clipboard.GetText();
  } catch (...) {
    clipboard.Close();
    throw;
  }
  clipboard.Close();
  Paste(text, progress, options, flags);
}

// ---- life cycle

model::TContextCell* TAbstractReportEditor::GetEditingCell() {
  // The cell is looked up by name on each call, since a pointer would not outlive a rebuild of the
  // drawing. The result is null when nothing is edited or the drawing has no such cell.
  if (editingName_.empty() || !Draw()) return nullptr;
  return Draw()->getContextCellByName(editingName_);
}

core::Ref<IInplaceEditor> TAbstractReportEditor::CreateCellEditor(model::TContextCell& cell) {
  model::TTask* task = Task();
  core::Ref<IInplaceEditor> made =
      GetCellEditorFactory().CreateEditor(Handle(), cell, task ? &task->GetCodeMRUMgr() : nullptr);
  if (made && OnGetCellDrawState && task) {
    uint32_t state = 0;
    OnGetCellDrawState(cell, state);
    // Bit 0x10 gives the editor the audit error colour and bit 0x200 the audit information colour.
    // With both set, the information colour is given last.
    if (state & 0x10) made->SetInputFlag(task->GetAuditErrColor());
    if (state & 0x200) made->SetInputFlag(task->GetAuditInfColor());
  }
  return made;
}

win::RECT TAbstractReportEditor::GetEditorRect(model::TContextCell& cell) {
  // Keeps the editor one unit inside the cell at the left, top and right. A cell of 10, 20, 110,
  // 40 gives 11, 21, 109, 40 before the conversion to device units.
  const TRect r = cell.GetRect();
  return RectLogicalToDevice(win::RECT{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom});
}

void TAbstractReportEditor::InvalidateEditorRect() {
  // Finds its cell through editingName_, so it must be called while that name is still set.
  model::TContextCell* cell = GetEditingCell();
  if (!cell || !Handle()) return;
  win::RECT r = GetEditorRect(*cell);
  r.right += 1;
  win::InvalidateRect(Handle(), &r, true);
}

void TAbstractReportEditor::BeginEdit(model::TContextCell* shown, char firstChar) {
  if (!shown) return;
  // The drawing may rebuild its cells while the edit starts: work on a copy.
  std::unique_ptr<model::TContextCell> copy = shown->CloneContext();
  model::TContextCell& cell = *copy;
  // Recorded before the permission check, so a cell that turns out to be locked is remembered too.
  RememberEditedCell(cell, Report());
  Notify("editcell", cell.GetFullName());
  std::string reason;
  const bool ok = CanChangeCell(&cell, reason, false, false);
  model::TDataCell* data = cell.ShownData();
  // A refused file cell goes on, so that its content can still be opened; the others stop here.
  if (!ok && data && !data->IsFileCell()) {
    if (!EditSilentMode && !ReadOnlySilentMode)
      ui::ShowInformation(reason.empty() ? kCellReadOnlyMessage : reason, Handle());
    return;
  }
  // The cell is already open, and starting again would lose what has been typed.
  if (editingName_ == cell.GetName()) return;
  // Stores and closes the previous edit. If that throws, the new edit does not start and the old
  // one stays open.
  EndEdit(false);
  // Read after EndEdit, because storing the previous cell may have changed this one.
  std::string text = GetCellValue(cell);
  // A locked file cell with no content has nothing to open.
  if (!ok && data && data->IsFileCell() && text.empty()) return;
  if (OnGetEditText) OnGetEditText(this, cell, text);
  // A box cell takes its new value at once and opens no editor.
  if (IsBoxCell(cell, text)) {
    std::string value = text;
    FireBeforeCellChange(cell, value);
    SetCellValue(cell, value);
    RepaintCellByName(cell.GetName());
    return;
  }
  // A cell with a check expression is handled entirely in its own dialog.
  if (ConfirmCheckDigits(cell, text)) return;
  if (!editor_) editor_ = CreateCellEditor(cell);
  if (!editor_) return;
  // Passes on whether the cell may be changed, which is false for a locked file cell opened to be
  // looked at.
  editor_->SetFlag(ok);
  // Set before the editor is filled and placed, since GetEditingCell depends on it from here on.
  editingName_ = cell.GetName();
  editor_->SetValue(text);
  const win::RECT r = GetEditorRect(cell);
  editor_->SetBounds(TRect{r.left, r.top, r.right, r.bottom});
  // Attached after SetValue, so this callback does not judge the text the cell already had.
  editor_->SetOnValidate([this](const std::string& t, bool& accept) { ValidateEditText(t, accept); });
  // A code lookup ends the edit by itself and says whether the choice is to be dropped or stored.
  editor_->SetOnCodeLookup([this](bool cancel) { EndEdit(cancel); });
  // An edit started by typing hands its first character to the editor, so that key press is not
  // lost.
  if (firstChar)
    editor_->SendFirstChar(firstChar);
  else
    editor_->Show();
  modified_ = true;
  InvalidateEditorRect();
}

void TAbstractReportEditor::StoreTypedValue(model::TContextCell& cell) {
  std::string value = editor_->GetValue();
  if (!IsQueryMode()) {
    std::string message;
    if (!ValidateCellValue(cell, value, message)) {
      ui::ShowErrorText(message, Handle());
      // After the message the cell is stored empty: neither the refused text nor the earlier value
      // is kept.
      value.clear();
    }
  }
  SetCellValue(cell, value);
  model::AddCellCodeMRU(cell, value);
}

void TAbstractReportEditor::EndEdit(bool cancel) {
  if (!IsEditing()) return;
  model::TContextCell* cell = GetEditingCell();
  const std::string name = editingName_;
  // Cleared during the store, so that code reached from there, such as a message box or a repaint,
  // finds no cell being edited.
  editingName_.clear();
  if (!cancel && cell && editor_) {
    try {
      StoreTypedValue(*cell);
    } catch (...) {
      // The edit stays open on its cell for the user to mend the text.
      if (model::TContextCell* again = Draw() ? Draw()->getContextCellByName(name) : nullptr)
        ScrollCellIntoView(*again);
      // Focus and name are put back so the edit is open again, and the exception goes on so that
      // callers such as BeginEdit and PostData stop too.
      if (editor_ && editor_->GetHandle()) win::SetFocus(editor_->GetHandle());
      editingName_ = name;
      throw;
    }
  }
  // The name returns for a moment because InvalidateEditorRect needs it to find the area to
  // repaint.
  editingName_ = name;
  InvalidateEditorRect();
  editingName_.clear();
  CloseEditor();
  // A cancelled edit has changed no value, so the layout cannot be out of date.
  if (!cancel && LayoutFollowsValues()) RefreshLayout();
}

// True means the dialog has dealt with the cell and no editor should open, even if the user left
// it without a result.
bool TAbstractReportEditor::ConfirmCheckDigits(model::TContextCell& cell, const std::string& text) {
  const std::string check = cell.GetProperty("autoCheckExp");
  if (check.empty() || IsQueryMode()) return false;
  // A missing length, or one that is not a number, becomes 0.
  const int length = static_cast<int>(core::ParseFloatDef(cell.GetProperty("autoCheckLen"), 0));
  model::TTask* task = Task();
  std::string result;
  ShowAutoCheckEdit(length, text, check, result, task ? task->GetITask(false) : core::Ref<model::ITask>());
  // An empty result leaves the cell's value as it was.
  if (!result.empty()) {
    SetCellValue(cell, result);
    RepaintCellByName(cell.GetName());
  }
  return true;
}

// Tells whether a new value can alter styles, font colours, visibility or rows and columns, so
// that EndEdit rebuilds the layout just for such reports.
bool TAbstractReportEditor::LayoutFollowsValues() {
  model::TReport* report = Report();
  if (!report) return false;
  if (report->StyleSequence().NameCount() > 0 || report->FontColorSequence().NameCount() > 0 ||
      report->NonVisibleSequence().NameCount() > 0)
    return true;
  model::TTask* task = Task();
  return task && task->HasRowColExps();
}

void TAbstractReportEditor::CloseEditor() {
  if (!editor_) return;
  // The local reference keeps the editor alive through Hide, and editor_ is emptied first so that
  // anything Hide sets off finds no open editor.
  core::Ref<IInplaceEditor> closing = editor_;
  editor_ = nullptr;
  closing->Hide();
}

void TAbstractReportEditor::RepositionEditor() {
  model::TContextCell* cell = GetEditingCell();
  if (!editor_ || !cell) return;
  const win::RECT r = GetEditorRect(*cell);
  editor_->SetBounds(TRect{r.left, r.top, r.right, r.bottom});
}

void TAbstractReportEditor::PostData() {
  // The edit is ended first, so that the text still in the editor is part of what the proxy saves.
  EndEdit(false);
  model::TTask* task = Task();
  if (task && Report())
    if (model::TReportProxy* proxy = task->FindReportProxy(Report()->Name)) proxy->SaveCurrentData();
  // Each editor inside this one posts in the same way, down through all levels.
  for (TAbstractReportEditor* inplace : InplaceEditors()) inplace->PostData();
}

void TAbstractReportEditor::RefreshViews() {
  for (TAbstractReportEditor* inplace : InplaceEditors()) inplace->RefreshViews();
  Invalidate();
}

std::vector<TAbstractReportEditor*> TAbstractReportEditor::InplaceEditors() {
  if (!Owner() || !Handle()) return {};
  std::vector<TAbstractReportEditor*> inside = Owner()->InplaceEditorsIn(Handle());
  // This editor must not be in its own list, or PostData and RefreshViews would call themselves
  // without end.
  std::erase(inside, this);
  return inside;
}

TAbstractReportEditor* TAbstractReportEditor::FindInplaceEditor(const std::string& reportName) {
  // Looks among the editors inside this one and takes the first whose report has the name.
  for (TAbstractReportEditor* inplace : InplaceEditors())
    if (inplace->Report() && text::AnsiSameText(inplace->Report()->Name, reportName)) return inplace;
  return nullptr;
}

void TAbstractReportEditor::RefreshLinkedReport(model::TContextCell& cell) {
  model::TReport* other = cell.DrawReport();
  // The other report's view is repainted only if this report has a link to it.
  if (!Report() || !other || !model::HasLinkTo(*Report(), other->Name)) return;
  if (TAbstractReportEditor* inplace = FindInplaceEditor(other->Name)) inplace->Invalidate();
}

// ---- changes of other cells

void TAbstractReportEditor::CellDataChanged(const std::string& name) { RepaintStyleCells(name); }

void TAbstractReportEditor::RepaintStyleCells(const std::string& changed) {
  model::TReport* report = Report();
  if (!report || changed.empty()) return;
  // The sequences know cells by their full name: "A1" changed in report R1 becomes "R1->A1", and a
  // name that already has "->" stays as it is.
  const std::string full = changed.find("->") == std::string::npos ? report->Name + "->" + changed : changed;
  model::TStyleExpSequence* sequences[] = {&report->StyleSequence(), &report->FontColorSequence(),
                                           &report->NonVisibleSequence(), &report->EnabledSequence()};
  // A cell can occur in several sequences; this list makes sure it is repainted once.
  std::vector<std::string> repainted;
  for (model::TStyleExpSequence* sequence : sequences)
    for (int i = 0; i < sequence->NameCount(); ++i) {
      const std::string name = sequence->NameAt(i);
      if (!sequence->HasValue(i, full) || std::find(repainted.begin(), repainted.end(), name) != repainted.end())
        continue;
      repainted.push_back(name);
      RepaintCellIfVisible(name);
    }
}

std::string TAbstractReportEditor::EvalExpression(const std::string& formula) {
  model::TTask* task = Task();
  if (!task || !Report()) return {};
  core::Ref<model::IReport> report = task->GetITask(false)->getReportByName(Report()->Name);
  if (!report) return {};
  const std::string converted = report->ZzToHz(formula);
  // A conversion that yields nothing, or a single space, is not worth calculating and gives an
  // empty result.
  if (converted <= " ") return {};
  return report->calcHzExp(converted);
}

void TAbstractReportEditor::CheckCellPermission(model::TContextCell& cell, bool& allow) {
  // Outside permission editing, allow is left as it was. In that mode a double click steps the
  // cell's permission level and does not open the editor.
  if (!model::CellPermissionEditMode) return;
  allow = false;
  model::TTask* task = Task();
  if (task && Report()) task->UnitPermission().CycleCellLevel(Report()->Name, cell.GetName());
  RepaintCell(cell);
}

// ---- view hooks

uint32_t TAbstractReportEditor::GetCellDrawState(model::TContextCell& cell) {
  uint32_t state = TReportView::GetCellDrawState(cell);
  if (IsEditing() && cell.GetName() == editingName_) state |= kViewEditing;
  return state;
}

void TAbstractReportEditor::ScrollTo(int position, int bar) {
  TReportView::ScrollTo(position, bar);
  // The editor is a window of its own and does not move with the drawing, so it is placed again
  // after the base class has scrolled.
  RepositionEditor();
}

void TAbstractReportEditor::UpdateLayout() {
  TReportView::UpdateLayout();
  RepositionEditor();
}

// Zooming stores and closes the open edit, unlike scrolling, which just moves the editor along.
void TAbstractReportEditor::BeforeZoom() { EndEdit(false); }

void TAbstractReportEditor::DoMouseDown(int x, int y) {
  (void)x;
  (void)y;
  // A press anywhere in the view stores the open edit, before the click itself is handled.
  if (Report()) EndEdit(false);
}

void TAbstractReportEditor::DoDblClick(int x, int y) {
  model::TContextCell* cell = CellAtPos(x, y);
  if (cell) {
    bool allow = true;
    CheckCellPermission(*cell, allow);
    if (allow) BeginEdit(cell);
  }
  // The base class gets the double click in every case, also when the edit was refused.
  TReportView::DoDblClick(x, y);
}

void TAbstractReportEditor::DoClickCell(int x, int y, model::TContextCell& cell) {
  RememberEditedCell(cell, Report());
  // Taken before the base class moves the focus. The first click on a drop-down cell just focuses
  // it, and a click on the cell already in focus opens it.
  const std::string before = FocusName();
  if (!IsEditing()) TReportView::DoClickCell(x, y, cell);
  if (IsEditing() || !cell.IsDataCell()) return;
  if (before == cell.GetName() && IsDropDownCell(cell)) BeginEdit(&cell);
}

void TAbstractReportEditor::HandleKey(int key) {
  downOpened_ = false;
  switch (key) {
    case win::VK_TAB:
    case win::VK_RETURN:
    case win::VK_LEFT:
    case win::VK_UP:
    case win::VK_RIGHT:
      // The value is stored before the base class moves the focus below. If the store throws, the
      // focus stays.
      EndEdit(false);
      break;
    case win::VK_DOWN:
      EndEdit(false);
      // The focus cell is fetched after EndEdit, which may have rebuilt the layout.
      if (model::TContextCell* focus = GetFocusCell(); focus && IsDropDownCell(*focus)) {
        BeginEdit(focus);
        // Keeps the Down key from the base class below, which would otherwise move the focus off
        // the cell just opened.
        downOpened_ = true;
      }
      break;
    case win::VK_ESCAPE:
      EndEdit(true);
      // The closed editor had the focus, so the view takes it back to receive the next keys.
      win::SetFocus(Handle());
      break;
    case win::VK_DELETE:
      ClearSelectedCells();
      break;
    case win::VK_F1 + 1:  // F2
      BeginEdit(GetFocusCell());
      break;
    default:
      break;
  }
  const bool control = win::GetKeyState(win::VK_CONTROL) < 0;
  // The editing commands' usual keys, for a view that no menu serves.
  if (control && key == 'Z') Undo();
  if (control && key == 'Y') Redo();
  // Keys pressed with Ctrl do not reach the base class from here.
  if (!control && !downOpened_) TReportView::HandleKey(key);
}

void TAbstractReportEditor::CharTyped(char ch) {
  // Enter, Escape and the like also arrive as characters and are dropped. The cast matters where
  // char is signed: the bytes of a Chinese character are above 127 and would look negative, so
  // they would be dropped too.
  if (MouseIsDown() || static_cast<unsigned char>(ch) <= 31) return;
  model::TContextCell* focus = GetFocusCell();
  // A report shown by the keys (a menu, a tab key) has no cell picked yet: typing starts in
  // its first cell, where Tab would go.
  if (!focus && GetCurrentCellName().empty()) {
    // EnterDown chooses whether the search for that first cell goes down or across.
    ApplyKeyTarget(NextCell("", EnterDown ? "v" : "h", false));
    focus = GetFocusCell();
  }
  // Typing on a locked cell is ignored quietly; BeginEdit would show a message at each key.
  if (!focus || !CanChangeCell(focus)) return;
  model::TDataCell* data = focus->ShownData();
  if (data && data->GetDataType() == 'L') return;
  if (focus->isCodeInput()) {
    model::TCellInput input;
    data->GetInput(input);
    // Such a code cell takes its value from the list alone, so typing does not open it.
    if (!input.AllowHandInput) return;
  }
  BeginEdit(focus, ch);
}

void TAbstractReportEditor::Dispatch(ui::TMessage& m) {
  switch (m.Msg) {
    case win::WM_CHAR:
      CharTyped(static_cast<char>(m.WParam));
      TReportView::Dispatch(m);
      return;
    case win::WM_SETFOCUS:
      TReportView::Dispatch(m);
      // When the view gets the focus back during an edit, it passes it on to the editor, so typing
      // continues there.
      if (IsEditing() && editor_ && editor_->GetHandle()) win::SetFocus(editor_->GetHandle());
      return;
    default:
      TReportView::Dispatch(m);
  }
}

}  // namespace tw::view
