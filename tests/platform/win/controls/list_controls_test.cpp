#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sink.h"

namespace tw::testing {
namespace {

using namespace win;

class ListControls : public ControlTest {
 protected:
  static std::string ItemText(HWND list, int i, UINT msg = LB_GETTEXT) {
    char buffer[64] = {};
    SendMessage(list, msg, i, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  // A drop-down list combo box of count dated items with its list dropped (the field keeps the
  // focus); the dropped list's place on the screen in r, its rows in page.
  struct Dropped {
    HWND combo = nullptr, list = nullptr;
    RECT r;
    int page = 0;
    int Top() const { return static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0)); }
  };
  Dropped DropList(int count) {
    Dropped d;
    d.combo = Make(WC_COMBOBOX, CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 200, 200);
    for (int i = 0; i < count; ++i) SendMessage(d.combo, CB_ADDSTRING, 0, Text(("2024-" + std::to_string(i + 1)).c_str()));
    SetFocus(d.combo);
    SendMessage(d.combo, CB_SHOWDROPDOWN, TRUE, 0);
    PumpMessages();
    SendMessage(d.combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&d.r));
    d.list = WindowFromPoint(POINT{d.r.left + 5, d.r.top + 5});
    RECT inside;
    GetClientRect(d.list, &inside);
    d.page = inside.bottom / static_cast<int>(SendMessage(d.list, LB_GETITEMHEIGHT, 0, 0));
    return d;
  }
};

TEST_F(ListControls, ListBoxKeepsItemsSortedAndFindsThemByPrefixOrWholeText) {
  HWND list = Make(WC_LISTBOX, LBS_SORT | LBS_NOTIFY | WS_VSCROLL, 10, 10, 120, 100);
  for (const char* s : {"beta", "Alpha", "报表", "gamma"}) SendMessage(list, LB_ADDSTRING, 0, Text(s));
  ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(ItemText(list, 0), "Alpha");
  EXPECT_EQ(ItemText(list, 3), "报表");
  struct Case {
    UINT msg;
    int start;
    const char* text;
    LRESULT want;
  } cases[] = {
      {LB_FINDSTRING, -1, "GA", 2},       {LB_FINDSTRING, -1, "报", 3},
      {LB_FINDSTRING, 2, "a", 0},         {LB_FINDSTRINGEXACT, -1, "BETA", 1},
      {LB_FINDSTRINGEXACT, -1, "bet", LB_ERR}, {LB_FINDSTRING, -1, "zz", LB_ERR},
  };
  for (const Case& c : cases) EXPECT_EQ(SendMessage(list, c.msg, static_cast<WPARAM>(c.start), Text(c.text)), c.want) << c.text;
  SendMessage(list, LB_SETITEMDATA, 1, 42);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 42);
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);  // the selection moved with its item
  EXPECT_EQ(SendMessage(list, LB_GETTEXT, 9, Text("")), LB_ERR);
  EXPECT_TRUE(SinkLog().empty());  // programmatic changes notify nothing
}

TEST_F(ListControls, ListBoxSelectsByMouseAndKeysAndTellsItsParent) {
  HWND list = Make(WC_LISTBOX, LBS_NOTIFY, 10, 10, 120, 100);
  for (const char* s : {"one", "two", "three"}) SendMessage(list, LB_ADDSTRING, 0, Text(s));
  int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  InjectClickAt(list, 5, h + h / 2);
  PumpMessages();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(GetFocus(), list);
  InjectKey(VK_DOWN);
  PumpMessages();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  InjectText("o");
  PumpMessages();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  std::vector<UINT> changes;
  for (UINT c : SinkCodes(WM_COMMAND))
    if (c == LBN_SELCHANGE) changes.push_back(c);
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(ListControls, MultipleSelectionListKeepsEachItemsState) {
  HWND list = Make(WC_LISTBOX, LBS_MULTIPLESEL, 10, 10, 120, 100);
  for (const char* s : {"a", "b", "c"}) SendMessage(list, LB_ADDSTRING, 0, Text(s));
  SendMessage(list, LB_SETSEL, TRUE, 0);
  SendMessage(list, LB_SETSEL, TRUE, 2);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 2);
  int items[3] = {};
  EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 3, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[1], 2);
  SendMessage(list, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
}

