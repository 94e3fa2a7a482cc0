#include "core/plugin_folder.h"

#include <filesystem>
#include <system_error>

#include "core/exception.h"
#include "platform/text/win_path.h"

namespace tw::core {
namespace {

// Working root: the user's temporary folder + "brelkin\".
std::string WorkRoot() { return text::TempFolder() + "brelkin\\"; }

bool CanCreateIn(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path probe = std::filesystem::path(text::LocalPath(folder)) / "testcancreate";
  std::filesystem::create_directories(probe, ec);
  bool ok = !ec && std::filesystem::is_directory(probe);
  std::filesystem::remove(probe, ec);
  return ok;
}

}  // namespace

std::string GetPluginFolder() {
  std::string folder = WorkRoot() + "plugin\\";
  if (!CanCreateIn(folder)) throw Exception("无法创建目录:" + folder);
  return folder;
}

}  // namespace tw::core
