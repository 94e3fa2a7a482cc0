// How the workspace looks: header, status bar, tab set, information panel and browser switches,
// the task book's drawing switches, zoom and its drop-down menu, the tab set's captions, colours
// and reports, cool-bar bands; the hidden and disabled command lists, and the test entries.
#include <string>
#include <vector>

#include "core/key_value.h"
#include "core/number_text.h"
#include "host/commander/base_commander.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/switch_params.h"
#include "model/defs/task_reg_info.h"
#include "model/prop_text.h"
#include "model/task/file/task_option_reader.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/win/constants.h"
#include "platform/win/system.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/rp_cool_bar.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/dialogs/message_boxes.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/browser/browser_mgr.h"
#include "view/planar/report_editor2.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

// Null both when there is no workspace and when the workspace holds no task, so one test covers
// both. Handlers that go on to ws->Task() or the current view take the workspace from here; those
// that only touch panes, tabs or the book ask c.Workspace() and work with no task open.
view::TRpWorkSpace* TaskSpace(C& c) {
  return c.Workspace() && c.Workspace()->HasTask() ? c.Workspace() : nullptr;
}

// ---- panes

void cmdRowColHeaderSwitch(C& c, const std::string& p) {
  // The present state is read first because a blank parameter turns it round; the other pane
  // switches that use SwitchByUpperTrue work the same way.
  if (view::TRpWorkSpace* ws = c.Workspace()) ws->ShowRowColHeader(SwitchByUpperTrue(p, ws->IsRowColHeaderShown()));
}

// "TRUE" in any case shows the bar and a blank text flips it; other text, such as "1" or "on",
// hides it.
void cmdStatusBarSwitch(C& c, const std::string& p) {
  if (view::TRpWorkSpace* ws = c.Workspace()) ws->ShowStatusBar(SwitchByUpperTrue(p, ws->IsStatusBarVisible()));
}

void cmdTabSheetSwitch(C& c, const std::string& p) {
  if (view::TRpWorkSpace* ws = c.Workspace()) ws->ShowTabset(SwitchByUpperTrue(p, ws->IsTabsetVisible()));
}

// "tabset.visible" and an optional value after the first blank: "true" (any case) shows, any
// other value hides, none flips. Other names change nothing.
void cmdSwitch(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws) return;
  const size_t blank = p.find(' ');
  // For "tabset.visible true" the blank is at 14: the name is the first 14 characters, the value
  // what follows from 15. With no blank, npos makes substr take the whole text as the name, and
  // the value stays empty.
  const std::string name = model::TrimText(p.substr(0, blank));
  const std::string value = blank == std::string::npos ? std::string() : model::TrimText(p.substr(blank + 1));
  if (!text::AnsiSameText(name, "tabset.visible")) return;
  // The value was trimmed, so a name followed only by blanks also flips.
  ws->ShowTabset(value.empty() ? !ws->IsTabsetVisible() : text::AnsiSameText(value, "true"));
}

// The parameter is ignored: the panel flips whatever text comes with the command.
void cmdInforPanelSwitch(C& c, const std::string&) {
  if (view::TRpWorkSpace* ws = c.Workspace()) ws->ShowInfoPanel(!ws->IsInfoPanelVisible());
}

// The units' browser; a task whose unit registers as type "0" keeps it in list mode only.
void cmdViewBbh(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = TaskSpace(c);
  if (!ws) return;
  view::TRpBrowserMgr& browser = ws->BrowserMgr();
  // This comes before the parameter is read, so for such a task "n" does not hide the browser and
  // "t" does not bring the tree; whether the browser is shown stays as it was.
  if (ws->Task()->RegInfo().GetRegTypeCode() == "0") {
    browser.SetMode(view::TRpBrowserMgr::kListMode);
    return;
  }
  // Only the first character counts, and its case matters: "n" hides, "t" gives the tree, anything
  // else the list. So "tree" and "t" are the same, while "T" or an empty text gives the list.
  const char kind = p.empty() ? 'l' : p[0];
  if (kind == 'n') {
    ws->ShowBrowser(false);
    return;
  }
  // The mode is set before the browser is shown, and the focus moves last, once there is a shown
  // browser to take it.
  browser.SetMode(kind == 't' ? view::TRpBrowserMgr::kTreeMode : view::TRpBrowserMgr::kListMode);
  ws->ShowBrowser(true);
  browser.FocusActive();
}

