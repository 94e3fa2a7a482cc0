#include "host/plugin/property_file.h"

#include <exception>

#include "core/file_funcs.h"
#include "core/key_value.h"
#include "core/rp_property.h"
#include "core/string_map.h"
#include "host/plugin/plugin_paths.h"

namespace tw::host {

void LoadPropertyFile(core::TStringMap& map, const std::string& fileName) {
  std::string text;
  try {
    text = core::file2str(fileName);
  } catch (const std::exception&) {
    return;
  }
  core::TStringMap read("\r\n", "=");
  size_t cursor = 0;
  while (cursor != std::string::npos) {
    std::string item = core::NextRecordText(text, &cursor, '=', '\n');
    if (!item.empty() && item.back() == '\r') item.pop_back();
    size_t equal = item.find('=');
    if (equal == std::string::npos || equal == 0) continue;
    if (read.exists(item.substr(0, equal))) continue;
    read.mergeStr(item);
  }
  map.merge(read);
}

bool SavePropertyFile(const core::TStringMap& map, const std::string& fileName) {
  try {
    map.saveToFile(fileName);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void LoadGlobalProperties() {
  try {
    LoadPropertyFile(core::GetRpProperty(), GetPropertyFile());
  } catch (const std::exception&) {
    // The plug-in folder cannot be made: the map starts empty.
  }
}

bool SaveGlobalProperties() {
  try {
    return SavePropertyFile(core::GetRpProperty(), GetPropertyFile());
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tw::host
