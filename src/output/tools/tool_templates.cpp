/*
 * A name kept in a static set makes make() run once per name; later calls just return it.
 */
#include "output/tools/tool_templates.h"

#include <set>

namespace tw::output {

std::string RegisteredToolTemplate(const char* name, win::DialogTemplate (*make)()) {
  static std::set<std::string> registered;
  if (registered.insert(name).second) win::RegisterDialogTemplate(name, make());
  return name;
}

}  // namespace tw::output
