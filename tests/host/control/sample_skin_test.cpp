// The sample task's skin walked through the control: its menu bar, tool bar and popup menus
// over the sample task with a unit open. Every entry names a command the control knows; every
// entry that is greyed says why in its hint (the status line and the tool tip show it); and the
// entries that fill a menu, switch a pane, move between reports, balance or find do their job.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/commands/startup_fixture.h"
#include "output/tools/find_form.h"
#include "platform/win/win.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/rp_cool_bar.h"
#include "ui/bars/rp_menu_bar.h"
#include "ui/bars/rp_tool_bar.h"
#include "ui/trees/list_view.h"
#include "view/audit/audit_info_form.h"
#include "view/audit/audit_list_view.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/report/report_view.h"
#include "view/workspace/workspace.h"

namespace tw::host::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSampleNrp = "C:\\tasks\\qyyb.NRP";

struct Entry {
  std::string where, command, hint;
  bool enabled = false;
};

class SampleSkinTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    const std::string sample = std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/task";
    ASSERT_TRUE(core::ShellCopyOrMove(sample, kSampleNrp, false));
    // The account registers as the group; its company U1 is open (the demo's start).
    control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kSampleNrp) +
                        "\\;bbq=202412--;userid=U1;btype=0;username=东方机械有限公司;upid=G01;"
                        "reginfo=\"userid=G01;btype=9;username=东方机械集团\"");
    ASSERT_NE(c->Task(), nullptr);
    ws = c->Workspace();
    const std::string folder = GetSkinFolder("qyyb");
    fs::create_directories(text::LocalPath(folder));
    fs::copy(sample + "/_Resource/skins", text::LocalPath(folder),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    control->SetShowCoolbar(true);
    control->BuildCoolBar(folder + "main.cfg");
    ASSERT_NE(control->CoolBar(), nullptr);
    menu = dynamic_cast<ui::TrpMenuBar*>(control->CoolBar()->FindBand("menubar"))->Menu();
    tools = dynamic_cast<ui::TRpToolBar*>(control->CoolBar()->FindBand("toolbar"));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(tools, nullptr);
    ws->GetTabset().SelectReport("ZCFZ");
  }
  void TearDown() override {
    if (ws) ws->CloseTask();
    StartUpTest::TearDown();
  }

  // Every entry with a command below item, with its path of captions and its state now.
  void Collect(ui::TMenuItem* item, core::ICommander& commander, const std::string& path, std::vector<Entry>& out) {
    for (int i = 0; i < item->Count(); ++i) {
      ui::TMenuItem* child = item->GetItem(i);
      const std::string where = path + ">" + child->GetCaption();
      if (!child->Command.empty())
        out.push_back({where, child->Command, child->Hint, commander.GetCommandState(child, child->Command)});
      Collect(child, commander, where, out);
    }
  }
  std::vector<Entry> Walk() {
    std::vector<Entry> all;
    Collect(menu, *c, "菜单", all);
    if (ui::TRpPopupMenu* tabs = ws->GetTabset().PopupMenu()) Collect(tabs, *c, "表标签", all);
    for (int i = 0; i < tools->ButtonCount(); ++i) {
      const std::string command = tools->GetButtonName(i);
      if (!command.empty())
        all.push_back({"工具栏#" + std::to_string(i), command, tools->GetButtonHint(i), c->GetCommandState(tools, command)});
    }
    return all;
  }
  // The submenu of the item reached by the captions, opened as a person opens it.
  ui::TMenuItem* Open(const std::vector<std::string>& captions) {
    ui::TMenuItem* item = menu;
    for (const std::string& caption : captions) {
      ui::TMenuItem* next = nullptr;
      for (int i = 0; i < item->Count() && !next; ++i)
        if (item->GetItem(i)->GetCaption() == caption) next = item->GetItem(i);
      if (!next) return nullptr;
      item = next;
      if (!item->HasHandle()) return nullptr;  // no submenu: nothing opens
      ui::TMessage opening{win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(item->GetHandle()), 0, 0};
      menu->HandleMenuMessage(opening);
    }
    return item;
  }
  bool Enabled(const std::string& command) { return c->GetCommandState(nullptr, command); }
  std::string Run(const std::string& command) { return control->doCommand2(command); }

  view::TRpWorkSpace* ws = nullptr;
  ui::TRpPopupMenu* menu = nullptr;
  ui::TRpToolBar* tools = nullptr;
};

