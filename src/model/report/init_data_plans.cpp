#include "model/report/init_data_plans.h"

#include "core/cell_code.h"
#include "model/cells/context_cell.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "ui/draw/selection_draw.h"

namespace tw::model {

namespace {

// One end of a plan range: a leading "report->" skipped, then a cell name.
bool ParseRangeEnd(std::string end, int& row, int& col) {
  if (const size_t arrow = end.rfind('>'); arrow != std::string::npos) end.erase(0, arrow + 1);
  return core::GetRowColByCellName(TrimText(end), &row, &col) && col >= 0;
}

// The range of a plan as a cell rectangle (columns left and right, rows top and bottom).
bool PlanRange(const TReport& report, const TInitDataPlanRange& plan, view::TRect& range) {
  if (TrimText(plan.Rect).empty()) {
    range = {0, 0, report.ColCount() - 1, report.RowCount() - 1};
    return true;
  }
  const size_t colon = plan.Rect.find(':');
  const std::string first = plan.Rect.substr(0, colon);
  const std::string second = colon == std::string::npos ? first : plan.Rect.substr(colon + 1);
  return ParseRangeEnd(first, range.Top, range.Left) &&
         ParseRangeEnd(second, range.Bottom, range.Right);
}

}  // namespace

bool IsInBasicUrlPlanArea(const TReport& report, const TContextCell& cell) {
  const view::TRect area{cell.getCol(), cell.getRow(), cell.getCol() + cell.ColSpan() - 1,
                         cell.getRow() + cell.RowSpan() - 1};
  for (const TInitDataPlanRange& plan : report.InitDataPlans) {
    view::TRect range, overlap;
    if (plan.Kind == "basicurl" && PlanRange(report, plan, range) &&
        view::IntersectCellRange(overlap, area, range))
      return true;
  }
  return false;
}

}  // namespace tw::model
