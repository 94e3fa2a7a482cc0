// The drawing and cell wrappers over reports built in code: handing out and rebinding cell
// wrappers, cell properties, header placement through the interface, the planar data area,
// and use after the report is gone.
#include "model/wrappers/draw_wraper.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/exception.h"
#include "core/string_map.h"
#include "model/api/task_interfaces.h"
#include "model/cells/context_cell.h"
#include "model/report/report_draw2.h"
#include "model/wrappers/cell_wraper.h"
#include "../report/sample_report.h"

namespace tw::model {
namespace {

using testing::MakeBalanceSheet;
using testing::MakePlanarList;

// The wrapper refers to the drawing inside the report and does not keep the report alive, so a
// test can destroy the report while it still holds wrappers.
class DrawWraperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report = MakeBalanceSheet();
    draw = MakeDrawWraper(nullptr, report->GetDraw());
  }
  std::unique_ptr<TDataReport> report;
  core::Ref<IReportDraw> draw;
};

TEST_F(DrawWraperTest, OneWrapperPerCellReboundOnEveryLookup) {
  // Rows and columns count from 0, so row 2, column 2 is C3.
  core::Ref<IContextCell> a = draw->getContextCell(2, 2);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->getname(), "C3");
  EXPECT_TRUE(a->isDataCell());
  EXPECT_EQ(a->getDataType(), 'N');
  // Another lookup refills the drawing's shared cell; the wrapper keeps its own copy.
  core::Ref<IContextCell> other = draw->getContextCell(2, 3);
  EXPECT_EQ(a->getname(), "C3");
  EXPECT_EQ(other->getname(), "D3");
  // References are compared, not contents: while a is held, each way of finding the cell has to
  // return that same object.
  EXPECT_EQ(draw->getContextCell(2, 2), a);
  EXPECT_EQ(draw->getContextCellByName("C3"), a);
  EXPECT_EQ(draw->getContextCellByDbFieldName("c3"), a);
  EXPECT_FALSE(draw->getContextCellByDbFieldName("nope"));
  // Both positions of a merged area give its one wrapper.
  core::Ref<IContextCell> merged = draw->getContextCell(4, 3);
  EXPECT_EQ(draw->getContextCell(4, 2), merged);
  EXPECT_EQ(merged->getColSpan(), 2);
  // The end column is the one after the area: it starts at column 2 and spans 2, which gives 4.
  EXPECT_EQ(merged->GetColEnd(), 4);
  // Positions outside the drawing give an empty reference and raise nothing; with six rows, row 6
  // is the first one outside.
  EXPECT_FALSE(draw->getContextCell(6, 0));
  EXPECT_FALSE(draw->getContextCell(0, -1));
  // The fixture passed no report interface to MakeDrawWraper, so there is none to hand back.
  EXPECT_FALSE(draw->GetReport());
}

TEST_F(DrawWraperTest, CellKindsAndTexts) {
  core::Ref<IContextCell> title = draw->getContextCell(0, 0);
  EXPECT_TRUE(title->isFixCell());
  EXPECT_TRUE(title->IsBiasKind());
  EXPECT_EQ(title->getCaption(), "资产负债表");
  EXPECT_EQ(title->getDisplayText(), "资产负债表");
  // A fixed cell has no data type or length; the calls answer with a zero character and 0 instead
  // of failing.
  EXPECT_EQ(title->getDataType(), '\0');
  EXPECT_EQ(title->getDataLen(), 0);
  EXPECT_TRUE(title->IsTopMost());
  EXPECT_TRUE(title->isLeftMost());
  EXPECT_TRUE(title->isRightMost());
  EXPECT_TRUE(title->ReservedTrue12());
  core::Ref<IContextCell> data = draw->getContextCell(2, 4);
  EXPECT_TRUE(data->canEdit());
  EXPECT_EQ(data->getDataLen(), 12);
  EXPECT_EQ(data->getDbFieldName(), "E3");
  EXPECT_TRUE(data->isCanNull());
  // The value is set in the report after the wrapper was handed out, and the wrapper must show it
  // without a new lookup.
  report->FindDataCell("E3")->SetValue("备注一");
  EXPECT_EQ(data->getDisplayText(), "备注一");
  EXPECT_EQ(data->FormatValueText("x"), "x");
}

