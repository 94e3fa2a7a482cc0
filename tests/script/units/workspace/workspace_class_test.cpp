// TWorkSpace and TReportSheet from scripts: the road task shown in a headless workspace, scripts
// run with that task as their context reach it through getWorkSpace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "core/plugin_folder.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "script/script_engine.h"
#include "script/script_test_kit.h"
#include "platform/win/win.h"
#include "support/recording_commander.h"
#include "ui/ui_fixture.h"
#include "picture_ink.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/book/tab_set.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/script_workspace.h"
#include "view/workspace/workspace_fixture.h"

namespace tw::script::testing {
namespace {

struct ExprCase {
  std::string body;  // statements over ws (TWorkSpace), ending in Note calls
  // Expected notes in the order they are recorded. Run adds any error text as a last entry, so an
  // unexpected exception makes the comparison fail too.
  std::vector<std::string> notes;
};

// Goes in front of every body, which can therefore use these variables without declaring them. B
// and N turn a Boolean and an object reference into short texts that Note can record.
constexpr const char* kDecls =
    "var ws :TWorkSpace; sh, sh2 :TReportSheet; bh :TBbh; p :TPoint; r :TRect;\r\n"
    "function B(v :boolean):string; begin if v then Result := 'T' else Result := 'F'; end;\r\n"
    "function N(o :TObject):string; begin if o = nil then Result := 'nil' else Result := 'obj'; end;\r\n";

// Each test works on one workspace that lives through all of its Run calls. What a script changes
// there, such as the current sheet, the unit or a cell's value, is still in place for the next Run
// in the same test.
class WorkSpaceClassTest : public view::testing::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    OpenWithUnits();
    // Fixes the starting unit. The first cases rely on it when they expect U1 of type 0 as the
    // current one.
    ws->ChangeBbh("U1", "0");
  }
  // Runs the body after ws := getWorkSpace; the notes, then the run's messages if any.
  std::vector<std::string> Run(const std::string& body, void* context = nullptr, bool useTask = true) {
    RegisterTestKit();
    Notes().clear();
    // A new engine for each call: script variables start afresh, so a body has to fetch its sheet
    // again even when an earlier one already did.
    TScriptEngine engine;
    // With useTask false the untyped pointer is cast without a check, so it must be a TTask* or
    // null; null means a script without a task.
    engine.SetContext(useTask ? ws->Task() : static_cast<model::TTask*>(context));
    const std::string text = std::string(kDecls) + "begin\r\nws := getWorkSpace;\r\n" + body + "\r\nend.\r\n";
    EXPECT_TRUE(engine.Compile(text)) << engine.MessagesText();
    engine.Run();
    std::vector<std::string> notes = Notes();
    if (!engine.MessagesText().empty()) notes.push_back(engine.MessagesText());
    return notes;
  }
  // The message the statement raises into the script, "" when none.
  std::string Failure(const std::string& statement) {
    // The '!' marks notes written by the handler. An error outside the try block, or a statement
    // that raises nothing, leaves no marked note and gives "".
    const std::vector<std::string> notes =
        Run("try " + statement + "; except on E: Exception do Note('!' + E.Message); end;");
    return notes.size() == 1 && notes[0][0] == '!' ? notes[0].substr(1) : "";
  }
  // Reads the report's own data without going through a sheet, so it shows whether a script's edit
  // reached the model. "<no data>" keeps a report of another kind apart from an empty value. The
  // report must exist in the task.
  std::string ModelValue(const std::string& report, const std::string& cell) {
    auto* data = dynamic_cast<model::TDataReport*>(ws->Task()->FindReportProxy(report)->GetReport());
    return data ? data->GetStringByName(cell) : "<no data>";
  }
};

