// Scrolling a grid: what each step reads over 100,000 rows, and the deferred post that every
// scroll becomes while a row is modified.
#include <gtest/gtest.h>

#include "grid_fixture.h"

namespace tw::view {
namespace {

using namespace win;
using testing::GridHost;
using Texts = std::vector<std::string>;

using RpGridScroll = ui::UiTest;

constexpr int kRecords = 100000, kRows = 50, kFields = 3;

void Thumb(GridHost& h, int position) {
  SCROLLINFO si;
  si.fMask = SIF_TRACKPOS;
  si.nTrackPos = position;
  SetScrollInfo(h.Handle(), SB_VERT, &si, FALSE);
  SendMessage(h.Handle(), WM_VSCROLL, SB_THUMBTRACK, 0);
  h.Paint();
}

// A grid over 100,000 rows that paints its cells without their texts.
struct BigGrid : GridHost {
  BigGrid() : GridHost(kRecords, kRows, 60) { grid->DrawTexts = false; }
};

// Runs steps until the last record shows; every step reads at most the rows it shows.
template <typename Step>
int ScrollToTheEnd(GridHost& h, Step step) {
  int steps = 0;
  while (h.Window().back() != "r100000" && steps < kRecords) {
    h.rows.ResetCounts();
    step();
    ++steps;
    EXPECT_LE(h.rows.FieldReads, kRows * kFields) << "step " << steps;
    EXPECT_GT(h.rows.FieldReads, 0) << "step " << steps;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(h.Window().size(), static_cast<size_t>(kRows));
  return steps;
}

TEST_F(RpGridScroll, AHundredThousandRowsScrolledByPagesReadOnlyTheRowsShown) {
  BigGrid h;
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  GetScrollInfo(h.Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nMax, kRecords + 2);  // past 65,535
  const int steps = ScrollToTheEnd(h, [&] {
    SendMessage(h.Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    h.Paint();
  });
  EXPECT_EQ(steps, kRecords / kRows - 1);
  EXPECT_EQ(GetScrollPos(h.Handle(), SB_VERT), kRecords - kRows);
}

TEST_F(RpGridScroll, TheThumbJumpsWithoutReadingThePagesBetween) {
  BigGrid h;
  h.rows.ResetCounts();
  Thumb(h, 70000);
  EXPECT_LE(h.rows.FieldReads, kRows * kFields);
  EXPECT_EQ(h.Window().front(), "r70001");
  h.rows.ResetCounts();
  Thumb(h, 70005);  // less than a page: only the new rows
  EXPECT_EQ(h.rows.FieldReads, 5 * kFields);
  EXPECT_EQ(h.Window().front(), "r70006");
  const int steps = ScrollToTheEnd(h, [&] { Thumb(h, kRecords + 2); });
  EXPECT_EQ(steps, 1);
  Thumb(h, 0);
  EXPECT_EQ(h.Window().front(), "r1");
}

TEST_F(RpGridScroll, TheWheelScrollsThreeRowsANotchAndReadsOnlyTheRowsShown) {
  BigGrid h;
  h.Wheel(1);
  EXPECT_EQ(h.Window().front(), "r4");
  h.Wheel(-1);
  EXPECT_EQ(h.Window().front(), "r1");
  const int steps = ScrollToTheEnd(h, [&] { h.Wheel(50); });  // 150 rows a message
  EXPECT_EQ(steps, (kRecords - kRows + 149) / 150);
}

TEST_F(RpGridScroll, EveryScrollOfAModifiedRowBecomesTheDeferredPostAndScrollsNothing) {
  struct Case {
    const char* what;
    int movedTo;  // first record once the row was stored and the scroll repeated
  } cases[] = {{"line", 2}, {"page", 11}, {"thumb", 41}, {"wheel", 4}, {"PageDown", 11}};
  for (const Case& c : cases) {
    GridHost h(100, 10);
    const std::string what = c.what;
    auto scroll = [&] {
      if (what == "line") SendMessage(h.Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
      if (what == "page") SendMessage(h.Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
      if (what == "thumb") Thumb(h, 40);
      if (what == "wheel") h.Wheel(1);
      if (what == "PageDown") h.grid->PageDown();
      h.Paint();
    };
    h.grid->SetCurrentCell(2, 1);
    h.grid->SetCellValue(2, 1, "typed");
    ASSERT_TRUE(h.grid->IsModified());
    scroll();
    EXPECT_EQ(h.Window().front(), "r1") << what;  // nothing scrolled
    EXPECT_FALSE(h.grid->IsModified()) << what;   // the deferred post stored the row
    EXPECT_EQ(h.rows.ValueOf(3, 1), "typed") << what;
    EXPECT_EQ(h.rows.Log, (Texts{"ForwardOp33", "Post 3", "ForwardOp34", "Post 3"})) << what;
    scroll();
    EXPECT_EQ(h.Window().front(), "r" + std::to_string(c.movedTo)) << what;
  }
}

TEST_F(RpGridScroll, AFailedDeferredPostKeepsTheRowModifiedAndItsValues) {
  GridHost h(100, 10);
  std::vector<std::string> boxes;
  SetAnswerProvider([&](Question& q) {
    boxes.push_back(q.text);
    return 0;
  });
  h.grid->SetCurrentCell(2, 1);
  h.grid->SetCellValue(2, 1, "typed");
  h.rows.FailPost = true;
  h.Wheel(1);
  EXPECT_EQ(boxes, Texts{"写入失败"});
  EXPECT_TRUE(h.grid->IsModified());
  EXPECT_EQ(h.grid->GetCellText(2, 1), "typed");
  EXPECT_EQ(h.rows.ValueOf(3, 1), "3.1");
  EXPECT_EQ(h.Window().front(), "r1");
  h.rows.FailPost = false;
  EXPECT_TRUE(h.grid->PostPendingRow());
  EXPECT_EQ(h.rows.ValueOf(3, 1), "typed");
}

}  // namespace
}  // namespace tw::view
