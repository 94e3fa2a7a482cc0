#include "model/report/analysis_areas.h"

#include <gtest/gtest.h>

#include <map>

#include "core/exception.h"
#include "core/interfaced_object.h"

namespace tw::model {
namespace {

// Rows of named values per report; a compiled formula is a value's name, a condition holds when
// its value is not 0.
class FakeCalc : public core::TMyInterfacedObject, public IPlanarFxqCalc {
 public:
  FakeCalc() : core::TMyInterfacedObject(true) {}
  std::map<std::string, std::vector<std::map<std::string, long double>>> reports;
  std::string current;
  size_t row = 0;
  int prepares = 0;
  std::vector<std::string> names;

  void SetReportName(const std::string& name) override {
    current = name;
    names.push_back(name);
  }
  bool Prepare() override {
    ++prepares;
    row = 0;
    return !reports[current].empty();
  }
  bool Next() override { return ++row < reports[current].size(); }
  bool IsTrue(const std::string& hz) override { return GetNumber(hz) != 0; }
  long double GetNumber(const std::string& hz) override {
    auto& r = reports[current][row];
    auto it = r.find(hz);
    return it == r.end() ? 0 : it->second;
  }
};

const char* kBlock =
    "<fxq rowIsCondition=true rect=2.3.3.4 expRpf=>\r\n"
    "<calcConditions>\r\n"
    "zz=isA;hz=isA\r\n"
    "zz=;hz=\r\n"
    "zz=extra;hz=extra\r\n"
    "</calcConditions>\r\n"
    "<zbs>\r\n"
    "zz=amount;hz=amount;conditionzz=;conditionhz=;method=2\r\n"
    "zz=count;hz=count;conditionzz=big;conditionhz=big\r\n"
    "</zbs>\r\n"
    "</fxq>\r\n"
    "  <fxq rowIsCondition=false rect=6.1.5.\"1\" expRpf=P2>\r\n"
    "<calcConditions>\r\nzz=isA;hz=isA\r\n</calcConditions>\r\n"
    "<zbs>\r\nzz=amount;hz=amount\r\n</zbs>\r\n"
    "</fxq>\r\n"
    "stray line\r\n"
    "</fxqs>";

TEST(AnalysisAreas, RectangleGivesTheArrays) {
  TFxqs areas;
  TFxq& a = areas.Add(2, 3, 4, 6, true);
  EXPECT_EQ(a.Conditions.size(), 4u);
  EXPECT_EQ(a.Indicators.size(), 3u);
  EXPECT_EQ(a.ColumnCount(), 3);
  EXPECT_EQ(a.RowCount(), 4);
  TFxq& b = areas.Add(4, 6, 2, 3, false);  // reversed: normalised
  EXPECT_EQ(b.Left(), 2);
  EXPECT_EQ(b.Bottom(), 6);
  EXPECT_EQ(b.Conditions.size(), 3u);
  EXPECT_THROW(areas.Add(1, 1, 100000, 100000, true), core::Exception);
  EXPECT_EQ(areas.Count(), 2);
}

TEST(AnalysisAreas, ReadsTheBlock) {
  TFxqs areas;
  areas.ReadText(kBlock);
  ASSERT_EQ(areas.Count(), 2);
  const TFxq& a = areas.Items(0);
  EXPECT_TRUE(a.RowIsCondition());
  EXPECT_EQ(a.ExpRpf, "");
  ASSERT_EQ(a.Conditions.size(), 2u);  // the third line is beyond the area and ignored
  EXPECT_EQ(a.Conditions[0].hz, "isA");
  EXPECT_EQ(a.Indicators[0].method, 2);
  EXPECT_EQ(a.Indicators[1].condition.zz, "big");
  const TFxq& b = areas.Items(1);
  EXPECT_FALSE(b.RowIsCondition());
  EXPECT_EQ(b.ExpRpf, "P2");
  EXPECT_EQ(b.Left(), 5);
  EXPECT_EQ(b.Right(), 6);
}

TEST(AnalysisAreas, SumsOverTheRows) {
  TFxqs areas;
  areas.ReadText(kBlock);
  core::Ref<FakeCalc> calc(new FakeCalc);
  calc->reports[""] = {{{"isA", 1}, {"amount", 10}, {"count", 1}, {"big", 0}},
                       {{"isA", 0}, {"amount", 5}, {"count", 1}, {"big", 1}},
                       {{"isA", 1}, {"amount", 7}, {"count", 1}, {"big", 1}}};
  calc->reports["P2"] = {{{"isA", 1}, {"amount", 3}}, {{"isA", 0}, {"amount", 4}}};
  areas.Calculate(*calc);
  const TFxq& a = areas.Items(0);
  EXPECT_EQ(a.Value(0, 0), 17);  // amount where isA
  EXPECT_EQ(a.Value(0, 1), 22);  // amount on every row: the empty condition always holds
  EXPECT_EQ(a.Value(1, 0), 1);   // count where isA and big
  EXPECT_EQ(a.Value(1, 1), 2);   // count where big
  const TFxq& b = areas.Items(1);
  EXPECT_EQ(b.Value(0, 0), 3);  // conditions by column, indicators by row
  EXPECT_EQ(b.Value(1, 0), 7);  // its second column has no condition: every row
  // One walk for the areas without source, one for the named source.
  EXPECT_EQ(calc->prepares, 2);
  EXPECT_EQ(calc->names, (std::vector<std::string>{"P2"}));

  // A new calculation (with a calculator standing on the default source) starts from 0.
  calc->current.clear();
  areas.Calculate(*calc);
  EXPECT_EQ(areas.Items(0).Value(0, 0), 17);

  std::map<std::pair<int, int>, long double> put;
  areas.WriteToReport([&](int row, int col, long double v) { put[{row, col}] = v; });
  EXPECT_EQ(put.size(), 6u);
  EXPECT_EQ((put[{2, 1}]), 17);  // column 2, row 3 of the grid, 1-based
  EXPECT_EQ((put[{3, 2}]), 2);
  EXPECT_EQ((put[{0, 4}]), 3);
}

}  // namespace
}  // namespace tw::model
