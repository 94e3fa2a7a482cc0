#include "core/plugin_folder.h"

#include <mutex>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/work_folders.h"

namespace tw::core {

std::string GetPluginFolder() {
  std::string folder = GetBaseWorkFolder() + "plugin\\";
  // The check makes and removes a probe folder; once a folder passed it, it is not made again
  // while the folder is there (a write that fails later says so itself).
  static std::mutex guard;
  static std::string checked;
  {
    std::lock_guard<std::mutex> lock(guard);
    if (folder == checked && DirectoryExists(folder)) return folder;
  }
  if (!CanCreateInFolder(folder)) throw Exception("无法创建目录:" + folder);
  std::lock_guard<std::mutex> lock(guard);
  checked = folder;
  return folder;
}

}  // namespace tw::core
