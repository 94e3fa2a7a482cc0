#pragma once
// Pages of variable-length reports: the data rows of the current unit, RowsPerPage to a page
// from the template row's place, the rows below following the last printed row, and the total
// row by the SumOnPerPage rule (page subtotals "本页小计", the total on every page, only on the
// last one, or just a closing line). A master/detail print fills the form from one master row
// per page.
#include <string>

namespace tw::model {
class IReport;
class IReportData2;
}  // namespace tw::model
namespace tw::ui {
class TCanvas;
}

namespace tw::output {

class TReport;
class TReportPrint;
struct TPrintInfo;

// The bookmark a print uses when a page has no row of its own.
inline constexpr int kNoBookmark = -9;

// Puts the planar data of report on the task's current period and unit (a planar report's own
// data; other data stay as they are).
void SeekCurrentUnit(model::IReport& report, model::IReportData2& data);

// Positions the report's data for page (from 0) and answers the bookmark of the page's first
// row: for a planar print its rows of the current unit, for a form printed per master row the
// master row (copied into the form), otherwise the form's record of the current unit. Answers
// kNoBookmark when the page has no such row.
int PositionPageData(TReportPrint& print, TReport& model, const TPrintInfo& info, int page);

// Fills the master's detail form from the master row at bookmark ("copyDataToDetailReport").
void CopyDataToDetail(TReport& model, const std::string& masterName, int bookmark);

// A total row's label: the text holds "合计" or "总计" once blanks (also the full-width blank)
// are taken out.
bool IsTotalLabel(const std::string& text);

// Paints the page of a planar print whose first row is at bookmark.
void PaintPlanarPage(TReportPrint& print, TReport& model, TPrintInfo& info, bool toPrinter, int bookmark, int page,
                     ui::TCanvas& canvas);

}  // namespace tw::output
