/*
 * Checks how a report finds the heading that names its money unit, how a scale is read from that
 * heading's caption, and how an adjustment string changes the shown heading and the decimals.
 * MakeReport gives a test its own report with such a heading, and a bare TDataReport serves as the
 * case without one. The last test covers the switches that let a report and a cell take part.
 */
#include "model/report/unit_adjust.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/string_map.h"
#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"

namespace tw::model {
namespace {

// A report with a title header, a unit head "单位:元" and one data cell A1.
std::unique_ptr<TDataReport> MakeReport() {
  auto report = std::make_unique<TDataReport>();
  report->Name = "R";
  report->SetRowCount(1);
  report->SetColCount(1);
  // The static cast is unchecked, so the type letter passed here must yield a TDataCell.
  auto& cell = static_cast<TDataCell&>(report->PlaceNewCell("N", 0, 0));
  cell.SetName("A1");
  auto title = std::make_unique<TFixCell>();
  title->SetText("资产负债表");
  report->AddHeader("TITLE", std::move(title), {0, 0, 100, 20});
  auto unit = std::make_unique<TFixCell>();
  unit->SetText("单  位:元");
  report->AddHeader("UNIT", std::move(unit), {0, 20, 100, 40});
  return report;
}

TFixCell& Header(TReport& report, const char* name) {
  return static_cast<TFixCell&>(*report.GetHeader(report.IndexOfHeader(name)));
}

TEST(UnitAdjustTest, TheUnitHeadIsFoundByCaptionOrByName) {
  auto report = MakeReport();
  EXPECT_EQ(FindUnitHeadCell(*report), report->GetHeader(1));
  EXPECT_TRUE(HasUnitHeadCell(*report));
  EXPECT_EQ(GetUnitHeadText(*report), "单  位:元");
  EXPECT_EQ(GetUnitScale(*report), 1);
  Header(*report, "UNIT").SetText("单位:万元");
  EXPECT_EQ(GetUnitScale(*report), 10000);
  // The cell named by this property wins over the UNIT header, whose caption still says 万元; the
  // scale therefore drops from 10000 to 1.
  report->Properties().setValue("AdjustDatahead", "A1");
  EXPECT_EQ(FindUnitHeadCell(*report), report->FindCell("A1"));
  EXPECT_EQ(GetUnitHeadText(*report), "") << "a data cell names no unit";
  EXPECT_EQ(GetUnitScale(*report), 1);

  TDataReport plain;
  EXPECT_EQ(FindUnitHeadCell(plain), nullptr);
  EXPECT_FALSE(HasUnitHeadCell(plain));
  EXPECT_EQ(GetUnitScale(plain), 1);
}

TEST(UnitAdjustTest, SetUnitAdjustShowsTheHeadAndTheDecimals) {
  struct Case {
    const char* params;
    const char* shown;
    int decimals;
  };
  // The steps share one report, so their order matters: the 2 in the second row is left from the
  // first, while a missing dec resets to -1.
  const Case steps[] = {
      {"adjustheadstr=单  位:万元;dec=2", "单  位:万元", 2},
      {"adjustheadstr=单  位:千元;dec=", "单  位:千元", 2},  // an empty dec keeps the decimals
      {"adjustheadstr=单  位:万元", "单  位:万元", -1},
      {"dec=4", "单  位:元", 4},
      {"dec=x", "单  位:元", -1},
      {"", "单  位:元", -1},
  };
  auto report = MakeReport();
  for (const Case& s : steps) {
    SetUnitAdjust(*report, s.params);
    EXPECT_EQ(Header(*report, "UNIT").GetDisplayText(), s.shown) << s.params;
    EXPECT_EQ(report->UnitDecimals, s.decimals) << s.params;
    EXPECT_EQ(GetUnitScale(*report), 1) << "the scale comes from the caption";
  }
  TDataReport plain;  // without a head only the decimals change
  SetUnitAdjust(plain, "adjustheadstr=x;dec=3");
  EXPECT_EQ(plain.UnitDecimals, 3);
}

TEST(UnitAdjustTest, WhoTakesPart) {
  auto report = MakeReport();
  EXPECT_FALSE(report->NeedAdjust());
  report->Properties().setValue("NeedAdjust", "TRUE");
  EXPECT_TRUE(report->NeedAdjust());
  TCell& cell = *report->FindCell("A1");
  EXPECT_TRUE(CellHasUnitAdjust(cell));
  // Without the property a cell takes part; once it is set, only the exact lower-case "true"
  // counts, although NeedAdjust accepts "TRUE".
  for (const char* value : {"false", "TRUE", "1"}) {
    cell.SetPropText(std::string("IsUnitAdjust=") + value);
    EXPECT_FALSE(CellHasUnitAdjust(cell)) << value;
  }
  cell.SetPropText("IsUnitAdjust=true");
  EXPECT_TRUE(CellHasUnitAdjust(cell));
}

}  // namespace
}  // namespace tw::model
