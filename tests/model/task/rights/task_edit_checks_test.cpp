// Whether a cell may be edited: the summary-unit rule, permissions, cell conditions, both lock
// sources, query-by-example mode and the scripts' say; and the names the lock information
// lists for a whole report.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/lock_info.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/loaded_task.h"
#include "model/task/task_scripts_seam.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// Asks the task whether cells A1 and B1 of report JB may be edited while options, lock text,
// formulas, permissions or scripts change. The fixture adds the summary unit S9 but selects the
// ordinary unit U1, so a test starts from an editable state and switches units only when it needs
// to. CanEditScripts takes the place of the task's scripts: it notes the answer reached so far and
// puts its own in its place. It is a local object of the tests, so they detach it from the task
// before they end.
class CanEditScripts : public ITaskScripts {
 public:
  // Only this one event is announced, so Runs counts nothing but questions about editing a cell.
  bool HasEvent(const std::string& object, const std::string& event) override {
    return object == "onEditReport" && event == "onCanEditCell";
  }
  void Run(const std::string&, const std::string&, TScriptEventArgs& args) override {
    ++Runs;
    // The flag is read before it is overwritten; the other way round, Seen would merely repeat
    // Answer.
    Seen = args.Flag("canedit");
    args.Flag("canedit") = Answer;
  }
  bool Answer = true;
  bool Seen = false;
  int Runs = 0;
};

class TaskEditChecksTest : public LoadedTaskTest {
 protected:
  void SetUp() override {
    LoadedTaskTest::SetUp();
    task_.AddBbhFields(kBbq, "S9", "9", "汇总单位", "");
    task_.SelectBbh(kBbq, "U1", "0");
    report_ = task_.FindReport("JB");
  }
  // ConditionsAndQueryMode turns query mode on and does not turn it off itself, so the reset is
  // done here, where it also happens after a failed assertion.
  void TearDown() override {
    QueryInputMode = false;
    LoadedTaskTest::TearDown();
  }
  // Goes from the data cell to the context cell that the report's drawing holds for it, since that
  // is what CanEditCell takes. The reason is overwritten on every call and is empty when the task
  // gave none.
  bool CanEdit(const char* cell, std::string* reason = nullptr) {
    TContextCell* shown = report_->GetDraw().FindContextCell(report_->FindDataCell(cell));
    EXPECT_NE(shown, nullptr);
    std::string text;
    const bool ok = task_.CanEditCell(*shown, text);
    if (reason) *reason = text;
    return ok;
  }
  TReport* report_ = nullptr;
};

// In the summary unit S9 the number A1 is closed and the text B1 stays open. Three settings each
// open A1 again: the option canUpdateHzUserData, SummaryEdit, and IsAutoSum turned off for the
// report. Each is undone before the next is tried, so that only one can be the cause.
TEST_F(TaskEditChecksTest, SummaryUnitsKeepSummedNumbers) {
  EXPECT_TRUE(CanEdit("A1"));
  task_.SelectBbh(kBbq, "S9", "9");
  EXPECT_FALSE(CanEdit("A1"));
  EXPECT_TRUE(CanEdit("B1"));  // a text cell is not summed
  EXPECT_TRUE(task_.IsSummedCellOfSummaryUnit(*report_, *report_->FindDataCell("A1")));
  EXPECT_FALSE(task_.IsSummedCellOfSummaryUnit(*report_, *report_->FindDataCell("B1")));
  // IsCellFormulaEnabled changes the flag it is given, so it has to start as true for a refusal to
  // show.
  bool enabled = true;
  task_.IsCellFormulaEnabled(*report_, *report_->FindDataCell("A1"), enabled);
  EXPECT_FALSE(enabled);
  task_.Options().setValue("canUpdateHzUserData", "true");
  EXPECT_TRUE(CanEdit("A1"));
  enabled = true;
  task_.IsCellFormulaEnabled(*report_, *report_->FindDataCell("A1"), enabled);
  EXPECT_TRUE(enabled);
  task_.Options().setValue("canUpdateHzUserData", "false");
  task_.SummaryEdit = true;
  EXPECT_TRUE(CanEdit("A1"));
  task_.SummaryEdit = false;
  task_.FindReportProxy("JB")->IsAutoSum = false;
  EXPECT_TRUE(CanEdit("A1"));
}

