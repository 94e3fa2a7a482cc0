// Copying the selection of the report view as tab-separated text.
#include <algorithm>
#include <vector>

#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "ui/clipboard.h"
#include "view/report/report_view.h"

namespace tw::view {

// One cell: its display text. Several: a table over the selection's bounds, each cell's text at
// its first row and column, tabs between columns and CR LF between rows; with the skip flag
// hidden rows and columns (2 pixels or less) are left out.
std::string TReportView::GetCopyText() {
  if (TReportView* other = GetOtherFocusView()) return other->GetCopyText();
  if (!report_ || !draw_ || selection_.empty()) return {};
  if (selection_.size() == 1) {
    model::TContextCell* cell = draw_->getContextCellByName(selection_.front());
    return cell ? cell->GetDisplayText() : std::string();
  }
  const win::RECT bounds = GetSelectionBounds();
  if (bounds.left < 0) return {};
  const int left = bounds.left, top = bounds.top, w = bounds.right, h = bounds.bottom;
  std::vector<std::vector<std::string>> table(h + 1, std::vector<std::string>(w + 1));
  for (const std::string& name : selection_) {
    model::TContextCell* cell = draw_->getContextCellByName(name);
    if (!cell || cell->IsHeader()) continue;
    table[cell->getRow() - top][cell->getCol() - left] = cell->GetDisplayText();
  }
  std::string out;
  for (int r = 0; r <= h; ++r) {
    if (SkipHiddenOnCopy && draw_->GetRowHeight(top + r) <= 2) continue;
    std::string line;
    for (int c = 0; c <= w; ++c) {
      if (SkipHiddenOnCopy && draw_->GetColWidth(left + c) <= 2) continue;
      line += table[r][c] + "\t";
    }
    if (!line.empty()) line.pop_back();
    out += line + "\r\n";
  }
  if (out.size() >= 2) out.resize(out.size() - 2);
  return out;
}

void TReportView::CopyToClipboard() {
  const std::string text = GetCopyText();
  ui::GetClipboard().SetAsText(text);
}

}  // namespace tw::view
