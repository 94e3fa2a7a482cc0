/*
 * Checks how measurement units kept in a code group turn into captions, dataset names and numbers
 * of decimals. The fixture writes the group to a code file, loads it and names it in the options.
 * Each test then builds TMeasurementUnits over those options and codes; the one that needs a
 * missing group changes the option before building it.
 */
#include "model/task/measurement_units.h"

#include <gtest/gtest.h>

#include "core/string_map.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/report/data_report.h"
#include "model/report/sample_report.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

class UnitsTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    tw::testing::TempRootTest::SetUp();
    // Units: yuan (base, 2 decimals), ten thousand yuan (4 decimals), one without decimals.
    WriteLocal("c/task/_Resource/UNIT.COD",
               "1\r\n1\t元\t2\t\r\n2\t万元\t4\tWY\r\n3\t亿元\t\tYY\r\n");
    codes.LoadFolder("c:\\task\\_Resource");
    options.setValue("unitcodename", "UNIT");
    options.setValue("unitcodevalue", "1");
  }
  // The cell's own 3 decimals differ from the units' 2 and 4 and from the default 6 used below, so
  // each result shows where it came from.
  TDataCell& NumberCell(TDataReport& report, const std::string& props = "") {
    report.SetRowCount(2);
    report.SetColCount(2);
    TDataCell& cell = testing::Data(report, 0, 0, 'N', "A1");
    cell.SetDecLen(3);
    if (!props.empty()) cell.SetPropText(props);
    return cell;
  }

  core::TStringMap options{"\r\n", "="};
  TCodeDictionary codes;
};

// Column -1 stands for the code and 0 for the caption. The unit set in the options, "1", is the
// dataset "main"; another unit gets "LG_" and its last column, so "2" gives "LG_WY". The way back
// accepts either case and gives an empty text for an unknown name.
TEST_F(UnitsTest, UnitCodesColumnsAndDatasetNames) {
  TMeasurementUnits units(options, &codes);
  EXPECT_TRUE(units.HasUnitCode());
  EXPECT_EQ(units.GetUnitCodeColumn("2", -1), "2");
  EXPECT_EQ(units.GetUnitCodeColumn("2", 0), "万元");
  EXPECT_EQ(units.UnitCodeToDatasetName(""), "");
  EXPECT_EQ(units.UnitCodeToDatasetName("1"), "main");
  EXPECT_EQ(units.UnitCodeToDatasetName("2"), "LG_WY");
  EXPECT_EQ(units.DatasetNameToUnitCode("MAIN", -1), "1");
  EXPECT_EQ(units.DatasetNameToUnitCode("", 0), "元");
  EXPECT_EQ(units.DatasetNameToUnitCode("lg_yy", -1), "3");
  EXPECT_EQ(units.DatasetNameToUnitCode("LG_NONE", -1), "");
  EXPECT_EQ(units.DatasetNameToUnitCode("other", -1), "");
  EXPECT_EQ(units.AdjustText("2"), "adjustheadstr=单  位:万元");
}

TEST_F(UnitsTest, DecimalsFollowTheUnitInUse) {
  TMeasurementUnits units(options, &codes);
  EXPECT_EQ(units.DefaultDecimals("2", -1, 6), 4);
  // Unit 3 leaves its decimals empty, so the default passed as the last argument is used.
  EXPECT_EQ(units.DefaultDecimals("3", -1, 6), 6);
  TDataReport report;
  TDataCell& cell = NumberCell(report);
  EXPECT_EQ(units.CellDecimals(cell, true, "2", -1), 4);
  EXPECT_EQ(units.CellDecimals(cell, true, "3", -1), 3);   // no decimals given: its own
  EXPECT_EQ(units.CellDecimals(cell, false, "2", -1), 3);  // the report takes no part
  TDataReport other;
  // The cell opts out of unit adjustment through its property text and keeps its 3 decimals,
  // although unit 2 has 4.
  EXPECT_EQ(units.CellDecimals(NumberCell(other, "IsUnitAdjust=false"), true, "2", -1), 3);
}

TEST_F(UnitsTest, WithoutAUnitGroupCellsKeepTheirDecimals) {
  options.setValue("unitcodename", "NOGROUP");
  TMeasurementUnits units(options, &codes);
  EXPECT_FALSE(units.HasUnitCode());
  EXPECT_EQ(units.AdjustText("2"), "");
  EXPECT_EQ(units.UnitCodeToDatasetName("2"), "");
  TDataReport report;
  TDataCell& cell = NumberCell(report);
  EXPECT_EQ(units.CellDecimals(cell, true, "2", -1), 3);
  EXPECT_EQ(units.DefaultDecimals("2", -1, 6), 6);
  // In the rounding balance the balance decimals hold for adjusted number cells.
  EXPECT_EQ(units.CellDecimals(cell, true, "2", 0), 0);
  // The balance decimals come before the default: 1 is returned and not 6. With -1, as above,
  // there is no balance value; 0 is a real one.
  EXPECT_EQ(units.DefaultDecimals("2", 1, 6), 1);
  TMeasurementUnits none(options, nullptr);
  EXPECT_FALSE(none.HasUnitCode());
}

}  // namespace
}  // namespace tw::model