// The name is passed exactly as written, because the rule on letter case differs from one property
// to another.
struct PropCase {
  const char* cell;
  const char* name;
  const char* expected;
};

TEST_F(DrawWraperTest, PropertyNames) {
  report->FindCell("A3")->SetPropText("Text=货币资金\r\nCopyParColWidth=true\r\nwidth=7");
  TDataCell* e3 = report->FindDataCell("E3");
  // New settings are added to the present text, since SetPropText with the new ones alone would
  // drop what the sample cell already has.
  e3->SetPropText(e3->GetPropText() + "\r\ninput.type=code\r\ninput.CodeName=DQ\r\nHavesprt=true");
  e3->AddProps().setValue("k", "v");
  const PropCase cases[] = {
      {"E3", "CODE", "DQ"},                  // any letter case
      {"C3", "code", ""},                    // no code input
      {"A3", "DefaultValue", ""},            // fixed cell
      {"A3", "copyparcolwidth", ""},         // exact case only
      {"A3", "CopyParColWidth", "true"},
      {"E3", "addprops.k", "v"},
      {"E3", "AddProps.k", ""},              // the prefix in exact case only
      {"E3", "Havesprt", "true"},            // any other name of a data cell
      {"A3", "Havesprt", ""},
      {"E3", "zip", ""},                     // file cells only
  };
  for (const PropCase& c : cases)
    EXPECT_EQ(draw->getContextCellByName(c.cell)->getProperty(c.name), c.expected)
        << c.cell << " " << c.name;
  core::Ref<IContextCell> a3 = draw->getContextCellByName("A3");
  // The colour is given as text: a '$' followed by eight more characters.
  EXPECT_EQ(a3->getProperty("bkcolor").size(), 9u);
  EXPECT_EQ(a3->getProperty("bkcolor")[0], '$');
  EXPECT_TRUE(a3->IsCopyParColWidth());
  EXPECT_FALSE(a3->IsKeepSelfRowHeight());
  EXPECT_EQ(a3->getPropertyInt("width"), 7);
  // An absent number reads as -1, so it can be told from a stored 0.
  EXPECT_EQ(a3->getPropertyInt("absent"), -1);
  core::Ref<IContextCell> e3cell = draw->getContextCellByName("E3");
  EXPECT_TRUE(e3cell->isCodeInput());
  EXPECT_TRUE(e3cell->getPropertyBool("KILOSEPARATOR"));
  EXPECT_FALSE(e3cell->getPropertyBool("absent"));
  // setProperty writes into the position's cell.
  a3->setProperty("note", "n1");
  EXPECT_EQ(report->FindCell("A3")->GetPropValue("note"), "n1");
  a3->setDetailName("明细");
  EXPECT_EQ(report->FindCell("A3")->GetPropValue("DetailName"), "明细");
}

// A property read as a Boolean: the words True and False, or a number (any non-zero one is True).
TEST_F(DrawWraperTest, PropertyBoolReadsWordsAndNumbers) {
  const std::pair<const char*, bool> cases[] = {
      {"True", true}, {"false", false}, {"1", true},  {"0", false},   {"-3", true},
      {"2.5", true},  {"0.0", false},   {"abc", false}, {"", false},
  };
  // One wrapper serves all cases, so each text has to be read anew and not remembered from the
  // case before. Texts that are neither word nor number read as false.
  core::Ref<IContextCell> a3 = draw->getContextCellByName("A3");
  for (const auto& [text, expected] : cases) {
    a3->setProperty("flag", text);
    EXPECT_EQ(a3->getPropertyBool("flag"), expected) << "'" << text << "'";
  }
}