TEST_F(ListControls, ComboBoxKeepsTheFieldHeightAndRemembersTheDroppedHeight) {
  HWND combo = Make(WC_COMBOBOX, CBS_DROPDOWN | CBS_HASSTRINGS | CBS_AUTOHSCROLL, 10, 10, 150, 200);
  RECT r;
  GetWindowRect(combo, &r);
  int field = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  EXPECT_EQ(r.bottom - r.top, field);
  SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.bottom - r.top, 200);
  HWND edit = GetWindow(combo, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetClassNameString(edit), "EDIT");
  HWND list = Make(WC_COMBOBOX, CBS_DROPDOWNLIST, 10, 40, 150, 200, 8);
  EXPECT_EQ(GetWindow(list, GW_CHILD), nullptr);  // a drop-down list has no edit field
}

// A template's WS_VSCROLL on a combo box is for its list: the field keeps its whole width and
// shows one drop arrow, no scroll bar beside it.
TEST_F(ListControls, AComboBoxWithAScrollStyleShowsNoBarOfItsOwn) {
  HWND combo = Make(WC_COMBOBOX, CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 120);
  RECT window, client;
  GetWindowRect(combo, &window);
  GetClientRect(combo, &client);
  EXPECT_EQ(client.right, window.right - window.left);
  EXPECT_FALSE(GetWindowLongPtr(combo, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListControls, ComboBoxSelectionShowsInTheFieldAndTheListPicksWithTheMouse) {
  HWND combo = Make(WC_COMBOBOX, CBS_DROPDOWN | CBS_HASSTRINGS, 10, 10, 150, 120);
  for (const char* s : {"01 北京", "02 天津", "03 河北"}) SendMessage(combo, CB_ADDSTRING, 0, Text(s));
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 1, 0), 1);
  char text[32];
  GetWindowText(combo, text, sizeof text);
  EXPECT_STREQ(text, "02 天津");
  EXPECT_EQ(ItemText(combo, 2, CB_GETLBTEXT), "03 河北");
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 0, 0), 7);
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Text("01 北京")), 0);

  InjectClickAt(combo, 145, 5);  // the arrow
  PumpMessages();
  ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  RECT dropped;
  SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  int h = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  InjectClick(MouseButton::Left, dropped.left + 5, dropped.top + 1 + 2 * h + h / 2);
  PumpMessages();
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  GetWindowText(combo, text, sizeof text);
  EXPECT_STREQ(text, "03 河北");
  std::vector<UINT> want = {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP};
  EXPECT_EQ(SinkCodes(WM_COMMAND), want);
}

TEST_F(ListControls, ComboBoxTypingReportsEditChangesAndKeysMoveTheSelection) {
  HWND combo = Make(WC_COMBOBOX, CBS_DROPDOWN, 10, 10, 150, 120);
  for (const char* s : {"a", "b"}) SendMessage(combo, CB_ADDSTRING, 0, Text(s));
  SetFocus(combo);
  InjectText("x");
  PumpMessages();
  EXPECT_EQ(SinkCodes(WM_COMMAND).back(), CBN_EDITCHANGE);
  InjectKey(VK_DOWN);
  PumpMessages();
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SinkCodes(WM_COMMAND).back(), CBN_SELCHANGE);
  // Escape with the list open closes it without taking a choice.
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  InjectKey(VK_ESCAPE);
  PumpMessages();
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  auto codes = SinkCodes(WM_COMMAND);
  EXPECT_EQ(codes[codes.size() - 2], CBN_SELENDCANCEL);
  EXPECT_EQ(codes.back(), CBN_CLOSEUP);
}

