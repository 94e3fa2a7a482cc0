/*
 * Tests TTreeview as a live control: check boxes and their keys, nested updates, walking,
 * selection and the events that can refuse an action. Each test builds its own Tree, which hosts
 * the control on a form and fills it with 01, its children 0101 and 0102, and 02. Input is sent as
 * window messages or made through the object's methods, and results are read from both the object
 * and the control. An item's key is the number before the space in its text, so the texts matter
 * to the checks.
 */
#include "ui/trees/tree_view.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ui/controls/control_fixture.h"
#include "ui/trees/tree_fixture.h"
#include "platform/win/controls/view_controls.h"

namespace tw::ui {
namespace {

using namespace win;

// The form is declared before the tree, so the tree object is destroyed first and its parent
// window after it. The default style has check boxes; pass another style for a tree without them.
struct Tree {
  std::unique_ptr<testing::THostForm> form = testing::MakeHostForm(300, 300);
  std::unique_ptr<TTreeview> tree;
  HTreeItem a = nullptr, a1 = nullptr, a2 = nullptr, b = nullptr;
  explicit Tree(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES) {
    tree = TWindow::Make<TTreeview>(form->Handle(), 0, WS_CHILD | WS_VISIBLE | style);
    tree->SetBounds(0, 0, 280, 280);
    a = tree->AddItem(nullptr, "01 现金");
    a1 = tree->AddItem(a, "0101 库存现金");
    a2 = tree->AddItem(a, "0102 备用金");
    b = tree->AddItem(nullptr, "02 存款");
    // Opens 01 so that its children are shown and have a rectangle to click in.
    tree->Expand(a);
  }
  // Clicks as a user would, with button down and up at the same point on the state image. The item
  // must be visible and have a state image; otherwise StateIconPoint fails the test and the click
  // goes to point 0.
  void ClickCheck(HTreeItem item) {
    LPARAM p = testing::StateIconPoint(tree->Handle(), item);
    SendMessage(tree->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, p);
    SendMessage(tree->Handle(), WM_LBUTTONUP, 0, p);
  }
};

// A click toggles the box. a1 is clicked twice, so its key goes again and 02 stays, while the
// event reports all three changes, the unchecking included.
TEST_F(UiTest, TreeClickOnCheckBoxTracksKeys) {
  Tree t;
  std::vector<HTreeItem> changed;
  t.tree->OnCheckChanged = [&](TWindow*, HTreeItem item) { changed.push_back(item); };
  t.ClickCheck(t.a1);
  EXPECT_TRUE(t.tree->IsItemChecked(t.a1));
  t.ClickCheck(t.b);
  EXPECT_EQ(t.tree->CheckedKeys(), (std::vector<std::string>{"0101", "02"}));
  t.ClickCheck(t.a1);
  EXPECT_FALSE(t.tree->IsItemChecked(t.a1));
  EXPECT_EQ(t.tree->CheckedKeys(), (std::vector<std::string>{"02"}));
  EXPECT_EQ(changed, (std::vector<HTreeItem>{t.a1, t.b, t.a1}));
}

TEST_F(UiTest, TreeStateImageClickRefusalKeepsTheCheck) {
  Tree t;
  // The handler answers through allow; here it refuses the click for item a alone.
  t.tree->OnStateImageClick = [&](TWindow*, HTreeItem item, bool& allow) { allow = item != t.a; };
  t.ClickCheck(t.a);
  EXPECT_FALSE(t.tree->IsItemChecked(t.a));
  EXPECT_TRUE(t.tree->CheckedKeys().empty());
}

TEST_F(UiTest, TreeSetCheckedKeys) {
  struct Case {
    std::string keys;
    bool replace;
    std::vector<bool> checked;  // a, a1, a2, b
    std::vector<std::string> after;
  };
  // Each case starts with 0101 and 02 checked by clicks. With replace true, the comma-separated
  // keys become the whole set, so 0102,02 drops 0101 and an empty string clears everything. With
  // replace false, 02 leaves the set and 0101 remains in it, although the boxes of all four items
  // read unchecked. The key list and the boxes are therefore checked separately.
  const Case cases[] = {
      {"0102,02", true, {false, false, true, true}, {"0102", "02"}},
      {"01", true, {true, false, false, false}, {"01"}},
      {"02", false, {false, false, false, false}, {"0101"}},
      {"", true, {false, false, false, false}, {}},
  };
  for (const Case& c : cases) {
    // A new tree for each case, because the two clicks toggle and need unchecked boxes to start
    // from.
    Tree t;
    t.ClickCheck(t.a1);
    t.ClickCheck(t.b);
    t.tree->SetCheckedKeys(c.keys, c.replace);
    std::vector<bool> checked;
    for (HTreeItem item : {t.a, t.a1, t.a2, t.b}) checked.push_back(t.tree->IsItemChecked(item));
    EXPECT_EQ(checked, c.checked) << c.keys;
    EXPECT_EQ(t.tree->CheckedKeys(), c.after) << c.keys;
  }
}

TEST_F(UiTest, TreeWithoutCheckBoxesIgnoresKeysAndClearsStateImages) {
  Tree t;
  // Checked first, so that there is a state image for SetCheckBoxes(false) to clear.
  t.tree->SetItemChecked(t.b, true);
  t.tree->SetCheckBoxes(false);
  EXPECT_FALSE(t.tree->IsItemChecked(t.b));
  TVITEM it;
  ASSERT_TRUE(t.tree->GetItem(t.b, TVIF_STATE, it));
  EXPECT_EQ(it.state & TVIS_STATEIMAGEMASK, 0u);
  t.tree->SetCheckedKeys("02", true);
  EXPECT_TRUE(t.tree->CheckedKeys().empty());
}

TEST_F(UiTest, TreeUpdateLevelsNest) {
  Tree t;
  t.tree->BeginUpdate();
  t.tree->BeginUpdate();
  t.tree->EndUpdate();
  // Two begins and one end leave one level open.
  EXPECT_EQ(t.tree->UpdateLevel(), 1);
  t.tree->EndUpdate();
  t.tree->EndUpdate();  // unbalanced: stays at 0
  EXPECT_EQ(t.tree->UpdateLevel(), 0);
}

TEST_F(UiTest, TreeWalksSelectsAndReadsItems) {
  Tree t;
  std::vector<std::string> all, top;
  // The flag asks for the items below as well: true gives parents before their children, false
  // gives the top level alone.
  t.tree->ForEachItem(nullptr, true, [&](HTreeItem i) { all.push_back(t.tree->GetItemText(i)); });
  t.tree->ForEachItem(nullptr, false, [&](HTreeItem i) { top.push_back(TreeItemKey(t.tree->GetItemText(i))); });
  EXPECT_EQ(all, (std::vector<std::string>{"01 现金", "0101 库存现金", "0102 备用金", "02 存款"}));
  EXPECT_EQ(top, (std::vector<std::string>{"01", "02"}));
  EXPECT_TRUE(t.tree->ItemHasChildren(t.a));
  EXPECT_FALSE(t.tree->ItemHasChildren(t.b));
  t.tree->SelectByPrefix("0102");
  EXPECT_EQ(t.tree->Selected(), t.a2);
  // A prefix that matches no item leaves the selection where it was.
  t.tree->SelectByPrefix("99");
  EXPECT_EQ(t.tree->Selected(), t.a2);
  t.tree->SetItemText(t.b, "02 银行存款");
  std::string text;
  TVITEM it;
  ASSERT_TRUE(t.tree->GetItem(t.b, TVIF_TEXT, it, &text));
  EXPECT_EQ(text, "02 银行存款");
}

TEST_F(UiTest, TreeRefusalsCancelSelectionAndExpansion) {
  Tree t;
  // Selected before the handlers are set, so this change is neither asked about nor counted.
  t.tree->SelectItem(t.a);
  t.tree->OnSelChanging = [&](TWindow*, HTreeItem oldItem, bool& allow, HTreeItem newItem) {
    EXPECT_TRUE(oldItem == t.a || oldItem == t.a1);
    allow = newItem != t.b;
  };
  int changedCount = 0;
  t.tree->OnSelChanged = [&](TWindow*, const NMTREEVIEW&) { ++changedCount; };
  t.tree->SelectItem(t.b);
  EXPECT_EQ(t.tree->Selected(), t.a);
  t.tree->SelectItem(t.a1);
  EXPECT_EQ(t.tree->Selected(), t.a1);
  // The refused move to b raises no OnSelChanged; the move to a1 is the one counted.
  EXPECT_EQ(changedCount, 1);

  // This handler would refuse b, which has to be selected for the key press below.
  t.tree->OnSelChanging = nullptr;
  // Without a child, b would have nothing to expand and the refusal would prove nothing.
  t.tree->AddItem(t.b, "0201 活期");
  std::vector<HTreeItem> asked;
  t.tree->OnExpanding = [&](TWindow*, HTreeItem item, bool& allow) {
    asked.push_back(item);
    allow = false;
  };
  t.tree->SelectItem(t.b);
  SendMessage(t.tree->Handle(), WM_KEYDOWN, VK_RIGHT, 0);  // the user expands
  EXPECT_EQ(asked, std::vector<HTreeItem>{t.b});
  EXPECT_FALSE(SendMessage(t.tree->Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(t.b), TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(UiTest, TreeDoubleClickRefusalKeepsTheClickFromTheControl) {
  Tree t(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  // A double click expands an item that has children, so b needs one for the refusal to make a
  // difference.
  t.tree->AddItem(t.b, "0201 活期");
  RECT r{};
  std::memcpy(static_cast<void*>(&r), &t.b, sizeof t.b);
  SendMessage(t.tree->Handle(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  std::vector<HTreeItem> clicked;
  t.tree->OnDblClickItem = [&](HTreeItem item, bool& allow) {
    clicked.push_back(item);
    allow = false;
  };
  // Two pixels into the text of b, halfway down its row.
  SendMessage(t.tree->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2));
  EXPECT_EQ(clicked, std::vector<HTreeItem>{t.b});
  EXPECT_FALSE(SendMessage(t.tree->Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(t.b), TVIS_EXPANDED) & TVIS_EXPANDED);
}

}  // namespace
}  // namespace tw::ui
