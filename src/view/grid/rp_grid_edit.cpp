// In-place editing of the grid's cells through the editors of the cell editor factory.
#include "core/exception.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "view/grid/rp_grid.h"
#include "view/report/cell_editor_factory.h"
#include "view/report/inplace_editor.h"

namespace tw::view {

using namespace win;

core::Ref<IInplaceEditor> TRpGrid::AskEditorFactory(model::TContextCell& cell) {
  return GetCellEditorFactory().CreateEditor(Handle(), cell, nullptr);
}

void TRpGrid::PrepareEditor(IInplaceEditor& editor, const std::string& value, const RECT& rect) {
  editor.SetBounds({rect.left, rect.top, rect.right, rect.bottom});
  editor.SetValue(value);
  editor.SetOnCodeLookup([this](bool cancel) {
    // The editor finished on its own: a refused value is told here, the editor stays open.
    try {
      EndEdit(cancel);
    } catch (const std::exception& e) {
      HandleException(e);
    }
  });
}

core::Ref<IInplaceEditor> TRpGrid::CreateCellEditor(int row, int column, std::string& value, const RECT& rect) {
  (void)row, (void)column, (void)value, (void)rect;
  return {};
}

void TRpGrid::BeginEdit(int row, int column, char typed) {
  if (Editing_) return;
  MakeCurrent(row, column);
  std::string message;
  if (!CanEditCell(row, column, false, message)) {
    if (!message.empty()) ui::ShowInformation(message, Handle());
    return;
  }
  // Typing follows: the insert-row button gets out of the way of the text until the mouse moves
  // again.
  InvalidateCell(HoverRow_, FirstWideColumn());
  HoverRow_ = -1;
  const std::string text = GetCellText(row, column);
  std::string value = text;
  RECT rect = EditorRect(row, column);
  core::Ref<IInplaceEditor> editor = CreateCellEditor(row, column, value, rect);
  if (editor) {
    Editor_ = editor;
    if (typed)
      editor->SendFirstChar(typed);
    else
      editor->Show();
    Editing_ = true;
    InvalidateRect(Handle(), &rect, FALSE);
    return;
  }
  if (value != text) Modified_ = true;
  SetCellText(row, column, value);
  PostIfModified();
}

void TRpGrid::EndEdit(bool cancel) {
  if (!Editing_ || !Editor_) return;
  if (!cancel && CurRow_ != -1 && CurCol_ != -1) {
    try {
      std::string value;
      const int token = BeginDataAccess();
      try {
        PositionDataOnRow(CurRow_);
        value = Editor_->GetValue();
      } catch (...) {
        EndDataAccess(token);
        throw;
      }
      EndDataAccess(token);
      SetCellValue(CurRow_, CurCol_, value);
      AfterEditValue(CurRow_, CurCol_, value);
    } catch (...) {
      // A refused value: the editor stays open with the focus.
      FocusEditor();
      throw;
    }
  }
  // Editing is over before the editor hides: losing the focus must not end it twice.
  core::Ref<IInplaceEditor> editor = std::move(Editor_);
  Editing_ = false;
  editor->Hide();
  UpdateWindow(Handle());
  editor = nullptr;
  InvalidateCell(CurRow_, CurCol_);
  SetFocus();
}

void TRpGrid::FocusEditor() {
  if (Editor_) win::SetFocus(Editor_->GetHandle());
}

}  // namespace tw::view
