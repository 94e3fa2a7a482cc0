// The base commander's view of the workspace: state predicates, checked answers that read the
// workspace, its views and its task, and the focused view the placeholders and notices use.
#include "host/commander/base_commander.h"
#include <algorithm>

#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "platform/text/gbk.h"
#include "view/book/status_bar.h"
#include "view/book/task_book.h"
#include "view/report/row_col_header.h"
#include "model/task/file/task_option_reader.h"
#include "model/task/task.h"
#include "view/browser/browser_mgr.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/abstract_report_editor.h"
#include "view/book/tab_set.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::host {

// The predicates and checks below use this as their guard: once it holds, the workspace, its task
// and its current view can be used without another null test.
bool TRpBaseCommander::TaskViewOpen() {
  return workspace_ && workspace_->HasTask() && workspace_->GetCurrentView() != nullptr;
}

bool TRpBaseCommander::UnitCurrent() { return TaskViewOpen() && !workspace_->Task()->IsBbhEmpty(); }

bool TRpBaseCommander::CellsSelected() {
  if (!TaskViewOpen()) return false;
  view::TReportView* focused = FocusedView();
  // The focused view is tested on its own, since an open current view does not prove that a view
  // has the focus.
  return focused && focused->GetSelectedCount() > 0;
}

bool TRpBaseCommander::PlanarFocused() {
  // The cast of a null view gives null, so having no focused view simply answers false.
  return TaskViewOpen() && dynamic_cast<view::TReportEditor2*>(FocusedView()) != nullptr;
}

// The planar editor's grid has a current row (or marked rows), and a unit is current.
bool TRpBaseCommander::PlanarRowReady() {
  // PlanarFocused has proved the view's type, which is what makes the static_cast below valid.
  if (!PlanarFocused() || !UnitCurrent()) return false;
  view::TRpGrid& grid = static_cast<view::TReportEditor2*>(FocusedView())->Grid();
  return grid.RowCount() > 0 && grid.GetCurRow() >= 0;
}

view::TReportView* TRpBaseCommander::FocusedView() {
  return workspace_ ? workspace_->GetFocusedView() : nullptr;
}

view::TReportView* TRpBaseCommander::CurrentView() {
  return workspace_ ? workspace_->GetCurrentView() : nullptr;
}

bool TRpBaseCommander::WorkspaceBusy() { return workspace_ && workspace_->Busy(); }

bool TRpBaseCommander::HasChangedReports() {
  return workspace_ && !workspace_->GetChangedReports().empty();
}

// Names are compared exactly, so they must arrive in lower case. Many switches answer only when
// params is empty; given a parameter they count as unchecked, as does an unknown name.
bool TRpBaseCommander::IsWorkspaceChecked(const std::string& name, const std::string& params) {
  if (!workspace_) return false;
  view::TRpWorkSpace& ws = *workspace_;
  if (name == "rowcolheaderswitch") return ws.IsRowColHeaderShown();
  if (name == "inforpanelswitch") return ws.IsInfoPanelVisible();
  if (name == "statusbarswitch") return ws.IsStatusBarVisible();
  if (name == "readonlyswitch") return ws.ReadOnly();
  if (name == "showcellhintswitch") return params.empty() && ws.StatusBar().ViewCellNote;
  if (name == "viewbbh") {
    if (params == "none") return !ws.IsBrowserVisible();
    // With the browser hidden only "none" is checked. When it is shown, "tree" is checked in tree
    // mode and other parameters in the other mode.
    if (!ws.IsBrowserVisible()) return false;
    bool tree = ws.BrowserMgr().Mode() == view::TRpBrowserMgr::kTreeMode;
    return params == "tree" ? tree : !tree;
  }
  // TaskViewOpen must stand before CurrentView(), which may be null without an open task.
  if (name == "lockrowcol") return params.empty() && TaskViewOpen() && CurrentView()->IsRowColLocked();
  if (name == "zoom") return TaskViewOpen() && CurrentView()->ZoomText() == params;
  if (name == "showauditform") return params.empty() && ws.HasAuditForm() && ws.IsAuditFormShown();
  if (name == "dockauditform") return params.empty() && ws.HasAuditForm() && ws.IsAuditFormDocked();
  if (name == "ignoreauditnoteexpswitch") return params.empty() && ws.HasTask() && ws.Task()->GetIgnoreAuditNoteExp();
  if (name == "highlightauditerrorswitch")
    return PlanarFocused() && static_cast<view::TReportEditor2*>(FocusedView())->GetHighlightAuditErrors();
  if (name == "fixheadcell") return params.empty() && ws.HasTask() && ws.Task()->OptionReader().GetFixHeadCell();
  view::TRpTaskBook& book = ws.GetTaskBook();
  // Both sides are truth values: "col" is checked while CellMove() is true, and other parameters
  // while it is false.
  if (name == "cellmove") return TaskViewOpen() && (params == "col") == book.CellMove();
  if (name == "draw3dswitch") return TaskViewOpen() && book.Draw3D();
  if (name == "notshowzeroswitch") return params.empty() && book.HideZero();
  if (name == "closeexpswitch") return params.empty() && book.IsExpClosed();
  view::TRpTabset& tabs = ws.ReportWorkSpace().Tabset();
  // "caption" stands for mode 2 and "alias" for mode 1; other text, also an empty one, is compared
  // with mode 0.
  if (name == "settabsetcaption") return tabs.CaptionMode() == (params == "caption" ? 2 : params == "alias" ? 1 : 0);
  if (name == "settabsetreport") return tabs.TypeFilter() == params;
  return false;
}

