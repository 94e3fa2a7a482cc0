#include "host/commands/seen_packages.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "core/datetime.h"
#include "core/file_times.h"
#include "core/local_files.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "host/commands/seen_server_data.h"
#include "platform/text/win_path.h"

namespace tw::host {
namespace {

namespace fs = std::filesystem;

constexpr auto kUnusedFor = std::chrono::hours(24 * 30);

// The digest ends a mark; a digest is hexadecimal, so it is a file name as it stands.
std::string DigestOf(const std::string& mark) {
  const size_t tab = mark.rfind('\t');
  const std::string digest = tab == std::string::npos ? "" : mark.substr(tab + 1);
  if (digest.empty() || digest.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return "";
  return digest;
}

// The copy of a digest (a system path).
std::string CopyOf(const std::string& digest) { return core::GetPluginFolder() + "seen\\" + digest + ".NDT"; }

void LetGoOfUnused(const fs::path& folder) {
  std::error_code ignored;
  const auto oldest = fs::file_time_type::clock::now() - kUnusedFor;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    if (entry.last_write_time(ignored) < oldest) core::local::RemoveTree(entry.path().string());
}

}  // namespace

void KeepSeenPackage(const std::string& mark, const std::string& packageFile) {
  const std::string digest = DigestOf(mark);
  if (digest.empty()) return;
  try {
    const std::string copy = text::LocalPath(CopyOf(digest));
    if (core::local::Exists(copy)) {
      // In use again: kept for another month.
      core::SetFileModifyTime(CopyOf(digest), core::Now());
      return;
    }
    const fs::path folder = fs::path(copy).parent_path();
    if (!core::local::MakeDirs(folder.string()) ||
        !core::local::CopyFile(text::LocalPath(packageFile), copy, true)) {
      core::GetLogger()->WriteEntry("看到的数据包没有保存到本地:" + packageFile);
      return;
    }
    LetGoOfUnused(folder);
  } catch (const std::exception&) {
    // The folder cannot be had: a later merge goes without its base.
  }
}

std::string SeenPackageFile(const std::string& mark, const std::string& bbq, const std::string& id,
                            const std::string& type) {
  if (SeenDigest(mark, bbq, id, type).empty()) return "";
  const std::string digest = DigestOf(mark);
  if (digest.empty()) return "";
  try {
    const std::string copy = CopyOf(digest);
    return core::local::Exists(text::LocalPath(copy)) ? copy : "";
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace tw::host
