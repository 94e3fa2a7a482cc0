/*
 * Finds a page's link cells and, for the reports behind them, adjusts host row heights, counts
 * pages and paints. The three passes share one pattern: CollectLinkCells lists the cells,
 * ResolveLink fetches each again, and the count and paint passes then bind the print's single
 * linked model to its report. BindLinked has to come before InitInCellPrintInfo, which reads the
 * options bound there. Each pass returns at once for a model other than the print's main one, so
 * nesting ends after one level.
 */
#include "output/print/in_cell_print.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/number_text.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "output/print/drawing_snapshot.h"
#include "output/print/page_paint.h"
#include "output/print/print_layout.h"
#include "output/print/report_print.h"

namespace tw::output {
namespace {

// A link cell fetched afresh at its place (the collected one may have been rebound) and the
// report it shows; no report when the link shows none.
struct TLink {
  core::Ref<model::IContextCell> cell;
  core::Ref<model::IReport> report;
};

// The report is set only when the cell was found, so callers that have tested the report may use
// the cell untested.
TLink ResolveLink(TReport& model, model::IContextCell& found) {
  TLink link;
  link.cell = model.GetContextCell(found.getRow(), found.getCol());
  if (!link.cell) return link;
  core::Ref<model::ICellLinkReport> shown = core::RefQuery<model::ICellLinkReport>(link.cell->GetCellLinkObj());
  if (shown) link.report = shown->GetLinkedReport();
  return link;
}

// Binds the linked model to the cell's report with the cell's own settings.
void BindLinked(TReport& linked, const core::Ref<model::IReport>& report, model::IContextCell& cell) {
  // Option is replaced at every binding, so what was changed in it for the previous cell does not
  // carry over.
  linked.SetReport(report);
  linked.Option = report->getPrintOption();
  linked.CopyParColWidth = cell.IsCopyParColWidth();
  linked.KeepSelfRowHeight = cell.IsKeepSelfRowHeight();
}

}  // namespace

std::vector<core::Ref<model::IContextCell>> CollectLinkCells(TReport& model) {
  std::vector<core::Ref<model::IContextCell>> cells;
  std::set<std::string> seen;
  std::vector<int> rows, cols;
  {
    // The sizes are read at zoom one in a block of their own; the zoom is back before the loop
    // below fetches cells.
    TZoomOne zoom(model.Draw());
    for (int i = 0; i < model.GetRowCount(); ++i) rows.push_back(model.GetRowHeight(i));
    for (int i = 0; i < model.GetColCount(); ++i) cols.push_back(model.GetColWidth(i));
  }
  for (int row = 0; row < model.GetRowCount(); ++row) {
    if (rows[static_cast<size_t>(row)] == 0) continue;
    for (int col = 0; col < model.GetColCount(); ++col) {
      if (cols[static_cast<size_t>(col)] == 0) continue;
      core::Ref<model::IContextCell> cell = model.GetContextCell(row, col);
      if (!cell || !cell->isFixCell() || !cell->GetCellLinkObj()) continue;
      // A merged area answers the same name at each of its positions: a cell over 2 rows and 3
      // columns is met six times and kept at the first. Hidden rows and columns are skipped before
      // this, so that first position is a visible one.
      if (!seen.insert(cell->getname()).second) continue;
      // Kept apart from the drawing's shared cell: fetch a fresh one per position later.
      cells.push_back(cell);
    }
  }
  return cells;
}

void InitInCellPrintInfo(TReportPrint& print, TReport& linked, TPrintInfo& info, const view::TRect& rect) {
  // The options are put back on every way out, also when counting the pages raises. The copy is
  // declared before the struct that refers to it, so it is still alive when the destructor runs.
  const model::TrpfPrintOption saved = linked.Option;
  struct Back {
    TReport& m;
    const model::TrpfPrintOption& o;
    ~Back() { m.Option = o; }
  } back{linked, saved};
  linked.Option.printMode = model::kPrintModeFillScreen;
  // Everything the caller had in info is lost here; a caller that wants other scales than 1 sets
  // them after this call.
  info = TPrintInfo{};
  info.ColorPrint = linked.Option.colorPrint;
  info.IncludeHeaders = false;
  info.InCell = true;
  info.PrintPageNumber = false;
  info.PageRect = rect;
  info.ViewRate = 1;
  info.ScaleX = info.ScaleY = 1;
  info.RowsPerPage = 0;
  info.AlwaysHead = linked.Option.alwaysHead;
  info.SumOnPerPage = linked.Report()->getPrintOption().sumOnPerPage & 0xFF;
  info.Nested = true;
  info.PrintZero = linked.Option.printZero;
  CalcPageCount(print, linked, info);
}

// The new height is zoom * (data row height * (rows in the cell - k) + s), where s and k are the
// height and number of the rows outside the data row. With a data row of 20, 10 rows in the cell
// and other rows of 30 and 25, that is 20 * (10 - 2) + 55 = 215, or 430 at zoom 2.
view::TSize AdjustInCellPlanarRows(TReportPrint& print, TReport& model, const TPrintInfo& info, view::TSize size) {
  if (&model != &print.Model) return size;
  const float zv = model.GetZoom().second;
  for (const core::Ref<model::IContextCell>& found : CollectLinkCells(model)) {
    TLink link = ResolveLink(model, *found);
    if (!link.report || !link.cell->IsKeepSelfRowHeight() || !link.report->isReport2()) continue;
    const view::TRect rect = link.cell->GetRect();
    const int hostRow = link.cell->getRow();
    // The old height is taken out here and the new one added below, so the size changes by the
    // difference only.
    size.Height -= rect.Height();
    core::Ref<model::IReportDraw2> draw2 = link.report->getDraw2();
    model::IReportDraw& draw = *link.report->getDraw();
    // Without the second drawing interface no row is taken for the data row and its height counts
    // as 0, which leaves just the sum s.
    const int dataRow = draw2 ? draw2->getDataRow() : -1;
    int s = 0, k = 0;
    {
      TZoomOne one(draw);
      for (int row = 0; row < draw.getRowCount(); ++row) {
        const int h = draw.GetRowHeight(row);
        // Rows of height 2 or less add neither height nor count.
        if (row == dataRow || h <= 2) continue;
        s += h;
        ++k;
      }
    }
    const int oneRow = draw2 ? draw2->getOneDataRowHeight() : 0;
    const int u = core::RoundEven(static_cast<double>(zv) * (oneRow * (info.InplacePlanarRowCount - k) + s));
    size.Height += u;
    model.SetRowHeight(hostRow, u);
  }
  return size;
}

int LayoutInCellReports(TReportPrint& print, TReport& model, const TPrintInfo& info) {
  int pages = 1;
  if (&model != &print.Model) return pages;  // a report in a cell prints its link cells plainly
  for (const core::Ref<model::IContextCell>& found : CollectLinkCells(model)) {
    try {
      TLink link = ResolveLink(model, *found);
      if (!link.report) continue;
      model::IContextCell* cell = link.cell.get();
      view::TRect rect = cell->GetRect();
      // In the other modes the cell is scaled to the page: edges 100 and 300 at scale 1.5 become
      // 150 and 450. Each edge is rounded by itself, so two cells that share an edge still share
      // it afterwards.
      if (model.Option.printMode != model::kPrintModeProportional) {
        rect = view::TRect{core::RoundEven(rect.Left * static_cast<double>(info.ScaleX)),
                           core::RoundEven(rect.Top * static_cast<double>(info.ScaleY)),
                           core::RoundEven(rect.Right * static_cast<double>(info.ScaleX)),
                           core::RoundEven(rect.Bottom * static_cast<double>(info.ScaleY))};
      }
      TReport& linked = print.GetLinkedModel();
      BindLinked(linked, link.report, *cell);
      // Has to be in place before InitInCellPrintInfo counts the pages. With 10 rows in the cell
      // and 4 printed rows in the report, 7 rows go on a page.
      if (linked.KeepSelfRowHeight && linked.IsPlanarPrint())
        linked.Option.rowsPerPage = info.InplacePlanarRowCount - linked.CountPrintedRows() + 1;
      TPrintInfo inCell;
      InitInCellPrintInfo(print, linked, inCell, rect);
      pages = std::max(pages, inCell.PageCount);
    } catch (const std::exception&) {
      // A cell whose report cannot be measured does not count.
    }
  }
  return pages;
}

void PaintLinkedReports(TReportPrint& print, TReport& model, const TPrintInfo& info, bool toPrinter, int page,
                        ui::TCanvas& canvas) {
  if (&model != &print.Model) return;  // the one linked model is never bound twice
  print.InCellPass = true;
  // Margins are scaled by the view rate in a preview and taken as they are on paper.
  const double t = toPrinter ? 1.0 : info.ViewRate;
  const std::pair<float, float> zoom = model.GetZoom();
  // Moves the reports down by the part of the origin that the zoom took away: at zoom 0.5 and
  // origin 40 the shift is (2 - 1) * 40 = 40. A zoom of 0 is left out because it would divide by
  // zero.
  int shift = 0;
  if (!model.Option.zoomHeaderFontSizeByViewRate && zoom.second != 0)
    shift = core::RoundEven((1.0 / zoom.second - 1) * model.GetOrigin().Y);
  // Read once at zoom one, because SetColWidthAt1 below takes widths at that zoom; the host's zoom
  // comes in through the scale instead.
  std::vector<int> hostWidths;
  {
    TZoomOne one(model.Draw());
    for (int i = 0; i < model.GetColCount(); ++i) hostWidths.push_back(model.GetColWidth(i));
  }
  for (const core::Ref<model::IContextCell>& found : CollectLinkCells(model)) {
    try {
      TLink link = ResolveLink(model, *found);
      if (!link.report) continue;
      model::IContextCell* cell = link.cell.get();
      const core::Ref<model::IReport>& report = link.report;
      view::TRect rect = cell->GetRect();
      const int dx = core::RoundEven(info.Margins.Left * t), dy = core::RoundEven(info.Margins.Top * t) + shift;
      rect = view::TRect{rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy};
      TReport& linked = print.GetLinkedModel();
      BindLinked(linked, report, *cell);
      // Widths copied from the host and everything the page changes come back afterwards.
      TDrawingGuard guard(report.get());
      std::pair<float, float> scale{1, 1};
      const int span = cell->getColSpan(), first = cell->getCol();
      // A host cell over 3 columns starting at column 2 gives its widths 2, 3 and 4 to the linked
      // columns 0, 1 and 2; further linked columns get width 0. A report with fewer columns than
      // the span keeps its own widths and a scale of 1.
      if (linked.CopyParColWidth && linked.GetColCount() >= span) {
        scale.first = zoom.first;
        for (int i = 0; i < linked.GetColCount(); ++i)
          linked.SetColWidthAt1(i, i < span ? hostWidths[static_cast<size_t>(first + i)] : 0);
      }
      if (linked.KeepSelfRowHeight) scale.second = zoom.second;
      // The host decides on colour, whatever the linked report's own option says. It must be set
      // before InitInCellPrintInfo, which copies it into the page settings.
      linked.Option.colorPrint = model.Option.colorPrint;
      TPrintInfo inCell;
      InitInCellPrintInfo(print, linked, inCell, rect);
      // These follow InitInCellPrintInfo because it resets both scales to 1.
      if (linked.CopyParColWidth) inCell.ScaleX = scale.first;
      if (linked.KeepSelfRowHeight) inCell.ScaleY = scale.second;
      PaintPageWithScript(print, linked, inCell, toPrinter, page, canvas);
    } catch (const std::exception&) {
      // A linked report that cannot be painted is left out; the page goes on.
    }
  }
}

}  // namespace tw::output
