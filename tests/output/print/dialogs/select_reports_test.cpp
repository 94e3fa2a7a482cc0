// The report selection dialog over the road fixture: kinds as nodes, reports checked and
// returned in tree order, the refusal of an empty choice, and the label menu.
#include "output/print/dialogs/select_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "output/print/dialogs/print_templates.h"
#include "output/print/road_print_fixture.h"
#include "platform/win/win.h"
#include "support/dialog_keys.h"
#include "ui/trees/tree_functions.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

// Runs the report selection dialog from inside the answer provider and compares the codes it
// returns with the items ticked. TreeTexts flattens the two-level tree into a list, and Check
// ticks an item by the start of its text. One test follows a choice through to the result, and
// also checks what the tree paints; the other follows the label menu, a refused OK and a cancel.
// The provider is entered again for each menu or message box, so the order of the recorded
// questions is part of what is tested.
class SelectReportsTest : public testing::RoadPrintTest {
 protected:
  // The texts of the tree: kind nodes, their reports indented by two blanks.
  static std::vector<std::string> TreeTexts(HWND tree) {
    std::vector<std::string> texts;
    for (ui::HTreeItem kind = ui::GetNextTreeItem(tree, nullptr, TVGN_ROOT); kind;
         kind = ui::GetNextTreeItem(tree, kind, TVGN_NEXT)) {
      texts.push_back(ui::GetTreeItemText(tree, kind));
      for (ui::HTreeItem r = ui::GetNextTreeItem(tree, kind, TVGN_CHILD); r; r = ui::GetNextTreeItem(tree, r, TVGN_NEXT))
        texts.push_back("  " + ui::GetTreeItemText(tree, r));
    }
    return texts;
  }
  static void Check(HWND tree, const std::string& text) {
    ui::HTreeItem item = ui::FindTreeItemByPrefix(tree, text);
    ASSERT_NE(item, nullptr) << text;
    // State image 2 is the ticked check box.
    ui::SetTreeItemStateImage(tree, item, 2);
  }
};

TEST_F(SelectReportsTest, CheckedReportsAreAppendedInTreeOrder) {
  std::vector<std::string> seen;
  SetAnswerProvider([&](Question& q) {
    EXPECT_EQ(q.kind + " " + q.text, std::string("Dialog ") + kSelectReportsTemplate);
    EXPECT_EQ(ui::GetWindowTextString(q.dialog), "应用打印设置");
    // The caller passes the prompt without its ending; the dialog adds the access key mark and the
    // colon.
    EXPECT_EQ(ui::GetWindowTextString(GetDlgItem(q.dialog, kRptPrompt)), "请选择将打印设置应用到哪些报表(&R)：");
    EXPECT_EQ(tw::testing::DialogKeyFaults(q.dialog), std::vector<std::string>{}) << "by the keys alone";
    HWND tree = GetDlgItem(q.dialog, kRptTree);
    seen = TreeTexts(tree);
    // The tree paints its items' texts, and nothing below its last row.
    auto rowBox = [tree](ui::HTreeItem item, bool textOnly) {
      // TVM_GETITEMRECT reads the item from the same memory it fills with the rectangle. A failed
      // call yields an empty rectangle, which fails the width check below and cannot raise the
      // maximum bottom.
      RECT box{};
      std::memcpy(static_cast<void*>(&box), &item, sizeof item);  // the item goes in the rectangle's first bytes
      if (!SendMessage(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&box))) return RECT{};
      return box;
    };
    for (const char* text : {"信息表", "基本情况"}) {
      const RECT label = rowBox(ui::FindTreeItemByPrefix(tree, text), true);
      EXPECT_LT(label.left, label.right) << text;
      EXPECT_GT(ui::InkInClient(tree, label), 0) << text;
    }
    RECT client;
    GetClientRect(tree, &client);
    LONG bottom = 0;
    for (ui::HTreeItem kind = ui::GetNextTreeItem(tree, nullptr, TVGN_ROOT); kind;
         kind = ui::GetNextTreeItem(tree, kind, TVGN_NEXT)) {
      bottom = std::max(bottom, rowBox(kind, false).bottom);
      for (ui::HTreeItem r = ui::GetNextTreeItem(tree, kind, TVGN_CHILD); r; r = ui::GetNextTreeItem(tree, r, TVGN_NEXT))
        bottom = std::max(bottom, rowBox(r, false).bottom);
    }
    EXPECT_GT(bottom, 0);
    // When the rows reach the bottom of the window there is no free area left to examine, so the
    // check is skipped.
    if (bottom > 0 && bottom < client.bottom) { EXPECT_EQ(ui::InkInClient(tree, {client.left, bottom, client.right, client.bottom}), 0); }
    // Ticked in the reverse of tree order on purpose: the result must still list XXB before SHMX.
    Check(tree, "审核明细表");
    Check(tree, "基本情况");
    return IDOK;
  });
  // The entry already present shows that the choice is appended and the list is not cleared first.
  std::vector<std::string> result{"X"};
  ASSERT_TRUE(SelectReports(task.GetITask(false), result, {}, "应用打印设置", "请选择将打印设置应用到哪些报表"));
  EXPECT_EQ(result, (std::vector<std::string>{"X", "XXB", "SHMX"}));
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen[0], "信息表");
  EXPECT_EQ(seen[1], "  基本情况");
  EXPECT_EQ(seen[2], "基本报表");
}

TEST_F(SelectReportsTest, NothingCheckedIsRefusedAndTheLabelMenuRelabels) {
  std::vector<std::string> questions, labels;
  SetAnswerProvider([&](Question& q) {
    questions.push_back(q.kind + " " + q.text);
    if (q.kind == "PopupMenu") return static_cast<int>(kRptLabelName);
    if (q.kind != "Dialog") return 0;
    // The count is 1 only in the first dialog round. The menu and the refusal add their own
    // entries, so the dialog that returns after the refusal is cancelled.
    if (questions.size() > 1) return IDCANCEL;
    // The menu is answered before SendMessage returns, so the tree read on the next line already
    // carries the new labels.
    SendMessage(q.dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(q.dialog), 0);
    labels = TreeTexts(GetDlgItem(q.dialog, kRptTree));
    return IDOK;
  });
  std::vector<std::string> result;
  // The two kinds given here limit the tree: 基本报表, present in the other test with an empty list,
  // is absent from the labels. The labels are now codes such as BB instead of titles.
  EXPECT_FALSE(SelectReports(task.GetITask(false), result, {"planar", "xxb"}));
  EXPECT_TRUE(result.empty());
  EXPECT_EQ(labels, (std::vector<std::string>{"变长表", "  BB", "  SHMX", "信息表", "  XXB"}));
  ASSERT_GE(questions.size(), 3u);
  // Only the kind is compared, since the text after it belongs to the menu.
  EXPECT_EQ(questions[1].substr(0, 9), "PopupMenu");
  EXPECT_EQ(questions[2], "MessageBox 请选择报表!");
}

}  // namespace
}  // namespace tw::output
