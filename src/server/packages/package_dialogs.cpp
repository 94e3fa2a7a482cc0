/*
 * Puts the shared file prompts behind two calls for data packages; both use the one "*.NDT"
 * filter, and the chosen path comes back through the caller's string.
 */
#include "server/packages/package_dialogs.h"

#include "ui/dialogs/file_dialogs.h"

namespace tw::server {
namespace {

std::string PackageFilter() { return ui::MakeFileFilter("数据包文件(*.NDT)", "*.NDT"); }

}  // namespace

void OpenPackageDialog(win::HWND owner, std::string* fileName) {
  ui::PromptOpenFileName(owner, "", PackageFilter(), fileName, "");
}

void SavePackageDialog(win::HWND owner, const std::string& title, const std::string& defaultName,
                       std::string* fileName) {
  ui::PromptSaveFileName(owner, "c:\\", PackageFilter(), ".NDT", defaultName, title, fileName);
}

}  // namespace tw::server
