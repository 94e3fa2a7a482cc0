#pragma once
// The property map's file "config.cfg" in the plug-in folder: read when the library starts,
// written when it unloads. Below the root folder it is read and written in the root held open
// since it was judged the user's own (vcl root files), whatever its name leads to meanwhile.
#include <string>

namespace tw::core {
class TStringMap;
}

namespace tw::host {

// Merges the file's settings into the map when the file exists; a repeated name keeps its first
// value (only the repeats are dropped). Never raises: an unreadable file or plug-in folder
// leaves the map as it was.
void LoadPropertyFile(core::TStringMap& map, const std::string& fileName);
// Writes the whole map beside the file and renames it into place; false on failure (the old
// file stays).
bool SavePropertyFile(const core::TStringMap& map, const std::string& fileName);
// Both on the process's map and the plug-in folder's "config.cfg".
void LoadGlobalProperties();
bool SaveGlobalProperties();

}  // namespace tw::host
