// The browsers of reporting units inside the workspace: the virtual list (rows asked only when
// shown, selected units, deletions) and the tree (levels read on expansion, checked units by
// the menu's commands, the add commands through the command target, locating through parents).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "core/iterator.h"
#include "support/recording_commander.h"
#include "view/browser/bbh_images.h"
#include "view/browser/list_browser.h"
#include "view/browser/tree_browser.h"
#include "view/workspace/workspace_fixture.h"

namespace tw::view::testing {
namespace {

// Pixels of the window's painting in one colour.
int CountColour(win::HWND window, win::COLORREF colour) {
  // Finishes pending painting first, so the capture does not hold an older state of the window.
  win::UpdateWindow(window);
  win::HBITMAP shot = win::CaptureWindow(window);
  const win::BitmapPixels p = win::GetBitmapPixels(shot);
  int count = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t v = p.data[y * p.stride + x];
      // A pixel holds red in bits 16 to 23 and blue in the lowest byte, while RGB puts red lowest,
      // so the channels are taken apart and rebuilt. For example 0x00FAC85A becomes RGB(250, 200,
      // 90). The match is exact: blended or smoothed pixels are not counted.
      if (win::RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF) == colour) ++count;
    }
  // The capture belongs to the caller, and is deleted only after the last pixel has been read.
  win::DeleteObject(shot);
  return count;
}

// Uses the iterator up, so a second listing needs a new one. The cast from Next() is unchecked and
// holds only for iterators over units.
std::vector<std::string> Ids(core::IIterator& it) {
  std::vector<std::string> out;
  while (it.HasNext()) out.push_back(static_cast<model::TBbh*>(it.Next())->id);
  return out;
}

// Active() follows the browser mode, while List() and Tree() reach the concrete classes for calls
// the common interface lacks. Both dereference a pointer, so the browser must exist; the tests
// call Tree() only after switching to tree mode.
class BrowserTest : public WorkspaceTest {
 protected:
  IRpBrowser& Active() { return ws->BrowserMgr().Active(); }
  TRpListBrowser& List() { return *ws->BrowserMgr().ListBrowser(); }
  TRpTreeBrowser& Tree() { return *ws->BrowserMgr().TreeBrowser(); }
};

TEST_F(BrowserTest, TheListAsksOnlyForTheRowsOnScreen) {
  ASSERT_TRUE(ws->OpenTask(kRoadDir, std::string("bbq=") + kRoadBbq, nullptr));
  model::TTask& task = *ws->Task();
  for (int i = 0; i < 3000; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "U%04d", i);
    task.AddBbhFields(kRoadBbq, id, "0", std::string("单位") + id, "");
  }
  // The period is selected after the units are added, so that the list is filled with them.
  ws->SelectBbq(kRoadBbq);
  ASSERT_EQ(Active().GetCount(), 3000);
  win::UpdateWindow(List().Handle());
  // A list that read each row in advance would ask at least 3000 times. The limit of 300 leaves
  // room for several columns and repeated paints of one screen, and the lower bound proves that
  // the rows really are fetched through the counter.
  const int asked = List().TextRequests();
  EXPECT_GT(asked, 0);
  EXPECT_LT(asked, 300);
  EXPECT_EQ(List().GetItemText(2999, 0), " U2999");
}

TEST_F(BrowserTest, SelectedRowsAreTheCheckedUnits) {
  OpenWithUnits();
  List().SelectAll(true);
  EXPECT_EQ(Active().GetCheckedCount(), 3);
  core::Ref<core::IIterator> all = Active().GetAllBbhs();
  EXPECT_EQ(Ids(*all), (std::vector<std::string>{"H1", "U1", "U2"}));
  // Row 1 is U1, so H1 and U2 stay selected. In the list, the selection itself is the set of
  // checked units.
  List().SetItemSelected(1, false);
  core::Ref<core::IIterator> checked = Active().GetCheckedBbhs();
  EXPECT_EQ(Ids(*checked), (std::vector<std::string>{"H1", "U2"}));
  std::vector<int> marks, checkedMarks;
  Active().GetBookmarks(marks);
  Active().GetCheckedBookmarks(checkedMarks);
  ASSERT_EQ(marks.size(), 3u);
  // A unit has the same bookmark in both calls, so the checked ones are the first and third of the
  // full set.
  EXPECT_EQ(checkedMarks, (std::vector<int>{marks[0], marks[2]}));
  // Deleting the selected rows leaves the one between them current.
  Active().DeleteChecked();
  EXPECT_EQ(Active().GetCount(), 1);
  model::TBbh current;
  ASSERT_TRUE(Active().GetCurrentBbh(current));
  EXPECT_EQ(current.id, "U1");
}

