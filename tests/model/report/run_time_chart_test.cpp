// The run-time form of a chart description: dynamic points over cell areas made into points,
// and every point's value read from its cell.
#include "model/report/run_time_chart.h"

#include <gtest/gtest.h>

#include <string>

#include "model/cell.h"
#include "model/chart/tarnwell.h"
#include "model/report/sample_report.h"

namespace tw::model {
namespace {

TEST(RunTimeChartTest, DynamicPointsBecomePointsWithTheCellValues) {
  auto report = testing::MakeBalanceSheet();  // R1
  report->FindDataCell("C3")->SetValue("100");
  report->FindDataCell("C4")->SetValue("200");
  report->FindDataCell("D4")->SetValue("400");
  TTarnwellInfo description;
  description.SetName("chart1");
  TDataSource& source = description.series.Add("s1").dataSource;
  TPointInfo& fixed = source.AddPoint();
  fixed.zb = "R1->C3";
  fixed.text = "现金";
  fixed.value = "1";
  TDynamicPointInfo& area = source.AddDynamicPoint();
  area.zbs = "[C,3]:[D,4]";
  area.texts = "[A,3]:[A,4]";
  TPointInfo& caption = source.AddPoint();
  caption.zb = "R1->A1";  // a fixed cell gives no value
  caption.value = "7";
  source.AddDynamicPoint().zbs = "C3:D4";  // not an area of the chart form: no points

  TTarnwellInfo target;
  MakeRunTimeChart(*report, description, target);
  ASSERT_EQ(target.series.Count(), 1);
  TDataSource& points = target.series.Items(0).dataSource;
  struct Point {
    const char* zb;
    const char* text;
    const char* value;
  } expected[] = {
      {"R1->C3", "现金", "100.00"},
      {"R1->C3", "R1->A3", "100.00"},  // column by column; the text is the reference
      {"R1->C4", "R1->A4", "200.00"},
      {"R1->D3", "", ""},  // the text area is shorter; an empty cell leaves the value
      {"R1->D4", "", "400.00"},
      {"R1->A1", "", "7"},
  };
  ASSERT_EQ(points.Count(), 6);
  for (int i = 0; i < 6; ++i) {
    const TPointInfo* point = points.Items(i).point.get();
    ASSERT_NE(point, nullptr) << i;
    EXPECT_EQ(point->zb, expected[i].zb) << i;
    EXPECT_EQ(point->text, expected[i].text) << i;
    EXPECT_EQ(point->value, expected[i].value) << i;
  }
  EXPECT_EQ(source.Count(), 4) << "the report's description is not changed";
  EXPECT_NE(source.Items(1).dynamic, nullptr);

  const std::string text = GetRunTimeChartText(*report, description);
  EXPECT_NE(text.find("chart1"), std::string::npos);
  EXPECT_NE(text.find("R1->D4"), std::string::npos);
  EXPECT_EQ(text.find("[C,3]"), std::string::npos);
}

}  // namespace
}  // namespace tw::model
