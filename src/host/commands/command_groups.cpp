#include "host/commands/command_groups.h"

namespace tw::host {

void AddBaseCommandGroups(TCommandTable& table) {
  AddBaseStateCommands(table);
}

void AddPlugInCommandGroups(TCommandTable&) {}

}  // namespace tw::host