TEST_F(BrowserTest, DeletingTheLastRowMakesTheNewLastCurrent) {
  OpenWithUnits();
  // Starts on the last of three rows. Deleting U2 moves the current row back to U1, and two more
  // deletions empty the list, after which there is no current unit and the row is -1.
  ASSERT_TRUE(Active().LocateBbh("U2", "0"));
  Active().DeleteCurrent();
  model::TBbh current;
  ASSERT_TRUE(Active().GetCurrentBbh(current));
  EXPECT_EQ(current.id, "U1");
  Active().DeleteCurrent();
  Active().DeleteCurrent();
  EXPECT_EQ(Active().GetCount(), 0);
  EXPECT_FALSE(Active().GetCurrentBbh(current));
  EXPECT_EQ(List().CurrentRow(), -1);
}

TEST_F(BrowserTest, RenamingTheCurrentUnitShowsInItsRow) {
  OpenWithUnits();
  ASSERT_TRUE(Active().LocateBbh("U1", "0"));
  Active().UpdateCurrentBbh("新名称");
  EXPECT_EQ(List().GetItemText(1, 1), "新名称");
}

TEST_F(BrowserTest, TheTreeKeepsTheCurrentUnitAndReadsLevelsOnExpansion) {
  OpenWithUnits();
  ASSERT_TRUE(Active().LocateBbh("U2", "0"));
  // LocateBbh moves only the browser's current row; ChangeBbh opens the unit in the workspace.
  // Both must still be U2 after the switch to the tree.
  ws->ChangeBbh("U2", "0");
  ws->BrowserMgr().SetMode(TRpBrowserMgr::kTreeMode);
  model::TBbh current;
  ASSERT_TRUE(Active().GetCurrentBbh(current));
  EXPECT_EQ(current.id, "U2");
  EXPECT_EQ(CurrentUnit(), "U2");
  // The root (the registered unit), its children, and U2 read when H1 expanded.
  EXPECT_EQ(Active().GetCount(), 4);
  // U2 lies below H1, so it can be selected only because the switch expanded H1 on the way to it.
  ui::HTreeItem u2 = Tree().Selected();
  EXPECT_EQ(Tree().GetItemText(u2), "U2 (二号单位)");
}

// The keys move through the tree without changing the unit, however far they go; Enter changes
// it to the unit they stopped at, and Escape after other moves shows the open unit again.
TEST_F(BrowserTest, TheTreesKeysChooseTheUnitThatEnterOpens) {
  OpenWithUnits();
  ws->ChangeBbh("U1", "0");
  ws->BrowserMgr().SetMode(TRpBrowserMgr::kTreeMode);
  TRpTreeBrowser& tree = Tree();
  // SendMessage returns after the window has handled the key, so the checks can follow without
  // pumping messages.
  const auto key = [&](win::WPARAM k) { win::SendMessage(tree.Handle(), win::WM_KEYDOWN, k, 0); };
  const auto shown = [&] {
    const model::TBbh* unit = tree.NodeBbh(tree.Selected());
    return unit ? unit->id : std::string();
  };
  ASSERT_EQ(shown(), "U1");
  key(win::VK_HOME);
  // The limit of four steps ends the loop if the keys never reach H1, and the assertion after it
  // then fails. The open unit is checked at each step, not only at the end.
  for (int i = 0; i < 4 && shown() != "H1"; ++i) {
    key(win::VK_DOWN);
    EXPECT_EQ(CurrentUnit(), "U1") << "after the keys reached " << shown();
  }
  ASSERT_EQ(shown(), "H1");
  key(win::VK_RETURN);
  EXPECT_EQ(CurrentUnit(), "H1");
  EXPECT_EQ(shown(), "H1");
  // Home moves the selection away while H1 stays open. Escape then brings the selection back to
  // H1, the unit opened by Enter, and not to U1 where the test began.
  key(win::VK_HOME);
  EXPECT_EQ(CurrentUnit(), "H1");
  key(win::VK_ESCAPE);
  EXPECT_EQ(shown(), "H1");
  EXPECT_EQ(CurrentUnit(), "H1");
}