TEST_F(DrawWraperTest, HeadersThroughTheInterface) {
  ASSERT_EQ(draw->getHeaderCount(), 2);
  // An index without a header gives this fixed rectangle, not an error; index 5 does the same
  // further down.
  EXPECT_EQ(draw->getHeadRect(-1), (view::TRect{0, 0, 20, 20}));
  EXPECT_EQ(draw->getHeadAlignWithInt(0), 1);
  EXPECT_EQ(draw->getHeadAlignWithInt(1), 0);
  report->GetDraw().SetHeaderAlign(1, 4);
  // The alignment 4 was stored, but this call answers 0 for it, while GetHeadAlign returns the
  // stored number.
  EXPECT_EQ(draw->getHeadAlignWithInt(1), 0);
  EXPECT_EQ(static_cast<int>(draw->GetHeadAlign(1)), 4);

  const view::TRect top = draw->getHeadRect(0), foot = draw->getHeadRect(1);
  // Turned off first to show that the wrapper's size and origin changes end with it on. The
  // headers must stay where they are through all three changes.
  report->GetDraw().LayoutFollow = false;
  draw->SetColWidth(1, 150);
  draw->SetRowHeight(2, 60);
  draw->SetTopLeftPt({70, 80});
  EXPECT_EQ(draw->getHeadRect(0), top);
  EXPECT_EQ(draw->getHeadRect(1), foot);
  EXPECT_TRUE(report->GetDraw().LayoutFollow);  // on afterwards whatever it was
  EXPECT_EQ(draw->GetColWidth(1), 150);
  EXPECT_EQ(draw->GetTopLeftPt(), (view::TPoint{70, 80}));

  core::Ref<IContextCell> header = draw->getContextHeader(0);
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->isHeader());
  EXPECT_TRUE(header->isTopHeader());
  EXPECT_EQ(header->getHeaderHoriAlign(), THoriAlignOption::alignleft);
  draw->setZoomh(1.5f);
  draw->setZoomv(2.0f);
  const view::TRect zoomed = header->GetRect();
  // The drawing keeps unzoomed numbers and the wrapper multiplies them: left 50 and right 250 by
  // 1.5 give 75 and 375, top 10 and bottom 40 by 2 give 20 and 80.
  EXPECT_EQ(zoomed, (view::TRect{75, 20, 375, 80}));
  // Setting takes zoomed numbers and divides them again, so writing back what was read must leave
  // the stored rectangle as it was.
  header->SetRect(zoomed);
  EXPECT_EQ(draw->getHeadRect(0), top);
  draw->setHeadRect(5, {1, 1, 2, 2});  // ignored
  EXPECT_EQ(draw->getHeadRect(5), (view::TRect{0, 0, 20, 20}));
}

TEST_F(DrawWraperTest, FrozenPanesAndSizes) {
  draw->SetFixRowCol(1, 2);
  EXPECT_EQ(draw->GetFixRow(), 1);
  EXPECT_EQ(draw->GetFixCol(), 2);
  EXPECT_EQ(draw->getRowCount(), 6);
  EXPECT_EQ(draw->getColCount(), 5);
  // Sizes are summed over the rows and columns without zoom, as the fixture leaves it unchanged.
  EXPECT_EQ(draw->GetVisibleColsWidth(), 410);
  EXPECT_EQ(draw->GetVisibleRowsHeight(), 190);
  EXPECT_EQ(draw->GetColWidth(99), 0);
}

