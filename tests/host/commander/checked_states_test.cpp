// Checked answers of every name over the opened road task in the control's workspace.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/commands/startup_fixture.h"
#include "model/task/file/task_option_reader.h"
#include "model/task/task.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/planar/report_editor2.h"
#include "view/book/task_book.h"
#include "view/browser/browser_mgr.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::host::testing {
namespace {

// Opens a task through the start-up control, then compares the checked state the commander reports
// for a command with a state set directly on the workspace, book, tab set, status bar, view or
// task. Checked passes the whole command text, parameters included, to IsCommandChecked; the
// commands themselves are not run. SetUp leaves JB shown, and both the zoom row and the first
// highlighting check rely on that.
class CheckedStatesTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) +
                        ";bbq=202405--;userid=U1;btype=0;username=U;upid=");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use ws and
    // the task without checking them again.
    ASSERT_NE(c->Task(), nullptr);
    ws = c->Workspace();
    ASSERT_TRUE(ws->GetTaskBook().ShowReport("JB"));
    ASSERT_TRUE(c->TaskViewOpen());
  }
  bool Checked(const std::string& command) { return c->IsCommandChecked(nullptr, command); }
  view::TRpWorkSpace* ws = nullptr;
};

// The rows run in order on one workspace and leave their last state behind, so a setter has to fix
// whatever its own answer depends on.
TEST_F(CheckedStatesTest, EveryNameFollowsItsState) {
  view::TRpTaskBook& book = ws->GetTaskBook();
  view::TRpTabset& tabs = ws->ReportWorkSpace().Tabset();
  struct Case {
    const char* command;
    // False need not mean a neutral state. In a choice among modes it picks another mode: the
    // alias caption is mode 1 when on and 2 when off, the name caption 0 when on and 1 when off.
    std::function<void(bool)> set;
  } cases[] = {
      {"RowColHeaderSwitch", [&](bool on) { ws->ShowRowColHeader(on); }},
      {"inforpanelswitch", [&](bool on) { ws->ShowInfoPanel(on); }},
      {"statusbarswitch", [&](bool on) { ws->ShowStatusBar(on); }},
      {"readonlyswitch", [&](bool on) { ws->SetReadOnly(on); }},
      {"viewbbh none", [&](bool on) { ws->ShowBrowser(!on); }},
      {"viewbbh tree",
       [&](bool on) {
         // Shown for both values, so that only the mode differs between the two checks and the row
         // does not depend on what "viewbbh none" left.
         ws->ShowBrowser(true);
         ws->BrowserMgr().SetMode(on ? view::TRpBrowserMgr::kTreeMode : view::TRpBrowserMgr::kListMode);
       }},
      {"viewbbh list",
       [&](bool on) {
         ws->ShowBrowser(true);
         ws->BrowserMgr().SetMode(on ? view::TRpBrowserMgr::kListMode : view::TRpBrowserMgr::kTreeMode);
       }},
      {"cellmove col", [&](bool on) { book.SetCellMove(on); }},
      {"cellmove row", [&](bool on) { book.SetCellMove(!on); }},
      {"draw3dswitch", [&](bool on) { book.SetDraw3D(on); }},
      {"notshowzeroswitch", [&](bool on) { book.SetHideZero(on); }},
      {"showcellhintswitch", [&](bool on) { ws->StatusBar().ViewCellNote = on; }},
      {"closeexpswitch", [&](bool on) { book.SetExpClosed(on); }},
      {"settabsetcaption caption", [&](bool on) { tabs.SetCaptionMode(on ? 2 : 0); }},
      {"settabsetcaption alias", [&](bool on) { tabs.SetCaptionMode(on ? 1 : 2); }},
      {"settabsetcaption name", [&](bool on) { tabs.SetCaptionMode(on ? 0 : 1); }},
      {"settabsetreport basic", [&](bool on) { tabs.SetTypeFilter(on ? "basic" : ""); }},
      {"fixheadcell", [&](bool on) { c->Task()->OptionReader().SetFixHeadCell(on); }},
      {"ignoreauditnoteexpswitch", [&](bool on) { c->Task()->SetIgnoreAuditNoteExp(on); }},
      {"zoom 150%",
       [&](bool on) { ws->GetCurrentView()->SetZoomText(on ? "150%" : "100%"); }},
  };
  for (const Case& k : cases) {
    // Both directions are checked because an answer that never changed would still pass one of
    // them.
    k.set(true);
    EXPECT_TRUE(Checked(k.command)) << k.command;
    k.set(false);
    EXPECT_FALSE(Checked(k.command)) << k.command;
  }
  // A name with no checked state answers false instead of failing.
  EXPECT_FALSE(Checked("nosuch"));
  EXPECT_FALSE(Checked("showbandswitch menu"));  // no cool bar
  EXPECT_FALSE(Checked("showauditform x"));       // only without a parameter
}

TEST_F(CheckedStatesTest, HighlightingFollowsTheFocusedPlanarEditor) {
  EXPECT_FALSE(Checked("highlightauditerrorswitch"));  // JB is a fixed report
  ASSERT_TRUE(ws->GetTaskBook().ShowReport("SHMX"));
  // The cast gives null when the focused view is of another class; the test is then skipped, since
  // there is no editor to switch.
  auto* planar = dynamic_cast<view::TReportEditor2*>(ws->GetFocusedView());
  if (!planar) GTEST_SKIP() << "the focused view is not the planar editor";
  planar->SetHighlightAuditErrors(true);
  EXPECT_TRUE(Checked("highlightauditerrorswitch"));
  planar->SetHighlightAuditErrors(false);
  EXPECT_FALSE(Checked("highlightauditerrorswitch"));
}

TEST_F(CheckedStatesTest, BackAndForwardFollowTheTabSet) {
  EXPECT_FALSE(c->GetCommandState(nullptr, "GoNextReport"));
  // The expected value is read from the tab set, so the test holds whether or not the start-up
  // left a report to go back to.
  bool back = ws->ReportWorkSpace().Tabset().CanGoBack();
  EXPECT_EQ(c->GetCommandState(nullptr, "GoBackReport"), back);
}

}  // namespace
}  // namespace tw::host::testing
