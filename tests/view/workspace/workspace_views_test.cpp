// The workspace with its task book: the road task's reports in tabs, values typed into a view
// posted for the unit and kept per unit, calculation shown in the views, audits listed in the
// audit window, script events of posts and unit changes, URL cells of each kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task_scripts_seam.h"
#include "support/recording_commander.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/workspace_fixture.h"

namespace tw::view::testing {
namespace {

// Task scripts that record every event they are asked to run and may change its values.
class TRecordingScripts : public model::ITaskScripts {
 public:
  // Answers yes to every name, so a caller that asks first goes on to Run and the event is
  // recorded.
  bool HasEvent(const std::string&, const std::string&) override { return true; }
  // Builds one line per event: the object and event name, then the texts, the numbers and last the
  // report, as in "onEditReport.onBeforePost rpt=JB". The line is stored before onRun is called,
  // so events fired from inside the callback come after their outer event in runs. The args are
  // passed by reference, which lets the callback change them for the caller.
  void Run(const std::string& object, const std::string& event, model::TScriptEventArgs& args) override {
    std::string line = object + "." + event;
    for (const auto& [name, value] : args.Texts) line += " " + name + "=" + value;
    for (const auto& [name, value] : args.Numbers) line += " " + name + "=" + std::to_string(value);
    if (args.Report) line += " rpt=" + args.Report->Name;
    runs.push_back(line);
    if (onRun) onRun(object + "." + event, args);
  }
  // Events fired through the supported-event list (the unit changes) are recorded the same way.
  void CallEvent(const std::string& eventAndFunction) override { runs.push_back(eventAndFunction); }
  std::vector<std::string> runs;
  std::function<void(const std::string&, model::TScriptEventArgs&)> onRun;
};

class ViewsTest : public WorkspaceTest {
 protected:
  // The scripts are attached only after the task is open, so the events of opening are not
  // recorded. Opening leaves H1 current; the change to U1 fires unit events of its own, and the
  // clear drops them. Each test thus starts on U1 with an empty list.
  void SetUp() override {
    WorkspaceTest::SetUp();
    OpenWithUnits();
    ws->Task()->SetScripts(&scripts);
    ws->ChangeBbh("U1", "0");
    scripts.runs.clear();
  }
  // Selects the report's tab and returns the view that became current. The checks are EXPECT
  // because gtest's ASSERT macros return without a value, which a function returning a reference
  // cannot do.
  TAbstractReportEditor& Show(const std::string& report) {
    ws->GetTabset().SelectReport(report);
    TAbstractReportEditor* view = ws->GetCurrentView();
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(view->Report()->Name, report);
    return *view;
  }
  // The name must exist in the view's report, as the lookup result is dereferenced unchecked.
  model::TContextCell& Cell(TAbstractReportEditor& view, const std::string& name) {
    return *view.Report()->GetDraw().getContextCellByName(name);
  }
  // Types the value into the view's cell as the editor stores it.
  void Type(TAbstractReportEditor& view, const std::string& cell, const std::string& value) {
    // Sets the value and the modified mark but posts nothing; the post comes with a later unit
    // change, PostChanges or calculation.
    view.SetCellValue(Cell(view, cell), value);
    view.SetModified(true);
  }
  // Reads the task's own report and not the view, so it shows what was posted or calculated for
  // the current unit.
  std::string Value(const std::string& report, const std::string& cell) {
    return ws->Task()->FindReportProxy(report)->GetReport()->FindDataCell(cell)->GetValue();
  }
  TRecordingScripts scripts;
};

TEST_F(ViewsTest, TheReportsShowInTabsWithTheirViews) {
  const std::vector<std::string>& tabs = ws->GetTabset().ReportNames();
  EXPECT_NE(std::find(tabs.begin(), tabs.end(), "JB"), tabs.end());
  EXPECT_NE(std::find(tabs.begin(), tabs.end(), "BB"), tabs.end());
  ASSERT_NE(ws->GetCurrentView(), nullptr);
  TAbstractReportEditor& jb = Show("JB");
  EXPECT_EQ(ws->GetCurrentReportProxy()->GetRptName(), "JB");
  EXPECT_TRUE(jb.GetVisible());
  EXPECT_EQ(ws->ReportWorkSpace().LastReport(), "JB");
  // The whole list is compared: one tab change fires exactly these two events, in this order.
  EXPECT_EQ(scripts.runs, (std::vector<std::string>{"onWorkSpaceChange.onBeforeRptChange",
                                                    "onWorkSpaceChange.onAfterRptChange"}));
}

// A1 is typed as 25 under U1. Leaving for U2 posts it and shows U2's own empty A1; coming back to
// U1 brings 25 again.
TEST_F(ViewsTest, TypedValuesArePostedPerUnitWithTheirEvents) {
  std::vector<std::string> posted;
  ws->Hooks.OnBeforePost = [&](model::TReportProxy* p) { posted.push_back(p->GetRptName()); };
  TAbstractReportEditor& jb = Show("JB");
  Type(jb, "A1", "25");
  // Drops the tab change events of Show, so that index 0 below is the first event of the unit
  // change.
  scripts.runs.clear();
  ws->ChangeBbh("U2", "0");
  EXPECT_EQ(posted, (std::vector<std::string>{"JB"}));
  ASSERT_GE(scripts.runs.size(), 3u);
  EXPECT_EQ(scripts.runs[0], "onEditReport.onBeforePost rpt=JB");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // databk value and what follows it are left open.
  EXPECT_EQ(scripts.runs[1].rfind("onEditReport.onAfterPost databk=", 0), 0u) << scripts.runs[1];
  EXPECT_NE(std::find(scripts.runs.begin(), scripts.runs.end(), "onWorkSpaceChange.onBeforeBbhChange"),
            scripts.runs.end());
  EXPECT_EQ(scripts.runs.back(), "onWorkSpaceChange.onAfterBbhChange");
  EXPECT_EQ(Value("JB", "A1"), "");
  ws->ChangeBbh("U1", "0");
  EXPECT_EQ(Value("JB", "A1"), "25");
  EXPECT_NE(std::find(ws->GetChangedReports().begin(), ws->GetChangedReports().end(), "JB"),
            ws->GetChangedReports().end());
}

// The handler posts JB again from inside JB's own after-post event. The inner post must not fire
// the event a second time, or the handler would call itself without end.
TEST_F(ViewsTest, AfterPostRunsOnceWhenTheEventPostsAgain) {
  TAbstractReportEditor& jb = Show("JB");
  Type(jb, "A1", "5");
  int afterPosts = 0;
  scripts.onRun = [&](const std::string& event, model::TScriptEventArgs&) {
    if (event != "onEditReport.onAfterPost") return;
    ++afterPosts;
    ws->PostReport("JB");
  };
  ws->PostChanges(false, false);
  EXPECT_EQ(afterPosts, 1);
}

// The nested post of BB fires its own event, which returns at once. The post of JB that follows
// must still be blocked: a guard remembering only the latest report would have forgotten JB by
// then, and the list would go on with a second "JB".
TEST_F(ViewsTest, AfterPostOfAnotherReportInsideTheEventKeepsTheOuterReportBlocked) {
  Show("BB");
  TAbstractReportEditor& jb = Show("JB");
  Type(jb, "A1", "5");
  std::vector<std::string> afterPosts;
  scripts.onRun = [&](const std::string& event, model::TScriptEventArgs& args) {
    if (event != "onEditReport.onAfterPost") return;
    afterPosts.push_back(args.Report->Name);
    // Bounded, so that a broken guard shows as a count instead of a stack overflow.
    if (args.Report->Name != "JB" || afterPosts.size() > 6) return;
    ws->PostReport("BB");
    ws->PostReport("JB");
  };
  ws->PostChanges(false, false);
  EXPECT_EQ(afterPosts, (std::vector<std::string>{"JB", "BB"}));
}

TEST_F(ViewsTest, ARightClickOnAnUnselectedCellSelectsThatCell) {
  TAbstractReportEditor& jb = Show("JB");
  model::TReportDraw& draw = jb.Report()->GetDraw();  // the fixture's report keeps no sizes
  for (int r = 0; r < draw.getRowCount(); ++r) draw.SetStoredRowHeight(r, 24);
  for (int col = 0; col < draw.getColCount(); ++col) draw.SetStoredColWidth(col, 80);
  jb.UnselectAll();
  // A1 is selected first so that the click has something to replace; the result must be B1 alone,
  // not both cells.
  jb.AddToSelection("A1");
  const TRect b1 = Cell(jb, "B1").GetRect();
  bool handled = false;
  ws->RightClick(&jb, nullptr, handled, win::POINT{(b1.Left + b1.Right) / 2, (b1.Top + b1.Bottom) / 2});
  EXPECT_TRUE(handled);
  EXPECT_EQ(jb.Selection(), (std::vector<std::string>{"B1"}));
  ASSERT_NE(jb.GetFocusCell(), nullptr);
  EXPECT_EQ(jb.GetFocusCell()->GetName(), "B1");
}

// With 10 and 30 typed, C1 becomes 40. It is checked in the task's report and again in the view,
// since a calculation could reach the one without refreshing the other.
TEST_F(ViewsTest, CalculationShowsInTheViews) {
  TAbstractReportEditor& jb = Show("JB");
  Type(jb, "A1", "10");
  Type(jb, "B1", "30");
  ws->CalculateAll(nullptr);
  EXPECT_EQ(Value("JB", "C1"), "40");
  EXPECT_EQ(jb.GetCellValue(Cell(jb, "C1")), "40");
}

TEST_F(ViewsTest, AuditsListTheirFailuresInTheAuditWindow) {
  TAbstractReportEditor& jb = Show("JB");
  Type(jb, "A1", "10");
  Type(jb, "B1", "30");
  ws->CalculateAll(nullptr);
  // Both flags go in by reference as true, so finding them false afterwards proves that the call
  // wrote them.
  bool inf = true, err = true;
  EXPECT_FALSE(ws->AuditAllReports(inf, err, nullptr, true, true, false));
  EXPECT_FALSE(err);
  EXPECT_FALSE(inf);
  EXPECT_GT(ws->GetAuditForm().GetItemCount(), 0);
  ws->SetAutoShowAudit(false);
  EXPECT_GT(ws->AuditCurrentReport(true, true, nullptr), 0);
}

TEST_F(ViewsTest, UrlCellsGoToTheirKinds) {
  tw::testing::TRecordingCommander commander;
  ws->SetCommander(&commander);
  std::vector<std::string> hooked;
  ws->Hooks.OnUrlCell = [&](model::TContextCell* cell, const std::string& kind, const std::string& target) {
    hooked.push_back(cell->GetName() + " " + kind + " " + target);
  };
  struct Case {
    const char* text;
    const char* hooked;  // "" when the hook is not called
  };
  const Case cases[] = {
      {"JB->A1\turl:http://host/a?b=1\r\n", "A1 url http://host/a?b=1"},
      {"JB->A1\turldialog:page.htm", "A1 urldialog page.htm"},
      {"JB->A1\tjavascript:go()", "A1 javascript go()"},
      {"JB->A1\tjs:go()", "A1 javascript go()"},
      {"JB->A1\tother:thing", "A1 url thing"},
      {"JB->A1\tplain", "A1 url plain"},
      {"JB->NOSUCH\turl:x", ""},
      {"NOSUCH->A1\turl:x", ""},
  };
  for (const Case& c : cases) {
    hooked.clear();
    ws->UrlCellClicked(c.text);
    if (*c.hooked) {
      EXPECT_EQ(hooked, (std::vector<std::string>{c.hooked})) << c.text;
    } else {
      EXPECT_TRUE(hooked.empty()) << c.text;
    }
  }
  scripts.runs.clear();
  // Without a colon the word itself becomes the param, so "urlevent" arrives as param=urlevent,
  // while "urlevent:p1" gives p1.
  ws->UrlCellClicked("JB->A1\turlevent");
  ws->UrlCellClicked("JB->A1\turlevent:p1");
  // The cell and its param only: the event has no "rpt".
  EXPECT_EQ(scripts.runs, (std::vector<std::string>{"onEditReport.onUrlCellEvent param=urlevent",
                                                    "onEditReport.onUrlCellEvent param=p1"}));
  // Here line breaks separate commands: each line runs in order and the blank one is skipped,
  // which leaves two.
  ws->UrlCellClicked("JB->A1\tcmd:Calc all\r\n  \r\nAudit err");
  EXPECT_EQ(commander.Commands(), (std::vector<std::string>{"Calc all", "Audit err"}));
  // The commander is a local and the workspace outlives this body, so the pointer is taken back
  // before it dangles.
  ws->SetCommander(nullptr);
}

}  // namespace
}  // namespace tw::view::testing
