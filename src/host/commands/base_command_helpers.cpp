#include "host/commands/base_command_helpers.h"

#include "core/key_value.h"
#include "model/prop_text.h"

namespace tw::host {

std::vector<std::string> NameList(const std::string& text) {
  std::vector<std::string> parts, names;
  core::SplitToArray(&parts, text, ",");
  for (const std::string& part : parts) {
    std::string name = model::TrimText(part);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

}  // namespace tw::host
