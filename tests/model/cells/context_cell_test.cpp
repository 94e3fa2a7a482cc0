// Context cells of a report built in code: display texts, hidden content, links, properties,
// the total row, colours and the border rules of their drawing.
#include "model/cells/context_cell.h"

#include <gtest/gtest.h>

#include "core/listeners.h"
#include "formula/zz2hz.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/sample_report.h"

namespace tw::model {
namespace {

using testing::Caption;
using testing::Data;
using testing::FakeHost;
using testing::MakeBalanceSheet;

// Each test starts from a fresh balance sheet tied to a fake host, and the sheet is also
// registered there as "R1", so references such as "R1->C3" resolve. QueryInputMode is a global, so
// TearDown resets it for the tests that follow.
class ContextCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report = MakeBalanceSheet();
    report->SetHost(&host);
    host.Reports["R1"] = report.get();
  }
  void TearDown() override { QueryInputMode = false; }
  // The draw object hands out one shared context cell and refills it on each lookup. A reference
  // returned here therefore describes another cell after the next call, which is why most checks
  // call At again instead of keeping the result.
  TContextCell& At(const std::string& name) {
    TContextCell* cell = report->GetDraw().getContextCellByName(name);
    EXPECT_NE(cell, nullptr) << name;
    return *cell;
  }

  // Declared before the report so that it is destroyed after it: the report holds a pointer to
  // this host.
  FakeHost host;
  std::unique_ptr<TDataReport> report;
};

TEST_F(ContextCellTest, PositionAndKind) {
  TContextCell& cell = At("D5");
  // D5 lies inside a merged cell that starts at C5 and spans two columns, so the lookup answers
  // with the starting cell. Rows count from zero, hence row 4 for the name's 5.
  EXPECT_EQ(cell.GetName(), "C5");
  EXPECT_EQ(cell.getRow(), 4);
  EXPECT_EQ(cell.ColSpan(), 2);
  EXPECT_TRUE(cell.IsDataCell());
  EXPECT_EQ(cell.GetCellKind(), 0);
  EXPECT_EQ(cell.GetCellType(), "N");
  EXPECT_FALSE(cell.isRightMost());
  EXPECT_TRUE(At("E6").isRightMost());
  EXPECT_TRUE(At("E6").IsBottomMost());
  EXPECT_EQ(At("A1").GetCellKind(), 1);
  EXPECT_TRUE(At("TOP").IsHeader());
  EXPECT_TRUE(At("TOP").isTopHeader());
  EXPECT_EQ(At("TOP").GetBorder(1).PenStyle, view::kPenNone);
  EXPECT_EQ(report->GetDraw().getContextCellByName("R1->C3")->GetName(), "C3");
  EXPECT_EQ(report->GetDraw().getContextCellByName("Z9"), nullptr);
}

// A clone is the way to keep a cell across lookups: the second At refills the shared cell with E5
// while the copy still points to C3.
TEST_F(ContextCellTest, CloneKeepsTheCellWhenTheSharedOneMoves) {
  auto kept = At("C3").CloneContext();
  At("E5");
  EXPECT_EQ(kept->GetName(), "C3");
  EXPECT_EQ(kept->GetCell(), report->FindCell("C3"));
}

TEST_F(ContextCellTest, LinkedFixedCellShowsAndWritesItsTarget) {
  auto other = std::make_unique<TDataReport>();
  other->Name = "R2";
  other->SetRowCount(1);
  other->SetColCount(1);
  TDataCell& target = Data(*other, 0, 0, 'N', "A1");
  target.SetPropText("DBFieldName=F_AMOUNT");
  other->SetHost(&host);
  host.Reports["R2"] = other.get();
  target.SetValue("7");
  // Row 5 and column 4 count from zero, so this caption is E6, the cell looked up next.
  Caption(*report, 5, 4, "").SetPropText("linkcell=R2->A1");
  TContextCell& cell = At("E6");
  EXPECT_TRUE(cell.ShowsLinkedCell());
  EXPECT_EQ(cell.GetDisplayText(), "7.00");
  std::vector<std::string> heard;
  // Registered after the first SetValue, so only the write made through the linking cell is heard.
  // That notice carries the target's DBFieldName, not its cell name.
  other->AddListener(false, kNoticeDataChanged,
                     core::MakeListener(&heard, [&heard](core::INotifyInfo* n) {
                       heard.push_back(dynamic_cast<core::IAsynNotifyInfo*>(n)->GetText());
                     }));
  cell.SetValue("8");
  EXPECT_EQ(target.GetValue(), "8.00");
  EXPECT_EQ(heard, (std::vector<std::string>{"F_AMOUNT"}));
}

