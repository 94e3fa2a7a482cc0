#include "host/plugin/property_file.h"

#include <exception>

#include "core/key_value.h"
#include "core/rp_property.h"
#include "core/string_map.h"
#include "host/plugin/plugin_paths.h"
#include "platform/text/reach_gate.h"
#include "platform/vcl/root_files.h"
#include "script/task_script_trust.h"
#include "server/packages/task_publication.h"

namespace tw::host {

void LoadPropertyFile(core::TStringMap& map, const std::string& fileName) {
  std::string text;
  // Read in the root that was judged the user's own, not wherever its name leads now.
  if (!vcl::TryReadRootFile(fileName, &text)) return;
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
    vcl::WriteRootFile(fileName, map.tostring());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// Settings written at once belong to every program of the user: those another program wrote
// since this one started are kept when this one writes its map.
bool WrittenAtOnce(const std::string& name) {
  return name.starts_with(script::kTaskScriptTrustPrefix) || name.starts_with(server::kTaskPublicationPrefix);
}

// The file as it is now with one setting changed, written beside and renamed into place.
void WriteSettingAtOnce(const std::string& name, const std::string& value) {
  reach::OwnWork settings;
  try {
    const std::string file = GetPropertyFile();
    core::TStringMap onDisk("\r\n", "=");
    LoadPropertyFile(onDisk, file);
    onDisk.setValue(name, value);
    SavePropertyFile(onDisk, file);
  } catch (const std::exception&) {
    // The plug-in folder cannot be made: the map alone keeps the setting.
  }
}

}  // namespace

void LoadGlobalProperties() {
  reach::OwnWork settings;
  try {
    LoadPropertyFile(core::GetRpProperty(), GetPropertyFile());
  } catch (const std::exception&) {
    // The plug-in folder cannot be made: the map starts empty.
  }
  core::SetPropertyWriter(WriteSettingAtOnce);
}

bool SaveGlobalProperties() {
  reach::OwnWork settings;
  try {
    const std::string file = GetPropertyFile();
    core::TStringMap onDisk("\r\n", "=");
    LoadPropertyFile(onDisk, file);
    core::TRpProperty& map = core::GetRpProperty();
    for (int i = 0; i < onDisk.count(); ++i) {
      const std::string name = onDisk.getValueName(i);
      if (WrittenAtOnce(name)) map.setValue(name, onDisk.getValue(i));
    }
    return SavePropertyFile(map, file);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tw::host
