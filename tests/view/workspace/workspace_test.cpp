// The workspace: its panes laid out at several sizes, the road task opened from its folder,
// period and unit changes (a refused one keeping the old unit), closing refused by the close
// query, and a failing open leaving no task behind.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/rp_property.h"
#include "core/string_map.h"
#include "model/task/data/xxb.h"
#include "ui/splitter_bar.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/browser/list_browser.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/workspace_fixture.h"
#include "view/workspace/workspace_panels.h"

namespace tw::view::testing {
namespace {

std::string RectText(const win::RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::string Bounds(const ui::TWindow& w) { return RectText(w.GetBoundsRect()); }

struct LayoutCase {
  int width, height;
  bool status, browser, panel;
  const char* statusRect;
  const char* browserRect;
  const char* reportRect;
  const char* panelRect;  // "" when hidden
};

TEST_F(WorkspaceTest, LayoutPlacesThePanesAtEverySize) {
  OpenWithUnits();
  ws->GetAuditForm();  // the panel can show only with the audit window docked in it
  const LayoutCase cases[] = {
      {800, 600, true, true, false, "0,582,800,600", "0,0,175,582", "178,0,800,582", ""},
      {800, 600, false, true, false, "0,600,800,600", "0,0,175,600", "178,0,800,600", ""},
      {400, 300, true, false, false, "0,282,400,300", "0,0,0,282", "0,0,400,282", ""},
      // The panel's bar goes 200 above the bottom and the panel keeps the height below it.
      {800, 600, true, true, true, "0,582,800,600", "0,0,175,400", "178,0,800,400", "0,403,800,582"},
      {640, 480, false, true, true, "0,480,640,480", "0,0,175,280", "178,0,640,280", "0,283,640,480"},
  };
  for (const LayoutCase& c : cases) {
    ws->SetBounds(0, 0, c.width, c.height);
    ws->ShowStatusBar(c.status);
    ws->ShowBrowser(c.browser);
    ws->ShowInfoPanel(c.panel);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(ws->IsStatusBarVisible(), c.status) << what;
    EXPECT_EQ(ws->IsInfoPanelVisible(), c.panel) << what;
    if (c.status) {
      EXPECT_EQ(Bounds(ws->StatusBar()), c.statusRect) << what;
    }
    EXPECT_EQ(Bounds(ws->BrowserMgr()), c.browserRect) << what;
    EXPECT_EQ(Bounds(ws->ReportWorkSpace()), c.reportRect) << what;
    if (c.panel) {
      EXPECT_EQ(Bounds(ws->InformationPanel()), c.panelRect) << what;
    }
    ws->ShowInfoPanel(false);
  }
}

// A window made too low for the panel below the report: the panel gives way down to the tab
// strip, which stays whole above it, and takes its height again when the window grows.
TEST_F(WorkspaceTest, AWindowTooLowForThePanelKeepsTheTabsAndThePanelInside) {
  OpenWithUnits();
  ws->GetAuditForm();
  ws->SetBounds(0, 0, 640, 480);
  ws->ShowStatusBar(true);
  ws->ShowBrowser(false);
  ws->ShowInfoPanel(true);
  const struct {
    int width, height;
    const char* reportRect;
    const char* panelRect;
  } cases[] = {
      {640, 480, "0,0,640,280", "0,283,640,462"},
      {500, 180, "0,0,500,18", "0,21,500,162"},
      {640, 480, "0,0,640,280", "0,283,640,462"},
  };
  for (const auto& c : cases) {
    ws->SetBounds(0, 0, c.width, c.height);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(Bounds(ws->ReportWorkSpace()), c.reportRect) << what;
    EXPECT_EQ(Bounds(ws->InformationPanel()), c.panelRect) << what;
  }
  const win::RECT tabs = ws->GetTabset().GetBoundsRect();
  EXPECT_EQ(RectText(tabs), "0,262,640,280") << "the tab strip at the report's foot";
}

TEST_F(WorkspaceTest, PanesShownTwiceOrWithoutTheirContentChangeNothing) {
  ws->ShowStatusBar(false);
  const std::string hidden = Bounds(ws->PanelSplitter());
  ws->ShowStatusBar(false);
  EXPECT_EQ(Bounds(ws->PanelSplitter()), hidden);
  // Nothing is docked yet: the information panel stays hidden.
  ws->ShowInfoPanel(true);
  EXPECT_FALSE(ws->IsInfoPanelVisible());
  ws->ShowTabset(false);
  ws->ShowTabset(false);
  EXPECT_FALSE(ws->IsTabsetVisible());
}

TEST_F(WorkspaceTest, OpensTheRoadTaskWithItsPeriodUnitsAndTitles) {
  EXPECT_TRUE(ws->IsBackgroundVisible());
  std::vector<std::string> opened;
  ws->Hooks.OnOpened = [&](TRpWorkSpace* w) { opened.push_back(w->Task()->CurrentBbq); };
  std::vector<int> steps;
  ws->Hooks.OnOpenStep = [&](model::TTask*, int step, bool&) { steps.push_back(step); };
  OpenWithUnits();
  model::TTask& task = *ws->Task();
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(task.Xxb()->GetBbqCount(), 1);
  EXPECT_EQ(task.CurrentBbq, kRoadBbq);
  EXPECT_FALSE(ws->IsBackgroundVisible());
  EXPECT_EQ(opened, (std::vector<std::string>{kRoadBbq, kRoadBbq}));
  // The list browser shows the period's units in key order and makes the first one current.
  EXPECT_EQ(ws->BrowserMgr().Mode(), TRpBrowserMgr::kListMode);
  EXPECT_EQ(ws->BrowserMgr().Active().GetCount(), 3);
  EXPECT_EQ(CurrentUnit(), "H1");
  TRpListBrowser& list = *ws->BrowserMgr().ListBrowser();
  EXPECT_EQ(list.CodeTitle(), "单位编码");
  EXPECT_EQ(list.NameTitle(), "填报单位");
  EXPECT_EQ(list.GetItemText(0, 0), "*H1");
  EXPECT_EQ(list.GetItemText(1, 0), " U1");
  EXPECT_EQ(list.GetItemText(1, 1), "一号单位");
  EXPECT_EQ(list.GetItemText(2, 2), "H1");
}

TEST_F(WorkspaceTest, OptionsWithoutAPeriodKeepTheTasksOwnPeriod) {
  ASSERT_TRUE(ws->OpenTask(kRoadDir, "", nullptr));
  model::TTask& task = *ws->Task();
  EXPECT_LE(task.Xxb()->GetBbqCount(), 1);
  if (task.Xxb()->GetBbqCount() == 1) {
    EXPECT_EQ(task.Xxb()->GetBbq(0), task.CurrentBbq);
  }
}

TEST_F(WorkspaceTest, PeriodChangesAddTheNewPeriodAndTellTheHook) {
  OpenWithUnits();
  std::vector<std::string> changed;
  ws->Hooks.OnPeriodChanged = [&](model::TTask* t) { changed.push_back(t->CurrentBbq); };
  ws->SetBbq("202406--");
  EXPECT_EQ(ws->Task()->CurrentBbq, "202406--");
  EXPECT_TRUE(ws->Task()->Xxb()->HasBbq("202406--"));
  ws->SetBbq("202406--");
  EXPECT_EQ(changed, (std::vector<std::string>{"202406--"}));
  // The new period has no units yet.
  EXPECT_EQ(ws->BrowserMgr().Active().GetCount(), 0);
  // An unknown period selects the last listed one.
  ws->SelectBbq("199901--");
  EXPECT_EQ(ws->Task()->CurrentBbq, ws->Task()->Xxb()->GetBbq(ws->Task()->Xxb()->GetBbqCount() - 1));
}

TEST_F(WorkspaceTest, UnitChangesFollowTheListAndARefusedOneKeepsTheOld) {
  OpenWithUnits();
  TRpListBrowser& list = *ws->BrowserMgr().ListBrowser();
  ASSERT_TRUE(list.LocateBbh("U2", "0"));
  ws->ChangeBbh("U2", "0");
  EXPECT_EQ(CurrentUnit(), "U2");
  // A unit the task cannot select is refused: the list and the task keep U2.
  ws->Task()->DeleteBbhData(kRoadBbq, "H1", "9");
  ws->ChangeBbh("U2", "0");
  win::UseTestClock(0);
  list.SetItemSelected(0, true);
  list.SetItemFocused(0, true);
  win::AdvanceTestClock(400);
  for (int i = 0; i < 5; ++i) win::PumpMessages();
  win::UseRealClock();
  // The list shows the failure after it put the previous row back.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("报表户不存在"), std::string::npos) << asked[0];
  EXPECT_EQ(CurrentUnit(), "U2");
  EXPECT_EQ(list.CurrentRow(), 2);
  model::TBbh current;
  ASSERT_TRUE(ws->BrowserMgr().GetCurrentBbh(current));
  EXPECT_EQ(current.id, "U2");
}

TEST_F(WorkspaceTest, ACloseRefusedByTheCloseQueryKeepsTheTask) {
  OpenWithUnits();
  bool allow = false;
  std::vector<std::string> closed;
  ws->Hooks.OnCloseQuery = [&](model::TTask*, bool& a) { a = allow; };
  ws->Hooks.OnAfterClose = [&](const std::string& folder) { closed.push_back(folder); };
  EXPECT_FALSE(ws->CloseTask());
  EXPECT_TRUE(ws->HasTask());
  EXPECT_FALSE(ws->OpenTask(kRoadDir, "", nullptr));
  allow = true;
  EXPECT_TRUE(ws->CloseTask());
  EXPECT_FALSE(ws->HasTask());
  EXPECT_TRUE(ws->IsBackgroundVisible());
  EXPECT_EQ(ws->BrowserMgr().Active().GetCount(), 0);
  EXPECT_EQ(closed, (std::vector<std::string>{kRoadDir}));
}

TEST_F(WorkspaceTest, AFailingOpenLeavesNoTaskAndACancelledOneSaysNothing) {
  std::vector<model::TTask*> bound;
  ws->Hooks.OnTaskChanged = [&](TRpWorkSpace*, model::TTask* t) { bound.push_back(t); };
  // Step 5 comes after the task was bound to the views.
  ws->Hooks.OnOpenStep = [](model::TTask*, int step, bool&) {
    if (step == 5) throw core::Exception("打开失败");
  };
  EXPECT_THROW(ws->OpenTask(kRoadDir, std::string("bbq=") + kRoadBbq, nullptr), core::Exception);
  EXPECT_FALSE(ws->HasTask());
  EXPECT_TRUE(ws->IsBackgroundVisible());
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_NE(bound[0], nullptr);
  EXPECT_EQ(bound[1], nullptr);
  EXPECT_EQ(ws->BrowserMgr().Task(), nullptr);
  EXPECT_EQ(ws->BrowserMgr().Active().GetCount(), 0);
  EXPECT_EQ(ws->GetAuditForm().GetItemCount(), 0);

  ws->Hooks.OnOpenStep = [](model::TTask*, int step, bool& proceed) { proceed = step != 2; };
  EXPECT_FALSE(ws->OpenTask(kRoadDir, "", nullptr));
  EXPECT_FALSE(ws->HasTask());
  EXPECT_TRUE(asked.empty());
}

TEST_F(WorkspaceTest, AMissingFolderFailsWithItsMessage) {
  EXPECT_THROW(ws->OpenTask("C:\\tasks\\nothing", "", nullptr), std::exception);
  EXPECT_FALSE(ws->HasTask());
}

TEST_F(WorkspaceTest, AnAddedUnitIsSelectedInTheTaskAndTheList) {
  OpenWithUnits();
  std::vector<std::string> events;
  ws->AddBbh("U9", "0", "", "九号单位");
  EXPECT_EQ(CurrentUnit(), "U9");
  EXPECT_EQ(ws->BrowserMgr().Active().GetCount(), 4);
  model::TBbh current;
  ASSERT_TRUE(ws->BrowserMgr().GetCurrentBbh(current));
  EXPECT_EQ(current.name, "九号单位");
  EXPECT_THROW(ws->AddBbh("U9", "0", "", "again"), core::Exception);
  EXPECT_EQ(ws->BrowserMgr().Active().GetCount(), 4);
}

TEST_F(WorkspaceTest, DestroyingTheWorkspaceClosesTheTaskAndStoresThePanes) {
  OpenWithUnits();
  int queries = 0;
  ws->Hooks.OnCloseQuery = [&](model::TTask*, bool&) { ++queries; };
  ws->ShowStatusBar(true);
  ws.reset();
  EXPECT_EQ(queries, 1);
  EXPECT_TRUE(core::GetRpProperty().getBool("showstatusbar", false));
}

TEST_F(WorkspaceTest, TheAuditWindowDocksFloatsAndShows) {
  OpenWithUnits();
  IAuditInfoForm& form = ws->GetAuditForm();
  EXPECT_TRUE(ws->IsAuditFormDocked());
  ws->DockAuditForm(true);
  EXPECT_TRUE(ws->IsInfoPanelVisible());
  ws->DockAuditForm(false);
  EXPECT_FALSE(ws->IsAuditFormDocked());
  EXPECT_FALSE(ws->IsInfoPanelVisible());
  EXPECT_FALSE(core::GetRpProperty().getBool("dockAuditForm", true));
  ws->DockAuditForm(true);
  // Nothing listed: the result is said, and the window hidden.
  ws->ShowAuditResult();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), "审核无误!");
  EXPECT_FALSE(ws->IsAuditFormShown());
  EXPECT_EQ(form.GetItemCount(), 0);
}

// Floating, the audit window stands at the bottom of the workspace above the sheet tabs.
TEST_F(WorkspaceTest, TheFloatingAuditWindowLeavesTheSheetTabsFree) {
  OpenWithUnits();
  ws->DockAuditForm(false);
  win::RECT floating{}, tabs{}, area{};
  win::GetWindowRect(ws->GetAuditForm().GetWindow(), &floating);
  win::GetWindowRect(ws->GetTabset().Handle(), &tabs);
  win::GetWindowRect(ws->Handle(), &area);
  ASSERT_GT(tabs.bottom, tabs.top);
  EXPECT_LE(floating.bottom, tabs.top);
  EXPECT_GT(floating.bottom, area.top + (area.bottom - area.top) / 2);
}

}  // namespace
}  // namespace tw::view::testing