// The icons are our own drawing: the summary sheet's fill, the base sheet's outline, the list's
// green marker of the current row.
TEST_F(BrowserTest, UnitsShowTheirKindAndTheListMarksItsCurrentRow) {
  // CountColour needs exact values, so these must change together with the colours the icons are
  // drawn in.
  constexpr win::COLORREF kSummaryFill = win::RGB(250, 200, 90), kBaseLine = win::RGB(40, 70, 140),
                          kMarker = win::RGB(20, 120, 40);
  OpenWithUnits();
  ws->ChangeBbh("U1", "0");
  ws->ShowBrowser(true);
  EXPECT_GT(CountColour(List().Handle(), kMarker), 10);
  // H1 is a summary unit and is among the listed units, yet the list draws no kind icon for it.
  EXPECT_EQ(CountColour(List().Handle(), kSummaryFill), 0);
  ws->BrowserMgr().SetMode(TRpBrowserMgr::kTreeMode);
  win::UpdateWindow(Tree().Handle());
  // H1 is a summary unit, U0 and U1 base units.
  const int summaries = CountColour(Tree().Handle(), kSummaryFill);
  const int bases = CountColour(Tree().Handle(), kBaseLine);
  // Ten pixels is a low bar for one icon. Base units need more than 20 because two of them, U0 and
  // U1, are visible.
  EXPECT_GT(summaries, 10);
  EXPECT_GT(bases, 2 * 10);
  EXPECT_EQ(CountColour(Tree().Handle(), kMarker), 0);
}

TEST_F(BrowserTest, TheTreeRefusesSelectAllWithItsMessage) {
  OpenWithUnits();
  ws->BrowserMgr().SetMode(TRpBrowserMgr::kTreeMode);
  try {
    // The call through the common interface is refused, while the tree's own treeSelectAll command
    // does check its nodes.
    Active().SelectAll(true);
    FAIL() << "no exception";
  } catch (const core::Exception& e) {
    EXPECT_STREQ(e.what(), "TRpTreeBrowser to do");
  }
}

TEST_F(BrowserTest, MenuCommandsCheckGroupsOfNodes) {
  OpenWithUnits();
  ws->BrowserMgr().SetMode(TRpBrowserMgr::kTreeMode);
  TRpTreeBrowser& tree = Tree();
  ui::HTreeItem h1 = tree.FindNode("H1", "9");
  ASSERT_NE(h1, nullptr);
  // Expanding H1 reads U2 into the tree, and the commands below can then check it.
  tree.Expand(h1);
  tree.SetClickedNode(h1);
  std::string result;
  struct Case {
    const char* command;
    std::vector<std::string> checked;
  };
  // The commands start from the clicked H1. The results come in tree order: U0, then H1 with its
  // child U2, then U1. The two Sub commands leave H1 itself unchecked, and siblings include H1 but
  // not the parent U0. A cancel stands between the selections so that each starts with no checks,
  // and the upper-case entry shows that command names ignore case.
  const Case cases[] = {
      {"treeSelectAll", {"U0", "H1", "U2", "U1"}},
      {"treeCancelSelect", {}},
      {"TREESELECTALLSUB", {"U2"}},
      {"treeCancelSelect", {}},
      {"treeSelectDirectSub", {"U2"}},
      {"treeCancelSelect", {}},
      {"treeSelectSibling", {"H1", "U1"}},
  };
  for (const Case& c : cases) {
    tree.Execute(nullptr, c.command, result);
    core::Ref<core::IIterator> it = tree.GetCheckedBbhs();
    EXPECT_EQ(Ids(*it), c.checked) << c.command;
    EXPECT_EQ(tree.GetCheckedCount(), static_cast<int>(c.checked.size())) << c.command;
  }
  // Summary-only commands are off for a base unit; selecting siblings needs a clicked node.
  tree.SetClickedNode(tree.FindNode("U1", "0"));
  EXPECT_FALSE(tree.GetCommandState(nullptr, "treeAddSubJC"));
  EXPECT_FALSE(tree.GetCommandState(nullptr, "treeSelectAllSub"));
  EXPECT_TRUE(tree.GetCommandState(nullptr, "treeSelectSibling"));
  tree.SetClickedNode(nullptr);
  EXPECT_FALSE(tree.GetCommandState(nullptr, "treeSelectSibling"));
  EXPECT_TRUE(tree.GetCommandState(nullptr, "treeSelectAll"));
  // Deleting the checked nodes takes their subtrees.
  tree.SetClickedNode(h1);
  // Checks H1 and U1; the lines after it leave only H1 checked. Deleting H1 takes its child U2
  // along although U2 is not checked, so U0 and U1 remain.
  tree.Execute(nullptr, "treeSelectSibling", result);
  tree.SetItemChecked(tree.FindNode("H1", "9"), true);
  tree.SetItemChecked(tree.FindNode("U1", "0"), false);
  tree.DeleteChecked();
  core::Ref<core::IIterator> rest = tree.GetAllBbhs();
  EXPECT_EQ(Ids(*rest), (std::vector<std::string>{"U0", "U1"}));
}

