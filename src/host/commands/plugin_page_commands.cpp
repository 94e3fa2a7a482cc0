// The page bridge's own commands: a page command fired back to the page, the page's script
// object named, and the script calls whose answers the page stores with setjsresult while it
// handles them.
#include <string>

#include "core/string_map.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"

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

}  // namespace

void AddPlugInPageCommands(TCommandTable& table) {
  table.Add<C>("Pagecmd", cmdPagecmd);
  table.Add<C>("initJsParam", cmdInitJsParam);
  table.Add<C>("executeJS", cmdExecuteJS);
  table.Add<C>("setjsresult", cmdSetJsResult);
}

}  // namespace tw::host
