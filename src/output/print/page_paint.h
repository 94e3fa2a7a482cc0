#pragma once
// Page painting: one page of a report on a printer or preview canvas, from the report's own
// drawing; each cell draws itself with a border block and draw-state flags chosen here. A task
// script ("onPaintReport.onPaintReport") may take a page over. The drawing is put back after
// the page, also when painting raises.
#include <string>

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

void PaintPageWithScript(TReportPrint& print, TReport& model, TPrintInfo& info, bool toPrinter, int page,
                         ui::TCanvas& canvas);
void PaintReportPage(TReportPrint& print, TReport& model, TPrintInfo& info, bool toPrinter, int page,
                     ui::TCanvas& canvas);
void PaintGridPage(TReportPrint& print, TReport& model, ui::TCanvas& canvas, bool toPrinter, TPrintInfo& info,
                   int area);
void PaintMultiPageArea(TReportPrint& print, TReport& model, ui::TCanvas& canvas, bool toPrinter, TPrintInfo& info,
                        int page);

// The text a cell prints: blank for data cells of a blank form, and for zero numbers when zeros
// are not printed.
void FilterDisplayText(const TPrintInfo& info, model::IContextCell& cell, std::string& text);
// Sides a printed cell drops (set to the empty border): inner sides, and with fixed pagination
// the sides that do not close the page's area.
void AdjustCellBorders(TReport& model, model::IContextCell& cell, view::TBorderBlock& borders,
                       const TPrintInfo& info, int area);
// The border printing leaves out: white, width 0, clear pen.
view::TBorderLine EmptyBorder();

}  // namespace tw::output
