// Link cells of the shown reports: every link-report cell a view paints gets the in-place editor
// of its linked report laid exactly over it (the task book makes the editor on first use).
#include "model/cells/context_cell.h"
#include "model/cells/special_cells.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "platform/win/win.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/report_workspace.h"

using namespace win;

namespace tw::view {

namespace {

// With the cell's "CopyParColWidth": when the linked report's columns, from the cell's column on,
// reach the host's last column, they take the host's widths and the columns past them width 0.
// Answers whether a width changed.
bool CopyHostColumnWidths(model::TReportDraw& host, model::TReportDraw& linked, int fromColumn, int hostColumns,
                          int linkedColumns) {
  const int shared = hostColumns - fromColumn;
  if (shared <= 0 || linkedColumns < shared) return false;
  bool changed = false;
  for (int i = 0; i < linkedColumns; ++i) {
    const int width = i < shared ? host.StoredColWidth(fromColumn + i) : 0;
    if (linked.StoredColWidth(i) == width) continue;
    linked.SetStoredColWidth(i, width);
    changed = true;
  }
  return changed;
}

}  // namespace

bool TRpReportWorkSpace::PlaceLinkedReport(TReportView& host, model::TContextCell& cell, const std::string& report) {
  auto* hostEditor = dynamic_cast<TAbstractReportEditor*>(&host);
  auto* link = dynamic_cast<model::TLinkRptCell*>(cell.GetCell());
  if (!hostEditor || !link || !book_) return false;
  TAbstractReportEditor* editor = book_->ShowInplaceEditor(*hostEditor, cell, report);
  if (!editor) return false;

  if (auto* planar = dynamic_cast<TReportEditor2*>(editor)) planar->CopyParColWidth = link->CopyParColWidth();
  model::TReportDraw* hostDraw = host.Draw();
  model::TReportDraw* linkedDraw = editor->Draw();
  if (link->CopyParColWidth() && hostDraw && linkedDraw && host.Report() && editor->Report() &&
      CopyHostColumnWidths(*hostDraw, *linkedDraw, cell.getCol(), host.Report()->ColCount(),
                           editor->Report()->ColCount()))
    editor->RefreshLayout();

  const TRect r = cell.GetRect();
  const RECT target = host.RectLogicalToDevice(
      RECT{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - cell.GetBottomBorderWidth()});
  const bool visible = target.right - target.left >= 3 && target.bottom - target.top > 2;
  if (visible) {
    const RECT now = editor->GetBoundsRect();
    const bool placed = GetParent(editor->Handle()) == host.Handle() && now.left == target.left &&
                        now.top == target.top && now.right == target.right && now.bottom == target.bottom;
    if (placed && editor->GetVisible()) return true;
    if (GetParent(editor->Handle()) != host.Handle()) editor->SetParentHandle(host.Handle());
    editor->SetBoundsRect(target);
    editor->Invalidate();
  }
  editor->SetVisible(visible);
  return visible;
}

}  // namespace tw::view
