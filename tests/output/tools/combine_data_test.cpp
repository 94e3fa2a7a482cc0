// The merge form over two record-set copies of the road fixture: nodes and ticks, permissions,
// OK writing the ticked server values, Cancel, and the select-all buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <unistd.h>

#include "core/folder_funcs.h"
#include "model/defs/dataset.h"
#include "model/task/data/define_task_dataset.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/task.h"
#include "output/tools/combine_data_form.h"
#include "output/tools/three_way_merge.h"
#include "platform/win/win.h"
#include "support/dialog_keys.h"
#include "support/temp_root.h"
#include "ui/trees/check_tree_view.h"
#include "ui/trees/tree_functions.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"
#include "platform/win/desktop/desktop.h"
#include "support/x_session.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    // JB: A1 empty here and 12 there, B1 equal, D1 differing; C1 (= A1+B1) is calculated.
    Fill(*server, "JB", {{"A1", "12"}, {"B1", "30"}, {"C1", "42"}, {"D1", "7"}});
    Fill(*local, "JB", {{"A1", ""}, {"B1", "30"}, {"C1", "30"}, {"D1", "5"}});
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
  // A cell's line after its caption ("本地… <-  服务器… [x]"); empty where the cell is not listed.
  static std::string Line(const std::vector<std::string>& nodes, const std::string& cell) {
    for (const std::string& n : nodes)
      if (n.starts_with("  " + cell + "(")) return n.substr(n.find("): ") + 3);
    return std::string();
  }
  // The form, once shown, leaves its nodes in `nodes` and is confirmed.
  void KeepNodesAndConfirm(std::vector<std::string>& nodes) {
    Script({[&nodes](HWND d) {
      nodes = Nodes(d);
      return IDOK;
    }});
  }
  void Script(std::vector<std::function<int(HWND)>> rounds) {
    SetAnswerProvider([this, rounds](Question& q) {
      if (q.kind == "MessageBox") {
        messages.push_back(q.text);
        return IDOK;
      }
      if (q.kind != "Dialog" || q.text != kCombineTemplate) return IDCANCEL;
      if (round == 0) {
        EXPECT_EQ(tw::testing::DialogKeyFaults(q.dialog), std::vector<std::string>{}) << "by the keys alone";
      }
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
  KeepNodesAndConfirm(nodes);
  EXPECT_TRUE(ShowCombineDataDialog(task, *server, *local));
  ASSERT_GE(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].substr(0, 2), "JB");
  EXPECT_EQ(nodes[1].substr(0, 4), "  A1");
  EXPECT_NE(nodes[1].find("本地空  <-  服务器12 [x]"), std::string::npos) << nodes[1];
  EXPECT_NE(nodes[2].find("本地30  <-  服务器30 [ ]"), std::string::npos) << nodes[2];
  EXPECT_EQ(nodes[3].substr(0, 4), "  D1");
  EXPECT_NE(nodes[3].find("本地5  <-  服务器7 [ ]"), std::string::npos) << nodes[3];
  // What the calculation gives is no one's to choose.
  for (const std::string& n : nodes) EXPECT_FALSE(n.starts_with("  C1(")) << n;
  EXPECT_EQ(Local("A1"), "12");
  EXPECT_EQ(Local("D1"), "5");
}

// A base nobody can name (its copy gone or torn): every difference is marked as changed by both,
// the server's side ticked only for a figure this side left empty; nothing passes for one side's
// change on a guess.
TEST_F(CombineDataTest, AnUnknownBaseListsEveryDifferenceAsChangedByBoth) {
  model::TTaskDataSet base(task, true);
  local->FindDataset("JB")->SetStringByName("D1", "x");
  std::vector<std::string> nodes;
  KeepNodesAndConfirm(nodes);
  {
    TUnknownBase unknown;
    EXPECT_TRUE(ShowCombineDataDialog(task, *server, *local, &base));
  }
  auto line = [&](const std::string& cell) { return Line(nodes, cell); };
  EXPECT_EQ(line("A1"), "本地空  <-  服务器12  [双方修改] [x]");
  EXPECT_EQ(line("B1"), "本地30  <-  服务器30 [ ]");
  // What the calculation gives is no one's to choose, a base or none.
  EXPECT_EQ(line("C1"), "");
  EXPECT_EQ(line("D1"), "本地x  <-  服务器7  [双方修改] [ ]");
  EXPECT_EQ(Local("D1"), "x");
  EXPECT_EQ(WhoChanged("1", "2", "1"), TChangedBy::kLocal);
}

// Given the base (the package this user saw), each line ends with who changed the cell since,
// and what only the server's side changed is ticked, besides a server value for an emptied one.
TEST_F(CombineDataTest, WithTheBaseEachLineSaysWhoChangedItAndTheServersChangesAreTicked) {
  model::TTaskDataSet base(task, true);
  Fill(base, "JB", {{"A1", "9"}, {"B1", "30"}, {"C1", "39"}, {"D1", "5"}});
  local->FindDataset("JB")->SetStringByName("B1", "31");
  std::vector<std::string> nodes;
  KeepNodesAndConfirm(nodes);
  EXPECT_TRUE(ShowCombineDataDialog(task, *server, *local, &base));
  auto line = [&](const std::string& cell) { return Line(nodes, cell); };
  EXPECT_EQ(line("A1"), "本地空  <-  服务器12  [双方修改] [x]");
  EXPECT_EQ(line("B1"), "本地31  <-  服务器30  [本地修改] [ ]");
  EXPECT_EQ(line("C1"), "");
  EXPECT_EQ(line("D1"), "本地5  <-  服务器7  [服务器修改] [x]");
  EXPECT_EQ(Local("A1"), "12");
  EXPECT_EQ(Local("B1"), "31");
  EXPECT_EQ(Local("D1"), "7");
}

// A list's rows compare field by field: a text "空" is no empty cell, and blanks moved from one
// field to the next are a change. Only the server changed the row: listed as its change.
TEST_F(CombineDataTest, ListRowsCompareFieldByField) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> before, server;
  } cases[] = {
      {"a text 空 where the cell was empty", {{"D2", ""}, {"E2", "x"}}, {{"D2", "空"}, {"E2", "x"}}},
      {"a blank moved to the next field", {{"D2", "a b"}, {"E2", "c"}}, {{"D2", "a"}, {"E2", "b c"}}},
  };
  model::TReport* report = task.FindReport("SHMX");
  ASSERT_NE(report, nullptr);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    model::TTaskDataSet base(task, true), mine(task, true), theirs(task, true);
    const std::vector<std::pair<std::string, std::string>> key = {
        {"BBQ", "202405--"}, {"USERID", "U1"}, {"BTYPE", "0"}, {"A2", "1"}, {"B2", "k"}, {"C2", "k"}};
    // The record sets name their fields after the cells' record-set fields.
    auto field = [&](const std::string& cell) { return report->FindDataCell(cell)->GetDbFieldName(); };
    for (auto [sets, figures] : {std::pair{&base, &k.before}, std::pair{&mine, &k.before}, std::pair{&theirs, &k.server}}) {
      std::vector<std::pair<std::string, std::string>> row(key.begin(), key.begin() + 3);
      for (size_t i = 3; i < key.size(); ++i) row.emplace_back(field(key[i].first), key[i].second);
      for (const auto& [cell, value] : *figures) row.emplace_back(field(cell), value);
      ASSERT_NO_FATAL_FAILURE(Fill(*sets, "SHMX", row));
    }
    TListMerge merge(*report, base.FindDataset("SHMX").get(), *mine.FindDataset("SHMX"), *theirs.FindDataset("SHMX"),
                     task.MakeBbhKey("202405--", "U1", "0"));
    ASSERT_EQ(merge.Choices().size(), 1u);
    EXPECT_EQ(merge.Choices()[0].by, TChangedBy::kServer);
    merge.TakeServerRows({0});
    core::Ref<model::IDataset> rows = mine.FindDataset("SHMX");
    rows->First();
    EXPECT_EQ(rows->GetStringByName(field("D2")), k.server[0].second);
    EXPECT_EQ(rows->GetStringByName(field("E2")), k.server[1].second);
  }
}

