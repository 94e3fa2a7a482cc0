// The page, state and object-information commands over the road task opened from its folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/string_map.h"
#include "host/commands/open_task_fixture.h"
#include "platform/win/gdi.h"
#include "platform/win/picture.h"
#include "ui/bars/rp_cool_bar.h"
#include "ui/bars/tool_bar.h"
#include "ui/dialogs/res_progress.h"
#include "view/book/status_bar.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/report/row_col_header.h"

namespace tw::host::testing {
namespace {

// Every name a GetStates answer lists for a fixed report outside the rounding balance.
const std::vector<std::string> kStateNames = {
    "auditinfopanel", "bbhunit", "bbq", "btype", "closeexps", "curreport", "currpftype", "curunit",
    "displayrpts", "displayrpttypes", "fixheadcell", "focusobj", "focusobjvalue", "focusplanardatarow",
    "hasinitdataplan", "hasunit", "HighLightAuditErrorSwitch", "initdone", "isauditformdock",
    "isauditformvisible", "notshowzero", "qbe", "readonly", "reporttabset", "reporttabsetstyle",
    "rowcolheader", "shtagchanged", "showcellhint", "statusbar", "swph", "taskid", "unitcodename",
    "userid", "username", "viewcolfirst", "viewrate"};

// Splits an answer of name=value lines at CRLF into a map, so the lines alias=jb and type=basic
// give two entries. std::map sorts by bytes, so the order of the lines is lost here and has to be
// checked on the text.
std::map<std::string, std::string> Lines(const std::string& text) {
  std::map<std::string, std::string> out;
  core::TStringMap map("\r\n", "=");
  map.mergeStr(text);
  for (int i = 0; i < map.count(); ++i) out[map.getValueName(i)] = map.getValue(i);
  return out;
}

class PageStateTest : public OpenTaskTest {
 protected:
  // The control written as a PNG picture and read back: its pixels of about that colour.
  int PixelsOfColour(const std::string& name, int red, int green, int blue) {
    const std::string file = root() + "/" + name + ".png";
    EXPECT_TRUE(win::WriteWindowPng(control->Frame() ? control->Frame()->Handle() : control->Panel()->Handle(), file));
    win::Picture picture = win::LoadPictureFile(file);
    EXPECT_EQ(picture.kind, win::PictureKind::Png);
    const win::BitmapPixels p = win::GetBitmapPixels(picture.bitmap);
    int count = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        // The stride counts pixels, not bytes, and may exceed the width; each value holds red in
        // bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
        const uint32_t v = p.data[y * p.stride + x];
        const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        // Less than 40 off in each channel still counts, so for 255, 0, 0 a pixel of 216, 39, 39
        // is red and one of 215, 0, 0 is not.
        if (std::abs(r - red) < 40 && std::abs(g - green) < 40 && std::abs(b - blue) < 40) ++count;
      }
    win::FreePicture(picture);
    return count;
  }
};

TEST_F(PageStateTest, GetStatesBeforeATaskAnswersNothing) {
  ws->CloseTask();
  EXPECT_EQ(Run("GetStates"), "");
  // The single-name form is empty here too, neither true nor false.
  EXPECT_EQ(Run("GetStates initdone"), "");
}

TEST_F(PageStateTest, GetStatesListsEveryNameInOrder) {
  ASSERT_NE(ws->GetFocusedView(), nullptr);
  const std::string text = Run("GetStates");
  std::map<std::string, std::string> states = Lines(text);
  std::vector<std::string> names;
  for (const auto& [name, value] : states) names.push_back(name);
  std::vector<std::string> expected = kStateNames;
  // Both lists go through the same sort, which puts the capital H of HighLightAuditErrorSwitch
  // first; the comparison thus finds a missing or an extra name whatever the order of the answer.
  std::sort(expected.begin(), expected.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected) << text;
  // Lines go by name without regard to case: "HighLight..." sits between "hasunit" and "initdone".
  EXPECT_LT(text.find("hasunit="), text.find("HighLightAuditErrorSwitch="));
  EXPECT_LT(text.find("HighLightAuditErrorSwitch="), text.find("initdone="));
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"curreport", "JB"},      {"currpftype", "basic"}, {"bbq", "202405--"}, {"userid", "U1"},
      {"username", "一号单位"}, {"btype", "0"},          {"taskid", c->Task()->GetTaskId()},
      {"initdone", "true"},     {"readonly", "false"},   {"swph", "false"},   {"focusobj", "report"},
      {"focusobjvalue", "JB"},  {"HighLightAuditErrorSwitch", "false"},
  };
  for (const Case& k : cases) EXPECT_EQ(states[k.name], k.value) << k.name;
}

