// Audit commands through the control over the road task: JB's audit fails while C1 is stale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/rp_property.h"
#include "host/commands/open_task_fixture.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/win.h"
#include "ui/ui_fixture.h"
#include "view/audit/audit_info_form_intf.h"
#include "model/report/data_report.h"
#include "model/defs/rpt_params.h"
#include "model/fixed_cells.h"
#include "model/task/report_proxy.h"
#include "view/report/abstract_report_editor.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"

namespace tw::host::testing {
namespace {

// Fixture for the audit command tests. JB starts with A1=10, B1=30 and C1=0, while calculating
// gives C1 the sum 40, so an audit fails until CalculateAll has run. Tests use that switch to get
// both outcomes from the same command, and set C1 back to 0 when they need failures again.
class AuditCommandsTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    Cell("JB", "A1").SetValue("10");
    Cell("JB", "B1").SetValue("30");
    Cell("JB", "C1").SetValue("0");
    Cell("JB", "D1").SetValue("x");  // a cell that may not stay empty
  }
  int Listed() { return ws->GetAuditForm().GetItemCount(); }
};

// Each pass repeats the failing audit with another kind, the empty one included. The steps are
// cleared every time, so the count of 1 holds for a single audit and not for the loop.
TEST_F(AuditCommandsTest, AuditAllReportListsTheFailuresByKind) {
  for (const char* kind : {"", "all", "err", "inf"}) {
    SCOPED_TRACE(kind);
    c->steps.clear();
    EXPECT_EQ(Run(std::string("AuditAllReport ") + kind), "false");
    EXPECT_GT(Listed(), 0);
    EXPECT_TRUE(ws->IsAuditFormShown());
    EXPECT_EQ(Count("InitTCCache+"), 1);
  }
  // The audit window shows the failures' texts.
  win::PumpMessages();
  // The item count alone would pass with a blank window, so this checks that something was drawn.
  // Messages are pumped first to let the window paint.
  EXPECT_GT(ui::DarkInWindow(ws->GetAuditForm().GetWindow()), 50);
  // Recalculating brings C1 to 40, so the audit that just failed now passes and empties the list.
  Run("CalculateAll");
  boxes.clear();
  EXPECT_EQ(Run("AuditAllReport err"), "true");
  EXPECT_EQ(Listed(), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"审核无误!"});
}

TEST_F(AuditCommandsTest, AuditCurrentReportAndItsShortForms) {
  EXPECT_EQ(Run("AuditCurrentReport err"), "false");
  EXPECT_GT(Listed(), 0);
  // Cleared here so that the next checks show "." starting no audit at all, and the later count of
  // 2 covers exactly the "x" and "*" runs.
  c->steps.clear();
  EXPECT_EQ(Run("Audit ."), "");
  EXPECT_TRUE(c->steps.empty());
  EXPECT_EQ(Run("Audit x"), "false");
  EXPECT_EQ(Run("Audit *"), "false");
  EXPECT_EQ(Count("InitTCCache+"), 2);
  Run("CalculateAll");
  boxes.clear();
  EXPECT_EQ(Run("AuditCurrentReportDetail err"), "true");
  EXPECT_EQ(boxes, std::vector<std::string>{"审核无误!"});
}

// Without an earlier audit the command answers nothing and only shows a message. After one, it
// runs the remembered command again and returns that run's result.
TEST_F(AuditCommandsTest, ReauditRepeatsTheLastAudit) {
  EXPECT_EQ(Run("Reaudit"), "");
  ASSERT_EQ(boxes.size(), 1u);
  // A prefix test: rfind with position 0 can only match at the start, so the rest of the message
  // may change freely.
  EXPECT_EQ(boxes[0].rfind("您还没有执行过审核", 0), 0u) << boxes[0];
  EXPECT_EQ(Run("AuditAllReport err"), "false");
  c->steps.clear();
  EXPECT_EQ(Run("Reaudit"), "false");
  EXPECT_EQ(Count("InitTCCache+"), 1);
  // The audited command text is what a repeat runs again.
  Run("CalculateAll");
  // The data changed since the remembered audit failed, so "true" shows that the repeat audits
  // afresh instead of returning the old result.
  EXPECT_EQ(Run("Reaudit"), "true");
}

