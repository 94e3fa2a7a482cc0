/*
 * Drives tree, report list and date picker controls with messages and injected mouse and key
 * input, then checks their state and the notifications their parent received. The sink logs a
 * notification before the test's answer function replies, so an answer can supply data, refuse a
 * change or query the control in the middle of an operation. Injected input is followed by
 * PumpMessages before its effect is checked. Tests clear the log between phases, so that the
 * expected codes cover just the action under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sink.h"

namespace tw::testing {
namespace {

using namespace win;

class ViewControls : public ControlTest {
 protected:
  // Appends the item after its siblings. Its lParam is 100 plus the number of items already in the
  // tree, so a fresh tree numbers them 100, 101 and so on. Passing 1 for children shows an expand
  // button before there are children to show.
  HTREEITEM Add(HWND tree, HTREEITEM parent, const char* text, int children = 0) {
    TVINSERTSTRUCT in;
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    in.item.pszText = const_cast<char*>(text);
    in.item.cChildren = children;
    in.item.lParam = 100 + static_cast<LPARAM>(SendMessage(tree, TVM_GETCOUNT, 0, 0));
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
  }
  static std::string ItemText(HWND tree, HTREEITEM item) {
    char buffer[64] = {};
    TVITEM it;
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buffer;
    it.cchTextMax = sizeof buffer;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    return buffer;
  }
  // TVM_GETITEMRECT reads the item handle from the same memory it then fills with the rectangle,
  // and TRUE limits the result to the text. It fails for an item under a collapsed parent, and
  // that failure is not passed on, so ask only about items that are expanded into view.
  static RECT LabelRect(HWND tree, HTREEITEM item) {
    RECT r{};
    std::memcpy(static_cast<void*>(&r), &item, sizeof item);  // the item goes in the rectangle's first bytes
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // Works on its own copy, so the log is untouched. The tests use it to remove codes that come
  // from painting or focus and would otherwise mix with the sequence they compare.
  static std::vector<UINT> Without(std::vector<UINT> codes, UINT drop) {
    std::erase(codes, drop);
    return codes;
  }
};

TEST_F(ViewControls, TreeExpandsOnDemandOnceForTheProgramAndEveryTimeForTheUser) {
  HWND tree = Make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 10, 10, 200, 200);
  HTREEITEM root = Add(tree, TVI_ROOT, "01 北京", 1);  // a button, children not loaded yet
  Add(tree, TVI_ROOT, "02 天津");
  int loads = 0;
  SetSinkAnswer([&](NMHDR* h) -> LRESULT {
    if (h->code != TVN_ITEMEXPANDING) return 0;
    auto* nm = reinterpret_cast<NMTREEVIEW*>(h);
    // Children are added only if the item has none, so a later expansion does not load them twice.
    // TVN_ITEMEXPANDING also arrives for a collapse, hence the check of the action.
    if (nm->action == TVE_EXPAND && !SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(nm->itemNew.hItem))) {
      ++loads;
      Add(tree, nm->itemNew.hItem, "0101 东城");
      Add(tree, nm->itemNew.hItem, "0102 西城");
    }
    return 0;
  });
  EXPECT_TRUE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 4);
  // This bit decides whether the program's next TVM_EXPAND notifies the parent: while it is set,
  // the expansion further down is silent.
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDEDONCE), TVIS_EXPANDEDONCE);
  auto child = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
  EXPECT_EQ(ItemText(tree, child), "0101 东城");
  auto next = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(child)));
  EXPECT_EQ(ItemText(tree, next), "0102 西城");
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(root));
  SinkLog().clear();
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  EXPECT_TRUE(SinkCodes(WM_NOTIFY).empty() || Without(SinkCodes(WM_NOTIFY), NM_CUSTOMDRAW).empty());  // once only
  // The user's click on the button asks every time.
  SinkLog().clear();
  TVHITTESTINFO hit;
  RECT label = LabelRect(tree, root);
  // The point lies on the button, left of the label, and the hit test confirms that before the
  // click uses it. The root is open at this moment, so the click collapses it, and the same two
  // expanding and expanded notices report the collapse.
  hit.pt = POINT{label.left - 10, (label.top + label.bottom) / 2};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), root);
  EXPECT_EQ(hit.flags, TVHT_ONITEMBUTTON);
  InjectClickAt(tree, hit.pt.x, hit.pt.y);
  PumpMessages();
  std::vector<UINT> want = {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED, NM_CLICK};
  EXPECT_EQ(Without(Without(SinkCodes(WM_NOTIFY), NM_CUSTOMDRAW), NM_SETFOCUS), want);
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED), 0);
  // After a collapse with reset the program's expansion asks again; a refusal keeps it closed.
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  // TVE_COLLAPSERESET also removes the children and clears TVIS_EXPANDEDONCE. The plain collapse
  // earlier left the bit set, which is why the expansion after it asked nothing.
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(root));
  SetSinkAnswer([](NMHDR* h) -> LRESULT { return h->code == TVN_ITEMEXPANDING; });
  EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED), 0);
}

TEST_F(ViewControls, TreeSelectionAsksFirstAndCheckBoxesToggle) {
  HWND tree = Make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES, 10, 10, 200, 200);
  HTREEITEM a = Add(tree, TVI_ROOT, "01 甲");
  HTREEITEM b = Add(tree, TVI_ROOT, "02 乙");
  // With TVS_CHECKBOXES the box is a state image: index 1 is unchecked and 2 is checked. The index
  // sits in bits 12 to 15 of the state, so 1 is compared as 0x1000.
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  RECT la = LabelRect(tree, a), lb = LabelRect(tree, b);
  InjectClickAt(tree, la.left + 3, la.top + 3);
  PumpMessages();
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), a);
  // A nonzero reply to TVN_SELCHANGING refuses the change. Only a move to b is refused, so the
  // selection stays on a after the next click.
  SetSinkAnswer([&](NMHDR* h) -> LRESULT {
    return h->code == TVN_SELCHANGING && reinterpret_cast<NMTREEVIEW*>(h)->itemNew.hItem == b;
  });
  InjectClickAt(tree, lb.left + 3, lb.top + 3);
  PumpMessages();
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), a);
  SetSinkAnswer(nullptr);
  // The state icon lies just left of the label.
  InjectClickAt(tree, lb.left - 8, lb.top + 5);
  PumpMessages();
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  // The click on b's box checked it without selecting it, so the key acts on a, which is still the
  // selected item.
  InjectKey(VK_SPACE);  // the space bar toggles the selected item
  PumpMessages();
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  InjectKey(VK_DOWN);
  PumpMessages();
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), b);
  TVITEM it;
  it.mask = TVIF_PARAM;
  it.hItem = b;
  SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
  // The tree held one item when b was added, so Add gave it 100 + 1.
  EXPECT_EQ(it.lParam, 101);
  SinkLog().clear();
  // Deleting TVI_ROOT empties the whole tree, with one TVN_DELETEITEM for each of the two items.
  SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 0);
  int deletes = 0;
  for (UINT c : SinkCodes(WM_NOTIFY)) deletes += c == TVN_DELETEITEM;
  EXPECT_EQ(deletes, 2);
}

// A parent that reads the rows or hit-tests while items are deleted meets only items still in
// the tree (the address checker sees every read).
TEST_F(ViewControls, TreeDeletionNoticesSeeOnlyItemsStillThere) {
  HWND tree = Make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_LINESATROOT, 10, 10, 200, 200);
  HTREEITEM top = Add(tree, TVI_ROOT, "01 北京");
  for (const char* name : {"0101 东城", "0102 西城", "0103 朝阳"}) Add(tree, top, name);
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(top));
  ASSERT_NE(SendMessage(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0), reinterpret_cast<LRESULT>(top));
  std::vector<HTREEITEM> gone;
  int looked = 0, stale = 0;
  // Checks an item that the tree has just handed out: it must not be in the list of finished
  // deletions, and its text must still be readable. A null item is an ordinary miss, for instance
  // a hit test below the last row.
  const auto look = [&](HTREEITEM item) {
    if (!item) return;
    ++looked;
    stale += std::find(gone.begin(), gone.end(), item) != gone.end();
    EXPECT_FALSE(ItemText(tree, item).empty());
  };
  SetSinkAnswer([&](NMHDR* h) -> LRESULT {
    if (h->code != TVN_DELETEITEM) return 0;
    for (WPARAM which : {TVGN_FIRSTVISIBLE, TVGN_LASTVISIBLE})
      look(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, which, 0)));
    // Probes down the column at x = 40, at y = 2, 10 and so on up to 98, so the rows are looked up
    // by position as well as by the first and last visible item.
    for (int y = 2; y < 100; y += 8) {
      TVHITTESTINFO hit{};
      hit.pt = POINT{40, y};
      look(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))));
    }
    // Recorded after the lookups, because an item may still be found during its own notice and
    // counts as gone only from the next one on. The children are reported before their parent, so
    // top comes last of the four.
    gone.push_back(reinterpret_cast<NMTREEVIEW*>(h)->itemOld.hItem);
    return 0;
  });
  SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(top));
  // The answer refers to this function's local variables, so it is removed before a failing ASSERT
  // can leave the function.
  SetSinkAnswer(nullptr);
  ASSERT_EQ(gone.size(), 4u);
  EXPECT_EQ(gone.back(), top);
  EXPECT_GT(looked, 0);
  EXPECT_EQ(stale, 0) << "items already deleted were handed out";
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 0);
}

// Page Down with nothing selected in a tree one row high selects the first row.
TEST_F(ViewControls, TreePageDownWithoutSelectionInAOneRowTree) {
  HWND tree = Make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_LINESATROOT, 10, 10, 200, 18);
  ASSERT_EQ(SendMessage(tree, TVM_GETVISIBLECOUNT, 0, 0), 1);
  HTREEITEM first = Add(tree, TVI_ROOT, "01 甲");
  Add(tree, TVI_ROOT, "02 乙");
  ASSERT_EQ(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
  // Sent straight to the tree, so it needs neither the focus nor a pumped queue.
  SendMessage(tree, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), first);
}

TEST_F(ViewControls, TreeAsksForCustomDrawingOfEachRow) {
  HWND tree = Make(WC_TREEVIEW, 0, 10, 10, 200, 200);
  Add(tree, TVI_ROOT, "甲");
  Add(tree, TVI_ROOT, "乙");
  std::vector<DWORD> stages;
  SetSinkAnswer([&](NMHDR* h) -> LRESULT {
    if (h->code != NM_CUSTOMDRAW) return 0;
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(h);
    stages.push_back(cd->nmcd.dwDrawStage);
    // Item notices come only if the reply to CDDS_PREPAINT asks for them. With the default reply
    // the list of stages would end after its first entry, without the two rows.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    cd->clrText = RGB(255, 0, 0);
    return CDRF_DODEFAULT;
  });
  InvalidateRect(tree, nullptr, TRUE);
  PaintNow(parent_);
  EXPECT_EQ(stages, (std::vector<DWORD>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT}));
}

// A label is as wide as the line it draws: line breaks inside an item's text (a name from a
// server's list, say) are drawn as one line, so they are measured as one line too.
TEST_F(ViewControls, TreeLabelsAreMeasuredAsTheyAreDrawn) {
  HWND tree = Make(WC_TREEVIEW, 0, 10, 10, 200, 200);
  const std::string wide(200, 'W');
  for (const std::string& text : {"0101 " + wide, "0101\r\r" + wide + "\r\n1 two", "\n" + wide + "\r"}) {
    HTREEITEM item = Add(tree, TVI_ROOT, text.c_str());
    HDC dc = GetDC(tree);
    // A fresh DC does not carry the control's font, so the tree's own is selected; otherwise the
    // two widths would be measured in different fonts. The old font goes back in before the DC is
    // released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(tree, WM_GETFONT, 0, 0)));
    RECT drawn{0, 0, 0, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &drawn, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(tree, dc);
    const RECT label = LabelRect(tree, item);
    // DT_CALCRECT only measures, and the rectangle starts at 0, so drawn.right is the text's
    // width. The label is expected to be 6 pixels wider than that, whatever line breaks the text
    // holds.
    EXPECT_EQ(label.right - label.left, drawn.right + 6) << text;
  }
}

// A tree made with both scroll bars shows each only while its rows need it: the side bar while
// there are more rows than room, the foot bar while a row is wider than the view, which then
// scrolls sideways; both go again once the rows fit.
TEST_F(ViewControls, TreeShowsItsScrollBarsWhileTheRowsNeedThem) {
  HWND tree = Make(WC_TREEVIEW, WS_VSCROLL | WS_HSCROLL | TVS_LINESATROOT, 10, 10, 200, 100);
  // Repaints the tree and then reads its style: a scroll bar counts as shown while its style bit
  // is set, so the bits asked for at creation do not stay on by themselves.
  const auto bars = [&] {
    SendMessage(tree, TVM_GETVISIBLECOUNT, 0, 0);
    InvalidateRect(tree, nullptr, TRUE);
    PaintNow(parent_);
    return GetWindowLongPtr(tree, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL);
  };
  HTREEITEM first = Add(tree, TVI_ROOT, "01");
  EXPECT_EQ(bars(), 0) << "one short row fits";
  std::vector<HTREEITEM> more;
  for (int i = 0; i < 12; ++i) more.push_back(Add(tree, TVI_ROOT, "02"));
  EXPECT_EQ(bars(), WS_VSCROLL) << "more rows than room";
  HTREEITEM wide = Add(tree, TVI_ROOT, std::string(80, 'W').c_str());
  EXPECT_EQ(bars(), WS_VSCROLL | WS_HSCROLL) << "a row wider than the view";
  const LONG before = LabelRect(tree, first).left;
  SendMessage(tree, WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_LT(LabelRect(tree, first).left, before) << "the rows move left";
  // The view is still scrolled sideways when the one wide row goes. The offset has to return to
  // zero with the foot bar, or the short rows would stay out of reach on the left.
  SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(wide));
  EXPECT_EQ(bars(), WS_VSCROLL);
  EXPECT_EQ(LabelRect(tree, first).left, before) << "nothing stays scrolled off";
  for (HTREEITEM item : more) SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(bars(), 0);
}

class ListViews : public ViewControls {
 protected:
  // Makes a report list with two columns of 100 pixels each, so the second one covers x from 100
  // to 200 while the list is not scrolled. The tests' click positions depend on these widths.
  HWND MakeReport(DWORD style) {
    HWND list = Make(WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | style, 10, 10, 300, 200);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    const char* names[] = {"代码", "名称"};
    for (int c = 0; c < 2; ++c) {
      LVCOLUMN col;
      col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      col.cx = 100;
      col.pszText = const_cast<char*>(names[c]);
      SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    return list;
  }
  // The row travels in wParam and the column in iSubItem, so the item's mask and iItem are not
  // needed. Text is limited to the 64-byte buffer.
  static std::string CellText(HWND list, int i, int sub) {
    char buffer[64] = {};
    LVITEM it;
    it.iSubItem = sub;
    it.pszText = buffer;
    it.cchTextMax = sizeof buffer;
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    return buffer;
  }
  // The rectangle's left field carries the request code in and a coordinate out. Adding 120 puts
  // the point in the second column, where a click selects the row only because of
  // LVS_EX_FULLROWSELECT.
  static POINT RowPoint(HWND list, int i) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return POINT{r.left + 120, (r.top + r.bottom) / 2};
  }
};

TEST_F(ListViews, ReportListKeepsSubItemsAndSelectsWithNotices) {
  HWND list = MakeReport(LVS_SINGLESEL);
  for (int i = 0; i < 3; ++i) {
    std::string code = "0" + std::to_string(i + 1);
    LVITEM it;
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = code.data();
    EXPECT_EQ(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it)), i);
    // Inserting a row fills column 0 alone, so the second column's text is set by a separate
    // message once the row exists.
    it.iSubItem = 1;
    it.pszText = const_cast<char*>("单位");
    SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
  }
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(CellText(list, 2, 0), "03");
  EXPECT_EQ(CellText(list, 2, 1), "单位");
  SinkLog().clear();
  POINT p = RowPoint(list, 1);
  InjectClickAt(list, p.x, p.y);
  PumpMessages();
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
  std::vector<UINT> want = {LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK};
  EXPECT_EQ(Without(SinkCodes(WM_NOTIFY), NM_SETFOCUS), want);
  // A refused selection keeps the old one.
  SetSinkAnswer([](NMHDR* h) -> LRESULT {
    auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
    return h->code == LVN_ITEMCHANGING && nm->iItem == 2 && (nm->uNewState & LVIS_SELECTED);
  });
  p = RowPoint(list, 2);
  InjectClickAt(list, p.x, p.y);
  PumpMessages();
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);  // 2 was refused
  SetSinkAnswer(nullptr);
  // The key moves up from row 1 to row 0, so the refused click did not leave the focus on row 2.
  InjectKey(VK_UP);
  PumpMessages();
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  SinkLog().clear();
  // x = 150 falls in the second column, and y = 5 is still in the header above the rows.
  InjectClickAt(list, 150, 5);  // the header of the second column
  PumpMessages();
  ASSERT_FALSE(SinkLog().empty());
  EXPECT_EQ(SinkLog()[0].code, LVN_COLUMNCLICK);
  EXPECT_TRUE(SendMessage(list, LVM_DELETEITEM, 0, 0));
  EXPECT_EQ(CellText(list, 0, 0), "02");
}

TEST_F(ListViews, OwnerDataListAsksOnlyForTheRowsItShows) {
  HWND list = MakeReport(LVS_OWNERDATA);
  std::vector<int> asked;
  SetSinkAnswer([&](NMHDR* h) -> LRESULT {
    if (h->code != LVN_GETDISPINFO) return 0;
    auto* info = reinterpret_cast<NMLVDISPINFO*>(h);
    asked.push_back(info->item.iItem);
    if (info->item.mask & LVIF_TEXT)
      std::snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "%d-%d", info->item.iItem, info->item.iSubItem);
    // Text and state are requested through the mask, and a single notice may ask for either or
    // both, so each part is filled only on request.
    if (info->item.mask & LVIF_STATE) {
      info->item.state = INDEXTOSTATEIMAGEMASK(1);
      info->item.stateMask = LVIS_STATEIMAGEMASK;
    }
    return 0;
  });
  // Only the count is given; no rows are inserted, and their contents come from the answer when
  // they are needed.
  SendMessage(list, LVM_SETITEMCOUNT, 100000, 0);
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 100000);
  PaintNow(parent_);
  int perPage = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
  EXPECT_GT(perPage, 5);
  // The extra row allows for one that is partly visible: with 9 full rows the limit would be 20
  // requests. This has to be checked before CellText, which asks the parent for row 99999 and
  // would add to the list.
  EXPECT_LE(asked.size(), static_cast<size_t>(2 * (perPage + 1)));  // two columns of the shown rows
  EXPECT_EQ(CellText(list, 99999, 1), "99999-1");
  // The control keeps the states of an owner-data list.
  LVITEM st;
  st.state = LVIS_SELECTED;
  st.stateMask = LVIS_SELECTED;
  // The answer above reports only the state image, so the selection read back for row 500 must
  // come from the control. Cutting the list to 10 rows then has to drop it.
  SendMessage(list, LVM_SETITEMSTATE, 500, reinterpret_cast<LPARAM>(&st));
  EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 500, LVIS_SELECTED), LVIS_SELECTED);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 500);
  SendMessage(list, LVM_SETITEMCOUNT, 10, 0);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(ViewControls, DatePickerShowsItsFormatAndStepsFieldsWithKeys) {
  HWND date = Make(DATETIMEPICK_CLASS, WS_TABSTOP | DTS_LONGDATEFORMAT, 10, 10, 160, 22, 12);
  HWND time = Make(DATETIMEPICK_CLASS, WS_TABSTOP | DTS_TIMEFORMAT, 10, 40, 160, 22, 13);
  SYSTEMTIME st;
  st.wYear = 2024;
  st.wMonth = 2;
  st.wDay = 28;
  st.wHour = 8;
  st.wMinute = 5;
  st.wSecond = 9;
  EXPECT_TRUE(SendMessage(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
  EXPECT_TRUE(SendMessage(time, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
  char text[32];
  GetWindowText(date, text, sizeof text);
  EXPECT_STREQ(text, "2024年2月28日");
  GetWindowText(time, text, sizeof text);
  EXPECT_STREQ(text, "08:05:09");
  // February 2024 has 29 days, so the 30th is refused as a whole and the date stays at the 28th,
  // where the key steps below begin.
  SYSTEMTIME bad = st;
  bad.wDay = 30;
  EXPECT_FALSE(SendMessage(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
  EXPECT_TRUE(SinkLog().empty());  // the program's changes are not reported

  std::vector<SYSTEMTIME> changes;
  SetSinkAnswer([&](NMHDR* h) -> LRESULT {
    if (h->code == DTN_DATETIMECHANGE) changes.push_back(reinterpret_cast<NMDATETIMECHANGE*>(h)->st);
    return 0;
  });
  SetFocus(date);
  InjectKey(VK_RIGHT);  // year -> month
  // Moving between fields changes no date, so the four keys report only two changes.
  InjectKey(VK_RIGHT);  // month -> day
  InjectKey(VK_UP);     // 28 -> 29 (a leap year)
  InjectKey(VK_UP);     // 29 -> 1: a day wraps inside its month
  PumpMessages();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].wDay, 29);
  EXPECT_EQ(changes[1].wDay, 1);
  InjectKey(VK_LEFT);
  InjectKey(VK_LEFT);
  // The two Left keys went back from day to year. The four digits replace 2024 and leave the month
  // at 2 and the day at 1.
  InjectText("2031");  // typed digits fill the year
  PumpMessages();
  SYSTEMTIME got;
  EXPECT_EQ(SendMessage(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), static_cast<LRESULT>(GDT_VALID));
  EXPECT_EQ(got.wYear, 2031);
  EXPECT_EQ(got.wMonth, 2);
  // A new format rebuilds the text from the stored date at once. The result joins the typed year,
  // the untouched month and the day that wrapped to 1.
  SendMessage(date, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>("yyyyMMdd"));
  GetWindowText(date, text, sizeof text);
  EXPECT_STREQ(text, "20310201");
}

TEST_F(ViewControls, DatePickerDropsAMonthCalendarWhoseDayClickChoosesTheDate) {
  HWND date = Make(DATETIMEPICK_CLASS, DTS_LONGDATEFORMAT, 10, 10, 160, 22, 12);
  SYSTEMTIME st;
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = 12;
  SendMessage(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  RECT r;
  GetClientRect(date, &r);
  InjectClickAt(date, r.right - 3, r.bottom / 2);  // as the toolkit's DropDown does
  PumpMessages();
  auto calendar = reinterpret_cast<HWND>(SendMessage(date, DTM_GETMONTHCAL, 0, 0));
  ASSERT_NE(calendar, nullptr);
  ASSERT_TRUE(IsWindowVisible(calendar));
  // 2026-12-01 is a Tuesday: the 25th sits in the fourth week row, Friday column.
  InjectClickAt(calendar, 5 * 26 + 10, 22 + 18 * 4 + 9);
  PumpMessages();
  // The change is reported while the calendar is still closing, before DTN_CLOSEUP, and afterwards
  // DTM_GETMONTHCAL returns 0. Setting the date by message above left no notice in this list.
  std::vector<UINT> want = {DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP};
  EXPECT_EQ(SinkCodes(WM_NOTIFY), want);
  EXPECT_EQ(SendMessage(date, DTM_GETMONTHCAL, 0, 0), 0);
  SendMessage(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  EXPECT_EQ(st.wDay, 25);
}

}  // namespace
}  // namespace tw::testing
