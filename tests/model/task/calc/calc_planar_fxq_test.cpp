// Walking one unit's rows of a variable-length report for an analysis area.
#include "model/task/calc/calc_planar_fxq.h"

#include <gtest/gtest.h>

#include "model/defs/dataset.h"
#include "model/task/loaded_task.h"
#include "model/task/report_proxy.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

class CalcPlanarFxqTest : public LoadedTaskTest {
 protected:
  bool Prepare(const char* report, const char* unit) {
    TBbh bbh{unit, "", "0", "", 0};
    calc_ = core::Ref<TCalcPlanarFxq>(new TCalcPlanarFxq(task_, bbh, kBbq));
    calc_->SetReportName(report);
    return calc_->Prepare();
  }
  core::Ref<TCalcPlanarFxq> calc_;
};

TEST_F(CalcPlanarFxqTest, WalksTheUnitsRowsOnly) {
  TReportProxy& planar = *task_.FindReportProxy("BB");
  IDataset& rows = *planar.Dataset();
  task_.AppendBbhRow(rows, kBbq, "U1", "0", false, true);
  task_.AppendBbhRow(rows, kBbq, "U1", "0", true, true);
  task_.AppendBbhRow(rows, kBbq, "U2", "0", false, true);
  EXPECT_FALSE(Prepare("JB", "U1"));    // a fixed report
  EXPECT_FALSE(Prepare("NOPE", "U1"));  // no such report
  EXPECT_FALSE(Prepare("BB", "U3"));    // no rows of the unit
  ASSERT_TRUE(Prepare("bb", "U1"));
  int count = 1;
  while (calc_->Next()) ++count;
  EXPECT_EQ(count, 1);  // not the total row: it would count the others twice
  // Without a formula manager nothing evaluates: not true, and the number 0.
  EXPECT_FALSE(calc_->IsTrue("x"));
  EXPECT_EQ(calc_->GetNumber("x"), 0);
}

}  // namespace
}  // namespace tw::model
