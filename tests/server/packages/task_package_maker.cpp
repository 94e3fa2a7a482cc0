/*
 * Builds a task package for tests: each file's bytes go to a scratch folder, are added to the
 * archive under their stored name, and the folder is removed once the archive is finished.
 */
#include "server/packages/task_package_maker.h"

#include "core/file_funcs.h"
#include "core/file_zip.h"
#include "core/folder_funcs.h"
#include "core/work_folders.h"

namespace tw::server::testing {

void MakeTaskPackage(const std::string& packagePath, const std::string& guid,
                     const std::string& majorVersion, const std::map<std::string, std::string>& files,
                     const std::string& id) {
  std::string source = core::GetTempWorkFolder() + "pkgsrc";
  core::DeleteFolderTree(source);
  core::TFileZip zip(packagePath);
  zip.Header = "id=" + id + "\r\nguid=" + guid + "\r\ncaption=Task " + guid +
               "\r\nmajorVersion=" + majorVersion + "\r\nminorVersion=1";
  int n = 0;
  for (const auto& [stored, bytes] : files) {
    // Scratch files are named 0, 1 and so on, so folders in a stored name need not exist on disk.
    std::string file = source + "\\" + std::to_string(n++);
    core::ForceDir(source);
    core::str2file(bytes, file);
    zip.AddFile(file, stored);
  }
  zip.Save();
  zip.Finish();
  core::DeleteFolderTree(source);
}

}  // namespace tw::server::testing