TEST_F(PageStateTest, GetStatesWithANameAnswersThatValueAlone) {
  ws->GetCurrentView()->SetZoomText("150%");
  EXPECT_EQ(Run("GetStates viewrate"), "150%");
  EXPECT_EQ(Run("GetStates initdone"), "true");
  c->SetInitDone(false);
  EXPECT_EQ(Run("GetStates initdone"), "false");
  EXPECT_EQ(Run("GetStates nosuch"), "");
  ws->SetReadOnly(true);
  EXPECT_EQ(Run("GetStates readonly"), "true");
  ws->StatusBar().ViewCellNote = false;
  EXPECT_EQ(Run("GetStates showcellhint"), "false");
  // The quiet list keeps state queries from the page's "exe" notice.
  EXPECT_TRUE(events.empty() || events.back().find("GetStates") == std::string::npos);
}

TEST_F(PageStateTest, GetObjInfoOfCellReportTaskAndServer) {
  struct Case {
    const char* params;
    const char* answer;
  } cases[] = {
      {"objtype=cell;objname=A1;ppt=datatype", "N"},
      {"objtype=cell;objname=D1;ppt=datalen", "20"},
      {"objtype=cell;objname=A1;ppt=celltype", "0"},
      {"objtype=cell;objname=Z99", ""},
      {"objtype=cell;objname=", ""},
      {"objtype=report;objname=JB;ppt=alias", "jb"},
      {"objtype=report;objname=JB;ppt=caption", "基本表"},
      {"objtype=report;objname=NOSUCH;ppt=type", ""},
      {"objtype=task;ppt=bbqtype", "1"},
      {"objtype=task;ppt=taskcaption", "测试任务"},
      {"objtype=task;ppt=allreports", "XXB,JB,BB,CAL,SHMX"},
      {"objtype=other", ""},
  };
  // A bare cell name is looked up in the shown report, JB. An unknown cell, report or object type
  // and an empty name give an empty answer instead of an error text.
  for (const Case& k : cases) EXPECT_EQ(Run("GetObjInfo " + std::string(k.params)), k.answer) << k.params;
  // Without ppt the answer lists the properties as lines; with it, as above, the value alone.
  std::map<std::string, std::string> report = Lines(Run("GetObjInfo objtype=report;objname=JB"));
  EXPECT_EQ(report, (std::map<std::string, std::string>{{"alias", "jb"}, {"caption", "基本表"}, {"type", "basic"}}));
  std::map<std::string, std::string> cell = Lines(Run("GetObjInfo objtype=cell;objname=A1"));
  EXPECT_EQ(cell["dbfieldname"], "A1");
  EXPECT_EQ(cell["datadec"], std::to_string(Cell("JB", "A1").GetDecLen()));
  c->ServerVersion = 5.5;
  EXPECT_EQ(Lines(Run("GetObjInfo objtype=server")),
            (std::map<std::string, std::string>{{"isnewserver", "true"}, {"version", "5.5"}}));
  // Version 5.5 counts as a new server and 4 does not; the answer follows the field at the time of
  // the query.
  c->ServerVersion = 4;
  EXPECT_EQ(Run("GetObjInfo objtype=server;ppt=isnewserver"), "false");
}

TEST_F(PageStateTest, CurrentReportFocusAndQuietCommands) {
  EXPECT_EQ(Run("getCurReportName"), "JB");
  EXPECT_EQ(Run("ietest"), "");
  Run("SetCanRBFocusCell f");
  EXPECT_FALSE(ws->RightClickFocus());
  Run("SetCanRBFocusCell t");
  EXPECT_TRUE(ws->RightClickFocus());
  ws->CloseTask();
  EXPECT_EQ(Run("getCurReportName"), "");
}

