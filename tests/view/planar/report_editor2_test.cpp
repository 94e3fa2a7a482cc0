// The planar editor over the road's BB: the grid placed over the data row, a row typed in with
// its formula following before the post, posting, and the refusals of the code cell.
#include <gtest/gtest.h>

#include "planar_fixture.h"
#include "view/grid/counting_rows.h"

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

// What another report left on the screen where the grid stands goes with the grid's painting,
// also below its last row.
TEST_F(PlanarEditor, GridPaintsOverWhatWasBelowItsRows) {
  ShowEditor();
  const win::COLORREF stale = win::RGB(255, 0, 0);
  win::RECT all;
  win::GetClientRect(Grid().Handle(), &all);
  win::HDC dc = win::GetDC(Grid().Handle());
  win::HBRUSH red = win::CreateSolidBrush(stale);
  win::FillRect(dc, &all, red);
  win::DeleteObject(red);
  win::ReleaseDC(Grid().Handle(), dc);
  Grid().Invalidate();
  Paint();
  win::HBITMAP shot = win::CaptureWindow(Grid().Handle());
  const win::BitmapPixels p = win::GetBitmapPixels(shot);
  int left = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) left += (p.data[y * p.stride + x] & 0xFFFFFF) == 0xFF0000 ? 1 : 0;
  win::DeleteObject(shot);
  EXPECT_GT(p.height, 3 * Grid().RowHeight());  // room below the one row
  EXPECT_EQ(left, 0);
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
  if (!shown.empty()) { EXPECT_EQ(shown.back(), "代码表元不能为空！"); }
}

// A unit of 100,000 rows: opening and scrolling read only the rows shown.
TEST_F(PlanarEditor, AHundredThousandRowsAreReadOnlyAsShown) {
  tw::testing::CountingRows big({"A2", "B2", "C2"});
  big.Fill(100000);
  model::IRpData2* own = report->PlanarData();
  report->SetPlanarData(&big);
  big.ResetCounts();
  ShowEditor();
  const int shownRows = Grid().Dataview().Capacity();
  const int perPage = shownRows * 3;
  EXPECT_GE(shownRows, 5);
  EXPECT_EQ(Grid().GetCellText(0, 0), "r1");
  EXPECT_LE(big.FieldReads, perPage);
  // A page down in the view moves the grid's records, not the view.
  big.ResetCounts();
  win::SendMessage(editor->Handle(), win::WM_VSCROLL, win::SB_PAGEDOWN, 0);
  Paint();
  EXPECT_EQ(Grid().GetCellText(0, 0), "r" + std::to_string(shownRows + 1));
  EXPECT_LE(big.FieldReads, perPage);
  // A line down moves it by one record.
  big.ResetCounts();
  win::SendMessage(editor->Handle(), win::WM_VSCROLL, win::SB_LINEDOWN, 0);
  Paint();
  EXPECT_EQ(Grid().GetCellText(0, 0), "r" + std::to_string(shownRows + 2));
  EXPECT_LE(big.FieldReads, 3);
  EXPECT_EQ(editor->VertPos(), 0);
  // The last page.
  big.ResetCounts();
  Grid().SetFocus();
  win::InjectKeyDown(win::VK_CONTROL);
  win::InjectKey(win::VK_END);
  win::PumpMessages();
  win::InjectKeyUp(win::VK_CONTROL);
  Paint();
  EXPECT_EQ(Grid().GetCellText(Grid().Dataview().Filled() - 1, 0), "r100000");
  EXPECT_LE(big.FieldReads, perPage + 3);
  editor->SetReport(nullptr, false);
  report->SetPlanarData(own);
}

}  // namespace
}  // namespace tw::view::testing
