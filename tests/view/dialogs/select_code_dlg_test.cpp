// The code selection dialog: refusing OK with nothing ticked, ticking by click and by the
// right-click menu, the buttons' places and cancelling.
#include "view/dialogs/select_code_dlg.h"

#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <string>
#include <vector>

#include "model/defs/codes/code.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/trees/tree_fixture.h"
#include "ui/trees/tree_view.h"
#include "ui/window_utils.h"

namespace tw::view {
namespace {

using namespace win;

// Each test queues what the dialog is to be told with Script, then calls SelectCodes, whose
// questions go to the installed answer provider instead of waiting for a user. The checks after
// the call read what was recorded in messages and out.
class SelectCodeTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // The tests rely on codes nesting by prefix: 1101 and 1102 sit under 11, 1201 sits under 12,
    // and 13 stands alone. The base SetUp has to run first, as it prepares the root this file is
    // written under.
    WriteLocal("c/codes/REGION.COD",
               "2\t2\r\n11\t北京市\r\n1101\t东城区\r\n1102\t西城区\r\n12\t天津市\r\n1201\t和平区\r\n13\t河北省\r\n");
    group.LoadFromFile("c:\\codes\\REGION.COD", false);
  }
  void TearDown() override {
    // The provider holds a pointer to this fixture, so it is removed before the fixture goes away
    // and before the remaining messages are pumped.
    SetAnswerProvider(nullptr);
    PumpMessages();
    TempRootTest::TearDown();
  }
  // Answers the dialog's rounds in turn; message boxes are recorded and answered OK.
  void Script(std::vector<std::function<int(HWND dialog)>> rounds) {
    SetAnswerProvider([this, rounds](Question& q) {
      // Message boxes and popup menus are answered before the rounds are looked at, so neither
      // uses one up.
      if (q.kind == "MessageBox") {
        messages.push_back(q.text);
        return IDOK;
      }
      if (q.kind == "PopupMenu") return menuAnswer(q);
      // Once the rounds run out the answer is IDCANCEL, so a dialog that keeps refusing OK still
      // ends instead of asking forever.
      return round < rounds.size() ? rounds[round++](q.dialog) : IDCANCEL;
    });
  }
  // Walks the tree depth first and compares the key part of each item's text; a code that is not
  // in the tree gives null.
  static HTREEITEM Item(HWND tree, const std::string& code) {
    HTREEITEM found = nullptr;
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM at) {
      // Testing found here ends the loops of the outer levels too, once a deeper call has its
      // match.
      for (; at && !found; at = ui::GetNextTreeItem(tree, at, TVGN_NEXT)) {
        if (ui::TreeItemKey(ui::GetTreeItemText(tree, at)) == code) found = at;
        walk(ui::GetNextTreeItem(tree, at, TVGN_CHILD));
      }
    };
    walk(ui::GetNextTreeItem(tree, nullptr, TVGN_ROOT));
    return found;
  }
  static void Tick(HWND dialog, const std::string& code) {
    HWND tree = GetDlgItem(dialog, kSelectCodeTree);
    // The click lands on the item's state icon, which is where the tick box is drawn. SendMessage
    // returns after the tree has handled it, so the tick is in place when the round answers.
    SendMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, ui::testing::StateIconPoint(tree, Item(tree, code)));
    SendMessage(tree, WM_LBUTTONUP, 0, 0);
  }
  static void RightClick(HWND dialog, const std::string& code) {
    HWND tree = GetDlgItem(dialog, kSelectCodeTree);
    RECT r{};
    const HTREEITEM item = Item(tree, code);
    // TVM_GETITEMRECT takes the item handle from the first bytes of the rectangle it is about to
    // fill, so the handle is copied there. TRUE asks for the rectangle of the text alone, not the
    // whole line.
    std::memcpy(static_cast<void*>(&r), &item, sizeof item);
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    POINT at{r.left + 2, (r.top + r.bottom) / 2};
    ClientToScreen(tree, &at);
    // The cursor is put on the point the message carries, so code that reads either one finds the
    // same item.
    SetCursorPos(at.x, at.y);
    SendMessage(tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2));
  }

  model::TCode group;
  size_t round = 0;  // the dialog's rounds answered so far
  std::vector<std::string> messages;
  std::function<int(Question&)> menuAnswer = [](Question&) { return 0; };
};