TEST_F(CombineDataTest, PermissionsCancelAndSelectButtons) {
  model::TReportPermission& jb = task.Permission().AddReport("JB");
  jb.AddCell("", "A1", model::kLevelWrite);
  jb.AddCell("", "D1", model::kLevelWrite);
  jb.AddCell("", "B1", model::kLevelRead);
  server->FindDataset("JB")->SetStringByName("B1", "31");
  std::vector<std::string> nodes;
  Script({[&](HWND d) {
    nodes = Nodes(d);
    return IDCANCEL;
  }});
  EXPECT_FALSE(ShowCombineDataDialog(task, *server, *local));
  ASSERT_EQ(nodes.size(), 3u);  // only A1 and D1 are listed
  EXPECT_EQ(nodes[1].substr(0, 4), "  A1");
  EXPECT_EQ(nodes[2].substr(0, 4), "  D1");
  EXPECT_EQ(Local("B1"), "31");  // not writable: the server value at once
  EXPECT_EQ(Local("A1"), "");  // Cancel wrote nothing
  EXPECT_EQ(Local("D1"), "5");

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
  EXPECT_EQ(Local("D1"), "7");
}

TEST_F(CombineDataTest, Picture) {
  bool painted = false;
  Script({[&](HWND d) {
    SetFixedFontMetrics(true);
    ui::SaveWindowPicture(d, "tw_combine_data.png");
    ui::ExpectTextsPainted(d);
    painted = true;
    SetFixedFontMetrics(false);
    return IDCANCEL;
  }});
  EXPECT_FALSE(ShowCombineDataDialog(task, *server, *local));
  EXPECT_TRUE(painted);
}