TEST_F(WorkSpaceClassTest, WorkspaceMembersAnswerAsTheWorkspace) {
  // The cases run in this order on one workspace, and their effects stay. bm is 7 after
  // getCurrentBbh because that call fills id, type_ and upid but leaves the script's bm alone.
  // 'jb' finds the JB sheet, so case does not matter, while an unknown name gives nil from
  // getSheet and is ignored by setCurrentSheet.
  const std::vector<ExprCase> cases = {
      {"Note(ws.getBbq);", {"202405--"}},
      {"bh.bm := 7; Note(B(ws.getCurrentBbh(bh))); Note(bh.id + '/' + bh.type_ + '/' + bh.upid); Note(IntToStr(bh.bm));",
       {"T", "U1/0/U0", "7"}},
      {"bh.id := 'U2'; bh.type_ := '0'; Note(B(ws.locateBbh(bh))); ws.getCurrentBbh(bh); Note(bh.id);", {"T", "U2"}},
      {"bh.id := 'U9'; bh.type_ := '0'; Note(B(ws.locateBbh(bh)));", {"F"}},
      {"Note(B(ws.getTask.getCaption = getCurrentTask.getCaption));", {"T"}},
      {"Note(N(ws.openTask('C:\\tasks\\road', true)));", {"nil"}},
      {"Note(N(ws.getSheet('jb'))); Note(N(ws.getSheet('NOSUCH')));", {"obj", "nil"}},
      {"Note(N(ws.getSheet('JB').getDrawobj));", {"obj"}},
      {"ws.setCurrentSheet('BB'); Note(ws.getCurrentSheet.getReport.getName);", {"BB"}},
      {"ws.setCurrentSheet('NOSUCH'); ws.setUserDisplayMode('x'); ws.refresh; ws.refreshTabset; Note('ok');", {"ok"}},
      {"ws.setCurrentSheet('JB'); Note(ws.getFocusSheet.getReport.getName);", {"JB"}},
      // Last: the workspace stays on the other period.
      {"ws.setBbq('202406--'); Note(ws.getBbq);", {"202406--"}},
  };
  for (const ExprCase& c : cases) EXPECT_EQ(Run(c.body), c.notes) << c.body;
}

TEST_F(WorkSpaceClassTest, DeclaredOnlyMembersRaiseToDo) {
  // One run for each statement, since an exception leaves the try block and would hide the
  // statements after it.
  for (const char* statement : {"ws.getSelectedBbhCount", "ws.getSelectedBbhBookmark(0)", "ws.getSelectedBbh(0, bh)",
                                 "ws.getBbhByBookmark(1, bh)"})
    EXPECT_EQ(Failure(statement), "to do") << statement;
}

TEST_F(WorkSpaceClassTest, NoWorkspaceShowsATaskWithoutOne) {
  // The script context is null here, and getWorkSpace answers nil instead of raising.
  EXPECT_EQ(Run("Note(N(ws));", nullptr, false), (std::vector<std::string>{"nil"}));
}

TEST_F(WorkSpaceClassTest, DoCommandAnswersTheCommanderAndSwallowsEscapingErrors) {
  tw::testing::TRecordingCommander commander;
  // A reply is plain text to doCommand: even one starting with "EXCEPTION" is returned to the
  // script unchanged.
  commander.reply = "EXCEPTION 失败";
  ws->SetCommander(&commander);
  EXPECT_EQ(Run("Note(ws.doCommand('Calc', 'all=true'));"), (std::vector<std::string>{"EXCEPTION 失败"}));
  EXPECT_EQ(commander.Commands().back(), "Calc all=true");

  // From here on the commander fails instead of replying. In both runs below the script continues
  // and gets an empty string; they differ in whether the user is shown the error.
  commander.failure = "坏了";
  EXPECT_EQ(Run("Note('[' + ws.doCommand('Calc', 'x ignoreErr=true') + ']');"), (std::vector<std::string>{"[]"}));
  EXPECT_TRUE(asked.empty());
  // The flag is read only after the first blank: a whole-parameter flag still shows the error.
  EXPECT_EQ(Run("Note('[' + ws.doCommand('Calc', 'ignoreErr=true') + ']');"), (std::vector<std::string>{"[]"}));
  ASSERT_EQ(asked.size(), 1u);
  // The shown text is the command, a colon, the parameters and the error, joined without blanks.
  EXPECT_EQ(asked[0], "Calc:ignoreErr=true坏了");
  // The workspace was given a pointer to a local object, so it is detached before that object goes
  // out of scope.
  ws->SetCommander(nullptr);
}

