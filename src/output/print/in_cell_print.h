#pragma once
// Reports printed inside the link cells of a page: their page settings in the cell, the page
// count they give the host, and their painting. A report printed in a cell prints its own link
// cells as plain cells: the one linked print model is bound for one cell at a time.
#include <vector>

#include "core/ref.h"
#include "ui/draw/draw_types.h"

namespace tw::model {
class IContextCell;
}
namespace tw::ui {
class TCanvas;
}

namespace tw::output {

class TReport;
class TReportPrint;
struct TPrintInfo;

// The distinct link cells (fix cells with a linked object) on rows and columns of non-zero size.
std::vector<core::Ref<model::IContextCell>> CollectLinkCells(TReport& model);
// The settings of the linked model printed into the rectangle, its pages counted.
void InitInCellPrintInfo(TReportPrint& print, TReport& linked, TPrintInfo& info, const view::TRect& rect);
// Host rows of link cells that keep their own height and show a planar report: each row gets
// the height of the report's rows outside its data row plus the rows the option places in the
// cell, at the drawing's zoom. Answers the content size grown or shrunk by the change; the
// print puts the rows back when it ends.
view::TSize AdjustInCellPlanarRows(TReportPrint& print, TReport& model, const TPrintInfo& info, view::TSize size);
// The page count of the host: the largest count of its linked reports, at least 1. A cell that
// cannot be measured does not count.
int LayoutInCellReports(TReportPrint& print, TReport& model, const TPrintInfo& info);
// Paints the reports of the page's link cells, each its page of the same index; one that
// raises is skipped. Everything copied into a linked report is put back afterwards.
void PaintLinkedReports(TReportPrint& print, TReport& model, const TPrintInfo& info, bool toPrinter, int page,
                        ui::TCanvas& canvas);

}  // namespace tw::output