// ---- the task book's drawing switches

void cmdDraw3dSwitch(C& c, const std::string&) {
  if (!c.Workspace()) return;
  view::TRpTaskBook& book = c.Workspace()->GetTaskBook();
  book.SetDraw3D(!book.Draw3D());
}

void cmdHighLightAuditErrorSwitch(C& c, const std::string&) {
  view::TRpWorkSpace* ws = TaskSpace(c);
  // The cast gives null for no view as well as for a view of another kind, so the command does
  // nothing there. The flag belongs to the current view; other views are not touched.
  if (auto* planar = ws ? dynamic_cast<view::TReportEditor2*>(ws->GetCurrentView()) : nullptr)
    planar->SetHighlightAuditErrors(!planar->GetHighlightAuditErrors());
}

// Unlike the pane switches, this one and the two below compare exactly and do not trim: "TRUE"
// turns the setting off, and so does a single blank, which is not an empty parameter.
void cmdNotShowZeroSwitch(C& c, const std::string& p) {
  if (!c.Workspace()) return;
  view::TRpTaskBook& book = c.Workspace()->GetTaskBook();
  book.SetHideZero(SwitchByExactTrue(p, book.HideZero()));
}

void cmdShowCellHintSwitch(C& c, const std::string& p) {
  if (!c.Workspace()) return;
  view::TRpStatusbar& bar = c.Workspace()->StatusBar();
  bar.ViewCellNote = SwitchByExactTrue(p, bar.ViewCellNote);
}

void cmdCloseExpSwitch(C& c, const std::string& p) {
  if (!c.Workspace()) return;
  view::TRpTaskBook& book = c.Workspace()->GetTaskBook();
  book.SetExpClosed(SwitchByExactTrue(p, book.IsExpClosed()));
}

// "true" and "false" set, empty flips, any other text changes nothing.
void cmdFixHeadCellSwitch(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = TaskSpace(c);
  // Checked before the options are touched, so "TRUE" or "1" leaves the setting as it is instead
  // of counting as false.
  if (!ws || (!p.empty() && p != "true" && p != "false")) return;
  model::TTaskOptionReader options = ws->Task()->OptionReader();
  options.SetFixHeadCell(p.empty() ? !options.GetFixHeadCell() : p == "true");
  // The option belongs to the task, not to the view, so the view on screen is asked to repaint
  // here.
  if (view::TAbstractReportEditor* view = ws->GetCurrentView()) view->Invalidate();
}

// ---- zoom

void cmdZoom(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = TaskSpace(c);
  view::TAbstractReportEditor* view = ws ? ws->GetCurrentView() : nullptr;
  if (!view) return;
  // "in" and "out" must match exactly. All other text goes to SetZoomText as it is, including the
  // percentages and the two fitting captions that cmdListZoomRate puts into its commands.
  if (p == "in") view->ZoomIn();
  else if (p == "out") view->ZoomOut();
  else view->SetZoomText(p);
}