TEST_F(SelectCodeTest, OkNeedsATickedCode) {
  Script({
      [](HWND) { return IDOK; },  // nothing ticked yet
      [](HWND dialog) {
        Tick(dialog, "1102");
        Tick(dialog, "13");
        return IDOK;
      },
  });
  std::vector<std::string> out;
  ASSERT_TRUE(SelectCodes(group, out));
  // The refused OK leaves one message and the dialog open, which is why the second round is asked
  // for at all.
  EXPECT_EQ(messages, std::vector<std::string>{"请选择代码!"});
  EXPECT_EQ(out, (std::vector<std::string>{"1102 西城区", "13 河北省"}));
}

TEST_F(SelectCodeTest, MenuTicksBranches) {
  std::vector<bool> grey;
  menuAnswer = [&](Question& q) {
    grey.clear();
    // GetMenuState answers -1 for an id the menu lacks, which has the grey bit set, so a missing
    // command would also count as grey.
    for (UINT id = 1; id <= 8; ++id) grey.push_back(GetMenuState(q.menu, id, MF_BYCOMMAND) & MF_GRAYED);
    return 7;  // "选择下级及其下级节点"
  };
  std::vector<bool> leafGrey;
  Script({
      [&](HWND dialog) {
        EXPECT_EQ(ui::GetWindowTextString(dialog), "地区");
        EXPECT_EQ(ui::GetWindowTextString(GetDlgItem(dialog, kSelectCodePrompt)), "请选择地区：");
        RightClick(dialog, "1101");
        // The next right click clears and refills grey, so the leaf's states are copied out first.
        leafGrey = grey;
        RightClick(dialog, "11");
        return IDOK;
      },
  });
  std::vector<std::string> out;
  ASSERT_TRUE(SelectCodes(group, out, "地区", "请选择地区"));
  EXPECT_EQ(leafGrey, (std::vector<bool>{false, false, true, true, true, true, true, true}));
  EXPECT_EQ(grey, (std::vector<bool>{false, false, true, false, false, true, false, false}));
  // The branch 11 is not in the result: command 7 ticked the nodes below it and not the node
  // itself.
  EXPECT_EQ(out, (std::vector<std::string>{"1101 东城区", "1102 西城区"}));
}

TEST_F(SelectCodeTest, ButtonsSitBottomRightAndCancelGivesNothing) {
  Script({
      [](HWND dialog) {
        Tick(dialog, "12");
        const int width = ui::GetWindowClientWidth(dialog), height = ui::GetWindowClientHeight(dialog);
        RECT ok = ui::GetWindowBoundsRect(GetDlgItem(dialog, IDOK));
        RECT cancel = ui::GetWindowBoundsRect(GetDlgItem(dialog, IDCANCEL));
        const int bw = ok.right - ok.left;
        // The 15 is the right margin of 10 plus the gap of 5 between the buttons, both checked
        // separately below.
        EXPECT_EQ(ok.left, width - 2 * bw - 15);
        EXPECT_EQ(cancel.left - ok.right, 5);
        EXPECT_EQ(cancel.right, width - 10);
        EXPECT_EQ(cancel.bottom, height - 10);
        RECT tree = ui::GetWindowBoundsRect(GetDlgItem(dialog, kSelectCodeTree));
        EXPECT_LT(tree.bottom, ok.top);
        EXPECT_EQ(tree.right, width - tree.left);
        return IDCANCEL;
      },
  });
  std::vector<std::string> out{"kept"};
  EXPECT_FALSE(SelectCodes(group, out));
  // Code 12 was ticked before cancelling, yet the caller's list keeps its old content.
  EXPECT_EQ(out, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace tw::view
