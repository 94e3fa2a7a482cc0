/*
 * Tests a tree whose nodes carry check boxes or radio buttons, and how one change spreads through
 * it. Checking a node passes down to its children and then recomputes its ancestors, which turn
 * gray when their children differ. Each test builds a small tree of its own and reads both the
 * logical state and the state image index that shows it. Mouse, keyboard and the compact saved
 * form of the nodes are covered at the end.
 */
#include "ui/trees/check_tree_view.h"

#include <gtest/gtest.h>

#include "platform/win/controls/view_controls.h"
#include "ui/controls/control_fixture.h"
#include "ui/trees/tree_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

// root (check box) with three check-box children, a radio pair and a plain node.
struct CheckTree {
  std::unique_ptr<testing::THostForm> form = testing::MakeHostForm(300, 300);
  // Declared after the form, so it is destroyed first, while its parent window still exists.
  std::unique_ptr<TCheckTreeView> tree;
  TCheckTreeNode *root, *c1, *c2, *c3;
  CheckTree() {
    tree = TWindow::Make<TCheckTreeView>(form->Handle(), 0, WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT);
    tree->SetBounds(0, 0, 280, 280);
    root = tree->AddNode(nullptr, "01 资产", ckCheckBox);
    c1 = tree->AddNode(root->Item(), "0101 现金", ckCheckBox);
    c2 = tree->AddNode(root->Item(), "0102 存款", ckCheckBox);
    c3 = tree->AddNode(root->Item(), "0103 票据", ckCheckBox);
    // The children must be on show, since the click test needs a point on the state icon of c1.
    tree->Expand(root->Item());
  }
  // Ordered root, c1, c2, c3, the order of the expected lists in the tests.
  std::vector<int> States() const { return {root->State(), c1->State(), c2->State(), c3->State()}; }
};

TEST_F(UiTest, CheckTreePropagatesDownAndUp) {
  CheckTree t;
  t.tree->SetChecked(t.root->Item(), true);
  EXPECT_EQ(t.States(), (std::vector<int>{csChecked, csChecked, csChecked, csChecked}));
  // One unchecked child among checked ones makes the root gray and leaves the siblings alone. When
  // the last checked child is cleared, the root becomes unchecked.
  t.tree->SetChecked(t.c2->Item(), false);
  EXPECT_EQ(t.States(), (std::vector<int>{csGrayed, csChecked, csUnchecked, csChecked}));
  EXPECT_EQ(t.root->StateIndex(), 3);
  t.tree->SetChecked(t.c1->Item(), false);
  t.tree->SetChecked(t.c3->Item(), false);
  EXPECT_EQ(t.States(), (std::vector<int>{csUnchecked, csUnchecked, csUnchecked, csUnchecked}));
  // A grandchild climbs to the root.
  TCheckTreeNode* g = t.tree->AddNode(t.c1->Item(), "010101 库存", ckCheckBox);
  // The new node is the only child of c1, so c1 becomes fully checked. The root turns gray because
  // c2 and c3 are still unchecked.
  t.tree->SetChecked(g->Item(), true);
  EXPECT_EQ(t.c1->State(), csChecked);
  EXPECT_EQ(t.root->State(), csGrayed);
}

TEST_F(UiTest, CheckTreeDisabledChildKeepsItsState) {
  CheckTree t;
  // A disabled node is skipped on the way down but still counts on the way up: c2 stays unchecked,
  // so the root ends gray although it was asked to be checked.
  t.c2->SetEnabled(false);
  t.tree->SetChecked(t.root->Item(), true);
  EXPECT_EQ(t.States(), (std::vector<int>{csGrayed, csChecked, csUnchecked, csChecked}));
  EXPECT_EQ(t.c2->StateIndex(), 11);
  // The user's toggle on the grayed parent: checking changes nothing, so it unchecks.
  t.tree->ToggleNode(t.root->Item());
  EXPECT_EQ(t.States(), (std::vector<int>{csUnchecked, csUnchecked, csUnchecked, csUnchecked}));
  t.tree->ToggleNode(t.c2->Item());  // disabled: nothing
  EXPECT_EQ(t.c2->State(), csUnchecked);
}

