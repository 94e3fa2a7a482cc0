// The planar editor over the road's BB: the grid placed over the data row, a row typed in with
// its formula following before the post, posting, and the refusals of the code cell.
#include <gtest/gtest.h>

#include "planar_fixture.h"

namespace tw::view::testing {
namespace {

using PlanarEditor = PlanarTest;

TEST_F(PlanarEditor, GridCoversTheDataRowAndItsColumns) {
  ShowEditor();
  const win::RECT r = Grid().GetBoundsRect();
  const TRect data = report->GetDraw().AreaToRect(0, report->GetDataRow(), 3, 1);
  EXPECT_EQ(r.left, data.Left + 1);
  EXPECT_EQ(r.top, data.Top);
  EXPECT_TRUE(Grid().GetVisible());
  EXPECT_EQ(editor->ColumnMap(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Grid().ColCount(), 3);
  // The data row grew to fill the window, in whole planar rows.
  EXPECT_GT(r.bottom - r.top, 200);
  EXPECT_EQ((r.bottom - r.top + 1) / Grid().RowHeight(), (r.bottom - r.top + 1) / 25);
}

TEST_F(PlanarEditor, TypedRowShowsItsFormulaBeforeThePostAndPosts) {
  ShowEditor();
  Grid().SetFocus();
  Key(win::VK_INSERT);
  Type("01");
  Key(win::VK_TAB);
  Type("5");
  Key(win::VK_TAB);
  // The row is not stored yet, but C2 already reads the typed B2.
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Grid().GetCellText(0, 1), "5");
  EXPECT_NE(Grid().GetCellText(0, 2).find("10"), std::string::npos) << Grid().GetCellText(0, 2);
  Key(win::VK_RETURN);
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].substr(0, 5), "01|5|");
  EXPECT_NE(Rows()[0].find("|10"), std::string::npos) << Rows()[0];
}

TEST_F(PlanarEditor, RowWithoutCodeStaysInEditAndPostsNothing) {
  ShowEditor();
  Grid().SetFocus();
  Key(win::VK_INSERT);
  Key(win::VK_TAB);
  Type("7");
  Key(win::VK_TAB);
  Key(win::VK_RETURN);
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(Grid().IsModified());
  EXPECT_EQ(Grid().GetCellText(0, 1), "7");
  EXPECT_FALSE(shown.empty());
  if (!shown.empty()) EXPECT_EQ(shown.back(), "代码表元不能为空！");
}

}  // namespace
}  // namespace tw::view::testing
