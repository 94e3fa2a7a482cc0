/*
 * Checks what the task book's status bar shows for the cell under the mouse, and the hint that a
 * click on a cell with a note brings up. For the panels no mouse is moved: a test builds a notice
 * from a point in the JB view, passes it straight to the bar and reads the panels back as a list
 * of strings. The hint also depends on where the mouse is, so its test injects mouse moves before
 * it sends the click notice.
 */
#include <gtest/gtest.h>

#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/task/task.h"
#include "ui/controls/hint_window.h"
#include "view/book/book_fixture.h"
#include "view/book/status_bar.h"
#include "view/report/mouse_notices.h"

namespace tw::view::testing {
namespace {

// The status bar under the task book, told about JB's cells by notices made as the view makes
// them.
class StatusBarTest : public BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    bar = ui::TWindow::Make<TRpStatusbar>(form->Handle());
    ASSERT_TRUE(book->ShowReport("JB"));
    view = Current();
  }
  void TearDown() override {
    // The hint window is shared, so one left showing would carry over into the next test.
    ui::HideSharedHint();
    bar.reset();
    BookTest::TearDown();
  }
  // The middle of the cell in the report's logical coordinates, which go into the notices without
  // conversion to pixels.
  win::POINT Centre(const std::string& name) {
    const TRect r = view->Draw()->getContextCellByName(name)->GetRect();
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // With an empty calc the key isn't set at all, so the bar sees a notice without a value, not one
  // with an empty value.
  void Over(win::POINT p, const std::string& calc = "") {
    core::Ref<TMouseOverCellNotify> notice(new TMouseOverCellNotify(p.x, p.y, view));
    if (!calc.empty()) notice->Map().setValue("calcselectvalue", calc);
    bar->ShowCellInfo(notice.get());
  }
  void ClickNote(const std::string& name, int bk = -1) {
    const win::POINT p = Centre(name);
    core::Ref<TClickCellNotify> notice(new TClickCellNotify(p.x, p.y, view));
    notice->Map().setInt("bk", bk);
    bar->ShowCellNote(notice.get());
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (int i = 0; i < bar->PanelCount(); ++i) out.push_back(bar->PanelText(i));
    return out;
  }
  void SetNote(const std::string& cell, const std::string& note) {
    model::TCell* c = view->Report()->FindCell(cell);
    // The note is added as a further line, so the properties the cell already has are kept.
    c->SetPropText(c->GetPropText() + "\r\nnote=" + note);
  }
  // ClickNote doesn't move the mouse, so this has to run first when a hint is expected.
  void MouseOverView() {
    const win::POINT p = ui::testing::ScreenPoint(view->Handle(), 5, 5);
    win::InjectMouseMove(p.x, p.y);
    win::PumpMessages();
  }

  std::unique_ptr<TRpStatusbar> bar;
  TAbstractReportEditor* view = nullptr;
};

using Panels = std::vector<std::string>;

TEST_F(StatusBarTest, DataCellPanels) {
  // Asked of the task, so the test doesn't depend on how many decimals C1 is set to.
  const int decimals =
      road->task.GetCellDecimals(*view->Report(), *view->Report()->FindDataCell("C1"));
  Over(Centre("C1"), "合计值:40");
  EXPECT_EQ(bar->Layout(), TRpStatusbar::kCellLayout);
  EXPECT_EQ(Shown(), (Panels{"C1", "浮点型", "长度:12 小数位:" + std::to_string(decimals), "公式:A1+B1",
                              "合计值:40"}));
  // A text cell shows its length without decimals, and the value panel is cleared, not left at
  // C1's 合计值:40.
  Over(Centre("D1"));
  EXPECT_EQ(Shown(), (Panels{"D1", "字符型", "长度:20", " 非自动汇总", ""}));
}

// Condition and default join the formula in the same panel, in that order and two spaces apart.
TEST_F(StatusBarTest, FormulaWithConditionAndDefault) {
  model::TCellExp& exp = view->Report()->FindDataCell("C1")->EnsureCellExp();
  exp.EnsureCond().Zz = "A1>0";
  exp.EnsureDefault().Zz = "0";
  Over(Centre("C1"));
  EXPECT_EQ(bar->PanelText(3), "公式:A1+B1  计算条件:A1>0  缺省值:0");
}

TEST_F(StatusBarTest, StayingOnACellRewritesOnlyWithAValue) {
  Over(Centre("A1"));
  // Planted text shows whether the panel is written again. A second notice for A1 without a value
  // leaves it, one with a value rewrites the panels.
  bar->SetPanelText(1, "kept");
  Over(Centre("A1"));
  EXPECT_EQ(bar->PanelText(1), "kept");
  Over(Centre("A1"), "合计值:10");
  EXPECT_EQ(bar->PanelText(1), "浮点型");
  EXPECT_EQ(bar->PanelText(4), "合计值:10");
  // A point outside the cells empties the cell panels and the remembered name, yet the value that
  // came with the notice is still shown.
  Over({-500, -500}, "x");
  EXPECT_EQ(Shown(), (Panels{"", "", "", "", "x"}));
  EXPECT_EQ(bar->LastCellName(), "");
}

TEST_F(StatusBarTest, LinkAndHeaderCells) {
  model::TCell* d1 = view->Report()->FindCell("D1");
  // With this property the address takes the place of the formula text in panel 3.
  d1->SetPropText(d1->GetPropText() + "\r\nlinkurl.value=http://road/info");
  Over(Centre("A1"));
  const Panels before = Shown();
  Over(Centre("D1"));  // the kind and length panels keep what they showed
  EXPECT_EQ(Shown(), (Panels{"D1", before[1], before[2], "http://road/info", ""}));

  // The header cell spans 400 to 500 and 10 to 30, so the point 450, 20 below is its middle.
  model::TCell& header = view->Report()->AddHeaderCell({400, 10, 500, 30});
  header.SetPropText("Text=路况");
  Over({450, 20});
  EXPECT_EQ(bar->PanelText(1), "表头");
  EXPECT_EQ(bar->PanelText(2), "路况");
}

TEST_F(StatusBarTest, TextLayoutAndColour) {
  // A plain text leaves the bar with a single panel in place of the cell layout's five.
  bar->ShowText("就绪");
  EXPECT_EQ(Shown(), (Panels{"就绪"}));
  EXPECT_EQ(bar->Layout(), TRpStatusbar::kTextLayout);
  bar->SetColor(0x00FF00);
  EXPECT_EQ(bar->Color(), 0x00FF00u);
  bar->SetBounds(0, 0, 200, 22);
  bar->SetVisible(true);
  EXPECT_EQ(ui::testing::WindowPixel(bar->Handle(), 100, 1), win::RGB(0, 255, 0));
}

// A letter without a caption, here T, gives an empty string.
TEST_F(StatusBarTest, DataTypeCaptions) {
  const std::pair<char, const char*> cases[] = {{'A', "附件"}, {'C', "字符型"}, {'D', "日期型"}, {'G', "图像"},
                                                {'I', "整型"}, {'L', "布尔型"}, {'M', "备注型"}, {'N', "浮点型"},
                                                {'X', "OLE型"}, {'T', ""}};
  for (const auto& [type, caption] : cases) EXPECT_EQ(GetDataTypeCaption(type), caption) << type;
}

TEST_F(StatusBarTest, NoteHintWithPlaceholdersFilled) {
  // SELF() is replaced by the cell's name in either case and the outer spaces are trimmed, so the
  // text for A3 becomes 值A3与A3. Further down, %B1% turns into B1's formatted value, 30.00.
  EXPECT_EQ(TRpStatusbar::NoteText(*view->Report(), "  值SELF()与self()  ", "A3", -1), "值A3与A3");
  SetNote("D1", " B1为%B1%,见self() ");
  ui::TCustomHintWindow& hint = ui::GetSharedHintWindow();
  // The form is 520 by 380 and the book 500 by 300, so this point is on the form but off the view.
  const win::POINT away = ui::testing::ScreenPoint(form->Handle(), 510, 370);
  win::InjectMouseMove(away.x, away.y);
  win::PumpMessages();
  ClickNote("D1");  // the mouse has left the view: no hint
  EXPECT_FALSE(hint.GetVisible());
  MouseOverView();
  ClickNote("D1");
  EXPECT_TRUE(hint.GetVisible());
  EXPECT_EQ(hint.HintText(), "B1为30.00,见D1");

  // With notes switched off, a click takes away the hint that is still showing, though the mouse
  // hasn't left the view.
  bar->ViewCellNote = false;
  ClickNote("D1");
  EXPECT_FALSE(hint.GetVisible());
}

}  // namespace
}  // namespace tw::view::testing
