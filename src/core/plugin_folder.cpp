/*
 * Builds the plug-in folder's path and hands it out only once FolderFit accepts it.
 */
#include "core/plugin_folder.h"

#include "core/exception.h"
#include "core/work_folders.h"

namespace tw::core {

std::string GetPluginFolder() {
  std::string folder = GetBaseWorkFolder() + "plugin\\";
  if (!FolderFit(folder)) throw Exception("无法创建目录:" + folder);
  return folder;
}

}  // namespace tw::core