// Filled once: a menu that has more than one item keeps them.
void cmdListZoomRate(C& c, const std::string&) {
  auto* menu = dynamic_cast<ui::TMenuItem*>(c.SenderMenu());
  // A menu with no item or a single one is still to be filled; Clear below removes that single
  // item first. Without an open task view the menu is left alone, so a later call can fill it.
  if (!menu || !c.TaskViewOpen() || menu->Count() > 1) return;
  menu->Clear();
  // The command is set only when Add gives an item back.
  auto add = [menu](const std::string& caption, const std::string& command) {
    if (ui::TMenuItem* item = menu->Add(caption)) item->Command = command;
  };
  add("自适应", "zoom 自适应");
  add("撑满版心", "zoom 撑满版心");
  add("-", "");
  add("放大", "zoom in");
  add("缩小", "zoom out");
  add("-", "");
  // 30% to 180% in steps of 10, both ends included, makes 16 entries; the first has the caption
  // "30%" and the command "zoom 30%".
  for (int rate = 30; rate <= 180; rate += 10) {
    const std::string text = std::to_string(rate) + "%";
    add(text, "zoom " + text);
  }
}

// ---- the tab set

void cmdSetTabSetCaption(C& c, const std::string& p) {
  // The words are matched exactly; an empty or unknown text gives mode 0.
  if (c.Workspace()) c.Workspace()->GetTabset().SetCaptionMode(p == "caption" ? 2 : p == "alias" ? 1 : 0);
}

// "clbtnface" takes the system's button colour; another text is a colour number (-1, the
// colours by report kind, when it is none).
void cmdSetTabsetColor(C& c, const std::string& p) {
  if (!c.Workspace()) return;
  const int color = p == "clbtnface" ? static_cast<int>(win::GetSysColor(win::COLOR_BTNFACE)) : core::ParseIntDef(p, -1);
  view::TRpTabset& tabs = c.Workspace()->GetTabset();
  // Active and inactive tabs get the same value, so a change to one call needs the same change to
  // the other.
  tabs.SetTabColor(color);
  tabs.SetActiveTabColor(color);
  tabs.Invalidate();
}

// "[names]" lists the reports the tabs show; any other text the report kinds.
void cmdSetTabsetReport(C& c, const std::string& p) {
  if (!c.Workspace()) return;
  view::TRpTabset& tabs = c.Workspace()->GetTabset();
  // One bracket anywhere is enough to choose the name filter, and brackets are dropped wherever
  // they stand: "[a],[b]" becomes "a,b".
  if (p.find('[') != std::string::npos || p.find(']') != std::string::npos) {
    std::string names;
    for (char ch : p)
      if (ch != '[' && ch != ']') names += ch;
    tabs.SetNameFilter(model::TrimText(names));
  } else {
    tabs.SetTypeFilter(model::TrimText(p));
  }
}

// ---- cool bar

// "band=value,..." sets each named band ("true" shows); a bare name flips that band.
void cmdShowBandSwitch(C& c, const std::string& p) {
  ui::TRpCoolBar* bar = c.CoolBar();
  if (!bar) return;
  // A single "=" anywhere makes the whole text a list, and in a list a bare name is skipped, not
  // flipped: "a=true,b" shows a and leaves b alone.
  if (p.find('=') == std::string::npos) {
    bar->ShowBandByName(p, !bar->IsBandVisible(p));
    return;
  }
  for (const std::string& pair : NameList(p)) {
    const size_t equal = pair.find('=');
    if (equal == std::string::npos) continue;
    // Blanks around name and value are dropped, but the value must be "true" in lower case; any
    // other value hides the band.
    bar->ShowBandByName(model::TrimText(pair.substr(0, equal)), model::TrimText(pair.substr(equal + 1)) == "true");
  }
}

void cmdSetCoolBarVisible(C& c, const std::string& p) {
  ui::TRpCoolBar* bar = c.CoolBar();
  if (!bar) return;
  // An empty parameter shows the bar here; it does not flip it as in the switches above. "true"
  // and "t" in any case show it too, and other text hides it.
  bar->SetVisible(p.empty() || text::AnsiLowerCase(p) == "true" || text::AnsiUpperCase(p) == "T");
  // The layout hook is optional and is called after the bar has changed, so that the layout works
  // with its new visibility.
  if (c.Workspace() && c.Workspace()->Hooks.OnLayout) c.Workspace()->Hooks.OnLayout(c.Workspace());
}

// ---- command lists