TEST_F(ContextCellTest, QueryInputShowsTheRawValue) {
  TDataCell& cell = *report->FindDataCell("C3");
  cell.SetValue("5");
  EXPECT_EQ(At("C3").GetDisplayText(), "5.00");
  // The same "5" that was shown as "5.00" now passes through formatting unchanged.
  QueryInputMode = true;
  EXPECT_EQ(At("C3").FormatDisplayText("5"), "5");
}

TEST_F(ContextCellTest, HiddenCellsShowTheirReplacementText) {
  host.HiddenCells = {"C3"};
  report->FindDataCell("C3")->SetValue("5");
  EXPECT_EQ(At("C3").GetDisplayText(), "--");
  host.Options["NonVisibleDisPlayText"] = "***";
  EXPECT_EQ(At("C3").GetDisplayText(), "***");
  TDataCell& d3 = *report->FindDataCell("D3");
  // The cell's own formulas are tried against the host's results: HIDE yields "T" and hides the
  // content, and TXT supplies the text. It wins over the "***" option, which is still set at this
  // point.
  d3.SetPropText("nonVisibleHzExp=HIDE\r\nnonVisibleHzTextExp=TXT");
  host.Results = {{"HIDE", "T"}, {"TXT", "保密"}};
  EXPECT_EQ(At("D3").GetDisplayText(), "保密");
  host.InitDone = false;  // before initialisation the formulas count as empty
  EXPECT_FALSE(At("D3").IsContentHidden());
}

TEST_F(ContextCellTest, PropertiesByNameInAnyCase) {
  // The C++ literal holds a backslash followed by r, two characters; reading the property turns
  // them into one carriage return. A name that is not built in, like memo, is looked up in the
  // property text.
  report->FindDataCell("E3")->SetPropText("memo=a\\rb");
  TContextCell& cell = At("E3");
  EXPECT_EQ(cell.GetProperty("RECT"), "(380,120,460,150)");
  EXPECT_EQ(cell.GetProperty("celltype"), "0");
  EXPECT_EQ(cell.GetProperty("DataType"), "C");
  EXPECT_EQ(cell.GetProperty("memo"), "a\rb");
}

TEST_F(ContextCellTest, UwordLinkWithoutValueShowsDots) {
  // The cell has a link but no value, so dots stand in for the missing text.
  report->FindDataCell("E4")->SetPropText("linkurl.value=http://x/");
  EXPECT_EQ(At("E4").GetDisplayText(), "...");
}

TEST_F(ContextCellTest, IndicatorRowsAndRowCaptions) {
  // The two codes differ only in the last character: five digits make row 3 an indicator row,
  // while the letter in "1010A" rules row 6 out.
  static_cast<TFixCell*>(report->FindCell("A3"))->SetText("10101");
  static_cast<TFixCell*>(report->FindCell("A6"))->SetText("1010A");
  EXPECT_TRUE(At("C3").IsIndicatorRow());
  EXPECT_FALSE(At("C6").IsIndicatorRow());
  EXPECT_EQ(At("C6").GetRowCaption2(), "4");
}

