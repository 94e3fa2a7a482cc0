#pragma once
// The page footer line: its text from the footer format and its place on the page.
#include <string>

namespace tw::ui {
class TCanvas;
}

namespace tw::output {

class TReport;
struct TPrintInfo;

// The footer text of page n of a print of pageCount pages: "第n页" without a format, else the
// format with its tokens replaced token by token in this order, each in one left-to-right pass
// over the text the tokens before it left ("&c" "&C" "&R" "&r" "&L" "&l" removed; "&p" n, "&P"
// n in Chinese numerals; "&s" the page count, "&S" in numerals; "&y" "&m" "&d" "&w" (0 Sunday)
// "&h" "&n" the local date and time, their capitals digit by digit in Chinese digits; the two
// characters "\r" and "\n" a carriage return and a line feed).
std::string ExpandPageFooterText(const std::string& format, int n, int pageCount, double now);

// Paints the footer of page p (from 1) when the print asks for page numbers: "宋体" 9 points
// at the bottom of the page, placed by the alignment option (0 centre, 1 left at the grid,
// 2 right at the margin); a preview scales it by its view rate.
void PaintPageFooter(TReport& model, const TPrintInfo& info, bool toPrinter, int p, ui::TCanvas& canvas);

}  // namespace tw::output
