/*
 * Tests a combo box whose drop-down is a tree of codes, filled branch by branch through a loader.
 * The fixture writes a small code file, loads it into a group and connects group, loader and
 * combo. The tests then pick single codes, restrict the choice to leaves, check several codes at
 * once and look at where the tree opens. Since branches load late, several tests turn on codes
 * whose tree item does not exist yet.
 */
#include "ui/trees/tree_combobox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "model/defs/codes/code.h"
#include "platform/win/controls/view_controls.h"
#include "support/temp_root.h"
#include "ui/controls/control_fixture.h"
#include "ui/trees/tree_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

// Loads the group's top codes; a branch loads when it opens.
class TopLevelLoader : public ICodeTreeLoader {
 public:
  explicit TopLevelLoader(const model::TCode& group) : group_(group) {}
  void LoadTree(HWND tree) override {
    // The walk begins at index 0, which exists only if the group has codes. From there it follows
    // the siblings until the index turns negative.
    if (group_.count() > 0)
      for (int i = 0; i >= 0; i = group_.getNextSilbing(i)) Add(tree, nullptr, i);
  }
  void LoadChildren(HWND tree, HTreeItem item) override {
    // The item carries no index, so its code is read back from the front of its text, "11" from
    // "11 北京市", and looked up in the group.
    const int index = group_.FindCodeIndex(TreeItemKey(GetTreeItemText(tree, item)));
    for (int c = group_.getFirstChild(index); c >= 0; c = group_.getNextSilbing(c)) Add(tree, item, c);
  }

 private:
  void Add(HWND tree, HTreeItem parent, int i) {
    HTreeItem item = InsertTreeItem(tree, parent, group_.FormatCodeText(group_.getCode(i), 0, 2));
    // Marks a branch as expandable before its children exist; opening it is what leads to
    // LoadChildren.
    SetTreeItemHasChildren(tree, item, !group_.IsLeafIndex(i));
  }
  // Held by reference, so the group must outlive the loader.
  const model::TCode& group_;
};

class TreeComboTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // Fixed metrics are switched on before the windows are created, and TearDown switches them off
    // because the setting is global.
    SetFixedFontMetrics(true);
    // Two-digit codes with four-digit codes below them: 11 has two children, 12 has one and 13 is
    // a leaf at the top level. The folder c under the test root is read back as drive c:.
    WriteLocal("c/codes/REGION.COD",
               "2\t2\r\n11\t北京市\r\n1101\t东城区\r\n1102\t西城区\r\n12\t天津市\r\n1201\t和平区\r\n13\t河北省\r\n");
    group.LoadFromFile("c:\\codes\\REGION.COD", false);
    form = testing::MakeHostForm(320, 200);
    combo = TWindow::Make<TTreeCombobox>(form->Handle(), false);
    combo->SetBounds(10, 10, 200, 24);
    combo->SetVisible(true);
    combo->CodeGroup = &group;
    combo->CodeLoader = std::make_shared<TopLevelLoader>(group);
  }
  void TearDown() override {
    // The combo goes before the form that is its parent, and both go while the group they read is
    // still alive. Pending messages are handled before the global settings are reset.
    combo.reset();
    form.reset();
    PumpMessages();
    SetFixedFontMetrics(false);
    SetAnswerProvider(nullptr);
    TempRootTest::TearDown();
  }
  TTreeview* Tree() { return combo->GetTree(); }
  // Finds an item by its code among the items loaded so far, so null can simply mean that its
  // branch has not been opened.
  HTreeItem Item(const std::string& code) {
    HTreeItem found = nullptr;
    Tree()->ForEachItem(nullptr, true, [&](HTreeItem i) {
      if (!found && TreeItemKey(Tree()->GetItemText(i)) == code) found = i;
    });
    return found;
  }
  void ClickCheck(HTreeItem item) {
    SendMessage(Tree()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, testing::StateIconPoint(Tree()->Handle(), item));
  }
  void Key(HWND h, int key) { SendMessage(h, WM_KEYDOWN, static_cast<WPARAM>(key), 0); }

  model::TCode group;
  std::unique_ptr<testing::THostForm> form;
  std::unique_ptr<TTreeCombobox> combo;
};

TEST_F(TreeComboTest, WithoutALoaderTheTreeStaysEmpty) {
  combo->CodeLoader = nullptr;
  combo->LoadCodeTree();
  EXPECT_EQ(Tree()->Root(), nullptr);
}

TEST_F(TreeComboTest, PicksACodeLoadingBranchesOnDemand) {
  combo->LoadCodeTree();
  EXPECT_EQ(Tree()->GetItemText(Tree()->Root()), "11 北京市");
  EXPECT_EQ(Item("1101"), nullptr);  // not loaded before its branch opens
  // Setting a code opens the way to it: branch 11 is loaded and 1102 selected in it.
  combo->SetCodes("1102");
  ASSERT_NE(Item("1102"), nullptr);
  EXPECT_EQ(Tree()->Selected(), Item("1102"));
  int changed = 0;
  combo->OnTextChanged = [&](TWindow*) { ++changed; };
  // Replaces the full item text, "1102 西城区", by the code alone before it reaches the edit field.
  combo->OnChooseText = [](TWindow*, std::string& text) { text = TreeItemKey(text); };
  ASSERT_TRUE(combo->ChooseSelected());
  EXPECT_EQ(combo->GetText(), "1102");
  EXPECT_EQ(combo->ItemCount(), 1);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(combo->AcceptsCode("11"));
}