// lockbbh=0 locks the whole unit and lockbbh=1 leaves it open; cells and allcell name the
// exceptions to that. So "lockbbh=0;jb.cells=A1" opens A1 and keeps B1 locked, while the same list
// after lockbbh=1 locks A1 alone. An empty text locks nothing.
TEST_F(TaskEditChecksTest, LockInformationOfTheUnit) {
  struct Case {
    const char* text;
    bool a1Locked, b1Locked;
  } cases[] = {{"", false, false},
               {"lockbbh=0", true, true},
               {"lockbbh=0;jb.cells=A1", false, true},
               {"lockbbh=1;jb.cells=A1", true, false},
               {"lockbbh=1;jb.allcell=true", true, true},
               {"lockbbh=0;jb.allcell=true", false, false}};
  for (const Case& c : cases) {
    task_.LockInfo().SetText(c.text);
    EXPECT_EQ(task_.IsCellLockedByLockInfo("JB", "A1"), c.a1Locked) << c.text;
    EXPECT_EQ(task_.IsCellLockedByLockInfo("jb", "B1"), c.b1Locked) << c.text;
    std::string reason;
    EXPECT_EQ(CanEdit("A1", &reason), !c.a1Locked) << c.text;
    EXPECT_EQ(reason, c.a1Locked ? "锁定状态不能编辑！" : "") << c.text;
  }
  // The last text of the table, with lockbbh=0, is still set here, yet an unknown report does not
  // count as locked.
  EXPECT_FALSE(task_.IsCellLockedByLockInfo("NOPE", "A1"));
  EXPECT_FALSE(task_.IsCellLockedByLockInfo("JB", "Z9"));
  EXPECT_EQ(task_.ListReportDataCellNames("JB"), "A1,B1");
}

TEST_F(TaskEditChecksTest, ConditionsAndQueryMode) {
  report_->BalanceFlag = false;
  // A formula of blanks alone counts as no condition.
  task_.VisibilityFormulas.cellEditHz = "   ";
  EXPECT_TRUE(task_.EvalCellEditCondition("JB", "A1"));
  // Without a formula manager a condition gives '': not "F", so editing is forbidden.
  task_.VisibilityFormulas.cellEditHz = "e(@rpt,@cell)";
  EXPECT_FALSE(task_.EvalCellEditCondition("JB", "A1"));
  EXPECT_FALSE(CanEdit("A1"));
  // The refusing condition above stays in force, and the scripts would refuse as well, so the
  // permission that follows can come only from query mode.
  QueryInputMode = true;
  CanEditScripts scripts;
  scripts.Answer = false;
  task_.SetScripts(&scripts);
  EXPECT_TRUE(CanEdit("A1"));
  EXPECT_EQ(scripts.Runs, 0);  // query mode answers before the scripts
  task_.SetScripts(nullptr);
}

// Both directions are tried: a locked cell reaches the scripts as false and leaves as true, then
// an unlocked one arrives as true and leaves as false.
TEST_F(TaskEditChecksTest, TheScriptsHaveTheLastWord) {
  CanEditScripts scripts;
  task_.SetScripts(&scripts);
  task_.LockInfo().SetText("lockbbh=0");
  EXPECT_TRUE(CanEdit("A1"));  // even a locked cell
  EXPECT_FALSE(scripts.Seen);
  scripts.Answer = false;
  task_.LockInfo().SetText("");
  EXPECT_FALSE(CanEdit("A1"));
  EXPECT_TRUE(scripts.Seen);
  task_.SetScripts(nullptr);
}

TEST_F(TaskEditChecksTest, PermissionsRefuseWithoutReason) {
  // R=3 names a cell by its id, not its name: A1 of JB has id 3 and becomes read-only, while B1
  // with id 4 falls under DEFAULT=W.
  task_.Permission().SetPermissionText("cells:JB.R=3;JB.DEFAULT=W\r\ntable:W=JB");
  // Starting from "x" shows that the empty reason was really written by the call.
  std::string reason = "x";
  EXPECT_FALSE(CanEdit("A1", &reason));
  EXPECT_EQ(reason, "");
  EXPECT_TRUE(CanEdit("B1"));
  EXPECT_TRUE(task_.CanEditCell(*report_, "B1"));
  EXPECT_FALSE(task_.CanEditCell(*report_, "A1"));
  EXPECT_TRUE(task_.CanEditCell(*report_, "B9"));  // no such data cell: nothing to refuse
}

}  // namespace
}  // namespace tw::model
