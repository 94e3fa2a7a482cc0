// Property, selection and script commands through the control over the road task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "host/commands/open_task_fixture.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/constants.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host::testing {
namespace {

using CellCommandsTest = OpenTaskTest;

TEST_F(CellCommandsTest, SetPropertyDottedFormsAndConditions) {
  // Pairs naming no report or no cell are passed over; the pairs after them still apply and
  // none of them becomes a task property.
  const int taskProperties = c->Task()->getPropertys().count();
  // The first pair names no report and the second no cell, yet the 8 and 9 behind them must be
  // stored. The property count taken before the command catches a failed pair that falls through
  // and is saved under its dotted name.
  EXPECT_EQ(Run("setproperty NOSUCH.A1.value=2;JB.NOCELL.value=1;JB.A1.value=8;JB.B1.value=9"), "");
  EXPECT_EQ(Stored("JB", "A1"), "8");
  EXPECT_EQ(Stored("JB", "B1"), "9");
  EXPECT_EQ(c->Task()->getPropertys().count(), taskProperties);
  EXPECT_TRUE(boxes.empty());
  // JB is not a variable-length list, so a data filter on it is refused. The boxes are cleared
  // afterwards so that the final check covers just the row condition.
  EXPECT_EQ(Run("setproperty JB.datafilter=A1>0"), "EXCEPTION 对变长表才能设置数据过滤条件");
  boxes.clear();
  // The value has an equals sign of its own. The pair must split at the first one, leaving
  // "JB.2=1>2" whole as the stored condition.
  Run("setproperty rowvisible=JB.2=1>2");
  EXPECT_EQ(c->Task()->VisibilityFormulas.rowVisibleHz, "JB.2=1>2");
  EXPECT_TRUE(c->Task()->OptionsChanged);
  EXPECT_EQ(Run("getproperty rowvisible"), "");  // a condition, no task property
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CellCommandsTest, GetSelectCellsOptions) {
  view::TAbstractReportEditor* view = ws->GetCurrentView();
  ASSERT_NE(view, nullptr);
  // Starting from no selection makes the expected lists exact: A1 and B1 and nothing left over
  // from the focus cell.
  view->UnselectAll();
  view->AddToSelection("A1");
  view->AddToSelection("B1");
  // By default the cells carry their report and are joined by commas. A1 and B1 are number cells,
  // so asking for type C leaves nothing.
  struct Case {
    std::string params, result;
  } cases[] = {{"", "JB->A1,JB->B1"},
               {"includeRpt=false;sep=|", "A1|B1"},
               {"includeRpt=false;celltypes=C", ""}};
  for (const Case& k : cases) EXPECT_EQ(Run("GetSelectCells " + k.params), k.result) << k.params;
  // Every view's selection: the other shown reports keep their focus cell selected.
  std::string all = Run("GetSelectCells allreport=true");
  // JB's cells may end the list or stand inside it, but the leading comma is required: some other
  // report's selection must come before them.
  EXPECT_TRUE(all.ends_with(",JB->A1,JB->B1") || all.find(",JB->A1,JB->B1,") != std::string::npos) << all;
}

TEST_F(CellCommandsTest, RunScriptRunsATaskCommandScriptInsideItsFolder) {
  // RunScript finds a script by its bare name in this folder, so "mark" means mark.spt here. A
  // script has no result to return through the command, which answers an empty text either way;
  // the file it writes is the proof that it ran.
  core::ForceDir(std::string(kRoadNrp) + "\\_script\\proc");
  core::str2file(
      "var l: TStringList;\r\nbegin\r\n  l := TStringList.Create;\r\n  l.Add('ran');\r\n"
      "  l.SaveToFile('" + std::string(kRoadNrp) + "\\ran.txt');\r\n  l.Free;\r\nend.\r\n",
      std::string(kRoadNrp) + "\\_script\\proc\\mark.spt");
  // A script the name would reach by climbing out of the script folder stays unrun.
  core::str2file(
      "var l: TStringList;\r\nbegin\r\n  l := TStringList.Create;\r\n  l.Add('out');\r\n"
      "  l.SaveToFile('" + std::string(kRoadNrp) + "\\out.txt');\r\n  l.Free;\r\nend.\r\n",
      std::string(kRoadNrp) + "\\mark.spt");
  OpenRoad();  // the task's scripts are read as it opens
  // From _script\proc both names climb to mark.spt in the task folder, this one by way of a detour
  // through proc that a check of the leading ".." alone would judge differently.
  EXPECT_EQ(Run("RunScript ..\\proc\\..\\..\\mark"), "");
  EXPECT_EQ(Run("RunScript ..\\..\\mark"), "");
  EXPECT_FALSE(vcl::FileExists(std::string(kRoadNrp) + "\\out.txt"));
  // ran.txt must be missing as well: a climbing name may not be cut down to its last part and run
  // the permitted "mark" instead.
  EXPECT_FALSE(vcl::FileExists(std::string(kRoadNrp) + "\\ran.txt"));
  EXPECT_EQ(Run("RunScript mark"), "");
  EXPECT_EQ(core::file2str(std::string(kRoadNrp) + "\\ran.txt"), "ran\r\n");
}

// The script writes down whether getPlugInServerCtrl gave it an object, since the test cannot look
// inside the running script. "client" means that the control's server client was handed on to the
// task's scripts.
TEST_F(CellCommandsTest, TaskScriptsReachTheControlsServerClient) {
  core::ForceDir(std::string(kRoadNrp) + "\\_script\\proc");
  core::str2file(
      "var l: TStringList;\r\nbegin\r\n  l := TStringList.Create;\r\n"
      "  if getPlugInServerCtrl = nil then l.Add('nil') else l.Add('client');\r\n"
      "  l.SaveToFile('" + std::string(kRoadNrp) + "\\server.txt');\r\n  l.Free;\r\nend.\r\n",
      std::string(kRoadNrp) + "\\_script\\proc\\server.spt");
  OpenRoad();
  EXPECT_EQ(Run("RunScript server"), "");
  EXPECT_EQ(core::file2str(std::string(kRoadNrp) + "\\server.txt"), "client\r\n");
}

}  // namespace
}  // namespace tw::host::testing