TEST_F(PageStateTest, LocationAndBrowserBarsNeedABrowser) {
  EXPECT_EQ(Run("location"), "EXCEPTION ie=nil");
  EXPECT_EQ(Run("ieViewSwitch s"), "EXCEPTION ie=nil");
  EXPECT_EQ(Run("ieViewSwitch x"), "");  // nothing to switch: no browser asked
  // These numbers play the browser's bars: 1 is shown, 0 hidden. The callback sets a bar when its
  // second argument is 0 or more and answers its state in either case, so a negative argument is a
  // plain query.
  std::map<std::string, int> bars = {{"toolbar", 0}, {"menubar", 0}, {"statusbar", 1}};
  control->Callbacks.location = [](std::string& location) {
    location = "http://127.0.0.1/page.html";
    return true;
  };
  control->Callbacks.browserBar = [&bars](const std::string& bar, int set) {
    if (set >= 0) bars[bar] = set;
    return bars[bar];
  };
  EXPECT_EQ(Run("location"), "http://127.0.0.1/page.html");
  Run("ieViewSwitch s");
  EXPECT_EQ(bars["statusbar"], 0);
  Run("ieViewSwitch m");  // the menu bar was hidden: the tool bar shows with it
  EXPECT_EQ(bars, (std::map<std::string, int>{{"menubar", 1}, {"statusbar", 0}, {"toolbar", 1}}));
  // Hiding the menu bar does not take the tool bar with it: the pairing works when the menu bar is
  // shown.
  Run("ieViewSwitch m");
  EXPECT_EQ(bars["menubar"], 0);
  EXPECT_EQ(bars["toolbar"], 1);
  Run("ieViewSwitch t");
  EXPECT_EQ(bars["toolbar"], 0);
  // The check mark follows the bar itself; the status bar is at 0 by now, so the command must be
  // unchecked.
  EXPECT_TRUE(c->IsCommandChecked(nullptr, "ieViewSwitch s") == (bars["statusbar"] > 0));
}

TEST_F(PageStateTest, SetGuiSkinColoursAndShowsHeaders) {
  view::TRpTaskBook& book = ws->GetTaskBook();
  ASSERT_NE(book.RowHeader(), nullptr);
  Run("SetGuiSkin tabset.color=#FF0000;rowcolheader.color=#00FF00;statusbar.color=255;nodot=1;tabset.=1");
  // The text form names red first while the stored colour keeps red in the low byte, so #FF0000
  // becomes 0x0000FF; green is the same either way. A plain number such as 255 is taken as the
  // stored value. The entries nodot=1 and tabset.=1 must not stop the others from taking effect.
  EXPECT_EQ(ws->GetTabset().GetTabColor(), 0x0000FF);
  EXPECT_EQ(book.RowHeader()->GetBackColor(), 0x00FF00u);
  EXPECT_EQ(book.ColHeader()->GetBackColor(), 0x00FF00u);
  EXPECT_EQ(ws->StatusBar().Color(), 255u);
  Run("SetGuiSkin rowcolheader.visible=false");
  EXPECT_FALSE(ws->IsRowColHeaderShown());
  Run("SetGuiSkin ROWCOLHEADER.Visible=true");
  EXPECT_TRUE(ws->IsRowColHeaderShown());
  // A word that is no colour does not keep the red set above: the tab colour takes a fixed value
  // instead.
  Run("SetGuiSkin tabset.color=nocolour");
  EXPECT_EQ(ws->GetTabset().GetTabColor(), static_cast<int>(0xFF00000Fu));
}

TEST_F(PageStateTest, SetGuiSkinColoursTheTabsAndHeadersInThePicture) {
  // The headers have to be on the picture before their colour can be counted.
  ws->ShowRowColHeader(true);
  const int red = PixelsOfColour("before_red", 255, 0, 0), green = PixelsOfColour("before_green", 0, 255, 0);
  Run("SetGuiSkin tabset.color=#FF0000;rowcolheader.color=#00FF00");
  // The picture may hold near-red or near-green pixels beforehand, so the test asks for over 100
  // more than before rather than a fixed number.
  EXPECT_GT(PixelsOfColour("after_red", 255, 0, 0), red + 100);
  EXPECT_GT(PixelsOfColour("after_green", 0, 255, 0), green + 100);
}

