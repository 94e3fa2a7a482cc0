// The drawing of a variable-length report: sample rows of the current unit painted in the data
// row's band, the total row, the data row's height, and indented code texts.
#include "model/report/report_draw2.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/iterator.h"
#include "model/cells/context_cell.h"
#include "model/pixel_ink.h"
#include "model/report/data_report.h"
#include "model/report/sample_report.h"
#include "model/test_report.h"
#include "platform/win/win.h"
#include "support/memory_rows.h"
#include "ui/canvas.h"

namespace tw::model {
namespace {


// Rows of one unit in memory; the last row is the total row.
struct FakeRows : tw::testing::MemoryRows {
  FakeRows() { LastIsTotal = true; }
};

std::unique_ptr<TReport2> MakeList() {
  auto report = testing::MakePlanarList(3);
  TReportDraw& draw = report->GetDraw();
  draw.SetOrigin(10, 10);
  for (int c = 0; c < 3; ++c) draw.SetStoredColWidth(c, 100);
  draw.SetStoredRowHeight(0, 30);
  draw.SetStoredRowHeight(1, 100);
  draw.SetStoredRowHeight(2, 30);
  testing::GridLines(draw, 3, 3);
  return report;
}

TEST(PlanarDrawTest, DataRowPlaceAndHeight) {
  auto report = MakeList();
  auto& draw = static_cast<TReportDraw2&>(report->GetDraw());
  draw.SetZoom(1.5f, 1.5f);
  EXPECT_EQ(draw.GetDataRowTop(), 60);
  EXPECT_EQ(draw.GetDataRowHeight(), 150);
  EXPECT_EQ(draw.GetPlanarRowHeight(), 38);  // 25 * 1.5 = 37.5, halves to even
  draw.Changed = false;
  draw.SetDataAreaHeight(100);  // 100 - 100 % 38 = 76
  EXPECT_EQ(draw.GetDataRowHeight(), 76);
  EXPECT_FALSE(draw.Changed);
  draw.SetZoom(0.1f, 0.1f);
  EXPECT_EQ(draw.GetPlanarRowHeight(), 25);
}

TEST(PlanarDrawTest, SampleRowsAndTheTotalRowArePainted) {
  auto report = MakeList();
  FakeRows rows;
  rows.AddRow({{"A2", "01"}, {"B2", "甲"}, {"C2", "10"}});
  rows.AddRow({{"A2", "02"}, {"B2", "乙"}, {"C2", "20"}});
  rows.AddRow({{"C2", "30"}});
  report->SetPlanarData(&rows);
  auto& draw = static_cast<TReportDraw2&>(report->GetDraw());
  draw.SampleRows = 4;
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP bitmap = win::CreateImageBitmap(340, 200, false);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  {
    ui::TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Brush.Color = 0xFFFFFF;
    canvas.FillRect({0, 0, 340, 200});
    auto cells = draw.GetAllCellsIterator();
    draw.PaintCells(canvas, *cells, 0);
    canvas.SetHandle(nullptr);
  }
  // Two bands of 25 pixels hold the unit's rows; the rest of the data row stays empty.
  EXPECT_GT(testing::InkIn(dc, {215, 42, 305, 63}, 0xFFFFFF), 10);
  EXPECT_GT(testing::InkIn(dc, {215, 67, 305, 88}, 0xFFFFFF), 10);
  EXPECT_EQ(testing::InkIn(dc, {215, 95, 305, 135}, 0xFFFFFF), 0);
  // The total row shows the total of the column above it.
  EXPECT_GT(testing::InkIn(dc, {215, 143, 305, 168}, 0xFFFFFF), 10);
  EXPECT_EQ(rows.at, 0);  // the painting moved on to the total row and came back
  win::SelectObject(dc, old);
  win::DeleteObject(bitmap);
  win::DeleteDC(dc);
}

class IndentGroup : public testing::FakeCodeGroup {
 public:
  int GetCodeDepth(const std::string& code) const override {
    return static_cast<int>(code.size()) / 2 - 1;
  }
};

class GroupHost : public testing::FakeHost {
 public:
  IndentGroup Group;
  ICodeGroup* FindCodeGroup(const std::string&) override { return &Group; }
};

TEST(PlanarDrawTest, CodeCellsAreIndentedByTheirDepth) {
  auto report = MakeList();
  GroupHost host;
  host.Group.Entries = {{"01", "资产"}, {"0101", "现金"}};
  report->SetHost(&host);
  report->CodeCellName = "A2";
  auto& code = *report->FindDataCell("A2");
  code.SetPropText("input.type=code\r\ninput.CodeName=KM\r\ninput.codeDisplayFormat=2");
  auto& draw = static_cast<TReportDraw2&>(report->GetDraw());
  draw.CodeCellIndentStr = "  ";
  draw.OtherIndentCells = "B2";
  code.SetValue("0101");
  EXPECT_EQ(draw.getContextCellByName("A2")->GetDisplayText(), "  0101 现金");
  FakeRows rows;
  rows.AddRow({{"A2", "0101"}});
  rows.AddRow({});
  report->SetPlanarData(&rows);
  report->FindDataCell("B2")->SetValue("~现金");
  EXPECT_EQ(draw.getContextCellByName("B2")->GetDisplayText(), "~  现金");
  report->SetHost(nullptr);
}

}  // namespace
}  // namespace tw::model