TEST_F(ListControls, ComboBoxDropsAsHighAsItsParentSizesItOnDropDown) {
  HWND combo = Make(WC_COMBOBOX, CBS_DROPDOWNLIST, 10, 10, 150, 300);
  for (int i = 0; i < 3; ++i) SendMessage(combo, CB_ADDSTRING, 0, Text("item"));
  int h = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  // What the toolkit does on CBN_DROPDOWN: outer height + rows * item height + 2.
  RECT r;
  GetWindowRect(combo, &r);
  SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, (r.bottom - r.top) + 3 * h + 2, SWP_NOMOVE | SWP_NOZORDER);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.bottom - r.top, 3 * h + 2);
  // The dropped list is a popup; it goes when the window holding the combo box goes.
  HWND list = WindowFromPoint(POINT{r.left + 5, r.top + 5});
  ASSERT_EQ(GetClassNameString(list), WC_LISTBOX);
  DestroyWindow(parent_);
  EXPECT_FALSE(IsWindow(list));
}

// The open list of a combo box scrolls by its bar's arrows and track and by the wheel, while
// the field keeps the focus.
TEST_F(ListControls, ADroppedListScrollsByItsBarAndTheWheel) {
  const Dropped d = DropList(24);
  ASSERT_EQ(GetClassNameString(d.list), WC_LISTBOX);
  const RECT& r = d.r;
  const int page = d.page;
  const int bar = r.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2;
  struct Step {
    const char* what;
    std::function<void()> act;
    int top;
  };
  const Step steps[] = {
      {"the down arrow", [&] { InjectClick(MouseButton::Left, bar, r.bottom - 4); }, 1},
      {"the track below the thumb", [&] { InjectClick(MouseButton::Left, bar, r.bottom - 22); }, 1 + page},
      {"the up arrow", [&] { InjectClick(MouseButton::Left, bar, r.top + 4); }, page},
      {"the wheel", [&] { InjectWheel(-WHEEL_DELTA, r.left + 20, r.top + 20); }, page + 3},
  };
  for (const Step& step : steps) {
    step.act();
    PumpMessages();
    EXPECT_EQ(d.Top(), step.top) << step.what;
    EXPECT_EQ(SendMessage(d.combo, CB_GETDROPPEDSTATE, 0, 0), 1) << step.what;
  }
}

// The thumb of an open list's bar follows the mouse while it is held, past the ends of the
// bar too, and the list scrolls with it; a click on the thumb alone moves nothing.
TEST_F(ListControls, ADroppedListScrollsByDraggingItsThumb) {
  const int count = 40;
  const Dropped d = DropList(count);
  ASSERT_EQ(GetClassNameString(d.list), WC_LISTBOX);
  const RECT& r = d.r;
  const HWND combo = d.combo;
  const int last = count - d.page;
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  const int bar = r.right - 1 - arrow / 2;
  auto top = [&] { return d.Top(); };
  auto step = [](auto act) {
    act();
    PumpMessages();
  };

  // The thumb of a list at its top starts just below the up arrow.
  const int firstRow = r.top + 1 + arrow + 3;
  step([&] { InjectClick(MouseButton::Left, bar, firstRow); });
  EXPECT_EQ(top(), 0) << "a click on the thumb";

  step([&] { InjectMouseDown(MouseButton::Left, bar, firstRow); });
  step([&] { InjectMouseMove(bar, firstRow + 30); });
  const int midway = top();
  EXPECT_GT(midway, 0) << "the list follows the thumb before the button comes up";
  EXPECT_LT(midway, last);
  step([&] { InjectMouseMove(bar + 60, r.bottom + 80); });  // off the bar and below the list
  step([&] { InjectMouseUp(MouseButton::Left, bar + 60, r.bottom + 80); });
  EXPECT_EQ(top(), last);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);

  // At the bottom it ends just above the down arrow; dragged back up, the list comes with it.
  const int lastRow = r.bottom - 1 - arrow - 3;
  step([&] { InjectMouseDown(MouseButton::Left, bar, lastRow); });
  step([&] { InjectMouseMove(bar, lastRow - 30); });
  EXPECT_EQ(top(), last - midway) << "the same distance up scrolls as far back";
  step([&] { InjectMouseMove(bar, r.top - 50); });
  step([&] { InjectMouseUp(MouseButton::Left, bar, r.top - 50); });
  EXPECT_EQ(top(), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), -1) << "dragging the thumb picks nothing";
}

}  // namespace
}  // namespace tw::testing