void cmdSetCmd(C& c, const std::string& p) {
  const size_t blank = p.find(' ');
  // "Hide Zoom" gives the verb "hide" and the command "Zoom": the verb is lowered for the
  // comparisons below, the command name keeps its case.
  const std::string verb = text::AnsiLowerCase(model::TrimText(p.substr(0, blank)));
  const std::string command = blank == std::string::npos ? std::string() : model::TrimText(p.substr(blank + 1));
  if (verb == "hide") c.HideCommand(command);
  else if (verb == "show") c.ShowCommand(command);
  else if (verb == "disable") c.DisableCommand(command);
  else if (verb == "enable") c.EnableCommand(command);
  // Runs after an unknown verb too, which has changed none of the lists.
  c.RefreshCmdCtrls();
}

// Stands behind command names that are accepted and have no effect.
void cmdNothing(C&, const std::string&) {}

// The parameter is itself a command line and is run as one; its result is not used here.
void cmdForInVisible(C& c, const std::string& p) {
  if (!p.empty()) RunNested(c, p);
}

void cmdTest(C& c, const std::string&) { c.SetResult("true"); }

// A typed command runs; a plain answer is shown (not for errors nor About).
void cmdTestCmd(C& c, const std::string&) {
  // One empty string for the dialog's one field; the typed text comes back in the same place.
  std::vector<std::string> values{std::string()};
  if (!ui::ShowInputDialog(nullptr, "请输入命令", "命令:", {}, {}, values) || values.empty()) return;
  const std::string command = values.front();
  const std::string result = RunNested(c, command);
  if (!result.empty() && !result.starts_with("EXCEPTION") && std::string(",about,").find(command) == std::string::npos)
    ui::ShowInformation(result);
}

}  // namespace

// Binds each command name to its handler. A handler gets the commander and the parameter text, and
// has to cope itself with a missing workspace, task or view.
void AddViewSwitchCommands(TCommandTable& table) {
  table.Add<C>("RowColHeaderSwitch", cmdRowColHeaderSwitch);
  table.Add<C>("StatusBarSwitch", cmdStatusBarSwitch);
  table.Add<C>("TabSheetSwitch", cmdTabSheetSwitch);
  table.Add<C>("switch", cmdSwitch);
  table.Add<C>("InforPanelSwitch", cmdInforPanelSwitch);
  table.Add<C>("ViewBbh", cmdViewBbh);
  table.Add<C>("Draw3dSwitch", cmdDraw3dSwitch);
  table.Add<C>("HighLightAuditErrorSwitch", cmdHighLightAuditErrorSwitch);
  table.Add<C>("notshowzeroswitch", cmdNotShowZeroSwitch);
  table.Add<C>("showcellhintswitch", cmdShowCellHintSwitch);
  table.Add<C>("closeexpswitch", cmdCloseExpSwitch);
  table.Add<C>("fixheadcellswitch", cmdFixHeadCellSwitch);
  table.Add<C>("Zoom", cmdZoom);
  table.Add<C>("listZoomRate", cmdListZoomRate);
  table.Add<C>("SetTabSetCaption", cmdSetTabSetCaption);
  table.Add<C>("setTabsetColor", cmdSetTabsetColor);
  table.Add<C>("settabsetreport", cmdSetTabsetReport);
  table.Add<C>("ShowBandSwitch", cmdShowBandSwitch);
  table.Add<C>("SetCoolBarVisible", cmdSetCoolBarVisible);
  table.Add<C>("setcmd", cmdSetCmd);
  table.Add<C>("forTaskVisible", cmdNothing);
  table.Add<C>("forInVisible", cmdForInVisible);
  table.Add<C>("test", cmdTest);
  table.Add<C>("testcmd", cmdTestCmd);
  for (const char* name : {"SetChart", "initDataByextPpt", "refreshallmenus", "refreshtreelist"})
    table.Add<C>(name, cmdNothing);
}

}  // namespace tw::host
