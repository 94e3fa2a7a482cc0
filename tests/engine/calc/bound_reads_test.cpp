// A formula binds its cell reads once; whatever changes the cells or the data the reads go to
// must show in the next evaluation exactly as reads by name would.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/calc/calc_fixture.h"
#include "engine/calc/exp_calc_provider.h"

namespace tw::engine {
namespace {

using testing::CalcTest;

TEST_F(CalcTest, BoundReadsFollowCellsAndData) {
  auto& r = AddReport("R1");
  auto& other = AddReport("R2");
  Cell(r, "A1").SetValue("1.50");
  Cell(r, "A2").SetValue("2");
  Cell(other, "A1").SetValue("7");
  Cell(other, "A2").SetValue("8");
  const std::string single = Compile(r, "A1+1"), area = Compile(r, "SUM(A1:A3)"),
                    across = Compile(r, "R2->A1*2");
  const auto calc = [&] {
    return Mgr(r).CalcExp(single) + " " + Mgr(r).CalcExp(area) + " " + Mgr(r).CalcExp(across);
  };
  EXPECT_EQ(calc(), "2.5 3.5 0");  // no task context: other reports read empty

  struct Step {
    const char* what;
    std::function<void()> change;
    const char* expected;
  } steps[] = {
      {"a value changed", [&] { r.FindDataCell("A1")->SetValue("3"); }, "4 5 0"},
      {"the cell replaced", [&] { ReplaceCell(r, 0, 0, "A1", "10"); }, "11 12 0"},
      {"a cell placed into the area", [&] { Cell(r, "A3").SetValue("5"); }, "11 17 0"},
      {"the data switched to another report's", [&] { Mgr(r).SetReportData(&other); },
       "8 15 0"},
      {"the data switched back", [&] { Mgr(r).SetReportData(&r); }, "11 17 0"},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(calc(), step.expected) << step.what;
  }

  // Recording switched on after the reads were bound still lists every name read.
  Mgr(r).Provider().SetRecording(true);
  EXPECT_EQ(Mgr(r).CalcExp(area), "17");
  ASSERT_EQ(Mgr(r).Provider().GetRecordedCount(), 3);
  EXPECT_EQ(Mgr(r).Provider().GetRecordedName(2), "A3");
}

// Results go straight into the formula cell when the report's data would find that cell by its
// name; the report is marked changed only when the text changes, and a renamed cell stores by
// its new name as the data does.
TEST_F(CalcTest, ResultsStoredInPlaceAsTheDataStoresThem) {
  auto& r = AddReport("R1");
  Cell(r, "A1").SetValue("2");
  model::TDataCell& b1 = Formula(r, "B1", "A1*3");
  Mgr(r).CalcCell(b1);
  EXPECT_EQ(b1.GetValue(), "6.00");
  EXPECT_TRUE(r.Modified());
  r.SetModified(false);
  Mgr(r).CalcCell(b1);
  EXPECT_FALSE(r.Modified());  // the same text again
  r.FindDataCell("A1")->SetValue("3");
  Mgr(r).CalcCell(b1);
  EXPECT_EQ(b1.GetValue(), "9.00");
  EXPECT_TRUE(r.Modified());

  // Named after another cell, the result goes where the data finds that name.
  model::TDataCell& c1 = Cell(r, "C1");
  b1.SetName("C1");
  Mgr(r).CalcCell(b1);
  EXPECT_EQ(c1.GetValue(), "9.00");
  EXPECT_EQ(b1.GetValue(), "9.00");
  r.FindDataCell("A1")->SetValue("1");
  Mgr(r).CalcCell(b1);
  EXPECT_EQ(c1.GetValue(), "3.00");
  EXPECT_EQ(b1.GetValue(), "9.00");
}

}  // namespace
}  // namespace tw::engine