view::TRpTaskBook* TRpBaseCommander::TaskBook() { return workspace_ ? &workspace_->GetTaskBook() : nullptr; }

namespace {

// The drawn cell of a name that may have "report->" in front; none when the report is another
// than the shown one or the drawing has no such cell.
model::TContextCell* ShownCell(view::TReportView& view, std::string name) {
  // "R1->B3" is cut to "B3" when R1 is the shown report, letter case ignored. A name without an
  // arrow is looked up in the shown report as it is.
  size_t arrow = name.find("->");
  if (arrow != std::string::npos) {
    if (!text::AnsiSameText(name.substr(0, arrow), view.Report()->GetName())) return nullptr;
    name = name.substr(arrow + 2);
  }
  return view.Draw() ? view.Draw()->getContextCellByName(name) : nullptr;
}

}  // namespace

// Turns a focus notice into marked ranges in the row and column headers. The cell names are
// resolved to places in the current drawing first, and both headers are set only at the end, so an
// unknown kind or a cell that is not shown leaves the old marks in place.
void TRpBaseCommander::MarkFocusInHeaders(const std::string& kind, const std::string& text) {
  view::TRpTaskBook* book = TaskBook();
  if (!book || !book->RowHeader() || !book->ColHeader()) return;
  view::TRowColHeader& rows = *book->RowHeader();
  view::TRowColHeader& cols = *book->ColHeader();
  // Clearing is handled before the view is looked at, so marks can be removed even when no report
  // is shown.
  if (kind == "focusrpf") {
    rows.ClearMarkedRange();
    cols.ClearMarkedRange();
    return;
  }
  view::TAbstractReportEditor* view = book->GetCurrentView();
  if (!view || !view->Report()) return;
  // The drawing hands out one shared cell object: each cell's place is read before the next.
  struct Area {
    int col = -1, row = -1, lastCol = -1, lastRow = -1;
  };
  auto areaOf = [&](const std::string& name, Area* area) {
    model::TContextCell* cell = ShownCell(*view, name);
    if (!cell) return false;
    area->col = cell->getCol();
    area->row = cell->getRow();
    // The last column and row are inclusive: a cell at column 3 with a span of 2 ends at column 4.
    // A span below 1 counts as 1.
    area->lastCol = area->col + std::max(cell->ColSpan(), 1) - 1;
    area->lastRow = area->row + std::max(cell->RowSpan(), 1) - 1;
    return true;
  };
  Area first, last;
  if (kind == "focuscell") {
    // The cell name is what follows the first blank, so "R1 B3" looks up "B3". Text without a
    // blank marks nothing.
    size_t blank = text.find(' ');
    if (blank == std::string::npos || !areaOf(text.substr(blank + 1), &first)) return;
    last = first;
  } else if (kind == "blockcell") {
    size_t colon = text.find(':');
    // In "B2:D5" the part before the colon is copied into first before the second lookup reuses
    // the shared cell object.
    if (colon == std::string::npos || !areaOf(text.substr(0, colon), &first) ||
        !areaOf(text.substr(colon + 1), &last))
      return;
  } else {
    return;
  }
  // The end comes from the last cell with its span included. From column 2 to a last cell at
  // column 5 spanning 2, the end is 6 and the count passed on is 6 - 2 + 1 = 5.
  int lastCol = last.lastCol, lastRow = last.lastRow;
  cols.SetMarkedRange(first.col, lastCol - first.col + 1);
  rows.SetMarkedRange(first.row, lastRow - first.row + 1);
}

}  // namespace tw::host
