// The workspace and its sheets as scripts see them, tried from C++: tasks shown through the
// hidden loader (a second task too), the list of tasks following closes, periods and units,
// sheets over the views that refuse once their view is gone, commands.
#include <gtest/gtest.h>

#include <string>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "support/recording_commander.h"
#include "view/book/tab_set.h"
#include "view/workspace/script_workspace.h"
#include "view/workspace/workspace_fixture.h"
#include "support/test_paths.h"

namespace tw::view::testing {
namespace {

// Drives the script interfaces on the workspace that WorkspaceTest supplies and compares their
// answers with the workspace's own state. Raised turns a core::Exception into its text, so a
// refusal and a success are both checked as plain strings. Tests start without a task, show one
// from its folder, or call OpenWithUnits first when they need units and sheets. Sheets are
// reference-counted handles over the open task's views, so a handle can outlive the view it works
// on.
class ScriptWorkspaceTest : public WorkspaceTest {
 protected:
  IWorkSpace& Api() { return ws->GetWorkSpaceIntf(); }
  static std::string Raised(const std::function<void()>& call) {
    try {
      call();
    } catch (const core::Exception& e) {
      return e.what();
    }
    return "<none>";
  }
};

TEST_F(ScriptWorkspaceTest, WithoutATaskTheUnitOperationsRaise) {
  TScriptBbh bbh;
  EXPECT_EQ(Raised([&] { Api().getBbq(); }), "No Task is Open!");
  EXPECT_EQ(Raised([&] { Api().getCurrentBbh(bbh); }), "No Task is Open!");
  EXPECT_EQ(Raised([&] { Api().locateBbh(bbh); }), "No Task is Open!");
  EXPECT_EQ(Raised([&] { Api().getSelectedBbhCount(); }), "to do");
  EXPECT_EQ(Raised([&] { Api().getBbhByBookmark(1, bbh); }), "to do");
  EXPECT_EQ(Raised([&] { Api().getCurrentSheet(); }), "Sheet不存在！");
  // From here the calls answer with null or an empty text instead of raising, so a script has to
  // test the result.
  EXPECT_EQ(Api().getTask(), nullptr);
  EXPECT_EQ(Api().openTask(kRoadDir, false), nullptr);
  EXPECT_EQ(Api().doCommand("x", "y"), "");
}

TEST_F(ScriptWorkspaceTest, ShowTaskAndCloseKeepTheListTrue) {
  Api().showTask(kRoadDir);
  ASSERT_TRUE(ws->HasTask());
  // The listed count is read from the implementing class; the unchecked cast relies on
  // GetWorkSpaceIntf returning a TWorkSpace.
  auto& api = static_cast<TWorkSpace&>(Api());
  EXPECT_EQ(api.ListedTaskCount(), 1);
  EXPECT_EQ(Api().getTask()->getName(), ws->Task()->Name);
  // A close of the workspace's task takes it off the list at once.
  ASSERT_TRUE(ws->CloseTask());
  EXPECT_EQ(api.ListedTaskCount(), 0);
  // Showing the folder again loads it anew.
  Api().showTask(kRoadDir);
  ASSERT_TRUE(ws->HasTask());
  Api().showTask(kRoadDir);  // the shown task of that folder: stays
  EXPECT_TRUE(ws->HasTask());
  Api().closeTask("C:\\tasks\\elsewhere");
  EXPECT_TRUE(ws->HasTask());
  // A trailing backslash still names the shown folder, so the folders cannot be compared as raw
  // text.
  Api().closeTask(std::string(kRoadDir) + "\\");
  EXPECT_FALSE(ws->HasTask());
  EXPECT_EQ(api.ListedTaskCount(), 0);
}

TEST_F(ScriptWorkspaceTest, ASecondTaskReplacesTheFirst) {
  // The copy has the same content under another folder, which leaves TaskDir as the way to tell
  // the two tasks apart.
  ASSERT_TRUE(core::ShellCopyOrMove(std::string(TW_FIXTURES_DIR) + "/road", "C:\\tasks\\road2", false));
  Api().showTask(kRoadDir);
  EXPECT_EQ(ws->Task()->TaskDir, kRoadDir);
  Api().showTask("C:\\tasks\\road2");
  ASSERT_TRUE(ws->HasTask());
  EXPECT_EQ(ws->Task()->TaskDir, "C:\\tasks\\road2");
  // One, not two: the first task left the list when the second was shown.
  EXPECT_EQ(static_cast<TWorkSpace&>(Api()).ListedTaskCount(), 1);
}

TEST_F(ScriptWorkspaceTest, PeriodsUnitsAndCommands) {
  OpenWithUnits();
  EXPECT_EQ(Api().getBbq(), kRoadBbq);
  TScriptBbh bbh;
  EXPECT_TRUE(Api().getCurrentBbh(bbh));
  EXPECT_EQ(bbh.userid, "H1");
  EXPECT_TRUE(Api().locateBbh(TScriptBbh{"U2", "", "0", ""}));
  EXPECT_EQ(CurrentUnit(), "U2");
  // A unit that is not there gives false, not an exception.
  EXPECT_FALSE(Api().locateBbh(TScriptBbh{"U9", "", "0", ""}));
  Api().setBbq("202406--");
  EXPECT_EQ(Api().getBbq(), "202406--");
  tw::testing::TRecordingCommander commander;
  // A reply that begins with EXCEPTION reaches the script as ordinary text; doCommand does not
  // raise it.
  commander.reply = "EXCEPTION 失败";
  ws->SetCommander(&commander);
  EXPECT_EQ(Api().doCommand("Calc", "all=true"), "EXCEPTION 失败");
  EXPECT_EQ(commander.Commands(), (std::vector<std::string>{"Calc all=true"}));
  // The commander is a local, so the workspace must let go of its pointer before the test body
  // ends.
  ws->SetCommander(nullptr);
}

TEST_F(ScriptWorkspaceTest, SheetsWorkOnTheirViewsAndRefuseOnceTheyAreGone) {
  OpenWithUnits();
  ws->ChangeBbh("U1", "0");
  // This reference is kept past the task's close, which the last check needs.
  core::Ref<IReportSheet> jb = Api().getSheet("jb");
  ASSERT_TRUE(jb);
  // Names match without regard to case, and asking again gives an equal reference.
  EXPECT_EQ(Api().getSheet("JB"), jb);
  EXPECT_EQ(Api().getSheet("NOSUCH"), nullptr);
  jb->setCellValue("A1", "12", false);
  EXPECT_EQ(jb->getCellValue("A1"), "12");
  EXPECT_EQ(jb->getReport()->getName(), "JB");
  jb->selectCell("A1");
  // Selecting adds to the selection, hence the count of two below.
  jb->selectCell("B1");
  EXPECT_EQ(jb->getSelectedCellCount(), 2);
  EXPECT_TRUE(jb->isSelected("B1"));
  jb->clearSelectList();
  EXPECT_EQ(jb->getSelectedCellCount(), 0);
  jb->setFixRowCol(0, 1);
  EXPECT_EQ(jb->getFixCol(), 1);

  Api().setCurrentSheet("BB");
  EXPECT_EQ(ws->GetTabset().GetCurrentReportName(), "BB");
  EXPECT_EQ(Api().getCurrentSheet()->getReport()->getName(), "BB");
  // An unknown name is passed over without an exception, unlike getCurrentSheet with no sheet to
  // give.
  EXPECT_EQ(Raised([&] { Api().setCurrentSheet("NOSUCH"); }), "<none>");

  ASSERT_TRUE(ws->CloseTask());
  // The handle itself is still held here; its view is gone, and the call reports that by raising.
  EXPECT_EQ(Raised([&] { jb->getCellValue("A1"); }), "Sheet不存在！");
}

TEST_F(ScriptWorkspaceTest, GridSheetsReadAndWriteTheRowsOfAVariableLengthReport) {
  OpenWithUnits();
  ws->ChangeBbh("U1", "0");
  model::IRpData2& rows = FillBbRows();
  Api().setCurrentSheet("BB");
  core::Ref<IReportSheet> bb = Api().getSheet("BB");
  ASSERT_TRUE(bb);
  bb->refreshGridCurPageData();
  // The grid reads the rows it shows when it paints.
  win::PumpMessages();
  win::PaintNow(form->Handle());
  win::PumpMessages();
  EXPECT_EQ(bb->getGridCellValue(0, 0), "01");
  EXPECT_EQ(bb->getGridCellValue(1, 1), "-3");
  bb->setGridCellValue(1, 1, "8", true);
  bb->refreshGridRow(1);
  EXPECT_EQ(bb->getGridCellValue(1, 1), "8");
  // A position outside the filled grid reads as empty text.
  EXPECT_EQ(bb->getGridCellValue(9, 9), "");
  // By record: a number cell takes the number, a text that is no number as 0; an unreachable
  // record raises.
  const int second = ws->Task()->FindReportProxy("BB")->GetPlanarData()->GetRecNo();
  // Moves the rows to the record before reading, so the write is checked in the data and not in
  // the grid's cells. The rows stay on that record afterwards.
  auto valueOf = [&](int record) {
    rows.SetRecNo(record);
    return rows.GetStringByName("B2");
  };
  bb->SetRowCellValue("B2", "12", true, second);
  EXPECT_EQ(valueOf(second), "12");
  bb->SetRowCellValue("B2", "abc", true, second);
  EXPECT_EQ(valueOf(second), "0");
  EXPECT_EQ(Raised([&] { bb->SetRowCellValue("B2", "1", true, 99999); }), "无法定位到有效的记录位置！");
  const win::POINT at = bb->getGridSelectedRowCol();
  EXPECT_GE(at.y, 0);
  EXPECT_FALSE(bb->isRecordSelected(12345));
  // A fixed report's sheet has no grid.
  EXPECT_EQ(Api().getSheet("JB")->getGridSelectedRowCol().x, -1);
}

}  // namespace
}  // namespace tw::view::testing
