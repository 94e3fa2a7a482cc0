#pragma once
// Page layout and pagination: the page settings of a print from the report's option and the
// printer's paper (margins, scale, rows per page, centring, the page areas of fixed pagination
// and the page count, which the task's script may change), and the mapping of a page canvas.
// Sizes are 96-dpi pixels.
#include <utility>

#include "ui/draw/draw_types.h"

namespace tw::ui {
class TCanvas;
}

namespace tw::output {

class TReport;
class TReportPrint;
struct TPrintInfo;

// Fills the settings and counts the pages; with toPrinter the option is applied to the printer
// first. Failures arrive as core::Exception("访问打印机失败！\r\n" + their message).
void InitPrintInfo(TReportPrint& print, TReport& model, TPrintInfo& info, bool toPrinter);
void CalcPageCount(TReportPrint& print, TReport& model, TPrintInfo& info);
void LayoutPrintInfo(TReportPrint& print, TReport& model, TPrintInfo& info);

// What a page shows at the drawing's current zoom: the content and the grid alone.
view::TSize GetContentSize(TReportPrint& print, TReport& model, const TPrintInfo& info, view::TSize* grid, int page);
view::TSize GetPageContentSize(TReportPrint& print, TReport& model, const TPrintInfo& info, int page);
// The scale that fits page's content into the printable area (width, height).
std::pair<float, float> FitScale(TReportPrint& print, TReport& model, const TPrintInfo& info, int page);
int FitRowsPerPage(TReportPrint& print, TReport& model, const TPrintInfo& info);
void FitPlanarScale(TReportPrint& print, TReport& model, TPrintInfo& info);
void CenterOnPage(TReportPrint& print, TReport& model, TPrintInfo& info);
void FitPageAreaScale(TReportPrint& print, TReport& model, TPrintInfo& info, int page);
void BuildPageAreas(TReport& model, TPrintInfo& info);

// Maps the canvas so that one unit is one 96-dpi pixel (printing) or one screen pixel
// (preview, at the view rate), with the origin at the top-left corner of the printable area:
// of the settings' margins, or of the option's.
void MapPageCanvas(const TPrintInfo& info, bool toPrinter, ui::TCanvas& canvas);
void MapPageCanvasFromOption(TReport& model, const TPrintInfo& info, bool toPrinter, ui::TCanvas& canvas);

}  // namespace tw::output