namespace tw::host::testing {
namespace {

TEST_F(CellCommandsTest, ASelectionReachesThePageAsCellSelected) {
  std::vector<std::string> calls;
  // The page callback gets many kinds of call, so the command name is checked and the parameter
  // kept for cellselected alone. It must be in place before the selection is made.
  c->SetPageScriptCall([&](const std::string&, const std::string& cmd, std::string&, const std::string& param) {
    if (cmd == "cellselected") calls.push_back(param);
  });
  view::TAbstractReportEditor* view = ws->GetCurrentView();
  ASSERT_NE(view, nullptr);
  view->SelectRect(win::RECT{0, 0, 100000, 100000});
  ASSERT_FALSE(calls.empty());
  // Searching backwards from position 0 can match only at the start, so this demands that the
  // parameter begins with the report's name.
  EXPECT_EQ(calls.back().rfind("JB->", 0), 0u) << calls.back();
}

TEST_F(CellCommandsTest, GetCellNameAnswersTheLastEditedCellUntilReset) {
  view::TAbstractReportEditor* view = ws->GetCurrentView();
  ASSERT_NE(view, nullptr);
  // Nothing is typed between beginning and ending the edit: completing an edit is enough to make
  // the cell the last edited one, even when its value stays the same.
  auto edit = [&](const std::string& name) {
    view->SetFocusCell(name);
    view->BeginEdit(view->GetFocusCell());
    view->EndEdit(true);
  };
  Run("resetCellName 1");
  EXPECT_EQ(Run("GetCellName"), "");
  edit("A1");
  EXPECT_EQ(Run("GetCellName"), "JB.A1");
  edit("D1");  // a text cell
  // A text cell gets the prefix "Other." in front of report and cell, while a number cell such as
  // A1 does not. LastEditedCellName holds the bare cell name in both cases.
  EXPECT_EQ(Run("GetCellName"), "Other.JB.D1");
  EXPECT_EQ(view::LastEditedCellName(), "D1");
  // Any other parameter clears the names and stops remembering them.
  Run("resetCellName");
  EXPECT_EQ(Run("GetCellName"), "");
  edit("A1");
  EXPECT_EQ(Run("GetCellName"), "");
  Run("resetCellName 1");
  edit("B1");
  EXPECT_EQ(Run("GetCellName"), "JB.B1");
}

// The questionnaire mark: JB's text cell D1 is the mark, XXB's B1 the completion flag.
class SubmitDcwjTagTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    // A unit whose code has 15 characters or more must submit its questionnaire.
    c->Task()->CurrentBbh.id = "110101199001011";
  }
  // In the settings dc names the questionnaire report, subcel its mark cell and dctag the cell of
  // the completion flag. That flag is looked up in XXB, not in the report dc names.
  void Configure(const std::string& settings) {
    c->Task()->AddProps().setValue("checkdcsubmit", settings);
  }
};