// The sheet has a header row, one data row and a total row. A cell counts as a total only when it
// sits in the total row, its column holds numbers and its own text reads as a number; "1,234.5"
// passes despite the thousands separator.
TEST_F(ContextCellTest, CellsOfTheTotalRow) {
  TReport2 planar;
  planar.Name = "P";
  planar.SetRowCount(3);
  planar.SetColCount(3);
  for (int c = 0; c < 3; ++c) Caption(planar, 0, c, "h");
  Data(planar, 1, 0, 'C', "A2");
  Data(planar, 1, 1, 'N', "B2");
  Data(planar, 1, 2, 'N', "C2");
  Caption(planar, 2, 0, "合计");
  Caption(planar, 2, 1, "合计");
  Caption(planar, 2, 2, "1,234.5");
  TReportDraw& draw = planar.GetDraw();
  EXPECT_FALSE(draw.getContextCell(2, 0)->isHjCell());  // above a text column
  EXPECT_FALSE(draw.getContextCell(2, 1)->isHjCell());  // a caption above a number column
  EXPECT_TRUE(draw.getContextCell(2, 2)->isHjCell());
  EXPECT_FALSE(draw.getContextCell(1, 2)->isHjCell());
  EXPECT_EQ(draw.getContextCell(2, 2)->GetDataRowCell(), planar.FindCell("C2"));
}

TEST_F(ContextCellTest, BackgroundColourRules) {
  TContextCell& cell = At("C3");
  EXPECT_EQ(cell.GetBackColor(0, true), 0xFFFFFFu);
  EXPECT_EQ(cell.GetBackColor(kStateAuditError, true), 255u);
  // Colours keep red in the lowest byte, so 255 is red and 0xFFFF is yellow. With both audit
  // states set, the info colour wins over the error colour.
  EXPECT_EQ(cell.GetBackColor(kStateAuditError | kStateAuditInfo, true), 0xFFFFu);
  EXPECT_EQ(cell.GetBackColor(kStateBlueBack, true), 0xC0D7F9u);
  EXPECT_EQ(cell.GetBackColor(kStateBlueBack, false), 0xFFFFFFu);
  report->FindDataCell("C3")->SetPropText("bkColorHzExp=COLOR");
  host.Results["COLOR"] = "#FF0000";
  EXPECT_NE(At("C3").GetBackColor(0, true), 0xFFFFFFu);
  // C5 is merged over C5:D5, so it touches D4:E6 through D5 and takes the plan's yellow even with
  // an audit error set. C3 lies outside the area and keeps its formula colour.
  report->InitDataPlans.push_back({"basicurl", "R1->D4:E6"});
  EXPECT_EQ(At("C5").GetBackColor(kStateAuditError, true), 0xFFFFu);
  EXPECT_NE(At("C3").GetBackColor(0, true), 0xFFFFu);
  // A plan with an empty area covers the whole report, and its colour also outranks the one from
  // C3's formula.
  report->InitDataPlans.back().Rect.clear();
  EXPECT_EQ(At("C3").GetBackColor(0, true), 0xFFFFu);
}

TEST_F(ContextCellTest, ServerDataColourComesFromACallOfQs) {
  TReportDraw& draw = report->GetDraw();
  draw.ColorPlan.Colors[kPlanInFormExp] = 0x000001;
  draw.ColorPlan.Colors[kPlanOutFormExp] = 0x000002;
  draw.ColorPlan.Colors[kPlanQsExp] = 0x000003;
  engine::TZz2Hz converter;
  const std::string qs = converter.Convert("QS(\"a\",\"b\",\"c\",\"d\",\"e\")");
  const std::string sep(1, engine::kSep);
  // A cross-report reference as the compiled form carries it.
  const std::string cross = "N" + sep + "R2->C4" + sep + "1" + sep + "+" + sep;
  struct Case {
    std::string compiled;
    uint32_t color;
  } cases[] = {{converter.Convert("1320+1"), 1},  // the digits alone are no call of QS
               {qs, 3},
               {cross, 2},
               {cross + qs.substr(2) + sep + "+" + sep, 3}};
  for (const Case& c : cases) {
    report->FindDataCell("C3")->EnsureCellExp().Exp.SetHz(c.compiled);
    EXPECT_EQ(At("C3").GetFormulaBaseColor(), c.color) << c.compiled;
  }
  // The last formula is still in C3 and would give colour 3; with the switch off the base colour
  // is white whatever the formula.
  draw.ColorPlan.NeedFormulaBg = false;
  EXPECT_EQ(At("C3").GetFormulaBaseColor(), 0xFFFFFFu);
}