TEST_F(WorkSpaceClassTest, SheetEditsSelectsZoomsAndFreezes) {
  // Selecting A1, B1 and A1 again gives a count of 2: a repeated selection neither adds an entry
  // nor removes one, and index 1 is B1. JB has no grid, so the grid calls at the end do nothing:
  // the position is -1,-1, the grid value is empty, and A1 still holds 12 after setGridCellValue
  // tried to store 9.
  const std::vector<std::string> notes = Run(
      "sh := ws.getSheet('JB');\r\n"
      "sh.setCellValue('A1', '12'); sh.post; Note(sh.getCellValue('A1'));\r\n"
      "sh.selectCell('A1'); sh.selectCell('B1'); sh.selectCell('A1');\r\n"
      "Note(IntToStr(sh.getSelectedCellCount) + B(sh.isSelected('B1')) + B(sh.isSelected('C1')));\r\n"
      "Note(sh.getSelectedCell(1).getName);\r\n"
      "sh.clearSelectList; Note(IntToStr(sh.getSelectedCellCount));\r\n"
      "sh.setFixRowCol(1, 1); Note(B(sh.hasFixRowcol) + IntToStr(sh.getFixRow) + IntToStr(sh.getFixCol));\r\n"
      "sh.setFocusedCell('B1'); Note(sh.getFocusedCell.getName);\r\n"
      "sh.zoomTo('150'); sh.zoomin; sh.zoomout; sh.zoomauto; sh.EnsureVisibleName('B1'); sh.repaint;\r\n"
      "p := sh.getGridSelectedRowCol; Note(IntToStr(p.x) + ',' + IntToStr(p.y));\r\n"
      "sh.setGridCellValue(0, 0, '9', true); Note('[' + sh.getGridCellValue(0, 0) + ']' + B(sh.isRecordSelected(1)));\r\n"
      "Note(sh.getCellValue('A1'));");
  EXPECT_EQ(notes, (std::vector<std::string>{"12", "2TF", "B1", "0", "T11", "B1", "-1,-1", "[]F", "12"}));
  // The sheet's answer alone could come from the editor, so the posted value is also read from the
  // report's data.
  EXPECT_EQ(ModelValue("JB", "A1"), "12");
}

// The editor's checks hold for a script as for typing: a refused cell keeps its value.
TEST_F(WorkSpaceClassTest, RefusedEditKeepsTheValue) {
  core::Ref<view::IReportSheet> sheet = ws->GetWorkSpaceIntf().getSheet("JB");
  ASSERT_TRUE(sheet);
  // The cast goes to a reference, so a sheet of another class would throw here rather than leave a
  // null pointer for the lines below.
  view::TAbstractReportEditor* jb = &dynamic_cast<view::TReportSheet&>(*sheet).View();
  // Stands in for the host's check: it lets edits through except in B1, where it clears ok and
  // gives a reason.
  jb->OnCanChangeCell = [](view::TAbstractReportEditor*, model::TContextCell& cell, std::string& reason, bool,
                           bool& ok) {
    if (cell.GetName() == "B1") ok = false, reason = "locked";
  };
  // The refusal raises nothing in the script: A1 takes 3, B1 stays empty, and the joined text is
  // "3|".
  EXPECT_EQ(Run("sh := ws.getSheet('JB');\r\n"
                "sh.setCellValue('A1', '3'); sh.setCellValue('B1', '4'); sh.post;\r\n"
                "Note(sh.getCellValue('A1') + '|' + sh.getCellValue('B1'));"),
            (std::vector<std::string>{"3|"}));
  EXPECT_EQ(ModelValue("JB", "B1"), "");
  jb->OnCanChangeCell = nullptr;
}

TEST_F(WorkSpaceClassTest, SheetsOfAClosedTaskRaiseAndCurrentSheetsAreNew) {
  // Two calls of getCurrentSheet give two objects, so comparing them answers F. The task is closed
  // under a path in different letter case. After that, a sheet the script still holds and a new
  // request for the current sheet both raise the same message.
  const std::vector<std::string> notes = Run(
      "sh := ws.getCurrentSheet; sh2 := ws.getCurrentSheet; Note(B(sh = sh2));\r\n"
      "ws.closeTask('c:\\tasks\\ROAD'); Note(N(ws.getTask));\r\n"
      "try sh.getCellValue('A1'); except on E: Exception do Note(E.Message); end;\r\n"
      "try ws.getCurrentSheet; except on E: Exception do Note(E.Message); end;");
  EXPECT_EQ(notes, (std::vector<std::string>{"F", "nil", "Sheet不存在！", "Sheet不存在！"}));
  EXPECT_FALSE(ws->HasTask());
}

