// setproperty: name=value pairs that set the commander's silence, the skin, or a task property.
// The dotted forms (report filters and sort fields, cell values and captions, code texts) belong
// to the cell and property commands.
#include <string>

#include "core/key_value.h"
#include "core/string_map.h"
#include "host/commander/base_commander.h"
#include "host/commands/command_groups.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

void cmdSetProperty(TRpBaseCommander& c, const std::string& p) {
  core::TStringMap pairs(";", "=");
  pairs.mergeStr(p);
  for (int i = 0; i < pairs.count(); ++i) {
    std::string name = pairs.getValueName(i), value = pairs.getValue(i);
    if (name.find('.') != std::string::npos) continue;
    if (text::AnsiSameText(name, "silent")) {
      c.Silent = value == "true";
      if (c.Workspace()) c.Workspace()->SetSilentMode(c.Silent);
    } else if (text::AnsiSameText(name, "skins")) {
      c.LoadSkinFile(value);
    } else if (c.Workspace() && c.Workspace()->HasTask()) {
      c.Workspace()->Task()->getPropertys().setValue(name, value);
    }
  }
}

}  // namespace

void AddPropertyCommands(TCommandTable& table) { table.Add<TRpBaseCommander>("setproperty", cmdSetProperty); }

}  // namespace tw::host
