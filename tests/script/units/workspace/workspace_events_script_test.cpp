// The task's event scripts as the workspace fires them: each handler is declared with exactly the
// parameters the event gives, and runs when the user's own operation happens (typing, posting,
// switching unit or report, calculating, adding a unit, moving with a key, clicking a cell).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/report/report_managers.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task_scripts_seam.h"
#include "platform/win/input.h"
#include "platform/win/win.h"
#include "script/script_test_kit.h"
#include "script/support_events.h"
#include "script/task_script_mgr.h"
#include "support/compiled_formula.h"
#include "view/book/tab_set.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/abstract_report_editor.h"
#include "view/report/inplace_editor.h"
#include "view/workspace/workspace_fixture.h"

namespace tw::script::testing {
namespace {

// SetUp makes this path's folder from its own literal, so the two must change together.
constexpr const char* kSupportEvents = "C:\\Program Files\\brelkin\\plugin\\_script\\SUPPORTEVENT";

// SetUp puts this in front of each script in kScripts so that handlers can note a boolean as T or
// F. A script a test writes itself through WriteEvent does not get it and cannot call B.
constexpr const char* kPrelude =
    "function B(v: boolean): string; begin if v then Result := 'T' else Result := 'F'; end;\n";

// The handlers, each declared with the parameters the event gives and nothing else.
const std::vector<std::pair<std::string, std::string>> kScripts = {
    {"onWorkSpaceChange",
     "procedure onBeforeRptChange; begin Note('onBeforeRptChange'); end;\n"
     "procedure onAfterRptChange; begin Note('onAfterRptChange'); end;\n"
     "procedure onBeforeBbhChange; begin Note('onBeforeBbhChange'); end;\n"
     "procedure onAfterBbhChange; begin Note('onAfterBbhChange'); end;\n"},
    {"onInitPCellsPool",
     "procedure OnInitTC(bbq, userid, btype, username, upid: string);\n"
     "begin Note('OnInitTC ' + bbq + ' ' + userid + ' ' + btype + ' ' + username + ' ' + upid); end;\n"},
    {"onCalcReport",
     "procedure onBeforeCalc(rpt: TReport; valueFromDB: boolean);\n"
     "begin Note('onBeforeCalc ' + ReportName(rpt) + ' ' + B(valueFromDB)); end;\n"
     "procedure onAfterCalc(rpt: TReport; valueFromDB: boolean);\n"
     "begin Note('onAfterCalc ' + ReportName(rpt) + ' ' + B(valueFromDB)); end;\n"},
    {"onEditReport",
     "procedure onBeforePost(rpt: TReport); begin Note('onBeforePost ' + ReportName(rpt)); end;\n"
     "procedure onAfterPost(rpt: TReport; databk: integer); begin Note('onAfterPost ' + ReportName(rpt)); end;\n"
     "procedure onCanEditCell(cl: TContextCell; var canedit: boolean);\n"
     "begin Note('onCanEditCell ' + CellName(cl) + ' ' + B(canedit)); end;\n"
     "procedure onCellValueValid(cl: TContextCell; value: string; var valid: boolean);\n"
     "begin Note('onCellValueValid ' + CellName(cl) + ' ' + value + ' ' + B(valid)); end;\n"
     "procedure onGetCellValue(cl: TContextCell; var value: string);\n"
     "begin Note('onGetCellValue ' + CellName(cl) + ' [' + value + ']'); end;\n"
     "procedure onEditCell(cl: TContextCell; var value: string; var handled: boolean);\n"
     "begin\n"
     "  Note('onEditCell ' + CellName(cl) + ' [' + value + '] ' + B(handled));\n"
     "  if CellName(cl) = 'D1' then begin value := 'zz'; handled := true; end;\n"
     "end;\n"
     "procedure onSetCellValue(cl: TContextCell; var value: string; var valid: boolean);\n"
     "begin Note('onSetCellValue ' + CellName(cl) + ' ' + value + ' ' + B(valid)); end;\n"
     "procedure onAfterSetCellValue(cl: TContextCell; value: string);\n"
     "begin Note('onAfterSetCellValue ' + CellName(cl) + ' ' + value); end;\n"
     "procedure onClickCell(rpt, cl: string); begin Note('onClickCell ' + rpt + ' ' + cl); end;\n"
     "procedure onKeyCellMove(rpt, curcl: string; var newcl: string);\n"
     "begin Note('onKeyCellMove ' + rpt + ' ' + curcl + ' ' + newcl); end;\n"
     "procedure onInitAddPlanarRow(rptName: string; preRowIndex, curRowIndex: integer);\n"
     "begin Note('onInitAddPlanarRow ' + rptName + ' ' + IntToStr(preRowIndex) + ' ' + IntToStr(curRowIndex)); end;\n"
     "procedure onCanDeletePlanarRows(ismultirow: boolean; bookmarks: string; var candelete: boolean);\n"
     "begin Note('onCanDeletePlanarRows ' + B(ismultirow) + ' ' + B(bookmarks <> '') + ' ' + B(candelete)); end;\n"
     "procedure onAfterDeletePlanarDataRow(rpt: TReport);\n"
     "begin Note('onAfterDeletePlanarDataRow ' + ReportName(rpt)); end;\n"
     "procedure onDbClickPlanarRow(rpt: TReport; ARow, ACol, bookmark: integer; var handled: boolean);\n"
     "begin\n"
     "  Note('onDbClickPlanarRow ' + ReportName(rpt) + ' ' + IntToStr(ARow) + ' ' + IntToStr(ACol) + ' ' + B(handled));\n"
     "  handled := true;\n"
     "end;\n"},
    {"onAddTaskUser",
     "procedure onAfterAdd(bbq, userid, btype, username: string);\n"
     "begin Note('onAfterAdd ' + bbq + ' ' + userid + ' ' + btype + ' ' + username); end;\n"},
    {"onCustomExp",
     "procedure twice(p1: string; var value: string);\n"
     "begin Note('twice ' + p1 + ' ' + value); value := p1 + p1; end;\n"},
};

// The unit changes are fired through the supported-event list.
constexpr const char* kSupportList =
    "taskevent\r\n"
    "1\tonWorkSpaceChange\r\n"
    "\t工作区变化\r\n"
    "\ta)\tprocedure onBeforeBbhChange();\r\n"
    "\t\t单位改变前\r\n"
    "\tb)\tprocedure onAfterBbhChange();\r\n"
    "\t\t单位改变后\r\n";

// Puts the event scripts on disk before each test and then drives the workspace as a user would.
// The handlers record their calls with Note, and the tests compare what Notes() holds afterwards
// with what they expect.
class WorkspaceEventsScriptTest : public view::testing::WorkspaceTest {
 protected:
  // The support list and the scripts are written here, before any test calls Open, so the task
  // finds them when it opens. A test that wants other handlers writes them over these before its
  // own Open.
  void SetUp() override {
    WorkspaceTest::SetUp();
    RegisterTestKit();
    RegisterTaskScripts();
    ReleaseSupportEvents();
    core::ForceDir("C:\\Program Files\\brelkin\\plugin\\_script");
    core::str2file(kSupportList, kSupportEvents);
    for (const auto& [name, text] : kScripts) WriteEvent(name, std::string(kPrelude) + text);
  }
  // The base fixture is torn down first, while the scripts' creator is still set. An empty creator
  // then replaces it, so that the next test in this process does not start with one left from
  // here.
  void TearDown() override {
    WorkspaceTest::TearDown();
    model::SetTaskScriptsCreator({});
    ReleaseSupportEvents();
  }
  // The name becomes the file name: onCalcReport is written to event\onCalcReport.spt under the
  // task's script folder. Writing a name from kScripts again replaces that whole set of handlers,
  // not just one of them.
  static void WriteEvent(const std::string& name, const std::string& text) {
    const std::string folder = TaskScriptFolder(view::testing::kRoadDir) + "\\event\\";
    core::ForceDir(folder);
    core::str2file(text, folder + name + ".spt");
  }
  // The task open on U1 with JB shown; the notes start empty.
  void Open() {
    // Changing the unit and selecting a report fire handlers of their own, so the notes are
    // cleared last. Cleared any earlier, they would begin with calls the test did not cause.
    OpenWithUnits();
    ws->ChangeBbh("U1", "0");
    ws->GetTabset().SelectReport("JB");
    Notes().clear();
  }
  // Asks the workspace afresh at each call, so after a switch this is the editor of the report now
  // shown. A reference kept from before the switch would not follow it.
  view::TAbstractReportEditor& View() { return *ws->GetCurrentView(); }
  // Looks in the report now shown, so the same name means another cell after a switch. The name
  // must exist there, because the result is dereferenced unchecked.
  model::TContextCell& Cell(const std::string& name) {
    return *View().Report()->GetDraw().getContextCellByName(name);
  }
  // Reads the task's report by name and not through the view, so it gives the stored value
  // whichever report is shown.
  std::string Value(const std::string& report, const std::string& cell) {
    return ws->Task()->FindReportProxy(report)->GetReport()->FindDataCell(cell)->GetValue();
  }
  // Types the text into the cell as the user does: the first key opens the in-place editor,
  // the others go to it, and the edit is closed with the value kept.
  void Type(const std::string& cell, const std::string& text) {
    // The text needs at least one character: an empty string would open the edit with a zero
    // character.
    View().BeginEdit(&Cell(cell), text[0]);
    // A handler that takes the edit over leaves no editor open. For D1 and "typed", only the "t"
    // is used, and the other four characters have nowhere to go.
    if (!View().IsEditing()) return;
    // Characters are sent one byte at a time. The cast to unsigned char keeps a byte above 127
    // from being sign-extended into a huge key code. A one-character text such as "7" skips this
    // loop.
    for (size_t i = 1; i < text.size(); ++i)
      win::SendMessage(View().InplaceEditor()->GetHandle(), win::WM_CHAR, static_cast<unsigned char>(text[i]), 0);
    View().EndEdit(false);
  }
  // The cast is to a reference, so it throws std::bad_cast unless the report shown is open in a
  // TReportEditor2. Switch to BB before calling this.
  view::TRpDBGrid& Grid() { return dynamic_cast<view::TReportEditor2&>(View()).Grid(); }
  // Mouse messages carry device pixels, while GetRect is in logical units, hence the conversion.
  // With d.left 160 and d.right 240, x is 200. The cell needs a real width and height, or the
  // point falls on its edge.
  win::POINT CellCentre(const std::string& cell) {
    const view::TRect r = Cell(cell).GetRect();
    const win::RECT d = View().RectLogicalToDevice(win::RECT{r.Left, r.Top, r.Right, r.Bottom});
    return {(d.left + d.right) / 2, (d.top + d.bottom) / 2};
  }
};

// The cases are one continuous session, not independent checks: posting needs the value typed just
// before it, and the row cases need the list filled and shown earlier. Moving or removing a case
// changes what the later ones start from.
TEST_F(WorkspaceEventsScriptTest, EveryHandlerRunsWithItsOwnParametersOnTheUsersOperation) {
  Open();
  struct Case {
    const char* operation;
    std::function<void()> run;
    std::vector<std::string> notes;
  };
  // Handlers note their var parameters before changing them, so the T, F and bracketed values here
  // are what the event passed in, not what the script gave back.
  const std::vector<Case> cases = {
      {"typing a value",
       [&] { Type("A1", "7"); },
       {"onCanEditCell A1 T", "onGetCellValue A1 []", "onEditCell A1 [] F", "onCellValueValid A1 7 T",
        "onSetCellValue A1 7 T", "onAfterSetCellValue A1 7"}},
      {"posting the typed value", [&] { ws->PostChanges(false, true); }, {"onBeforePost JB", "onAfterPost JB"}},
      {"calculating", [&] { ws->CalculateReport("JB", nullptr); }, {"onBeforeCalc JB F", "onAfterCalc JB F"}},
      {"switching the unit",
       [&] { ws->ChangeBbh("U2", "0"); },
       {"onBeforeBbhChange", "OnInitTC 202405-- U2 0 二号单位 H1", "onAfterBbhChange"}},
      {"switching the report", [&] { ws->GetTabset().SelectReport("BB"); }, {"onBeforeRptChange", "onAfterRptChange"}},
      {"adding a unit",
       [&] { ws->AddBbh("U3", "0", "U0", "三号单位"); },
       {"OnInitTC 202405-- U3 0 三号单位 U0", "onAfterAdd 202405-- U3 0 三号单位"}},
      {"going back to the report", [&] { ws->GetTabset().SelectReport("JB"); }, {"onBeforeRptChange", "onAfterRptChange"}},
      {"moving right with the key",
       [&] {
         // The move starts from a known cell, so a step right must ask about A1 to B1. The window
         // also needs the keyboard focus, since an injected key goes to whichever window has it.
         View().SetFocusCell("A1");
         win::SetFocus(View().Handle());
         win::InjectKey(win::VK_RIGHT);
         win::PumpMessages();
       },
       {"onKeyCellMove JB A1 B1"}},
      {"clicking a cell",
       [&] {
         // The fixture keeps no layout: JB's cells get room to be hit.
         model::TReportDraw& draw = View().Report()->GetDraw();
         // C1 lies in row 0, so only that row needs a height. The columns all get a width because
         // those before C decide where it begins.
         draw.SetStoredRowHeight(0, 24);
         for (int c = 0; c < View().Report()->ColCount(); ++c) draw.SetStoredColWidth(c, 80);
         // Must come before CellCentre, which reads the cell rectangles that the new sizes
         // determine.
         View().RefreshLayout();
         const win::POINT p = CellCentre("C1");
         // A click is both halves at one point. The release carries no MK_LBUTTON because the
         // button is already up by then.
         win::SendMessage(View().Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(p.x, p.y));
         win::SendMessage(View().Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(p.x, p.y));
         win::PumpMessages();
       },
       {"onClickCell JB C1"}},
      {"showing the list report",
       [&] {
         // The rows and the permission to add or delete by hand are put in place before BB is
         // shown, because the three list cases below work on them.
         FillBbRows();
         dynamic_cast<model::TReport2&>(*ws->Task()->FindReportProxy("BB")->GetReport()).SetAllowManualAddOrDelete(true);
         ws->GetTabset().SelectReport("BB");
         win::PaintNow(form->Handle());
         win::PumpMessages();
       },
       {"onBeforeRptChange", "onAfterRptChange"}},
      {"double-clicking a list row",
       [&] {
         // Five pixels in from the corner keeps the point inside the cell and off its border. The
         // 1 1 in the expected note is this row and column.
         const win::RECT cell = Grid().CellRect(1, 1);
         win::SendMessage(Grid().Handle(), win::WM_LBUTTONDBLCLK, 0, win::MAKELPARAM(cell.left + 5, cell.top + 5));
         win::PumpMessages();
       },
       {"onDbClickPlanarRow BB 1 1 F"}},
      {"deleting a list row (the user agrees)",
       [&] {
         // Set beforehand because the question is asked while DeleteRows runs. The expected F T T
         // reads: not several rows, bookmarks not empty, deletion allowed so far.
         answer = win::IDYES;
         Grid().SetCurrentCell(0, 0);
         dynamic_cast<view::TReportEditor2&>(View()).DeleteRows();
       },
       {"onCanDeletePlanarRows F T T", "onAfterDeletePlanarDataRow BB"}},
      {"adding a list row",
       [&] {
         // With row 0 current, the new row comes after it, so the handler gets 0 as the previous
         // index and 1 as the new one.
         Grid().SetCurrentCell(0, 0);
         Grid().InsertRow(false);
       },
       {"onInitAddPlanarRow BB 0 1"}},
  };
  for (const Case& c : cases) {
    // Each case is judged on its own calls only. A failed expectation does not stop the loop, so
    // the first failure reported is the one to look at: later ones may only follow from it.
    Notes().clear();
    c.run();
    EXPECT_TRUE(InOrder(Notes(), c.notes)) << c.operation;
  }
}

// A handler that takes the edit of a cell over gives the value the cell gets.
TEST_F(WorkspaceEventsScriptTest, AnEditTakenOverByTheScriptStoresTheScriptsValue) {
  Open();
  // The onEditCell handler in kScripts answers for D1 alone, setting the value to zz and handled
  // to true. The typed text must therefore appear neither in the set events nor in the cell.
  Type("D1", "typed");
  EXPECT_FALSE(View().IsEditing());
  EXPECT_TRUE(InOrder(Notes(), {"onEditCell D1 [] F", "onSetCellValue D1 zz T", "onAfterSetCellValue D1 zz"}));
  EXPECT_EQ(Value("JB", "D1"), "zz");
}

// SCRIPTEXP in a formula asks the task's own script for the function of that name.
TEST_F(WorkspaceEventsScriptTest, AScriptExpressionInAFormulaCallsTheTasksScript) {
  Open();
  model::TReport& jb = *ws->Task()->FindReportProxy("JB")->GetReport();
  const struct {
    const char* formula;
    const char* value;
    // The handler receives NULL as the starting value and replaces it with its argument doubled,
    // so ab gives abab. A name the script does not declare leaves NULL as the result and notes
    // nothing.
    std::vector<std::string> notes;
  } cases[] = {
      {"SCRIPTEXP(\"twice\", \"ab\")", "abab", {"twice ab NULL"}},
      {"SCRIPTEXP(\"nothere\", \"ab\")", "NULL", {}},
  };
  for (const auto& c : cases) {
    Notes().clear();
    EXPECT_EQ(jb.GetExpMgr()->CalcExp(tw::testing::CompileFor(jb, c.formula)), c.value) << c.formula;
    // Compared for equality, so an extra call would fail the case too.
    EXPECT_EQ(Notes(), c.notes) << c.formula;
  }
}

// The unit changes go through the supported-event list, which ends a failing handler quietly:
// the change happens, whatever case the handler's name is declared in.
TEST_F(WorkspaceEventsScriptTest, AFailingUnitChangeHandlerDoesNotStopTheChange) {
  // Written before Open so that the task opens with these handlers. Open changes the unit itself,
  // so they already raise once there; those notes are cleared before the change to U2 that is
  // checked.
  WriteEvent("onWorkSpaceChange",
             "procedure onbeforebbhchange; begin Note('before'); raise Exception.Create('boom'); end;\n"
             "procedure onAfterBbhChange; begin Note('after'); raise Exception.Create('boom'); end;\n");
  Open();
  ws->ChangeBbh("U2", "0");
  EXPECT_EQ(CurrentUnit(), "U2");
  EXPECT_TRUE(InOrder(Notes(), {"before", "after"}));
  // The script's exception must not reach the user as a message either.
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace tw::script::testing