TEST_F(WorkSpaceClassTest, CloseTaskOfAnUnlistedFolderDoesNothing) {
  // Closing a folder that is not open is no error and leaves the road task open: getTask still
  // gives an object.
  EXPECT_EQ(Run("ws.closeTask('C:\\tasks\\other'); Note(N(ws.getTask));"), (std::vector<std::string>{"obj"}));
  EXPECT_TRUE(ws->HasTask());
}

TEST_F(WorkSpaceClassTest, GridSheetOfAVariableLengthReportReadsAndWritesRows) {
  model::IRpData2& rows = FillBbRows();
  // The grid's values are read in a later Run, because the window has to paint between loading the
  // page and asking for cells.
  EXPECT_EQ(Run("ws.setCurrentSheet('BB'); ws.getSheet('BB').refreshGridCurPageData; Note('ok');"),
            (std::vector<std::string>{"ok"}));
  // The grid reads the rows it shows when it paints.
  win::PumpMessages();
  win::PaintNow(form->Handle());
  win::PumpMessages();
  // Rows and columns count from 0, and a position outside the data, here (9, 9), reads as empty
  // instead of failing. The first note is therefore "01", "-3" and nothing. An unknown record
  // number such as 12345 is simply not selected.
  EXPECT_EQ(Run("sh := ws.getSheet('BB');\r\n"
                "Note(sh.getGridCellValue(0, 0) + '|' + sh.getGridCellValue(1, 1) + '|' + sh.getGridCellValue(9, 9));\r\n"
                "sh.setGridCellValue(1, 1, '8', true); sh.refreshGridRow(1); Note(sh.getGridCellValue(1, 1));\r\n"
                "p := sh.getGridSelectedRowCol; Note(B(p.y >= 0) + B(sh.isRecordSelected(12345)));"),
            (std::vector<std::string>{"01|-3|", "8", "TF"}));
  // Grid row 1 is the second record, hence First and then Next before the stored value is
  // compared.
  rows.First();
  rows.Next();
  EXPECT_EQ(rows.GetStringByName("B2"), "8");
}

// A script's row value keeps the conversions of its road: a number field takes a text that is
// no number as 0 (the script goes on), a text field keeps what fits its GBK bytes and the cut
// is logged with the whole value.
TEST_F(WorkSpaceClassTest, RowValuesOfAScriptTakeTheirRoadsConversions) {
  model::IRpData2& rows = FillBbRows();
  // Four bytes hold two Chinese characters in GBK. The three characters written below need six, so
  // the last one is cut.
  ws->Task()->FindReportProxy("BB")->GetReport()->FindDataCell("A2")->SetDataLen(4);
  core::ReleaseLogger();  // the log of this test's folder
  Run("ws.setCurrentSheet('BB'); ws.getSheet('BB').refreshGridCurPageData;");
  win::PumpMessages();
  win::PaintNow(form->Handle());
  win::PumpMessages();
  rows.First();
  // The record number goes into the script as text and is turned back into a number afterwards, so
  // that the same row is read whatever the writes did to the cursor.
  const std::string record = std::to_string(rows.GetRecNo());
  // Each note follows a write that cannot be stored as given, so getting all three shows that none
  // of them stopped the script.
  EXPECT_EQ(Run("sh := ws.getSheet('BB');\r\n"
                "sh.SetRowCellValue('B2', 'abc', True, " + record + "); Note('number');\r\n"
                "sh.SetRowCellValue('A2', '一二三', True, " + record + "); Note('text');\r\n"
                "sh.SetRowCellValue('B2', '1,5', True, " + record + "); Note('commas');"),
            (std::vector<std::string>{"number", "text", "commas"}));
  rows.SetRecNo(std::stoi(record));
  // The default of -1 separates a real 0 from an empty or unreadable field. The value read here is
  // the one left by the last write, '1,5', which also counts as no number.
  EXPECT_EQ(core::ParseFloatDef(rows.GetStringByName("B2"), -1), 0);
  // Trailing blanks are dropped so that a padded field compares equal to the bare text.
  std::string code = rows.GetStringByName("A2");
  while (!code.empty() && code.back() == ' ') code.pop_back();
  EXPECT_EQ(code, "一二");
  // The cut is silent for the script; the log is where the full value and the kept part appear
  // together.
  const std::string log = core::file2str(core::GetPluginFolder() + "log.txt");
  EXPECT_NE(log.find("表元:A2的值:一二三不合法,超过表元定义的长度!只保存了:一二"), std::string::npos) << log;
}

