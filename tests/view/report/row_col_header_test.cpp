// The header strips by mouse: resizing by edges with snapping, selecting runs, right clicks,
// notices and the close button; captions and painting.
#include "view/report/row_col_header.h"

#include <gtest/gtest.h>

#include "ui/controls/control_fixture.h"

namespace tw::view {
namespace {

using namespace win;

struct Strip {
  std::unique_ptr<ui::testing::THostForm> form = ui::testing::MakeHostForm(400, 200);
  std::unique_ptr<TRowColHeader> header;
  std::vector<std::string> events;
  explicit Strip(bool columns) {
    header = ui::TWindow::Make<TRpRowColHeader>(form->Handle(), columns);
    header->SetBounds(0, 0, columns ? 300 : 30, columns ? 20 : 150);
    header->SetItemCount(5);
    header->SetStartOffset(10);
    for (int i = 0; i < 5; ++i) header->SetItemSize(i, 40);  // edges 10, 50, 90, 130, 170, 210
    header->OnResized = [this](TRowColHeader*, bool column) { events.push_back(column ? "resized col" : "resized row"); };
    header->OnSelect = [this](TRowColHeader*, int a, int b) {
      events.push_back("select " + std::to_string(a) + "-" + std::to_string(b));
    };
    header->OnNotify = [this](vcl::TObject*, const std::string& name, std::string&, const std::string& param) {
      events.push_back(name + " " + param);
    };
    header->OnRightClick = [this](TRowColHeader*, POINT p) {
      events.push_back("right " + std::to_string(p.x));
    };
    UpdateWindow(form->Handle());
    PumpMessages();
  }
  POINT At(int pos) const {
    return ui::testing::ScreenPoint(header->Handle(), header->IsColumnHeader() ? pos : 10,
                                    header->IsColumnHeader() ? 10 : pos);
  }
  void Drag(int from, int to, MouseButton button = MouseButton::Left) {
    POINT a = At(from), b = At(to);
    InjectMouseMove(a.x, a.y);
    InjectMouseDown(button, a.x, a.y);
    PumpMessages();
    InjectMouseMove(b.x, b.y);
    PumpMessages();
    InjectMouseUp(button, b.x, b.y);
    PumpMessages();
  }
};

using RowColHeader = ui::UiTest;

TEST_F(RowColHeader, DraggingAnEdgeResizesWithTheSnapStep) {
  Strip s(true);
  s.header->OnGetSnap = [](TRowColHeader*, int& step) { step = 10; };
  s.Drag(90, 57);  // edge 2, to 57 snapped to 50: item 1 shrinks by 40 to 0, hiding it
  EXPECT_EQ(s.header->GetItemSize(1), 0);
  EXPECT_EQ(s.header->GetItemSize(0), 40);
  EXPECT_EQ(s.events.back(), "resized col");
  // From the boundary of the hidden item the drag reopens it (75 snaps to 70).
  s.events.clear();
  s.Drag(50, 75);
  EXPECT_EQ(s.header->GetItemSize(1), 20);
  EXPECT_EQ(s.events.back(), "resized col");
  // Released where it started: nothing.
  s.events.clear();
  s.Drag(130, 130);
  for (const std::string& e : s.events) EXPECT_NE(e, "resized col");
  EXPECT_EQ(s.header->GetItemSize(2), 40);
}

// A release far from the press resizes even when no move message came in between.
TEST_F(RowColHeader, TheReleasePointEndsTheResize) {
  Strip s(true);
  const POINT a = s.At(130), b = s.At(150);
  InjectMouseMove(a.x, a.y);
  InjectMouseDown(MouseButton::Left, a.x, a.y);
  PumpMessages();
  SendMessage(s.header->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(150, 10));
  PumpMessages();
  EXPECT_EQ(s.header->GetItemSize(2), 60);
  EXPECT_EQ(s.events.back(), "resized col");
  (void)b;
}

TEST_F(RowColHeader, DraggingOverItemsSelectsARun) {
  Strip s(false);
  s.Drag(100, 30);  // upward from item 2 to item 0
  EXPECT_EQ(s.header->SelectionStart(), 2);
  EXPECT_EQ(s.header->SelectionEnd(), 0);
  EXPECT_TRUE(s.header->IsItemSelected(1));
  EXPECT_FALSE(s.header->IsItemSelected(3));
  EXPECT_EQ(s.events.front(), "mousedown pos=10.100");
  EXPECT_EQ(s.events.back(), "select 0-2");
  // A right click inside the run keeps it.
  s.events.clear();
  POINT p = s.At(70);
  InjectMouseMove(p.x, p.y);
  InjectMouseDown(MouseButton::Right, p.x, p.y);
  InjectMouseUp(MouseButton::Right, p.x, p.y);
  PumpMessages();
  EXPECT_EQ(s.header->SelectionStart(), 2);
  EXPECT_EQ(s.events.back(), "right 10");
  // Outside it selects the item under the mouse.
  p = s.At(140);
  InjectMouseMove(p.x, p.y);
  InjectMouseDown(MouseButton::Right, p.x, p.y);
  InjectMouseUp(MouseButton::Right, p.x, p.y);
  PumpMessages();
  EXPECT_EQ(s.header->SelectionStart(), 3);
  EXPECT_EQ(s.header->SelectionEnd(), 3);
}

TEST_F(RowColHeader, MarkedRunsCaptionsAndTheCloseButton) {
  Strip s(true);
  s.header->SetMarkedRange(1, 2);
  EXPECT_TRUE(s.header->IsItemMarked(2));
  EXPECT_FALSE(s.header->IsItemMarked(3));
  s.header->ClearMarkedRange();
  EXPECT_EQ(s.header->MarkedCount(), 0);
  TRowColHeader plain(nullptr, false);
  EXPECT_EQ(plain.GetCaption(0), "1");
  EXPECT_EQ(s.header->GetCaption(25), "Z");
  EXPECT_EQ(s.header->GetCaption(26), "AA");
  s.header->ShowCloseButton = true;
  const RECT box = s.header->GetCloseButtonRect();
  EXPECT_EQ(box.left, 300 - 16);
  EXPECT_EQ(box.top, 2);
  s.events.clear();
  POINT p = ui::testing::ScreenPoint(s.header->Handle(), 292, 8);
  InjectMouseDown(MouseButton::Left, p.x, p.y);
  InjectMouseUp(MouseButton::Left, p.x, p.y);
  PumpMessages();
  EXPECT_EQ(s.events, (std::vector<std::string>{"mousedown pos=292.8", "clickclosebtn "}));
}

// Style 1 draws flat lines in its line colour; a selected item gets its fill.
TEST_F(RowColHeader, PaintsItemsByStyle) {
  Strip s(true);
  s.header->SetDrawStyle(1);
  s.header->SetSelectedColor(RGB(0, 200, 0));
  s.header->SetSelection(1, 1);
  EXPECT_EQ(ui::testing::WindowPixel(s.header->Handle(), 49, 3), RGB(172, 168, 153));  // right line of item 0
  EXPECT_EQ(ui::testing::WindowPixel(s.header->Handle(), 55, 3), RGB(0, 200, 0));
  EXPECT_EQ(ui::testing::WindowPixel(s.header->Handle(), 250, 3), s.header->GetBackColor());
  s.header->ScrollTo(-40);
  EXPECT_EQ(ui::testing::WindowPixel(s.header->Handle(), 15, 3), RGB(0, 200, 0));
}

}  // namespace
}  // namespace tw::view
