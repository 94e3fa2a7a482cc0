/*
 * Tests a report-style list view through its own methods and through the messages the control
 * exchanges with it. Ordinary lists store their texts; virtual ones hold only a row count and
 * fetch the contents of a row from event handlers when needed. The selection tests follow the
 * events raised and the effect of a handler that refuses. The virtual tests check what goes back
 * to the control and that just the rows on show are asked for.
 */
#include "ui/trees/list_view.h"

#include <gtest/gtest.h>

#include <set>

#include "ui/controls/control_fixture.h"
#include "platform/win/controls/view_controls.h"
#include "ui/message.h"

namespace tw::ui {
namespace {

using namespace win;

struct List {
  std::unique_ptr<testing::THostForm> form = testing::MakeHostForm(400, 300);
  std::unique_ptr<TListView> list;
  // Takes extra window styles, such as LVS_OWNERDATA for a virtual list, which are set at
  // creation.
  explicit List(DWORD style = 0) {
    list = TWindow::Make<TListView>(form->Handle(), 0, WS_CHILD | WS_VISIBLE | style);
    list->SetBounds(0, 0, 380, 280);
    list->AddColumn(0, 120, "代码");
    list->AddColumn(1, 200, "名称");
  }
};

TEST_F(UiTest, ListIsAReportWithGridAndFullRowSelection) {
  List l;
  EXPECT_EQ(GetWindowLong(l.list->Handle(), GWL_STYLE) & LVS_TYPEMASK, static_cast<LONG>(LVS_REPORT));
  LRESULT ex = SendMessage(l.list->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  EXPECT_EQ(ex & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), static_cast<LRESULT>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
  // Clears the grid flag, which a new list has set.
  l.list->SetGridLines(false);
  EXPECT_EQ(SendMessage(l.list->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_GRIDLINES, 0);
}

TEST_F(UiTest, ListItemsTextsAndSelection) {
  List l;
  EXPECT_EQ(l.list->AddItem("01"), 0);
  EXPECT_EQ(l.list->AddItem("03"), 1);
  // Inserting at 1 pushes "03" down to index 2.
  EXPECT_EQ(l.list->InsertItem(1, "02"), 1);
  l.list->SetSubItemText(1, 1, "存款");
  EXPECT_EQ(l.list->Count(), 3);
  EXPECT_EQ(l.list->GetItemText(1, 0), "02");
  EXPECT_EQ(GetListItemText(l.list->Handle(), 1, 1), "存款");
  EXPECT_EQ(l.list->FirstSelected(), -1);
  std::vector<std::pair<int, bool>> seen;
  l.list->OnSelectItem = [&](TWindow*, int item, bool selected) { seen.emplace_back(item, selected); };
  l.list->SetItemSelected(2, true);
  // Selecting a second item keeps the first. FirstSelected goes by index, not by order of
  // selection, so it now gives 0.
  l.list->SetItemSelected(0, true);
  EXPECT_EQ(l.list->FirstSelected(), 0);
  l.list->ClearSelection();
  EXPECT_EQ(l.list->FirstSelected(), -1);
  // Clearing raises one event per selected item in index order, 0 before 2, though 2 was selected
  // first.
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{2, true}, {0, true}, {0, false}, {2, false}}));
  l.list->SetItemFocused(1, true);
  EXPECT_TRUE(l.list->IsItemFocused(1));
  EXPECT_EQ(l.list->FirstFocused(), 1);
  DeleteListItem(l.list->Handle(), 0);
  EXPECT_EQ(l.list->Count(), 2);
  l.list->Clear();
  EXPECT_EQ(l.list->Count(), 0);
}

TEST_F(UiTest, ListSelectingRefusalKeepsThePreviousSelection) {
  List l;
  for (const char* code : {"01", "02", "03"}) l.list->AddItem(code);
  l.list->SetItemSelected(0, true);
  // The handler answers through allow, before the change takes place. A refusal must also spare
  // the old selection, so item 0 stays selected.
  l.list->OnSelecting = [](TWindow*, int item, bool& allow) { allow = item != 2; };
  l.list->SetItemSelected(2, true);
  EXPECT_FALSE(l.list->IsItemSelected(2));
  EXPECT_TRUE(l.list->IsItemSelected(0));
}

// What the list answers when the control asks for an item's display information.
TEST_F(UiTest, ListDisplayInformationFromEvents) {
  struct Case {
    bool withImage;
    int image;
    bool withState;
    int stateImage;
    int wantImage;
    UINT wantStateBits;
  };
  // Without an image handler the answer is -1, no image. State images count from 1 in the control,
  // where 0 means none, so the handler's index goes out one higher: 0 becomes 1 and 4 becomes 5.
  const Case cases[] = {
      {false, 0, false, 0, -1, 0},
      {true, 3, false, 0, 3, 0},
      {false, 0, true, 0, -1, INDEXTOSTATEIMAGEMASK(1)},
      {true, 1, true, 4, 1, INDEXTOSTATEIMAGEMASK(5)},
  };
  for (const Case& c : cases) {
    List l(LVS_OWNERDATA);
    l.list->SetVirtualCount(10);
    if (c.withImage) l.list->OnGetImage = [&](TWindow*, int, int& image, int) { image = c.image; };
    if (c.withState) l.list->OnGetStateImage = [&](TWindow*, int, int& image) { image = c.stateImage; };
    l.list->OnGetText = [](TWindow*, int item, std::string& text, int sub) { text = "行" + std::to_string(item * 10 + sub); };
    // Room for one double-byte character, one digit and the closing zero: 2 + 1 + 1 = 4 bytes.
    char buffer[4] = {};
    NMLVDISPINFO info;
    info.hdr.code = LVN_GETDISPINFO;
    info.hdr.hwndFrom = l.list->Handle();
    info.item.mask = LVIF_TEXT | LVIF_IMAGE;
    info.item.iItem = 7;
    info.item.iSubItem = 1;
    info.item.pszText = buffer;
    info.item.cchTextMax = sizeof buffer;
    // Sent straight to the list as the reflected notification, so the answer can be read from info
    // without any painting.
    SendMessage(l.list->Handle(), CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::string(buffer), std::string("行7"));  // cut to the buffer: "行71" needs 5 bytes
    EXPECT_EQ(info.item.iImage, c.wantImage);
    EXPECT_EQ(info.item.state & LVIS_STATEIMAGEMASK, c.wantStateBits);
  }
}

TEST_F(UiTest, VirtualListOfAHundredThousandRowsAsksOnlyShownRows) {
  List l(LVS_OWNERDATA);
  // An ordered set: repeated requests for a row count once, and its first and last elements are
  // the lowest and highest rows asked for.
  std::set<int> asked;
  l.list->OnGetText = [&](TWindow*, int item, std::string& text, int sub) {
    asked.insert(item);
    text = (sub == 0 ? "R" : "名称") + std::to_string(item);
  };
  l.list->SetVirtualCount(100000);
  EXPECT_EQ(l.list->Count(), 100000);
  // Capturing makes the list paint itself, which triggers the requests; the picture itself is not
  // needed.
  HBITMAP shot = CaptureWindow(l.list->Handle());
  DeleteObject(shot);
  const int page = static_cast<int>(SendMessage(l.list->Handle(), LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(page, 0);
  // One row more than the full page is allowed, for the row cut off at the bottom edge; its index
  // equals page, as rows count from 0.
  EXPECT_LE(asked.size(), static_cast<size_t>(page + 1));
  EXPECT_LE(*asked.rbegin(), page);

  // Emptied before the jump, so that rows from the first painting do not hide what is asked for at
  // the end.
  asked.clear();
  SendMessage(l.list->Handle(), WM_KEYDOWN, VK_END, 0);
  shot = CaptureWindow(l.list->Handle());
  DeleteObject(shot);
  const int top = static_cast<int>(SendMessage(l.list->Handle(), LVM_GETTOPINDEX, 0, 0));
  EXPECT_GE(top, 100000 - page - 1);
  ASSERT_FALSE(asked.empty());
  EXPECT_GE(*asked.begin(), top);
  EXPECT_LE(asked.size(), static_cast<size_t>(page + 2));
  // The text of a virtual row comes from the handler as well, and the End key has moved the focus
  // to the last row.
  EXPECT_EQ(l.list->GetItemText(99999, 1), "名称99999");
  EXPECT_EQ(l.list->FirstFocused(), 99999);
}

}  // namespace
}  // namespace tw::ui