// The form as a real window on a private X server: a click on D1's check box ticks it, the
// screen shows the tick, and OK writes the server value.
class CombineDataDesktop : public CombineDataTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!xserver.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    ASSERT_TRUE(StartDesktop(xserver.Display().c_str()));
    probe = XOpenDisplay(xserver.Display().c_str());
    ASSERT_NE(probe, nullptr);
    CombineDataTest::SetUp();
  }
  void TearDown() override {
    if (!probe) return;
    CombineDataTest::TearDown();
    StopDesktop();
    XCloseDisplay(probe);
  }
  static bool PumpUntil(const std::function<bool()>& done) {
    for (int waited = 0; waited < 15000; waited += 5) {
      PumpMessages();
      if (done()) return true;
      usleep(5000);
    }
    return done();
  }
  // Dark pixels on the screen in a box of a window's client area.
  int DarkPixels(HWND hwnd, RECT box) {
    POINT p{box.left, box.top};
    ClientToScreen(hwnd, &p);
    XImage* image = XGetImage(probe, DefaultRootWindow(probe), p.x, p.y, box.right - box.left, box.bottom - box.top,
                              AllPlanes, ZPixmap);
    if (!image) return -1;
    int dark = 0;
    for (int y = 0; y < box.bottom - box.top; ++y)
      for (int x = 0; x < box.right - box.left; ++x) {
        const unsigned long v = XGetPixel(image, x, y);
        if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 200) ++dark;
      }
    XDestroyImage(image);
    return dark;
  }

  tw::testing::XvfbServer xserver;
  Display* probe = nullptr;
};

TEST_F(CombineDataDesktop, ClickTicksACellNode) {
  int darkBefore = -1, darkAfter = -1;
  bool ticked = false;
  Script({[&](HWND d) {
    ui::TCheckTreeView* tree = Tree(d);
    HWND h = tree->Handle();
    HTREEITEM root = ui::GetNextTreeItem(h, nullptr, TVGN_ROOT);
    HTREEITEM d1 = ui::GetNextTreeItem(h, ui::GetNextTreeItem(h, ui::GetNextTreeItem(h, root, TVGN_CHILD), TVGN_NEXT), TVGN_NEXT);
    EXPECT_EQ(ui::GetTreeItemText(h, d1).substr(0, 2), "D1");
    RECT text{};
    *reinterpret_cast<HTREEITEM*>(&text) = d1;
    SendMessage(h, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
    const RECT box{text.left - 17, text.top, text.left - 1, text.bottom};  // the state image
    PumpUntil([&] { return DarkPixels(h, box) > 0; });
    darkBefore = DarkPixels(h, box);
    POINT at{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    ClientToScreen(h, &at);
    tw::testing::XProgram click({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"},
                                xserver.Display());
    EXPECT_TRUE(click.Started());
    PumpUntil([&] { return click.Finished() && tree->IsChecked(d1); });
    ticked = tree->IsChecked(d1);
    PumpUntil([&] { return DarkPixels(h, box) > darkBefore; });
    darkAfter = DarkPixels(h, box);
    ui::SaveWindowPicture(d, "combine.png");
    return IDOK;
  }});
  EXPECT_TRUE(ShowCombineDataDialog(task, *server, *local));
  EXPECT_TRUE(ticked);
  EXPECT_GT(darkAfter, darkBefore);  // the tick mark shows on the screen
  EXPECT_EQ(Local("D1"), "7");
  EXPECT_EQ(Local("A1"), "12");
}

}  // namespace
}  // namespace tw::output