TEST_F(WorkSpaceClassTest, SheetsScrollRectanglesAndCellsIntoView) {
  model::TReport& jb = *ws->Task()->FindReportProxy("JB")->GetReport();
  // Columns of 600 push the last one out of the window, so there is something to scroll to.
  for (int c = 0; c < jb.ColCount(); ++c) jb.GetDraw().SetStoredColWidth(c, 600);
  ws->GetWorkSpaceIntf().setCurrentSheet("JB");
  view::TAbstractReportEditor& view = *ws->GetCurrentView();
  view.RefreshLayout();
  const int last = jb.ColCount() - 1;
  // The rectangle starts at the left edge of the last column. With three columns, for example,
  // Left is 600 * 2 = 1200 and Right is 1250. Bringing it into view has to move the horizontal
  // position away from 0.
  EXPECT_EQ(Run("sh := ws.getCurrentSheet;\r\n"
                "r.Left := 600 * " + std::to_string(last) + "; r.Top := 0; r.Right := r.Left + 50; r.Bottom := 10;\r\n"
                "sh.EnsureVisibleRect(r); Note('ok');"),
            (std::vector<std::string>{"ok"}));
  EXPECT_GT(view.HorzPos(), 0);
  // Cell (0, 0) brings the view back to the left edge. The nil that follows must be accepted and
  // must not move it again.
  EXPECT_EQ(Run("sh := ws.getCurrentSheet; sh.EnsureVisibleCell(sh.getDrawobj.getContextCell(0, 0));\r\n"
                "sh.EnsureVisibleCell(nil); Note('ok');"),
            (std::vector<std::string>{"ok"}));
  EXPECT_EQ(view.HorzPos(), 0);
}

TEST_F(WorkSpaceClassTest, GridSheetsReloadAtABookmark) {
  model::IRpData2& rows = FillBbRows();
  rows.First();
  // The bookmarks passed to the script are record numbers, taken here from the first and the last
  // row.
  const int first = rows.GetRecNo();
  rows.Last();
  const int second = rows.GetRecNo();
  // Two rows fill the window either way; the order of reading is the view test's business.
  EXPECT_EQ(Run("ws.setCurrentSheet('BB'); sh := ws.getSheet('BB');\r\n"
                "sh.refreshGridDataBookMarkNext(" + std::to_string(first) + ");\r\n"
                "Note(sh.getGridCellValue(0, 0));\r\n"
                "sh.refreshGridDataBookMarkPre(" + std::to_string(second) + ");\r\n"
                "Note(sh.getGridCellValue(0, 0) + '|' + sh.getGridCellValue(1, 0));\r\n"
                "ws.getSheet('JB').refreshGridDataBookMarkNext(1); Note('ok');"),
            (std::vector<std::string>{"01", "01|02", "ok"}));
}