// The repeat shows the audited report again, its tab with it.
TEST_F(AuditCommandsTest, ReauditFromAnotherReportShowsTheAuditedOneAndItsTab) {
  ws->GetTabset().SelectReport("JB");
  EXPECT_EQ(Run("AuditCurrentReport err"), "false");
  // Moving to BB makes the current report differ from the audited one. A repeat that simply took
  // the current report would leave BB showing and fail the name checks below.
  ws->GetTabset().SelectReport("BB");
  Run("CalculateAll");
  EXPECT_EQ(Run("Reaudit"), "true");
  EXPECT_EQ(ws->GetTabset().GetCurrentReportName(), "JB");
  ASSERT_NE(ws->GetFocusedView(), nullptr);
  EXPECT_EQ(ws->GetFocusedView()->Report()->Name, "JB");
}

// LastAudit keeps a pointer to the audited view, which must not be used once the task is closed.
// The pointer is checked after the refused Reaudit, so the test does not say whether closing or
// repeating cleared it.
TEST_F(AuditCommandsTest, ReauditAfterTheTaskClosedNeverReachesItsView) {
  EXPECT_EQ(Run("AuditCurrentReport"), "false");
  EXPECT_NE(c->LastAudit.view, nullptr);
  ws->CloseTask();
  boxes.clear();
  EXPECT_EQ(Run("Reaudit"), "EXCEPTION 没有打开任务!");
  EXPECT_EQ(c->LastAudit.view, nullptr);
}

TEST_F(AuditCommandsTest, DockAuditFormIsStoredBothWays) {
  Run("DockAuditForm false");
  EXPECT_FALSE(ws->IsAuditFormDocked());
  // The default passed is the opposite of the expected value, so a setting that was never stored
  // would fail here. The check after docking again does the same with false.
  EXPECT_FALSE(core::GetRpProperty().getBool("dockAuditForm", true));
  // The command state is true for the direction that would change something: while undocked,
  // "true" is available and "false" is not.
  EXPECT_TRUE(c->GetCommandState(nullptr, "DockAuditForm true"));
  EXPECT_FALSE(c->GetCommandState(nullptr, "DockAuditForm false"));
  // Without a parameter the command toggles, here from undocked back to docked.
  Run("DockAuditForm");
  EXPECT_TRUE(ws->IsAuditFormDocked());
  EXPECT_TRUE(core::GetRpProperty().getBool("dockAuditForm", false));
  EXPECT_FALSE(c->GetCommandState(nullptr, "DockAuditForm true"));
}

TEST_F(AuditCommandsTest, ShowAuditFormAndTheNoteSwitch) {
  Run("ShowAuditForm true");
  EXPECT_TRUE(ws->IsAuditFormShown());
  Run("ShowAuditForm");
  EXPECT_FALSE(ws->IsAuditFormShown());
  // The starting value is read rather than assumed, since the bare command flips whatever is set.
  // The later calls with a word are checked against fixed values.
  const bool before = c->Task()->GetIgnoreAuditNoteExp();
  Run("ignoreauditnoteexpSwitch");
  EXPECT_NE(c->Task()->GetIgnoreAuditNoteExp(), before);
  EXPECT_TRUE(c->Task()->OptionsChanged);
  Run("ignoreauditnoteexpSwitch true");
  EXPECT_TRUE(c->Task()->GetIgnoreAuditNoteExp());
  Run("ignoreauditnoteexpSwitch no");
  EXPECT_FALSE(c->Task()->GetIgnoreAuditNoteExp());
}

TEST_F(AuditCommandsTest, AuditChildExpHandsThePageTheSelection) {
  std::vector<std::string> calls;
  c->SetPageScriptCall([&](const std::string&, const std::string& cmd, std::string&, const std::string& param) {
    // Calls named "exe" also arrive through this hook and are left out, so the list holds only
    // what the page is told besides them.
    if (cmd != "exe") calls.push_back(cmd + "|" + param);
  });
  Run("AuditChildExp");
  EXPECT_TRUE(calls.empty());  // the audit window is hidden
  // This audit fails and thereby shows the window, which the next AuditChildExp needs before it
  // calls the page.
  Run("AuditAllReport");
  Run("AuditChildExp");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "auditchild|auditinfo=;exp=;rec=false;rpt=JB");  // nothing selected
}