TEST_F(SubmitDcwjTagTest, EachMissingPieceSaysWhatIsMissing) {
  // The first unit code has 14 characters, one short of the limit, and is turned away before its
  // complete settings matter. Settings without dctag end the command silently. As the result is
  // empty in every case, the box is what tells the cases apart.
  struct Case {
    std::string unit, settings, box;
  } cases[] = {
      {"11010119900101", "dc=JB;subcel=D1;dctag=B1", "该用户无需提交调查问卷"},
      {"", "", "该任务没有配置问卷调查扩展参数"},
      {"", "dc=JB;subcel=D1", ""},
      {"", "dc=NOSUCH;subcel=D1;dctag=B1", "无法找到问卷调查表:NOSUCH"},
      {"", "dc=JB;subcel=Z9;dctag=B1", "无法找到问卷调查表上报标记表元:Z9"},
      {"", "dc=JB;subcel=D1;dctag=B1", "调查问卷尚未填写完整，请检查"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.settings);
    if (!k.unit.empty()) c->Task()->CurrentBbh.id = k.unit;
    Configure(k.settings);
    boxes.clear();
    EXPECT_EQ(Run("submitdcwjtag"), "");
    // An empty box text stands for no box at all; a list holding one empty string would not equal
    // the empty list of boxes.
    EXPECT_EQ(boxes, k.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.box});
    EXPECT_EQ(Stored("JB", "D1"), "");
    // The cases share one task, so the 15-character code is put back for the next case, which may
    // leave its unit empty to rely on it.
    c->Task()->CurrentBbh.id = "110101199001011";
  }
}

TEST_F(SubmitDcwjTagTest, ACompleteQuestionnaireIsMarkedWhenTheUserAgrees) {
  Configure("dc=JB;subcel=D1;dctag=B1");
  // The flag in XXB's B1 is what passes the completeness check; no answer in JB itself is needed.
  Run("SetCellValue rpt=XXB;cell=B1;value=1");
  // The same command runs twice, first with No and then with Yes, so the untouched D1 after the
  // first run shows that the mark is written after the answer and not before the question.
  answers = {win::IDNO};
  Run("submitdcwjtag");
  EXPECT_EQ(boxes, std::vector<std::string>{"您的调查问卷已填写完整，提交后将不能再修改，是否继续?"});
  EXPECT_EQ(Stored("JB", "D1"), "");
  answers = {win::IDYES};
  Run("submitdcwjtag");
  EXPECT_EQ(Stored("JB", "D1"), "true");
}

}  // namespace
}  // namespace tw::host::testing