TEST_F(UiTest, CheckTreeRadioSiblings) {
  CheckTree t;
  TCheckTreeNode* r1 = t.tree->AddNode(t.c3->Item(), "r1", ckRadio);
  TCheckTreeNode* r2 = t.tree->AddNode(t.c3->Item(), "r2", ckRadio);
  // A check box among the radio nodes, to show that choosing a radio clears only its radio
  // siblings.
  TCheckTreeNode* box = t.tree->AddNode(t.c3->Item(), "b", ckCheckBox);
  t.tree->SetChecked(box->Item(), true);
  t.tree->ToggleNode(r1->Item());
  t.tree->ToggleNode(r2->Item());
  EXPECT_EQ(r1->State(), csUnchecked);
  EXPECT_EQ(r2->State(), csChecked);
  EXPECT_EQ(box->State(), csChecked);
  EXPECT_EQ(r2->StateIndex(), 5);
}

TEST_F(UiTest, CheckTreeCountsAndImages) {
  struct Case {
    int kind;
    int state;
    bool grayedIsChecked;
    TCheckFlatness flatness;
    bool enabled;
    bool checked;
    int image;
  };
  // A gray node counts as checked only if GrayedIsChecked is set, while its image stays 3 either
  // way. The 3D style moves to other images, 7 for a checked box, and a disabled checked box has
  // 12. The custom kind keeps a state but has no image, hence -1.
  const Case cases[] = {
      {ckCheckBox, csGrayed, true, cfAlwaysFlat, true, true, 3},
      {ckCheckBox, csGrayed, false, cfAlwaysFlat, true, false, 3},
      {ckRadio, csChecked, true, cfAlwaysFlat, true, true, 5},
      {ckCheckBox, csChecked, false, cfAlways3d, true, true, 7},
      {ckCheckBox, csChecked, false, cfAlways3d, false, true, 12},
      {ckRadio, csUnchecked, false, cfAlways3d, true, false, 9},
      {ckCustom, csGrayed, true, cfAlwaysFlat, true, true, -1},
  };
  for (const Case& c : cases) {
    CheckTree t;
    TCheckTreeNode* n = t.tree->AddNode(nullptr, "x", c.kind);
    n->SetEnabled(c.enabled);
    n->SetState(c.state, false, false);
    t.tree->GrayedIsChecked = c.grayedIsChecked;
    // Set after the state, so the image index read below has to follow a later change of style.
    t.tree->SetFlatness(c.flatness);
    EXPECT_EQ(t.tree->IsChecked(n->Item()), c.checked) << c.kind << " " << c.state;
    EXPECT_EQ(n->StateIndex(), c.image) << c.kind << " " << c.state;
  }
}

TEST_F(UiTest, CheckTreeClickSpaceAndKindChanges) {
  CheckTree t;
  LPARAM at = testing::StateIconPoint(t.tree->Handle(), t.c1->Item());
  // Zero means no point on the icon was found; the click would then miss the node.
  ASSERT_NE(at, 0);
  SendMessage(t.tree->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(t.States(), (std::vector<int>{csGrayed, csChecked, csUnchecked, csUnchecked}));
  // The second press of a double click must not toggle again, or c1 would be back to unchecked.
  SendMessage(t.tree->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);  // ignored
  EXPECT_EQ(t.c1->State(), csChecked);
  t.tree->SelectItem(t.c1->Item());
  // Space toggles the selected c1 off, and with no child checked the root clears as well.
  SendMessage(t.tree->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(t.root->State(), csUnchecked);

  t.c3->SetState(csChecked, false, false);
  t.c3->SetCheckKind(ckCustom);
  EXPECT_EQ(t.c3->State(), csChecked);
  EXPECT_EQ(t.c3->StateIndex(), -1);
  t.c3->SetCheckKind(ckNone);
  std::string data;
  ASSERT_TRUE(t.tree->WriteCheckNodesData(data));
  // Two bytes a node in tree order, the kind and then the enabled flag: 1 is a check box and 0 no
  // check, so c3 writes 00 01. The length 8 is given because the text contains a zero byte.
  EXPECT_EQ(data, std::string("\x01\x01\x01\x01\x01\x01\x00\x01", 8));
  // Data for two nodes only: 02 00 makes the root a disabled radio, and 01 01 leaves c1 an enabled
  // check box.
  t.tree->ReadCheckNodesData(std::string("\x02\x00\x01\x01", 4));
  EXPECT_EQ(t.root->CheckKind(), ckRadio);
  EXPECT_FALSE(t.root->Enabled());
  EXPECT_EQ(t.c1->CheckKind(), ckCheckBox);
}

}  // namespace
}  // namespace tw::ui
