// View switches through the control over the road task: each with a parameter (set) and
// without (toggle) and its checked answer, zoom and its menu, the tab set's captions, colours
// and reports, the units' browser, the command lists and the test entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/commands/open_task_fixture.h"
#include "model/defs/task_reg_info.h"
#include "host/plugin/plugin_paths.h"
#include "model/task/file/task_option_reader.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/rp_cool_bar.h"
#include "ui/bars/tool_bar.h"
#include "view/book/status_bar.h"
#include "view/book/task_book.h"
#include "view/browser/browser_mgr.h"
#include "view/report/abstract_report_editor.h"
#include "support/test_paths.h"

namespace tw::host::testing {
namespace {

// One step of a sequence, not a case on its own: a row without a parameter expects the opposite of
// what the row before it left, so reordering or removing rows changes the right answers.
struct SwitchCase {
  const char* command;  // run as "<command> <param>"
  const char* param;
  bool on;
};

class ViewSwitchCommandsTest : public OpenTaskTest {
 protected:
  // Runs the cases in order against one state; the checked answer follows where the switch has one.
  void CheckSwitch(const std::vector<SwitchCase>& cases, const std::function<bool()>& state, const char* checked) {
    for (const SwitchCase& k : cases) {
      // An empty parameter adds no space either, so the toggle form is sent as the bare command
      // name.
      const std::string command = std::string(k.command) + (*k.param ? std::string(" ") + k.param : "");
      Run(command);
      EXPECT_EQ(state(), k.on) << command;
      // With a null name the check mark is not compared; otherwise the menu must agree with the
      // state after every step, not just at the end.
      if (checked) { EXPECT_EQ(CheckedInMenu(checked), k.on) << command; }
    }
  }
  // The check mark a menu item of the command gets when its menu opens.
  bool CheckedInMenu(const std::string& command) {
    // A fresh menu for each call, so no mark is carried over from an earlier step. The item's mark
    // is read only after the opening message, which names the menu by its handle in WParam, has
    // been handled.
    ui::TPopupMenu menu;
    menu.SetCommander(c);
    ui::TMenuItem* item = menu.Add(command);
    item->Command = command;
    ui::TMessage opening{};
    opening.Msg = win::WM_INITMENUPOPUP;
    opening.WParam = reinterpret_cast<win::WPARAM>(menu.GetHandle());
    menu.HandleMenuMessage(opening);
    return item->Checked();
  }
};

TEST_F(ViewSwitchCommandsTest, PaneSwitchesSetWithAParameterAndFlipWithout) {
  // The state is forced off first, so that "true" in the first row has to change something.
  ws->ShowRowColHeader(false);
  CheckSwitch({{"RowColHeaderSwitch", "true", true}, {"RowColHeaderSwitch", "1", false},
                          {"RowColHeaderSwitch", "", true}, {"RowColHeaderSwitch", "", false}},
              [&] { return ws->IsRowColHeaderShown(); }, "RowColHeaderSwitch");
  ws->ShowStatusBar(false);
  CheckSwitch({{"StatusBarSwitch", "TRUE", true}, {"StatusBarSwitch", "", false},
                          {"StatusBarSwitch", "", true}, {"StatusBarSwitch", "no", false}},
              [&] { return ws->IsStatusBarVisible(); }, "StatusBarSwitch");
  // The first row below is a toggle, so its expected "off" holds only if the tab set starts out
  // visible.
  ASSERT_TRUE(ws->IsTabsetVisible());
  // Both commands drive the same state. The general "switch" takes the name in either case and
  // with extra spaces, flips when no value follows (off to on in the fourth row), and takes
  // "maybe" as off. An unknown name leaves the tab set as it was, and the last row turns it on
  // again.
  CheckSwitch({{"TabSheetSwitch", "", false}, {"TabSheetSwitch", "True", true},
                          {"switch", "TABSET.VISIBLE FALSE", false}, {"switch", "tabset.visible", true},
                          {"switch", " tabset.visible  maybe", false}, {"switch", "other.thing false", false},
                          {"switch", "tabset.visible true", true}},
              [&] { return ws->IsTabsetVisible(); }, nullptr);
}

TEST_F(ViewSwitchCommandsTest, TaskBookSwitches) {
  view::TRpTaskBook& book = ws->GetTaskBook();
  // The starting value is read, not assumed: the expectation is its opposite, even though the
  // command is given "true".
  const bool draw3d = book.Draw3D();
  Run("Draw3dSwitch true");  // always a flip
  EXPECT_EQ(book.Draw3D(), !draw3d);
  EXPECT_EQ(CheckedInMenu("Draw3dSwitch"), !draw3d);
  book.SetHideZero(false);
  // Capital letters matter here, unlike for StatusBarSwitch above: after "true" has switched the
  // state on, "TRUE" leaves it off.
  CheckSwitch({{"notshowzeroswitch", "true", true}, {"notshowzeroswitch", "TRUE", false},
                          {"notshowzeroswitch", "", true}, {"notshowzeroswitch", "", false}},
              [&] { return book.HideZero(); }, "notshowzeroswitch");
  CheckSwitch({{"closeexpswitch", "true", true}, {"closeexpswitch", "", false},
                          {"closeexpswitch", "", true}, {"closeexpswitch", "false", false}},
              [&] { return book.IsExpClosed(); }, "closeexpswitch");
  view::TRpStatusbar& bar = ws->StatusBar();
  bar.ViewCellNote = true;
  CheckSwitch({{"showcellhintswitch", "", false}, {"showcellhintswitch", "true", true},
                          {"showcellhintswitch", "yes", false}},
              [&] { return bar.ViewCellNote; }, "showcellhintswitch");
  // The first row sets a value, so the starting state does not matter. "yes" then follows "false"
  // and stays off, which shows that an unknown word sets off and does not flip. The mark is asked
  // for under "fixheadcell", without the "switch" ending, and the state is read from the task's
  // options.
  CheckSwitch({{"fixheadcellswitch", "false", false}, {"fixheadcellswitch", "yes", false},
                          {"fixheadcellswitch", "", true}, {"fixheadcellswitch", "true", true}},
              [&] { return c->Task()->OptionReader().GetFixHeadCell(); }, "fixheadcell");
}

TEST_F(ViewSwitchCommandsTest, ZoomAndItsMenu) {
  view::TAbstractReportEditor& view = *ws->GetCurrentView();
  Run("Zoom 80%");
  EXPECT_EQ(view.ZoomText(), "80%");
  EXPECT_TRUE(c->IsCommandChecked(nullptr, "Zoom 80%"));
  Run("Zoom in");
  EXPECT_EQ(view.ZoomText(), "85%");
  // One step is 5 points: 85% goes to 80% and then to 75%, so two steps are needed to end below
  // the 80% set at the start.
  Run("Zoom out");
  Run("Zoom out");
  EXPECT_EQ(view.ZoomText(), "75%");

  ui::TPopupMenu menu;
  std::string result;
  c->Execute(&menu, "listZoomRate", result);
  // Items 6 to 21 are 16 entries, which fits rates from 30% to 180% in steps of 10. The items
  // before them hold the fit entry, the in and out steps and separators.
  ASSERT_EQ(menu.Count(), 22);
  EXPECT_EQ(menu.GetItem(0)->Command, "zoom 自适应");
  EXPECT_EQ(menu.GetItem(2)->GetCaption(), "-");
  EXPECT_EQ(menu.GetItem(4)->Command, "zoom out");
  EXPECT_EQ(menu.GetItem(6)->GetCaption(), "30%");
  EXPECT_EQ(menu.GetItem(21)->Command, "zoom 180%");
  // Taking one item away makes a refill visible: a menu filled again would not count 21.
  menu.Delete(21);
  c->Execute(&menu, "listZoomRate", result);  // filled already: left alone
  EXPECT_EQ(menu.Count(), 21);
}

TEST_F(ViewSwitchCommandsTest, TabSetCaptionsColoursAndReports) {
  view::TRpTabset& tabs = ws->GetTabset();
  // "names" comes last so that mode 0 is reached from mode 2 and cannot pass merely as a value
  // never changed.
  struct Case {
    const char* param;
    int mode;
  } captions[] = {{"alias", 1}, {"caption", 2}, {"names", 0}};
  for (const Case& k : captions) {
    Run(std::string("SetTabSetCaption ") + k.param);
    EXPECT_EQ(tabs.CaptionMode(), k.mode) << k.param;
    EXPECT_TRUE(c->IsCommandChecked(nullptr, std::string("SetTabSetCaption ") + k.param)) << k.param;
  }
  Run("setTabsetColor 255");
  EXPECT_EQ(tabs.GetTabColor(), 255);
  EXPECT_EQ(tabs.GetActiveTabColor(), 255);
  // A system colour name is resolved when the command runs, so the expected value is asked from
  // the system too. A name it does not know, as "red" below, gives -1 and does not keep the
  // earlier colour.
  Run("setTabsetColor clbtnface");
  EXPECT_EQ(tabs.GetTabColor(), static_cast<int>(win::GetSysColor(win::COLOR_BTNFACE)));
  Run("setTabsetColor red");
  EXPECT_EQ(tabs.GetTabColor(), -1);

  // The list may stand in brackets with commas or be a single bare name; outer spaces are dropped
  // and names are kept in upper case. After the next two commands only XXB is left, so JB and BB
  // do not linger.
  Run("settabsetreport [jb,bb] ");
  EXPECT_EQ(tabs.ReportNames(), (std::vector<std::string>{"JB", "BB"}));
  Run("settabsetreport []");
  Run("settabsetreport  xxb ");
  EXPECT_EQ(tabs.ReportNames(), std::vector<std::string>{"XXB"});
  EXPECT_TRUE(c->IsCommandChecked(nullptr, "settabsetreport xxb"));
}

TEST_F(ViewSwitchCommandsTest, ViewBbhShowsTheBrowserUnlessTheUnitIsABaseUnit) {
  view::TRpBrowserMgr& browser = ws->BrowserMgr();
  // The rows build on each other: hiding keeps the mode, so "none" still reports the tree, while
  // the bare command shows the browser in list mode.
  struct Case {
    const char* command;
    bool visible;
    int mode;
  } cases[] = {{"ViewBbh tree", true, view::TRpBrowserMgr::kTreeMode},
               {"ViewBbh none", false, view::TRpBrowserMgr::kTreeMode},
               {"ViewBbh", true, view::TRpBrowserMgr::kListMode},
               {"ViewBbh n", false, view::TRpBrowserMgr::kListMode},
               {"ViewBbh list", true, view::TRpBrowserMgr::kListMode}};
  for (const Case& k : cases) {
    Run(k.command);
    EXPECT_EQ(ws->IsBrowserVisible(), k.visible) << k.command;
    EXPECT_EQ(browser.Mode(), k.mode) << k.command;
  }
  EXPECT_TRUE(c->IsCommandChecked(nullptr, "ViewBbh list"));
  // Changed only after the table, which ends visible in list mode. For a base unit neither "none"
  // nor "tree" has an effect, so exactly that state must remain.
  c->Task()->RegInfo().registerType = model::TTaskRegType::rtBase;
  Run("ViewBbh none");
  Run("ViewBbh tree");
  EXPECT_TRUE(ws->IsBrowserVisible());
  EXPECT_EQ(browser.Mode(), view::TRpBrowserMgr::kListMode);
}

TEST_F(ViewSwitchCommandsTest, SetCmdEditsTheCommandLists) {
  // Hidden twice, in different case and spacing, yet a single "show" brings the command back:
  // repeated hides do not pile up.
  Run("setcmd hide  CalculateAll ");
  Run("setcmd HIDE calculateall");
  EXPECT_FALSE(c->IsCommandVisible(nullptr, "calculateAll"));
  Run("setcmd show calculateall");
  EXPECT_TRUE(c->IsCommandVisible(nullptr, "calculateAll"));  // one entry went
  Run("setcmd enable GetReadOnly");  // not disabled: nothing
  Run("setcmd disable GetReadOnly");
  EXPECT_FALSE(c->GetCommandState(nullptr, "GetReadOnly"));
  // Sent while the command is disabled, so an unknown verb that touched the list would show in the
  // next check.
  Run("setcmd nonsense GetReadOnly");
  EXPECT_FALSE(c->GetCommandState(nullptr, "GetReadOnly"));
  Run("setcmd enable getreadonly");
  EXPECT_TRUE(c->GetCommandState(nullptr, "GetReadOnly"));
}

TEST_F(ViewSwitchCommandsTest, CoolBarBandsVisibilityAndTheCommandListsShowInIt) {
  const std::string folder = GetSkinFolder("SWITCHES");
  std::filesystem::create_directories(text::LocalPath(folder));
  std::filesystem::copy(std::string(TW_FIXTURES_DIR) + "/skins/blue", text::LocalPath(folder),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  control->SetShowCoolbar(true);
  control->BuildCoolBar(folder + "main.cfg");
  ui::TRpCoolBar* bar = control->CoolBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsBandVisible("tools"));
  EXPECT_TRUE(c->IsCommandChecked(nullptr, "ShowBandSwitch tools"));
  Run("ShowBandSwitch tools");
  EXPECT_FALSE(bar->IsBandVisible("tools"));
  Run("ShowBandSwitch tools=true,title=false");
  EXPECT_TRUE(bar->IsBandVisible("tools"));
  EXPECT_FALSE(bar->IsBandVisible("title"));
  // The mark belongs to the bare band name: with "=true" added the command is not checked,
  // although the band is visible.
  EXPECT_FALSE(c->IsCommandChecked(nullptr, "ShowBandSwitch tools=true"));

  // Hidden, the workspace takes the bar's place; shown again, it goes below the bar.
  struct Case {
    const char* param;
    bool visible;
  } cases[] = {{"false", false}, {"", true}, {"no", false}, {"t", true}, {"F", false}, {"TRUE", true}};
  for (const Case& k : cases) {
    // The empty parameter leaves a trailing space here, and the command still toggles. Each row
    // expects the opposite of the one before, so every run must change the bar.
    Run(std::string("SetCoolBarVisible ") + k.param);
    EXPECT_EQ(bar->GetVisible(), k.visible) << k.param;
    EXPECT_EQ(ws->Top(), k.visible ? bar->Height() : 0) << k.param;
  }

  auto* tools = dynamic_cast<ui::TToolBar2*>(bar->FindBand("tools"));
  ASSERT_NE(tools, nullptr);
  // The checks below go by position, so the test stops here if button 1 is another command.
  ASSERT_EQ(tools->GetButtonName(1), "calculateall");
  Run("setcmd hide calculateall");
  Run("setcmd disable refreshCmdCtrls");
  // No UpdateCommandStates call comes in between: running setcmd must itself bring the buttons up
  // to date.
  EXPECT_FALSE(tools->IsButtonVisible(1));
  EXPECT_FALSE(tools->IsButtonEnabled(0));
  Run("setcmd show calculateall");
  Run("setcmd enable refreshCmdCtrls");
  EXPECT_TRUE(tools->IsButtonVisible(1));
  EXPECT_TRUE(tools->IsButtonEnabled(0));
}

TEST_F(ViewSwitchCommandsTest, TestEntries) {
  std::string answer;
  c->Execute(nullptr, "test", answer);  // the control answers "test" itself
  EXPECT_EQ(answer, "true");
  for (const char* name : {"forTaskVisible", "SetChart x", "initDataByextPpt", "refreshallmenus", "refreshtreelist"})
    EXPECT_EQ(Run(name), "") << name;
  // The prefix makes the command report itself invisible, but the rest of the line still runs, so
  // the current report becomes XXB. The last testcmd answer below depends on that.
  EXPECT_FALSE(c->IsCommandVisible(nullptr, "forInVisible GotoReport XXB"));
  EXPECT_EQ(Run("forInVisible GotoReport XXB"), "");
  EXPECT_EQ(ws->GetTabset().GetCurrentReportName(), "XXB");

  // testcmd: a typed command runs and its answer is shown; an error answer is not.
  std::vector<std::string> typed{"GetReadOnly", "NoSuchCommand", "GetCurRpt"};
  std::vector<std::string> shown;
  win::SetAnswerProvider([&](win::Question& q) {
    // A dialog gets the next typed command while any are left; every other question is recorded as
    // shown text. A dialog too many would therefore land in the list and fail the comparison.
    if (q.kind == "Dialog" && !typed.empty()) {
      win::SetDlgItemText(q.dialog, 100, typed.front().c_str());
      typed.erase(typed.begin());
      return win::IDOK;
    }
    shown.push_back(q.text);
    return win::IDOK;
  });
  c->Silent = true;
  Run("testcmd");
  Run("testcmd");
  Run("testcmd");
  // Three runs, two texts: GetReadOnly gives "false", NoSuchCommand adds nothing, and GetCurRpt
  // gives "XXB".
  EXPECT_EQ(shown, (std::vector<std::string>{"false", "XXB"}));
}

}  // namespace
}  // namespace tw::host::testing
