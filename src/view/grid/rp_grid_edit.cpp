// In-place editing of the grid's cells.
#include "ui/dialogs/message_boxes.h"
#include "view/grid/rp_grid.h"

namespace tw::view {

void TRpGrid::BeginEdit(int row, int column, char typed) {
  (void)typed;
  if (Editing_) return;
  MakeCurrent(row, column);
  std::string message;
  if (!CanEditCell(row, column, false, message)) {
    if (!message.empty()) ui::ShowInformation(message, Handle());
    return;
  }
  const std::string text = GetCellText(row, column);
  std::string value = text;
  // Without an editor the value goes into the cell as it is.
  if (value != text) Modified_ = true;
  SetCellText(row, column, value);
  PostIfModified();
}

void TRpGrid::EndEdit(bool cancel) {
  (void)cancel;
  if (!Editing_) return;
}

void TRpGrid::FocusEditor() {}

}  // namespace tw::view