TEST_F(AuditCommandsTest, ExportAuditResultWritesTheListedResults) {
  const std::string file = "C:\\tasks\\out.txt";
  std::string proposed;
  std::vector<std::string> asked;
  // Replaces the fixture's answers for this test, so message boxes land in asked and not in boxes.
  // The save dialog is given a file name, and every other question gets IDNO, which declines
  // viewing the finished export. The previous provider is put back before the checks.
  win::AnswerProvider previous = win::SetAnswerProvider([&](win::Question& q) {
    asked.push_back(q.kind + ":" + q.text);
    if (q.kind == "SaveFile") {
      proposed = q.input;
      q.input = file;
      return win::IDOK;
    }
    return win::IDNO;
  });
  Run("ExportAuditResult");  // hidden window: nothing
  EXPECT_TRUE(asked.empty());
  Run("CalculateAll");
  Run("AuditAllReport err");  // passes: the window stays hidden
  Run("ShowAuditForm true");
  Run("ExportAuditResult");
  // Makes C1 stale again, so the next audit lists failures and there is something to export.
  Cell("JB", "C1").SetValue("0");
  Run("AuditAllReport err");
  Run("ExportAuditResult");
  win::SetAnswerProvider(previous);
  // The four questions in order: the passing audit's message, the refusal to export an empty list,
  // the save dialog and the completion question. The export with the window hidden and the failing
  // audit add none.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], "MessageBox:审核无误!");
  EXPECT_EQ(asked[1], "MessageBox:没有审核结果导出！");
  EXPECT_EQ(asked[2], "SaveFile:");
  EXPECT_EQ(asked[3], "MessageBox:导出完成，您需要查看吗?");
  EXPECT_EQ(proposed.rfind("审核结果", 0), 0u) << proposed;
  EXPECT_NE(proposed.find("_一号单位"), std::string::npos) << proposed;
  // ".txt" in lower case is no ".TXT": the extension goes behind it.
  std::string text = core::file2str(file + ".TXT");
  EXPECT_NE(text.find("JB"), std::string::npos);
  // No partial file may remain beside the finished export.
  EXPECT_FALSE(vcl::FileExists(file + ".TXT.part"));
}

}  // namespace
}  // namespace tw::host::testing