TEST_F(TreeComboTest, LeavesOnlyEnterOnAParentExpandsIt) {
  // With this set a parent is no valid choice, so AcceptsCode refuses 12 and takes 1201.
  combo->LeavesOnly = true;
  combo->LoadCodeTree();
  combo->SetText("13 河北省");
  combo->ShowTree(true);
  Tree()->SelectItem(Item("12"));
  // Enter on a parent leaves the text alone but opens the branch. That also loads item 1201, which
  // is selected further down.
  Key(Tree()->Handle(), VK_RETURN);
  EXPECT_EQ(combo->GetText(), "13 河北省");
  EXPECT_TRUE(SendMessage(Tree()->Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(Item("12")), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_FALSE(combo->AcceptsCode("12"));
  EXPECT_TRUE(combo->AcceptsCode("1201"));
  Tree()->SelectItem(Item("1201"));
  Key(Tree()->Handle(), VK_RETURN);
  EXPECT_EQ(combo->GetText(), "1201 和平区");
  EXPECT_FALSE(combo->TreeVisible());
}

TEST_F(TreeComboTest, ChecksSeveralCodes) {
  Tree()->SetCheckBoxes(true);
  combo->LoadCodeTree();
  ClickCheck(Item("11"));
  // Each click adds to the list, and the text shows the checked codes joined by commas.
  ClickCheck(Item("12"));
  EXPECT_EQ(combo->GetText(), "11,12");
  EXPECT_EQ(combo->GetCheckedCodes(), "11,12");
  // Codes in branches not yet loaded show checked when the branch loads.
  combo->SetCodes("1201,13");
  // The codes replace the earlier ones, and 1201 is reported although its item is not loaded yet.
  EXPECT_EQ(combo->GetCheckedCodes(), "1201,13");
  Tree()->Expand(Item("12"));
  EXPECT_TRUE(Tree()->IsItemChecked(Item("1201")));
  EXPECT_FALSE(Tree()->IsItemChecked(Item("11")));
  // The excluded item refuses the click.
  combo->ExcludedItem = Item("11");
  ClickCheck(Item("11"));
  EXPECT_FALSE(Tree()->IsItemChecked(Item("11")));
}

TEST_F(TreeComboTest, ClicksToggleTheTreeAndItOpensWhereThereIsRoom) {
  combo->LoadCodeTree();
  SendMessage(combo->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ASSERT_TRUE(combo->TreeVisible());
  EXPECT_FALSE(combo->IsDroppedDown());
  RECT c{}, t{};
  GetWindowRect(combo->Handle(), &c);
  GetWindowRect(Tree()->Handle(), &t);
  EXPECT_EQ(t.top, c.bottom);
  EXPECT_EQ(t.left, c.left);
  // The tree is 250 wide, not held to the combo's 200.
  EXPECT_EQ(t.right - t.left, 250);
  SendMessage(combo->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_FALSE(combo->TreeVisible());

  RECT desk{};
  GetClientRect(GetDesktopWindow(), &desk);
  // Puts the form near the lower edge of the desktop: the combo ends at least 34 pixels below the
  // form's top, so at most 116 of the 150 remain beneath it. The tree then opens upwards, its
  // bottom on the combo's top.
  form->SetBounds(20, desk.bottom - 150, 320, 120);
  combo->ShowTree(true);
  GetWindowRect(combo->Handle(), &c);
  GetWindowRect(Tree()->Handle(), &t);
  EXPECT_EQ(t.bottom, c.top);
  combo->ShowTree(false);
}

TEST_F(TreeComboTest, DroppedTreePicture) {
  Tree()->SetCheckBoxes(true);
  combo->LoadCodeTree();
  combo->SetCodes("1101,12");
  combo->SetText("1101,12");
  Tree()->Expand(Item("11"));
  combo->ShowTree(true);
  RECT c{}, t{};
  GetWindowRect(combo->Handle(), &c);
  GetWindowRect(Tree()->Handle(), &t);
  // The form and the dropped tree together, as the user sees them.
  HBITMAP part = CreateImageBitmap(300, 340, false);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ o1 = SelectObject(dc, part);
  RECT all{0, 0, 300, 340};
  FillRect(dc, &all, GetSysColorBrush(COLOR_APPWORKSPACE));
  for (HWND w : {form->Handle(), Tree()->Handle()}) {
    RECT r{};
    GetWindowRect(w, &r);
    HBITMAP shot = CaptureWindow(w);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ o2 = SelectObject(src, shot);
    // Converts screen positions so that the combo's corner lands at (10, 10) in the picture. Form
    // and tree are shifted by the same amount and keep their places relative to each other.
    BitBlt(dc, r.left - (c.left - 10), r.top - (c.top - 10), r.right - r.left, r.bottom - r.top, src, 0, 0, SRCCOPY);
    // The capture is taken out of the DC before it is deleted, since GDI does not delete a bitmap
    // that is still selected.
    SelectObject(src, o2);
    DeleteDC(src);
    DeleteObject(shot);
  }
  SelectObject(dc, o1);
  DeleteDC(dc);
  // The picture is written only when the environment variable names a folder; otherwise the test
  // just checks the height of the tree.
  if (const char* dir = std::getenv("TW_PICTURE_DIR")) SaveBitmapPng(part, std::string(dir) + "/tree_combobox.png");  // to look at
  DeleteObject(part);
  EXPECT_GT(t.bottom - t.top, 100);
}

}  // namespace
}  // namespace tw::ui