TEST_F(ContextCellTest, BorderRulesAndBottomWidth) {
  view::TBorderLine thick;
  thick.Width = 3;
  At("C3").SetBorder(3, thick);
  EXPECT_EQ(At("C3").GetBottomBorderWidth(), 1);
  EXPECT_EQ(At("C4").GetBorder(1), thick);  // the line under C3 is the top of C4
  // Width stays 3 here, so the zero that follows comes from the pen style alone.
  thick.PenStyle = view::kPenNone;
  At("C3").SetBorder(3, thick);
  EXPECT_EQ(At("C3").GetBottomBorderWidth(), 0);
}

// The header is 40 wide and its text far wider. If the text needed 100, centring would give 170 to
// 270, while right alignment (2) would keep the edge at 240 and start at 140.
TEST_F(ContextCellTest, WideHeaderTextWidensTheRectangleByItsAlignment) {
  auto header = std::make_unique<TFixCell>();
  header->SetPropText("Text=一段比表头矩形宽得多的说明文字，一段比表头矩形宽得多的说明文字");
  report->AddHeader("WIDE", std::move(header), {200, 300, 240, 320}, 3);
  TContextCell& cell = At("WIDE");
  const view::TRect r = cell.GetRect();
  EXPECT_EQ(200 - r.Left, r.Right - 240);  // centred: the same on both sides
  EXPECT_GT(r.Right, 240);
  report->GetDraw().SetHeaderAlign(report->IndexOfHeader("WIDE"), 2);
  const view::TRect right = At("WIDE").GetRect();
  EXPECT_EQ(right.Right, 240);
  EXPECT_LT(right.Left, r.Left);
}

// Looks up another cell while an event runs, which refills the shared cell that the caller of the
// event is still using.
class RefillEvent : public IScriptEvent {
 public:
  explicit RefillEvent(TReportDraw& draw) : Draw(draw) {}
  void Run() override { Draw.getContextCellByName("E5"); }
  TReportDraw& Draw;
};

TEST_F(ContextCellTest, CellEventsPutTheSharedCellBack) {
  TContextCell& cell = At("C3");
  RefillEvent event(report->GetDraw());
  // Without the restore after Run, the reference would now describe E5. A null event, as passed
  // below, is accepted and changes nothing.
  ExecuteCellEvent(&event, &cell);
  EXPECT_EQ(cell.GetName(), "C3");
  ExecuteCellEvent(nullptr, &cell);
}

TEST_F(ContextCellTest, IndicatorCodeHeaders) {
  EXPECT_FALSE(report->HasIndicatorCodeHeader());
  // This single caption is what makes the report count as having an indicator code header.
  static_cast<TFixCell*>(report->FindCell("A2"))->SetText("指标代码");
  EXPECT_TRUE(report->HasIndicatorCodeHeader());
}

TEST_F(ContextCellTest, RepeatedDataRowsGetALineUnderThem) {
  TReport2 planar;
  planar.Name = "P";
  planar.SetRowCount(3);
  planar.SetColCount(2);
  Caption(planar, 0, 0, "h");
  Caption(planar, 0, 1, "h");
  Data(planar, 1, 0, 'C', "A2");
  Data(planar, 1, 1, 'N', "B2");
  Caption(planar, 2, 0, "合计", 1, 2);
  TReportDraw& draw = planar.GetDraw();
  view::TBorderLine top;
  top.Width = 2;
  top.Color = 0x00FF00;
  // The line is set on side 1, the top, of the merged total at row 2, column 0. Cell (1, 1) has no
  // cell starting directly below it, so its bottom line must be found through the merged cell that
  // covers that place.
  draw.Borders().SetBorderLine(2, 0, 1, top);
  const view::TBorderBlock block = draw.GetCellBorders(1, 1);
  // The cell below in this column is covered by the merged total: it begins at column 0.
  EXPECT_EQ(block.Bottom.PenStyle, view::kPenSolid);
  EXPECT_EQ(block.Bottom.Width, 2);
  EXPECT_EQ(block.Bottom.Color, 0x00FF00u);
  EXPECT_EQ(draw.GetCellBorders(1, 0).Bottom, top);  // its own line stays as it is
}

}  // namespace
}  // namespace tw::model
