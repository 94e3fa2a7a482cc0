/*
 * Tests the free functions that read and change a native tree-view control through its bare window
 * handle. Before each test SetUp builds a host form and a small tree: 01 with children 0101 and
 * 0102, and 02 with child 0201. The number at the start of each text is what the prefix searches
 * match. Tests call a function and read the result back through its counterpart or with a raw TVM_
 * message.
 */
#include "ui/trees/tree_functions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"
#include "ui/controls/control_fixture.h"
#include "ui/ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

class TreeFunctions : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = testing::MakeHostForm(300, 300);
    tree = CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0, 280, 280,
                          form->Handle(), nullptr, ModuleInstance(), nullptr);
    a = InsertTreeItem(tree, nullptr, "01 现金");
    a1 = InsertTreeItem(tree, a, "0101 库存现金");
    a2 = InsertTreeItem(tree, a, "0102 备用金");
    b = InsertTreeItem(tree, nullptr, "02 存款");
    b1 = InsertTreeItem(tree, b, "0201 活期");
  }
  // The tree is a child of the form and is held as a raw handle, so it is destroyed first, then
  // the form. The base class pumps what is left over.
  void TearDown() override {
    DestroyWindow(tree);
    form.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<testing::THostForm> form;
  HWND tree = nullptr;
  HTreeItem a = nullptr, a1 = nullptr, a2 = nullptr, b = nullptr, b1 = nullptr;
};

TEST_F(TreeFunctions, FindsByPrefixDepthFirstFromAnItem) {
  struct Case {
    HTreeItem from;
    std::string prefix;
    HTreeItem expected;
  };
  // The search covers the start item and what is below it, not its siblings: from 01 the prefix 02
  // finds nothing. From 02, prefix 020 skips the start item, whose text goes on with a space, and
  // reaches 0201.
  const Case cases[] = {
      {a, "01", a},      {a, "0102", a2}, {a, "02", nullptr}, {b, "020", b1},
      {nullptr, "0", nullptr},  // no item: nothing to search
  };
  for (const Case& c : cases) EXPECT_EQ(FindTreeItemByPrefix(tree, c.from, c.prefix), c.expected) << c.prefix;
  EXPECT_EQ(FindTreeItemByPrefix(tree, "0201"), b1);  // the whole tree
  EXPECT_EQ(FindTreeItemByPrefix(tree, "03"), nullptr);
}

TEST_F(TreeFunctions, ItemTextDataAndInsertionPlace) {
  EXPECT_EQ(GetTreeItemData(tree, a1), 0);
  SetTreeItemData(tree, a1, 4711);
  EXPECT_EQ(GetTreeItemData(tree, a1), 4711);
  SetTreeItemText(tree, a1, "0101 现金库存");
  EXPECT_EQ(GetTreeItemText(tree, a1), "0101 现金库存");
  EXPECT_EQ(GetTreeItemText(tree, nullptr), "");
  HTreeItem between = InsertTreeItem(tree, a, "0103 零用", a1);
  // Inserting after a1 makes the new item its next sibling, ahead of a2.
  EXPECT_EQ(reinterpret_cast<HTreeItem>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(a1))), between);
  const std::string longText(600, 'x');
  SetTreeItemText(tree, a2, longText);
  EXPECT_EQ(GetTreeItemText(tree, a2).size(), 511u);  // read up to 512 with the terminator
}

TEST_F(TreeFunctions, ChildrenIndicatorExpansionAndStateImage) {
  EXPECT_FALSE(TreeItemExpandedOnce(tree, a));
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
  EXPECT_TRUE(TreeItemExpandedOnce(tree, a));
  SetTreeItemHasChildren(tree, b1, true);
  EXPECT_TRUE(TreeItemHasChildren(tree, b1));
  SetTreeItemHasChildren(tree, b1, false);
  EXPECT_FALSE(TreeItemHasChildren(tree, b1));
  SetTreeItemStateImage(tree, a2, 2);
  EXPECT_EQ(GetTreeItemStateImage(tree, a2), 2);
  EXPECT_EQ(GetTreeItemStateImage(tree, a1), 0);
  // The handles a1 and a2 are dead from here on; b must be untouched.
  DeleteTreeItemChildren(tree, a);
  EXPECT_EQ(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(a)), 0);
  EXPECT_EQ(GetTreeItemText(tree, b), "02 存款");
}

TEST_F(TreeFunctions, ItemAtAScreenPointOnlyOnTheItemItself) {
  RECT r{};
  // TVM_GETITEMRECT takes the item handle in the first bytes of the RECT it later fills. With TRUE
  // it answers the rectangle of the text, not of the whole row.
  std::memcpy(static_cast<void*>(&r), &b, sizeof b);
  ASSERT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  POINT on{r.left + 3, (r.top + r.bottom) / 2};
  ClientToScreen(tree, &on);
  EXPECT_EQ(TreeItemAtScreenPoint(tree, on), b);
  // Same row, but near the right edge of the 280 wide tree, beyond the text.
  POINT right{270, (r.top + r.bottom) / 2};
  ClientToScreen(tree, &right);
  EXPECT_EQ(TreeItemAtScreenPoint(tree, right), nullptr);
}

}  // namespace
}  // namespace tw::ui