TEST_F(PageStateTest, RefreshCmdCtrlsPlacesTheWorkspaceBelowTheCoolBarAndRefreshesItsButtons) {
  ShowTestCoolBar("HEADLESS");
  ASSERT_NE(control->CoolBar(), nullptr);
  auto* tools = dynamic_cast<ui::TToolBar2*>(control->CoolBar()->FindBand("tools"));
  ASSERT_NE(tools, nullptr);
  // Moved to the top first, so that the position checked below has to come from the command.
  ws->SetBounds(0, 0, ws->Width(), ws->Height());
  Run("refreshCmdCtrls");
  EXPECT_EQ(ws->Top(), control->CoolBar()->Height());
  EXPECT_TRUE(tools->IsButtonEnabled(1));  // calculateall
  // A visible progress window disables calculateall, and the button takes over the new state when
  // refreshCmdCtrls runs, after showing and after hiding alike.
  c->ProgressWindow().Show();
  Run("refreshCmdCtrls");
  EXPECT_FALSE(tools->IsButtonEnabled(1));
  c->ProgressWindow().Hide();
  Run("refreshCmdCtrls");
  EXPECT_TRUE(tools->IsButtonEnabled(1));
}

// PrintUser loads the unit as InitUser does, then prints through Print or SilentPrint by name.
class TPrintUserCommander : public TRpPlugInCommander {
 public:
  using TRpPlugInCommander::TRpPlugInCommander;
  // The table is built once and shared by the instances. It hangs on PlugInCommands, so the three
  // names are replaced by recorders while other commands, PrintUser among them, still find their
  // real handlers.
  const TCommandTable& Commands() const override {
    static const TCommandTable table = [] {
      TCommandTable t(&PlugInCommands());
      for (const char* name : {"InitUser", "Print", "SilentPrint"}) {
        // A std::string copy, caught by value, since the handler outlives the loop.
        const std::string key = name;
        t.AddCommand(key, [key](TRpBaseCommander& c, const std::string& params) {
          // The cast holds because this table is handed out by TPrintUserCommander's own Commands.
          static_cast<TPrintUserCommander&>(c).calls.push_back(key + " " + params);
        });
      }
      return t;
    }();
    return table;
  }
  std::vector<std::string> calls;
};

class PrintUserTest : public StartUpTest {};

TEST_F(PrintUserTest, LoadsTheUnitThenPrintsTheListedReports) {
  control = std::make_unique<TVostrelPlugin>();
  // The factory has to be set before the first command, so that the commander is the recording
  // one; the static_cast below relies on it.
  control->MakeCommander = [](view::TRpWorkSpace* ws, TVostrelPlugin* owner) {
    return std::make_unique<TPrintUserCommander>(ws, owner);
  };
  control->doCommand2("setprogress null");
  control->doCommand2("refreshCmdCtrls");
  auto& recorder = static_cast<TPrintUserCommander&>(*control->Commander());
  struct Case {
    const char* params;
    std::vector<std::string> calls;
  } cases[] = {
      {"userid=U1;printreports=JB,BB;silent=true",
       {"InitUser userid=U1;printreports=JB,BB;silent=true", "SilentPrint JB,BB"}},
      {"userid=U1;printreports=*", {"InitUser userid=U1;printreports=*", "Print *"}},
      {"userid=U1", {"InitUser userid=U1"}},
  };
  // InitUser gets the whole parameter text unchanged, the print command the list alone.
  // silent=true turns Print into SilentPrint, * goes through as it is, and without printreports
  // nothing is printed.
  for (const Case& k : cases) {
    recorder.calls.clear();
    EXPECT_EQ(control->doCommand2("PrintUser " + std::string(k.params)), "");
    EXPECT_EQ(recorder.calls, k.calls) << k.params;
  }
}

TEST_F(PageStateTest, BusyWorkspaceDisablesCommands) {
  ASSERT_TRUE(c->GetCommandState(nullptr, "calculateall"));
  // Editing a note is enough to make the workspace busy; the state is worked out when asked for,
  // so no refresh is needed in between.
  ws->SetNoteEditing(true);
  EXPECT_FALSE(c->GetCommandState(nullptr, "calculateall"));
  ws->SetNoteEditing(false);
  EXPECT_TRUE(c->GetCommandState(nullptr, "calculateall"));
}

}  // namespace
}  // namespace tw::host::testing
