// The workspace as a real window on the desktop back end under a private X server: the browser,
// tabs, views and status bar on the display; a click on a unit in the list switches the views'
// data; values typed into JB's cells by keys are calculated and audited, saved as the unit's
// data package, and come back after the task is closed and opened again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/api/task_interfaces.h"
#include "ui/ui_fixture.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/workspace/workspace_desktop_fixture.h"

namespace tw::view::testing {
namespace {

using tw::testing::PumpUntil;

TEST_F(WorkspaceDesktopTest, AClickOnAUnitInTheListSwitchesTheViewsData) {
  OpenWithUnits();
  LayOutJB();
  ws->ChangeBbh("U1", "0");
  ws->GetTabset().SelectReport("JB");
  TAbstractReportEditor* jb = ws->GetCurrentView();
  jb->RefreshLayout();
  jb->SetCellValue(*jb->Report()->GetDraw().getContextCellByName("A1"), "77");
  jb->SetModified(true);
  ws->PostChanges(false, false);
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  ui::SaveWindowPicture(form->Handle(), "workspace_desktop.png");
  // The browser, the tabs, the view and the status bar all show something.
  EXPECT_GT(DarkPixels(ws->BrowserMgr().Handle()), 50);
  EXPECT_GT(DarkPixels(ws->GetTabset().Handle()), 20);
  EXPECT_GT(DarkPixels(jb->Handle()), 10);  // the two values
  EXPECT_GT(DarkPixels(ws->StatusBar().Handle()), 20);
  EXPECT_EQ(Value("JB", "A1"), "77");

  ClickAt(ListRowCentre(2));  // U2
  ASSERT_TRUE(PumpUntil([&] { return CurrentUnit() == "U2"; })) << CurrentUnit();
  EXPECT_EQ(Value("JB", "A1"), "");
  EXPECT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  ClickAt(ListRowCentre(1));  // U1
  ASSERT_TRUE(PumpUntil([&] { return CurrentUnit() == "U1"; })) << CurrentUnit();
  EXPECT_EQ(Value("JB", "A1"), "77");
}

TEST_F(WorkspaceDesktopTest, TypedValuesAreCalculatedAuditedSavedAndComeBack) {
  OpenWithUnits();
  LayOutJB();
  ws->ChangeBbh("U1", "0");
  ws->GetTabset().SelectReport("JB");
  ws->GetCurrentView()->RefreshLayout();
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  for (const auto& [cell, value] : {std::pair{"A1", "10"}, std::pair{"B1", "30"}}) {
    ClickAt(CellCentre(cell));
    PumpUntil([&] { return ws->GetCurrentView()->GetFocusCell() &&
                           ws->GetCurrentView()->GetFocusCell()->GetName() == cell; });
    Type(value);
    Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return Value("JB", cell) == value; })) << cell << " " << Value("JB", cell);
  }
  ws->CalculateAll(nullptr);
  EXPECT_EQ(Value("JB", "C1"), "40");
  ws->SetAutoShowAudit(false);
  bool inf = true, err = true;
  ws->AuditAllReports(inf, err, nullptr, true, true, false);
  EXPECT_FALSE(err);
  const int failures = ws->GetAuditForm().GetItemCount();
  EXPECT_GT(failures, 0);
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  ui::SaveWindowPicture(form->Handle(), "workspace_road_audited.png");
  EXPECT_GT(DarkPixels(ws->GetCurrentView()->Handle()), 20);  // A1, B1 and C1

  ASSERT_NO_FATAL_FAILURE(SaveReopenAndLoad("U1"));
  EXPECT_EQ(Value("JB", "A1"), "10");
  EXPECT_EQ(Value("JB", "B1"), "30");
  EXPECT_EQ(Value("JB", "C1"), "40");
  ws->AuditAllReports(inf, err, nullptr, true, true, false);
  EXPECT_EQ(ws->GetAuditForm().GetItemCount(), failures);
  EXPECT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
}

}  // namespace
}  // namespace tw::view::testing
