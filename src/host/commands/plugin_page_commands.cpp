// The page bridge's own commands: a page command fired back to the page, the page's script
// object named, the script calls whose answers the page stores with setjsresult while it
// handles them; the page's location and browser bars, the current report's name, the right
// click's focus and printing a unit's reports after loading it.
#include <string>

#include "core/exception.h"
#include "core/string_map.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "host/control/vostrel_plugin.h"
#include "platform/text/gbk.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

void cmdPagecmd(C& c, const std::string& p) {
  if (c.PageCommand) c.PageCommand(p);
}

void cmdInitJsParam(C& c, const std::string& p) {
  if (p.empty()) return;
  std::string object = ParamOf(p, "jsObj");
  c.SetScriptObjectName(object.empty() ? p : object);
}

std::string ObjectOf(C& c, const std::string& p) {
  std::string object = ParamOf(p, "jsObj");
  return object.empty() ? c.ScriptObjectName() : object;
}

void cmdExecuteJS(C& c, const std::string& p) {
  std::string cmd = ParamOf(p, "cmd");
  if (cmd.empty()) return;
  std::string object = ObjectOf(c, p), param = ParamOf(p, "param"), ignored;
  c.CallPageScript(object, cmd, param, ignored);
  c.SetResult(c.ScriptResults().getValueDef(C::ScriptResultKey(object, cmd, param), ""));
}

void cmdSetJsResult(C& c, const std::string& p) {
  std::string cmd = ParamOf(p, "cmd");
  if (cmd.empty()) return;
  std::string key = C::ScriptResultKey(ObjectOf(c, p), cmd, ParamOf(p, "param"));
  c.SetResult(c.ScriptResults().setValue(key, ParamOf(p, "value")));
}

void cmdLocation(C& c, const std::string&) {
  std::string location;
  c.CallPageScript(c.ScriptObjectName(), "location", "", location);
  c.SetResult(location);
}

void cmdGetCurReportName(C& c, const std::string&) {
  try {
    c.SetResult(c.CurrentReportName());
  } catch (const std::exception&) {
    c.SetResult("");
  }
}

void cmdSetCanRBFocusCell(C& c, const std::string& p) {
  if (c.Workspace()) c.Workspace()->SetRightClickFocus(text::AnsiUpperCase(p) == "T");
}

void cmdIeTest(C&, const std::string&) {}

// The browser's bars: each call that finds no browser ends the command with "ie=nil".
int BrowserBar(C& c, const char* bar, int set = -1) {
  TVostrelPlugin* control = c.Control();
  int shown = control && control->Callbacks.browserBar ? control->Callbacks.browserBar(bar, set) : -1;
  if (shown < 0) throw core::Exception("ie=nil");
  return shown;
}

void cmdIeViewSwitch(C& c, const std::string& p) {
  if (p.empty()) return;
  switch (p[0]) {
    case 'm':
      if (BrowserBar(c, "menubar") == 0) BrowserBar(c, "toolbar", BrowserBar(c, "toolbar") | 1);
      BrowserBar(c, "menubar", BrowserBar(c, "menubar") ? 0 : 1);
      break;
    case 's':
      BrowserBar(c, "statusbar", BrowserBar(c, "statusbar") ? 0 : 1);
      break;
    case 't':
      BrowserBar(c, "toolbar", BrowserBar(c, "toolbar") < 1 ? 1 : 0);
      break;
    default:
      break;
  }
}

// Loads the unit as InitUser does, then prints the listed reports (without dialogs when
// "silent" is true).
void cmdPrintUser(C& c, const std::string& p) {
  c.RunStep("InitUser", p);
  const std::string reports = ParamOf(p, "printreports");
  if (reports.empty()) return;
  bool silent = false;
  core::LoadBoolParam(p, "silent", &silent);
  c.RunStep(silent ? "SilentPrint" : "Print", reports);
}

}  // namespace

void AddPlugInPageCommands(TCommandTable& table) {
  table.Add<C>("Pagecmd", cmdPagecmd);
  table.Add<C>("initJsParam", cmdInitJsParam);
  table.Add<C>("executeJS", cmdExecuteJS);
  table.Add<C>("setjsresult", cmdSetJsResult);
  table.Add<C>("location", cmdLocation);
  table.Add<C>("getCurReportName", cmdGetCurReportName);
  table.Add<C>("SetCanRBFocusCell", cmdSetCanRBFocusCell);
  table.Add<C>("ietest", cmdIeTest);
  table.Add<C>("ieViewSwitch", cmdIeViewSwitch);
  table.Add<C>("PrintUser", cmdPrintUser);
}

}  // namespace tw::host