TEST_F(DrawWraperTest, BordersAreFetchedAndPutBack) {
  core::Ref<IContextCell> c3 = draw->getContextCell(2, 2);
  // Copied before the drawing changes, to have the old top line for comparison.
  const view::TBorderBlock own = c3->GetBorders();
  EXPECT_EQ(c3->FetchBorderLine(0).Color, 0x808080u);
  view::TBorderLine red;
  red.Color = 0xFF;
  red.Width = 3;
  // Side 1 is the top line. The change goes straight to the drawing, behind the wrapper's back.
  report->GetDraw().Borders().SetBorderLine(2, 2, 1, red);
  EXPECT_EQ(c3->GetBorderLine(1), own.Top);  // the copy keeps its line until fetched
  EXPECT_EQ(c3->FetchBorderLine(1), red);
  EXPECT_EQ(c3->GetBorderLine(1), red);
}

TEST_F(DrawWraperTest, UseAfterTheReportIsGoneRaises) {
  // The cell is taken while the report still exists, so that a wrapper handed out earlier is
  // tested as well as the drawing's.
  core::Ref<IContextCell> cell = draw->getContextCell(2, 2);
  report.reset();
  EXPECT_THROW(draw->getColCount(), core::Exception);
  EXPECT_THROW(draw->getContextCell(0, 0), core::Exception);
  // EXPECT_THROW checks only the type, so the message needs a catch of its own; FAIL reports a
  // call that returns normally.
  try {
    cell->getname();
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "报表已关闭，接口不能再使用");
  }
}

TEST(PlanarDrawWraper, DataAreaAndRowHeights) {
  auto planar = MakePlanarList(4);
  // A reference into the planar report, which must therefore live as long as this and the wrapper
  // built on it.
  TReportDraw& d = planar->GetDraw();
  d.SetOrigin(10, 20);
  // The widths are 50, 60 and 70, 180 together, which is the width expected of the data row.
  for (int c = 0; c < 3; ++c) d.SetStoredColWidth(c, 50 + c * 10);
  for (int r = 0; r < 4; ++r) d.SetStoredRowHeight(r, 30);
  core::Ref<IReportDraw> draw = MakeDrawWraper(nullptr, d);
  core::Ref<IReportDraw2> draw2 = core::RefQuery<IReportDraw2>(draw);
  ASSERT_TRUE(draw2);
  // The height of one data row is kept apart from the stored row heights, which are 30 here.
  EXPECT_EQ(draw2->getOneDataRowHeight(), 25);
  draw2->setOneDataRowHeight(40);
  EXPECT_EQ(draw2->getOneDataRowHeight(), 40);
  EXPECT_EQ(draw2->getDataRow(), 1);
  EXPECT_TRUE(draw2->HasHjRow());
  EXPECT_EQ(draw2->GetHjRow(), 3);
  // The data row is row 1: it starts below one row of 30 from the origin 20, so it runs from 50 to
  // 80, and from 10 to 190 across.
  EXPECT_EQ(draw2->getDataRowRect(), (view::TRect{10, 50, 10 + 180, 80}));
  draw->setZoomh(2.0f);
  // The zoom also applies to the origin: 10 and 180 both double, to 20 and 360.
  EXPECT_EQ(draw2->getDataRowRect().Right, 20 + 360);
  // A planar report never freezes a row.
  draw->SetFixRowCol(1, 1);
  // The row asked for is dropped, and -1 stands for no frozen row.
  EXPECT_EQ(draw->GetFixRow(), -1);
  // The total-row cell leads to the cell of its column on the data row.
  core::Ref<IContextCell> total = draw->getContextCell(3, 2);
  ASSERT_TRUE(total->isHjCell());
  core::Ref<IContextCell> rowCell = total->GetDataRowCell();
  ASSERT_TRUE(rowCell);
  // Column 2 is C and the data row 1 is the second row, hence C2.
  EXPECT_EQ(rowCell->getname(), "C2");
  // A cell already on the data row has no further one to lead to.
  EXPECT_FALSE(rowCell->GetDataRowCell());
  // A basic report's drawing wrapper is no IReportDraw2.
  auto basic = MakeBalanceSheet();
  EXPECT_FALSE(core::RefQuery<IReportDraw2>(MakeDrawWraper(nullptr, basic->GetDraw())));
}

}  // namespace
}  // namespace tw::model
