// Recognising a report's computed rows in a workbook (see computed_rows.h).
#include "output/excel/computed_rows.h"

#include <algorithm>
#include <memory>

#include "core/cell_code.h"
#include "engine/calc/planar_code_rules.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/cell_report.h"
#include "model/report/data_report.h"
#include "model/wrappers/report_data_wraper.h"
#include "output/excel/excel_script_item.h"
#include "output/excel/excel_script_text.h"
#include "output/excel/export_formats.h"
#include "platform/xls/workbook.h"

namespace tw::output {
namespace {

// The workbook column (row, horizontal) the section reads pair k from; -1 for none.
int PairPlace(const TReport2Sheet& section, int64_t k) {
  int row = 0, col = 0;
  if (k < 0) return -1;
  section.excelCells.PositionOf(k, &row, &col);
  return section.horizontal ? row : col;
}

// The planar report behind the interface, when the interface is the model's own.
model::TReport2* PlanarOf(model::IReport& report) {
  auto* owner = dynamic_cast<model::IDataWraperOwner*>(&report);
  return owner ? dynamic_cast<model::TReport2*>(&owner->DataReport()) : nullptr;
}

}  // namespace

TComputedRows::TComputedRows(model::IReport& report, const TReport2Sheet& section)
    : horizontal_(section.horizontal) {
  core::Ref<model::IReportDraw> draw = report.getDraw();
  const int totalRow = report.HasHjRow() ? report.GetHjRow() : -1;
  for (int64_t k = 0; draw && totalRow >= 0 && k < section.PairCount(); ++k) {
    const core::Ref<model::IContextCell> cell = report.getICellByName(section.reportCells.At(k));
    const int at = PairPlace(section, k);
    if (!cell || at < 0) continue;
    const core::Ref<model::IContextCell> total = draw->getContextCell(totalRow, cell->getCol());
    if (!total || total->isDataCell()) continue;
    // The row is known by its words ("合计"): its figures are sums, shown in the view's format
    // ("5,949.00", "0.00") and written as numbers, and differ from list to list.
    std::string caption = TrimText(total->getDisplayText());
    std::string digits = caption;
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    double figure = 0;
    if (!caption.empty() && !ParseNumberText(digits, &figure)) totalCaptions_.emplace_back(at, caption);
  }
  model::TReport2* planar = PlanarOf(report);
  model::TDataCell* codeCell = planar && planar->SubTotals ? planar->GetCodeCell() : nullptr;
  model::ICodeGroup* group = codeCell ? planar->GetCodeCellCodeGroup() : nullptr;
  if (!group) return;
  codeAt_ = PairPlace(section, section.IndexOfReportCell(codeCell->GetName()));
  auto rules = std::make_shared<engine::TCodeRules>(*group, planar->Name);
  sumsCode_ = [rules](const std::string& code) {
    return rules->Group().indexOf(code) >= 0 && rules->IsSumCode(code, "");
  };
}

TComputedRows::~TComputedRows() = default;

std::string TComputedRows::TextAt(const xls::Sheet& sheet, int index, int at) const {
  return TrimText(horizontal_ ? sheet.TextAt(at, index) : sheet.TextAt(index, at));
}

bool TComputedRows::Holds(const xls::Sheet& sheet, int index) const {
  if (!totalCaptions_.empty()) {
    bool all = true;
    for (const auto& [at, caption] : totalCaptions_) all = all && TextAt(sheet, index, at) == caption;
    if (all) return true;
  }
  if (codeAt_ < 0 || !sumsCode_) return false;
  const std::string code = TextAt(sheet, index, codeAt_);
  return !code.empty() && sumsCode_(code);
}

}  // namespace tw::output