TEST_F(BrowserTest, AddCommandsGoToTheTargetAndDoNothingWithoutOne) {
  OpenWithUnits();
  ws->BrowserMgr().SetMode(TRpBrowserMgr::kTreeMode);
  TRpTreeBrowser& tree = Tree();
  tree.SetClickedNode(tree.FindNode("H1", "9"));
  std::string result;
  // Has no effect and is not kept for later: the commander set afterwards records two commands,
  // not three.
  tree.Execute(nullptr, "treeAddSubJC", result);  // no target yet
  tw::testing::TRecordingCommander commander;
  ws->SetCommander(&commander);
  tree.Execute(nullptr, "treeAddSubJC", result);
  tree.Execute(nullptr, "treeAddSubHZ", result);
  // The clicked H1 becomes the parent in upid, and the two commands differ only in btype, 0 or 9.
  EXPECT_EQ(commander.Commands(),
            (std::vector<std::string>{"addBbh upid=H1;btype=0", "addBbh upid=H1;btype=9"}));
  // The commander is a local object and the workspace belongs to the fixture, so it is detached
  // before it goes out of scope.
  ws->SetCommander(nullptr);
}

TEST_F(BrowserTest, AUnitUnderAParentNeverExpandedWaitsForTheExpansion) {
  OpenWithUnits();
  ws->BrowserMgr().SetMode(TRpBrowserMgr::kTreeMode);
  TRpTreeBrowser& tree = Tree();
  ui::HTreeItem h1 = tree.FindNode("H1", "9");
  ASSERT_NE(h1, nullptr);
  // Confirms that the children of H1 have not been read yet, which is the condition this test
  // depends on.
  ASSERT_EQ(tree.FindNode("U2", "0"), nullptr);
  tree.SetClickedNode(h1);
  // The unit goes into the task first, because the later expansion reads the children from there.
  // AddBbh alone makes no node under a parent that was never expanded.
  ws->Task()->AddBbhFields(kRoadBbq, "U3", "0", "三号单位", "H1");
  tree.AddBbh(model::TBbh{"U3", "三号单位", "0", "H1", 0});
  EXPECT_EQ(tree.FindNode("U3", "0"), nullptr);
  tree.Expand(h1);
  EXPECT_NE(tree.FindNode("U3", "0"), nullptr);
  EXPECT_NE(tree.FindNode("U2", "0"), nullptr);
}

TEST_F(BrowserTest, AParentChainThatRepeatsIsNotFound) {
  OpenWithUnits();
  model::TTask& task = *ws->Task();
  // A and B name each other as parent, so climbing from C goes A, B, A and would never reach a
  // root; the search has to notice the repeat. D fails differently, as its parent X does not
  // exist. U2 shows that sound chains are still found among the broken ones.
  task.AddBbhFields(kRoadBbq, "A", "9", "甲", "B");
  task.AddBbhFields(kRoadBbq, "B", "9", "乙", "A");
  task.AddBbhFields(kRoadBbq, "C", "0", "丙", "A");
  task.AddBbhFields(kRoadBbq, "D", "0", "丁", "X");
  ws->BrowserMgr().SetMode(TRpBrowserMgr::kTreeMode);
  EXPECT_FALSE(Active().LocateBbh("C", "0"));
  EXPECT_FALSE(Active().LocateBbh("D", "0"));
  EXPECT_TRUE(Active().LocateBbh("U2", "0"));
}

}  // namespace
}  // namespace tw::view::testing
