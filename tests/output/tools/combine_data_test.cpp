// The merge form over two record-set copies of the road fixture: nodes and ticks, permissions,
// OK writing the ticked server values, Cancel, and the select-all buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "core/folder_funcs.h"
#include "model/defs/dataset.h"
#include "model/task/data/define_task_dataset.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/task.h"
#include "output/tools/combine_data_form.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/trees/check_tree_view.h"
#include "ui/trees/tree_functions.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

class CombineDataTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    ASSERT_TRUE(core::ShellCopyOrMove(std::string(std::getenv("TW_FIXTURES")) + "/road", "C:\\tasks\\road", false));
    task.LoadFromFolder("C:\\tasks\\road", nullptr, true, true);
    server = std::make_unique<model::TTaskDataSet>(task, true);
    local = std::make_unique<model::TTaskDataSet>(task, true);
    // JB: A1 empty here and 12 there, B1 equal, C1 differing.
    Fill(*server, "JB", {{"A1", "12"}, {"B1", "30"}, {"C1", "7"}});
    Fill(*local, "JB", {{"A1", ""}, {"B1", "30"}, {"C1", "5"}});
  }
  void TearDown() override {
    SetAnswerProvider(nullptr);
    PumpMessages();
    TempRootTest::TearDown();
  }
  static void Fill(model::TTaskDataSet& sets, const std::string& report,
                   std::vector<std::pair<std::string, std::string>> values) {
    core::Ref<model::IDataset> set = sets.FindDataset(report);
    ASSERT_TRUE(set);
    set->Append();
    for (const auto& [field, value] : values) set->SetStringByName(field, value);
    set->Post(false);
  }
  std::string Local(const std::string& field) { return local->FindDataset("JB")->GetStringByName(field); }
  static ui::TCheckTreeView* Tree(HWND dialog) {
    return dynamic_cast<ui::TCheckTreeView*>(ui::TWindow::FromHandle(GetDlgItem(dialog, kCombineTree)));
  }
  // The tree's nodes as "caption [x]" lines, roots unindented.
  static std::vector<std::string> Nodes(HWND dialog) {
    std::vector<std::string> lines;
    ui::TCheckTreeView* tree = Tree(dialog);
    HWND h = tree->Handle();
    for (HTREEITEM root = ui::GetNextTreeItem(h, nullptr, TVGN_ROOT); root; root = ui::GetNextTreeItem(h, root, TVGN_NEXT)) {
      lines.push_back(ui::GetTreeItemText(h, root));
      for (HTREEITEM c = ui::GetNextTreeItem(h, root, TVGN_CHILD); c; c = ui::GetNextTreeItem(h, c, TVGN_NEXT))
        lines.push_back("  " + ui::GetTreeItemText(h, c) + (tree->IsChecked(c) ? " [x]" : " [ ]"));
    }
    return lines;
  }
  void Script(std::vector<std::function<int(HWND)>> rounds) {
    SetAnswerProvider([this, rounds](Question& q) {
      if (q.kind == "MessageBox") {
        messages.push_back(q.text);
        return IDOK;
      }
      if (q.kind != "Dialog" || q.text != kCombineTemplate) return IDCANCEL;
      return round < rounds.size() ? rounds[round++](q.dialog) : IDCANCEL;
    });
  }

  model::TTask task;
  std::unique_ptr<model::TTaskDataSet> server, local;
  size_t round = 0;
  std::vector<std::string> messages;
};

TEST_F(CombineDataTest, NodesTicksAndOkWritesTheTicked) {
  std::vector<std::string> nodes;
  Script({[&](HWND d) {
    nodes = Nodes(d);
    return IDOK;
  }});
  EXPECT_TRUE(ShowCombineDataDialog(task, *server, *local));
  ASSERT_GE(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].substr(0, 2), "JB");
  EXPECT_EQ(nodes[1].substr(0, 4), "  A1");
  EXPECT_NE(nodes[1].find("本地空  <-  服务器12 [x]"), std::string::npos) << nodes[1];
  EXPECT_NE(nodes[2].find("本地30  <-  服务器30 [ ]"), std::string::npos) << nodes[2];
  EXPECT_NE(nodes[3].find("本地5  <-  服务器7 [ ]"), std::string::npos) << nodes[3];
  EXPECT_EQ(Local("A1"), "12");
  EXPECT_EQ(Local("C1"), "5");
}

TEST_F(CombineDataTest, PermissionsCancelAndSelectButtons) {
  model::TReportPermission& jb = task.Permission().AddReport("JB");
  jb.AddCell("", "A1", model::kLevelWrite);
  jb.AddCell("", "C1", model::kLevelWrite);
  jb.AddCell("", "B1", model::kLevelRead);
  server->FindDataset("JB")->SetStringByName("B1", "31");
  std::vector<std::string> nodes;
  Script({[&](HWND d) {
    nodes = Nodes(d);
    return IDCANCEL;
  }});
  EXPECT_FALSE(ShowCombineDataDialog(task, *server, *local));
  ASSERT_EQ(nodes.size(), 3u);  // only A1 and C1 are listed
  EXPECT_EQ(nodes[1].substr(0, 4), "  A1");
  EXPECT_EQ(nodes[2].substr(0, 4), "  C1");
  EXPECT_EQ(Local("B1"), "31");  // not writable: the server value at once
  EXPECT_EQ(Local("A1"), "");  // Cancel wrote nothing
  EXPECT_EQ(Local("C1"), "5");

  round = 0;
  Script({[&](HWND) { return kCombineSelectAll; },
          [&](HWND d) {
            nodes = Nodes(d);
            return kCombineSelectNone;
          },
          [&](HWND d) {
            for (const std::string& n : Nodes(d)) EXPECT_EQ(n.find("[x]"), std::string::npos) << n;
            return kCombineSelectAll;
          },
          [&](HWND) { return IDOK; }});
  EXPECT_TRUE(ShowCombineDataDialog(task, *server, *local));
  EXPECT_NE(nodes[1].find("[x]"), std::string::npos);
  EXPECT_NE(nodes[2].find("[x]"), std::string::npos);
  EXPECT_EQ(Local("A1"), "12");
  EXPECT_EQ(Local("C1"), "7");
}

TEST_F(CombineDataTest, Picture) {
  std::string path;
  Script({[&](HWND d) {
    SetFixedFontMetrics(true);
    path = ui::SaveWindowPicture(d, "tw_combine_data.png");
    SetFixedFontMetrics(false);
    return IDCANCEL;
  }});
  EXPECT_FALSE(ShowCombineDataDialog(task, *server, *local));
  EXPECT_FALSE(path.empty());
}

}  // namespace
}  // namespace tw::output
