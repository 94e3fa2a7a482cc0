#pragma once
// Page painting: one page of a report on a printer or preview canvas, from the report's own
// drawing; each cell draws itself with a border block and draw-state flags chosen here. A task
// script ("onPaintReport.onPaintReport") may take a page over. The drawing is put back after
// the page, also when painting raises.
#include <functional>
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
class THeadCellInfo;
struct TPrintInfo;

void PaintPageWithScript(TReportPrint& print, TReport& model, TPrintInfo& info, bool toPrinter, int page,
                         ui::TCanvas& canvas);
// bookmark: the page's first data row of a planar print (-9 for none).
void PaintReportPage(TReportPrint& print, TReport& model, TPrintInfo& info, bool toPrinter, int bookmark, int page,
                     ui::TCanvas& canvas);
void PaintGridPage(TReportPrint& print, TReport& model, ui::TCanvas& canvas, bool toPrinter, TPrintInfo& info,
                   int area);
void PaintMultiPageArea(TReportPrint& print, TReport& model, ui::TCanvas& canvas, bool toPrinter, TPrintInfo& info,
                        int page);

// Which header cells a page prints and where those below the grid go.
struct THeaderPass {
  bool Top = true;
  bool Bottom = true;
  bool AdjustBorders = true;  // header borders as AdjustCellBorders leaves them
  int Area = 0;               // the page area for AdjustCellBorders
  std::function<int(const THeadCellInfo&)> BelowTop;  // the top of a header below the grid
};
// The header cells at the header zoom, placed against the printed grid width; the zoom comes
// back afterwards.
void PaintHeaderCells(TReportPrint& print, TReport& model, ui::TCanvas& canvas, bool toPrinter, TPrintInfo& info,
                      const THeaderPass& pass);

// One cell with the print's draw state: header zoom or printed font size, the no-data and colour
// flags, border lines of kind 2 left out, outer sides dropped for a report in a cell. The
// drawing's zoom and the cell's font come back afterwards, also when drawing raises.
void PaintCell(TReportPrint& print, TReport& model, const TPrintInfo& info, model::IContextCell& cell, bool hasData,
               bool toPrinter, ui::TCanvas& canvas, std::string text, const view::TRect& rect,
               view::TBorderBlock borders);
// How far the grid moves down under headers that keep their unscaled size.
int GridShift(TReport& model, const TPrintInfo& info);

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