namespace tw::host::testing {
namespace {

// The repeat is tied to a record as well as a grid position: it runs only while the remembered row
// still shows the remembered record number.
TEST_F(AuditCommandsTest, AuditPlanarCurrentRowRemembersItsRowForReaudit) {
  ASSERT_TRUE(ws->GetTaskBook().ShowReport("SHMX"));
  auto* editor = dynamic_cast<view::TReportEditor2*>(ws->GetCurrentView());
  ASSERT_NE(editor, nullptr);
  model::IRpData2* rows = editor->GetReport2()->PlanarData();
  ASSERT_NE(rows, nullptr);
  rows->AppendRow();
  rows->SetStringByName("A2", "row");
  rows->Post();
  // The posted row has to reach the grid before row 0 can be tied to a record number. The
  // assertion below stops the test if it did not.
  editor->Grid().RefreshGrid();
  editor->Grid().Dataview().SetCapacity(5);
  editor->Grid().Dataview().LoadFirstPage();
  editor->Grid().SetCurrentRow(0);
  const int recNo = editor->Grid().GetRowRecNo(0);
  ASSERT_GE(recNo, 0);
  EXPECT_EQ(Run("AuditPlanarCurrentRow"), "true");
  EXPECT_EQ(c->LastAudit.command, "AuditPlanarCurrentRow");
  EXPECT_EQ(c->LastAudit.row, 0);
  EXPECT_EQ(c->LastAudit.recNo, recNo);
  EXPECT_EQ(c->LastAudit.view, editor);
  c->LastAudit.recNo = recNo + 1000;  // the row shows another record now
  // A known leftover is put into the result, so the empty answer shows that a repeat which does
  // not run leaves no older result behind.
  c->SetResult("unchanged");
  EXPECT_EQ(Run("Reaudit"), "");
  c->LastAudit.recNo = recNo;
  EXPECT_EQ(Run("Reaudit"), "true");
}

// The command needs both a unit that is not a base unit and a cell offering detail values. The
// conditions are added one at a time, and the cell's property alone leaves the command disabled.
TEST_F(AuditCommandsTest, ViewDetailAuditShowsTheDetailReportForTheFocusedIndicator) {
  model::TTask& task = *c->Task();
  // The command hands over the indicator through these task parameters, so they are added first
  // and read back at the end.
  for (const char* name : {"curzb", "curzboption"}) {
    auto param = std::make_unique<model::TRptParam>();
    param->LoadFromText(std::string("<rptparam>\r\nname=") + name + "\r\nparamtype=C\r\n</rptparam>");
    task.GetRptParams().Add(std::move(param));
  }
  view::TAbstractReportEditor* view = ws->GetCurrentView();
  ASSERT_NE(view, nullptr);
  view->SetFocusCell("A1");
  // A base unit, a cell without detail values and no indicator row: disabled, and nothing runs.
  EXPECT_FALSE(c->GetCommandState(nullptr, "ViewDetailAudit"));
  Run("ViewDetailAudit");
  EXPECT_EQ(ws->GetCurrentReportProxy()->GetRptName(), "JB");

  Cell("JB", "A1").SetPropText("canviewDetailValue=true\r\ncanviewDetailValueOption=zid=Z01");
  EXPECT_FALSE(c->GetCommandState(nullptr, "ViewDetailAudit"));  // still a base unit
  task.CurrentBbh.type_ = "9";
  EXPECT_TRUE(c->GetCommandState(nullptr, "ViewDetailAudit"));
  Run("ViewDetailAudit");
  // From the option "zid=Z01" the code after the equals sign becomes curzb, while curzboption
  // keeps the whole text.
  EXPECT_EQ(task.GetRptParamValue("curzb"), "Z01");
  EXPECT_EQ(task.GetRptParamValue("curzboption"), "zid=Z01");
  // SHMX is the planar report captioned 审核明细表.
  EXPECT_EQ(ws->GetCurrentReportProxy()->GetRptName(), "SHMX");
  // The streamed boxes.front() is evaluated only when the check fails, which means the list is not
  // empty.
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(AuditCommandsTest, ViewDetailAuditTakesTheIndicatorOfTheFocusedRow) {
  model::TTask& task = *c->Task();
  for (const char* name : {"curzb", "curzbcaption"}) {
    auto param = std::make_unique<model::TRptParam>();
    param->LoadFromText(std::string("<rptparam>\r\nname=") + name + "\r\nparamtype=C\r\n</rptparam>");
    task.GetRptParams().Add(std::move(param));
  }
  // Set from the start, so the refusal on D1 below comes from the missing indicator and not from
  // the kind of unit.
  task.CurrentBbh.type_ = "9";
  // Below JB's data row: an indicator-code heading, then the row of indicator 10001.
  model::TReport& jb = *task.FindReportProxy("JB")->GetReport();
  jb.SetRowCount(3);
  // Rows and columns count from 0, so {2, 0} is A3, {2, 1} is B3 and {2, 2} is C3. The heading in
  // A2 marks column A as the one holding indicator codes.
  const struct {
    int row, col;
    const char* text;
  } captions[] = {{1, 0, "指标编号"}, {2, 0, "10001"}, {2, 1, "营业收入"}, {2, 2, "-"}};
  for (const auto& k : captions)
    static_cast<model::TFixCell&>(jb.PlaceNewCell("", k.row, k.col)).SetPropText(std::string("Text=") + k.text);
  view::TAbstractReportEditor* view = ws->GetCurrentView();
  ASSERT_NE(view, nullptr);
  // The view takes in the added rows before the focus is moved to C3.
  view->RefreshLayout();
  view->SetFocusCell("D1");  // a data row without an indicator
  EXPECT_FALSE(c->GetCommandState(nullptr, "ViewDetailAudit"));
  Run("ViewDetailAudit");
  EXPECT_EQ(ws->GetCurrentReportProxy()->GetRptName(), "JB");
  // C3 itself holds only "-". The code 10001 and the caption must therefore come from A3 and B3 in
  // the same row.
  view->SetFocusCell("C3");
  EXPECT_TRUE(c->GetCommandState(nullptr, "ViewDetailAudit"));
  Run("ViewDetailAudit");
  EXPECT_EQ(task.GetRptParamValue("curzb"), "10001");
  EXPECT_EQ(task.GetRptParamValue("curzbcaption"), "营业收入");
  EXPECT_EQ(ws->GetCurrentReportProxy()->GetRptName(), "SHMX");
}

}  // namespace
}  // namespace tw::host::testing