TEST_F(SampleSkinTest, EveryEntryNamesAKnownCommandAndAGreyedOneSaysWhy) {
  const std::vector<Entry> entries = Walk();
  ASSERT_GT(entries.size(), 50u);
  for (const Entry& e : entries) {
    const std::string name = e.command.substr(0, e.command.find(' '));
    EXPECT_TRUE(c->HasCommandMethod(name)) << e.where << ": " << e.command;
    EXPECT_TRUE(e.enabled || !e.hint.empty()) << e.where << " is greyed without a reason: " << e.command;
  }
  // The entry under the mouse says in the status bar what it does and when it can be used.
  ui::TMenuItem* view = Open({"视图"});
  ASSERT_NE(view, nullptr);
  ui::TMenuItem* forward = nullptr;
  for (int i = 0; i < view->Count(); ++i)
    if (view->GetItem(i)->Command == "GoNextReport") forward = view->GetItem(i);
  ASSERT_NE(forward, nullptr);
  ui::TMessage hover{win::WM_MENUSELECT, static_cast<win::WPARAM>(forward->CommandId()), 0, 0};
  menu->HandleMenuMessage(hover);
  EXPECT_EQ(ws->StatusBar().PanelText(0), forward->Hint);
  // The audit list's menu: its details need a selected line, and say so.
  Run("AuditAllReport");
  auto& list = dynamic_cast<view::TAuditInfoForm&>(ws->GetAuditForm()).List();
  ASSERT_GT(list.GetItemCount(), 0);
  list.LoadPopupMenu();  // the skin came after the list was made
  std::vector<Entry> audit;
  ASSERT_NE(list.PopupMenu(), nullptr);
  Collect(list.PopupMenu(), list, "审核结果", audit);
  bool details = false;
  for (const Entry& e : audit) {
    EXPECT_TRUE(e.enabled || !e.hint.empty()) << e.where << " is greyed without a reason";
    if (e.command != "details") continue;
    details = true;
    EXPECT_FALSE(e.enabled) << "no line is selected yet";
  }
  ASSERT_TRUE(details) << "the audit list's menu shows a line's details";
  ui::SelectListItem(list.Handle(), 0, true);
  EXPECT_TRUE(list.GetCommandState(nullptr, "details"));
}

TEST_F(SampleSkinTest, TheReportAndZoomMenusFillWhenOpened) {
  ui::TMenuItem* reports = Open({"视图", "报表"});
  ASSERT_NE(reports, nullptr) << "视图>报表 opens a submenu";
  ASSERT_EQ(reports->Count(), 5);
  EXPECT_EQ(reports->GetItem(2)->Command, "gotoReport LR");
  menu->ExecuteItem(reports->GetItem(2));
  EXPECT_EQ(ws->GetTabset().GetCurrentReportName(), "LR");

  ui::TMenuItem* zoom = Open({"视图", "显示比例"});
  ASSERT_NE(zoom, nullptr) << "视图>显示比例 opens a submenu";
  ASSERT_EQ(zoom->Count(), 22);
  ui::TMenuItem* eighty = zoom->GetItem(11);
  ASSERT_EQ(eighty->GetCaption(), "80%");
  menu->ExecuteItem(eighty);
  EXPECT_EQ(ws->GetCurrentView()->ZoomText(), "80%");
}