// A script drives the workspace as a user would: period and unit, the JB sheet's selection,
// value, focus, scroll, zoom and frozen panes, then BB's grid; the pictures of the views show
// the values where their cells are and the model holds them.
TEST_F(WorkSpaceClassTest, AScriptDrivesTheViewsAndThePicturesShowIt) {
  FillBbRows();
  // The fixture keeps no layout: JB gets room for its cells.
  model::TReport& jbReport = *ws->Task()->FindReportProxy("JB")->GetReport();
  // Rows and columns need a size before ink can be measured, since the checks below count pixels
  // inside cell rectangles.
  for (int r = 0; r < jbReport.RowCount(); ++r) jbReport.GetDraw().SetStoredRowHeight(r, 24);
  for (int c = 0; c < jbReport.ColCount(); ++c) jbReport.GetDraw().SetStoredColWidth(c, 80);
  ws->GetWorkSpaceIntf().setCurrentSheet("JB");
  view::TAbstractReportEditor& jb = *ws->GetCurrentView();
  jb.RefreshLayout();
  // Shrinks the cell by 2 on each side before converting to window coordinates, so that grid lines
  // and the focus frame are not counted as the cell's content. It must be called again after a
  // zoom, because the conversion depends on the view's current state.
  auto insideOf = [&](view::TAbstractReportEditor& view, const std::string& cell) {
    const view::TRect r = view.Report()->GetDraw().getContextCellByName(cell)->GetRect();
    return view.RectLogicalToDevice(win::RECT{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
  };
  win::UpdateWindow(jb.Handle());
  const win::HWND before = jb.Handle();
  // The starting point for the later check: A1 is blank now, so ink found there afterwards comes
  // from the value the script stored.
  EXPECT_EQ(InkInPicture(before, insideOf(jb, "A1")), 0);

  // The period goes to 202406 and back to 202405 before the unit changes to U2, so the edit of A1
  // is made for U2. The body ends on BB, which is why JB has to be brought to the front again
  // before its picture is taken.
  const std::vector<std::string> notes = Run(
      "ws.setBbq('202406--'); Note(ws.getBbq); ws.setBbq('202405--');\r\n"
      "bh.id := 'U2'; bh.type_ := '0'; Note(B(ws.locateBbh(bh)));\r\n"
      "ws.getCurrentBbh(bh); Note(bh.id);\r\n"
      "ws.setCurrentSheet('JB'); sh := ws.getCurrentSheet;\r\n"
      "sh.selectCell('A1'); sh.setCellValue('A1', '77'); sh.post;\r\n"
      "sh.setFocusedCell('B1'); sh.EnsureVisibleName('A1'); sh.zoomTo('150%'); sh.setFixRowCol(1, 1);\r\n"
      "Note(sh.getCellValue('A1') + ' ' + sh.getFocusedCell.getName + ' ' + B(sh.isSelected('A1')) + ' ' +\r\n"
      "     IntToStr(sh.getFixRow) + IntToStr(sh.getFixCol));\r\n"
      "ws.setCurrentSheet('BB'); sh2 := ws.getCurrentSheet; sh2.refreshGridCurPageData;");
  // In the last note B1 has the focus, A1 is no longer selected after the calls that followed
  // selectCell, and "11" is one fixed row and one fixed column.
  EXPECT_EQ(notes, (std::vector<std::string>{"202406--", "T", "U2", "77 B1 F 11"}));
  EXPECT_EQ(CurrentUnit(), "U2");
  EXPECT_EQ(ModelValue("JB", "A1"), "77");
  // The script wrote '150%' with the percent sign; another test passes '150' without it.
  EXPECT_FLOAT_EQ(jb.Draw()->ZoomH(), 1.5f);
  // JB as it shows now, zoomed: the value's ink in A1.
  ws->GetWorkSpaceIntf().setCurrentSheet("JB");
  win::UpdateWindow(jb.Handle());
  const win::HWND after = jb.Handle();
  // The rectangle is worked out anew here, since zoom and fixed panes have moved the cell within
  // the window.
  EXPECT_GT(InkInPicture(after, insideOf(jb, "A1")), 10);
  // The focus frame runs along B1's top edge; A1 has none.
  const win::RECT b1 = insideOf(jb, "B1"), a1 = insideOf(jb, "A1");
  // The strip is the 2 pixels just above the inset rectangle, where the frame's top edge runs. If
  // it is 114 wide it holds 228 pixels, and more than 57 must be drawn, so a few stray dots are
  // not enough. The same strip over A1 must be blank, which ties the ink to the focus.
  EXPECT_GT(InkInPicture(after, win::RECT{b1.left, b1.top - 2, b1.right, b1.top}), (b1.right - b1.left) / 2);
  EXPECT_EQ(InkInPicture(after, win::RECT{a1.left, a1.top - 2, a1.right, a1.top}), 0);

  // BB: U2 has no rows yet; the script types one into the grid's new row and posts it.
  ws->GetWorkSpaceIntf().setCurrentSheet("BB");
  // A cast to a reference: if BB were shown by another kind of editor, the test would stop here
  // with an exception.
  auto& bb = dynamic_cast<view::TReportEditor2&>(*ws->GetCurrentView());
  win::PumpMessages();
  // Messages are handled before and after a forced paint, so that the grid has read its page
  // before the script addresses row 0.
  win::PaintNow(form->Handle());
  win::PumpMessages();
  // Both values go to grid row 0; the last argument is false for the code and true for the amount
  // that completes the row. The page is then reloaded before reading, so the note does not merely
  // repeat what was typed.
  EXPECT_EQ(Run("sh := ws.getSheet('BB');\r\n"
                "sh.setGridCellValue(0, 0, '03', false); sh.setGridCellValue(0, 1, '6', true);\r\n"
                "sh.refreshGridCurPageData; Note(sh.getGridCellValue(0, 0) + '|' + sh.getGridCellValue(0, 1));"),
            (std::vector<std::string>{"03|6"}));
  model::IRpData2& rows = *ws->Task()->FindReportProxy("BB")->GetPlanarData();
  // Starts as a text that is no number, so a row that is never found turns into -1 below and fails
  // the comparison with 6.
  std::string stored = "<none>";
  // Searches by the start of A2 rather than by equality, so a padded code still matches "03".
  for (rows.First(); !rows.Eof(); rows.Next())
    if (rows.GetStringByName("A2").rfind("03", 0) == 0) stored = rows.GetStringByName("B2");
  EXPECT_EQ(core::ParseFloatDef(stored, -1), 6);
  win::PaintNow(form->Handle());
  view::TRpDBGrid& grid = bb.Grid();
  // Row 0, column 1, the cell that holds the 6. The cell below it, in row 1, has no record and
  // must be blank, so the ink counted here belongs to the value and not to the grid's own lines.
  const win::RECT amount = grid.CellRect(0, 1);
  const win::HWND shown = grid.Handle();
  EXPECT_GT(InkInPicture(shown, win::RECT{amount.left + 2, amount.top + 2, amount.right - 2, amount.bottom - 2}), 5);
  const win::RECT empty = grid.CellRect(1, 1);
  EXPECT_EQ(InkInPicture(shown, win::RECT{empty.left + 2, empty.top + 2, empty.right - 2, empty.bottom - 2}), 0);
}

// A script's new caption for a report button becomes the button cell's own caption (the one the
// cell gives, shows and saves), not a text laid over it.
TEST_F(WorkSpaceClassTest, ButtonCaptionIsTheButtonCellsOwnCaption) {
  model::TReport& jb = *ws->Task()->FindReportProxy("JB")->GetReport();
  jb.SetRowCount(2);
  // Row 1 and column 0 count from 0, so this is the cell the script addresses as A2. The reference
  // is kept to check the cell object itself after the script has run.
  auto& button = static_cast<model::TFixCell&>(jb.PlaceNewCell("", 1, 0));
  button.SetPropText("Text=填入\r\ninput.type=Button");
  // The indexes are rebuilt after placing the cell, and the drawing gets the same two rows as the
  // report, before the tab is shown and the script looks for A2.
  jb.RebuildIndexes();
  jb.GetDraw().SetRowCount(2);
  ws->GetTabset().SelectReport("JB");
  EXPECT_EQ(Run("ws.getSheet('JB').setButtonCaption('A2', '重算'); Note('set');"), std::vector<std::string>{"set"});
  // The caption is checked in three places: the cell's own text, the text it displays and the
  // property text it is saved with. A caption kept just for display would fail the first and the
  // last.
  EXPECT_EQ(button.GetText(), "重算");
  EXPECT_EQ(button.GetDisplayText(), "重算");
  EXPECT_NE(button.GetPropText().find("Text=重算"), std::string::npos) << button.GetPropText();
}

}  // namespace
}  // namespace tw::script::testing
