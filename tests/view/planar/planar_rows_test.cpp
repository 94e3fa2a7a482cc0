// Rows of BB posted and deleted in the planar grid, with the total row and the code-group
// summary rows following; the refusals of codes, of summary rows and of a declined delete.
#include <gtest/gtest.h>

#include "core/number_text.h"
#include "planar_fixture.h"
#include "support/raised_message.h"

namespace tw::view::testing {
namespace {

using PlanarRows = PlanarTest;

TEST_F(PlanarRows, TotalRowFollowsPostedAndDeletedRows) {
  AddTotalRow();
  AddRow("01", "5");
  report->GetExpMgr()->CalcAll(nullptr);  // the loaded unit as the workspace shows it: calculated
  ShowEditor();
  EXPECT_EQ(Grid().Total(1), 5);
  EXPECT_EQ(TotalText(1), "5");
  TypeRow("02", "3");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|5|10", "02|3|6"}));
  EXPECT_EQ(Grid().Total(1), 8);
  EXPECT_EQ(Grid().Total(2), 16);
  EXPECT_EQ(TotalText(1), "8");
  EXPECT_EQ(TotalText(2), "16");
  // The total row of the unit holds the same sums.
  ASSERT_TRUE(rows->SeekHjRow(false));
  EXPECT_EQ(core::ParseFloatDef(rows->GetStringByName("B2"), -1), 8);

  Grid().SetCurrentCell(RowOfCode("01"), 0);
  editor->DeleteRows();
  EXPECT_EQ(shown.back(), "你确认删除选择的1行数据吗?");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"02|3|6"}));
  EXPECT_EQ(TotalText(1), "3");
  EXPECT_EQ(TotalText(2), "6");
}

TEST_F(PlanarRows, DeclinedDeleteKeepsEveryRow) {
  AddRow("01", "5");
  AddRow("02", "3");
  ShowEditor();
  answer = win::IDNO;
  Grid().SelectAllRows();
  editor->DeleteRows();
  EXPECT_EQ(Rows().size(), 2u);
  report->AllowManualAddOrDelete = false;
  answer = win::IDYES;
  shown.clear();
  Grid().SetCurrentCell(0, 0);
  editor->DeleteRows();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(PlanarRows, DeletingEveryRowDeletesTheRecordsOfTheUnit) {
  AddTotalRow();
  AddRow("01", "5");
  AddRow("02", "3");
  AddRow("03", "4");
  ShowEditor();
  Grid().SelectAllRows();
  editor->DeleteRows();
  EXPECT_EQ(shown.back(), "你确认删除选择的3行数据吗?");
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Grid().Total(1), 0);
}

TEST_F(PlanarRows, SummaryRowsFollowTheirCodes) {
  UseCodeGroup(true);
  ShowEditor();
  TypeRow("0101", "5");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0101|5|10", "01|5|10"}));
  TypeRow("0102", "7");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0101|5|10", "0102|7|14", "01|12|24"}));
  // A summary row with rows below it cannot go.
  Grid().SetCurrentCell(RowOfCode("01"), 0);
  EXPECT_EQ(tw::testing::RaisedMessage([&] { editor->DeleteRows(); }), "小计行存在下级节点,不允许删除!");
  EXPECT_EQ(Rows().size(), 3u);
  Grid().SetCurrentCell(RowOfCode("0101"), 0);
  editor->DeleteRows();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0102|7|14", "01|7|14"}));
  // The last row under 01 takes its summary row along.
  Grid().SetCurrentCell(RowOfCode("0102"), 0);
  editor->DeleteRows();
  EXPECT_TRUE(Rows().empty());
}

TEST_F(PlanarRows, CodeOutsideItsGroupIsRefusedAndNothingPosted) {
  UseCodeGroup(false);
  ShowEditor();
  Grid().SetFocus();
  Key(win::VK_INSERT);
  Grid().SetCellValue(0, 0, "09");
  Grid().SetCellValue(0, 1, "4");
  EXPECT_FALSE(Grid().PostPendingRow());
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Grid().GetCellText(0, 0), "09");
  EXPECT_EQ(Grid().GetCellText(0, 1), "4");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "代码表元A2中的值“09”必须在代码组“KM”中存在！");
}

// Typing into a text field stops at the GBK bytes the field keeps (a Chinese character takes
// two): the character that would not fit is refused as it is typed, so the row stores exactly
// what the editor showed.
TEST_F(PlanarRows, TypingATextFieldStopsAtTheBytesItKeeps) {
  report->FindDataCell("A2")->SetDataLen(20);
  ShowEditor();
  auto chinese = [](int n, const char* ch = "备") {
    std::string text;
    for (int i = 0; i < n; ++i) text += ch;
    return text;
  };
  struct Case {
    std::string typed, kept;
  };
  const Case cases[] = {
      {chinese(11), chinese(10)},
      {chinese(21, "注"), chinese(10, "注")},
      {"ab" + chinese(10), "ab" + chinese(9)},
      {"a" + chinese(10), "a" + chinese(9)},
  };
  std::vector<std::string> expected;
  int amount = 1;
  for (const Case& c : cases) {
    Grid().SetFocus();
    if (!Grid().IsRowEmpty(Grid().GetCurRow())) Key(win::VK_INSERT);
    // One character at a time, as a keyboard sends them.
    for (size_t i = 0; i < c.typed.size();) {
      const size_t n = static_cast<unsigned char>(c.typed[i]) >= 0x81 ? 2 : 1;
      Type(c.typed.substr(i, n));
      i += n;
    }
    char shownText[128] = {};
    win::GetWindowText(win::GetFocus(), shownText, sizeof shownText);
    EXPECT_EQ(std::string(shownText), c.kept) << c.typed.size();
    Key(win::VK_TAB);
    Type(std::to_string(amount));
    Key(win::VK_TAB);
    Key(win::VK_DOWN);
    expected.push_back(c.kept + "|" + std::to_string(amount) + "|" + std::to_string(2 * amount));
    ++amount;
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Rows(), expected);
  EXPECT_TRUE(shown.empty()) << shown.front();
}

}  // namespace
}  // namespace tw::view::testing
