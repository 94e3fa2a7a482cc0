// Which cells lie in a "basicurl" initial-data plan.
#include "model/report/init_data_plans.h"

#include <gtest/gtest.h>

#include "core/cell_code.h"
#include "model/cells/context_cell.h"
#include "model/report/sample_report.h"

namespace tw::model {
namespace {

TEST(InitDataPlansTest, BasicUrlRangesOverlapTheCellArea) {
  auto report = testing::MakeBalanceSheet();  // 6 rows, 5 columns; C5:D5 merged
  struct Case {
    const char* kind;
    const char* rect;
    const char* cell;
    bool inside;
  } cases[] = {
      {"basicurl", "", "A1", true},  // an empty range is the whole grid
      {"basicurl", "", "D6", true},
      {"basicurl", "D4:E6", "C5", true},  // the merged C5:D5 reaches into the range
      {"basicurl", "D4:E6", "C4", false},
      {"basicurl", "E6:D4", "D4", true},  // ends in any order
      {"basicurl", "R1->D4:R1->E6", "E6", true},
      {"basicurl", "C3", "C3", true},  // one cell
      {"basicurl", "C3", "C4", false},
      {"basicurl", "x:y", "A1", false},  // ends that are no cell names cover nothing
      {"BASICURL", "", "A1", false},     // the kind is compared exactly
      {"other", "", "A1", false},
  };
  for (const Case& c : cases) {
    report->InitDataPlans = {{c.kind, c.rect}};
    int row = 0, col = 0;
    ASSERT_TRUE(core::GetRowColByCellName(c.cell, &row, &col));
    TContextCell* cell = report->GetDraw().getContextCell(row, col);
    ASSERT_NE(cell, nullptr) << c.cell;
    EXPECT_EQ(IsInBasicUrlPlanArea(*report, *cell), c.inside) << c.rect << " " << c.cell;
  }
  report->InitDataPlans.clear();
  EXPECT_FALSE(IsInBasicUrlPlanArea(*report, *report->GetDraw().getContextCell(0, 0)));
}

}  // namespace
}  // namespace tw::model