TEST_F(SampleSkinTest, TheUnitTreeKeepsTheOpenUnitAndHidesAgain) {
  // Another company of the group comes first in the tree; U1 stays the open one.
  Run("AddBbh bbq=202412--;userid=U0;btype=0;username=东方铸造有限公司;upid=G01");
  ws->ChangeBbh("U1", "0");
  Run("ViewBbh tree");
  EXPECT_TRUE(ws->IsBrowserVisible());
  EXPECT_EQ(c->Task()->CurrentBbh.id, "U1") << "the open unit stays open";
  EXPECT_TRUE(Enabled("CalculateAll"));
  EXPECT_TRUE(Enabled("AuditAllReport"));
  Run("ViewBbh none");
  EXPECT_FALSE(ws->IsBrowserVisible());
}

// The window made narrow: the tool bar's buttons go on further rows, each one the window under
// its own face, and the report starts below the last row.
TEST_F(SampleSkinTest, InANarrowWindowTheToolBarWrapsAndTheReportStartsBelowIt) {
  const win::HWND frame = win::GetParent(control->Panel()->Handle());  // the control's own frame
  const struct {
    int width;
    int minRows, maxRows;
  } cases[] = {{1024, 1, 1}, {640, 2, 2}, {400, 3, 4}, {1024, 1, 1}};
  for (const auto& c : cases) {
    win::SetWindowPos(frame, nullptr, 0, 0, c.width, 480, win::SWP_NOMOVE | win::SWP_NOZORDER);
    win::PumpMessages();
    const std::string what = std::to_string(c.width);
    const int rows = static_cast<int>(win::SendMessage(tools->Handle(), win::TB_GETROWS, 0, 0));
    EXPECT_GE(rows, c.minRows) << what;
    EXPECT_LE(rows, c.maxRows) << what;
    for (int i = 0; i < tools->ButtonCount(); ++i) {
      win::RECT r{};
      win::SendMessage(tools->Handle(), win::TB_GETITEMRECT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(&r));
      if (tools->GetButtonName(i).empty() || !tools->IsButtonVisible(i)) continue;
      win::POINT face{r.left + 4, (r.top + r.bottom) / 2};
      EXPECT_EQ(tools->ButtonAtPoint(face.x, face.y), i) << what << " button " << i;
      win::ClientToScreen(tools->Handle(), &face);
      EXPECT_EQ(win::WindowFromPoint(face), tools->Handle()) << what << " button " << i;
    }
    win::RECT bar, report;
    win::GetWindowRect(tools->Handle(), &bar);
    win::GetWindowRect(ws->Handle(), &report);
    EXPECT_LE(bar.bottom, report.top) << what;
    EXPECT_EQ(ws->Top(), control->CoolBar()->Height()) << what;
  }
}

TEST_F(SampleSkinTest, TheBalanceMenuRestatesTheAmountsAndGoesBack) {
  Run("SetCellValue rpt=ZCFZ;cell=D4;value=150000");
  Run("SetCellValue rpt=ZCFZ;cell=D5;value=80499");
  ws->PostChanges(false, false);
  EXPECT_FALSE(Enabled("RoundBalance close")) << "nothing to go back from";
  answers = {win::IDNO};  // the figures need no saving first
  Run("RoundBalance adjusttounit=1000;plugin");
  EXPECT_EQ(Run("GetCellValue rpt=ZCFZ;cell=D4"), "150.00");
  EXPECT_EQ(Run("GetCellValue rpt=ZCFZ;cell=D5"), "80.50");
  EXPECT_TRUE(Enabled("RoundBalance close"));
  Run("RoundBalance close");
  EXPECT_EQ(Run("GetCellValue rpt=ZCFZ;cell=D4"), "150000.00");
}

TEST_F(SampleSkinTest, FindAlsoReplaces) {
  Run("FindReplace");
  ASSERT_TRUE(c->FindForm());
  win::HWND form = c->FindForm()->Handle();
  EXPECT_TRUE(win::IsWindowVisible(form));
  EXPECT_TRUE(win::IsWindowVisible(win::GetDlgItem(form, output::kReplaceButton)));
  EXPECT_TRUE(win::IsWindowVisible(win::GetDlgItem(form, output::kReplaceTextEdit)));
}

}  // namespace
}  // namespace tw::host::testing
