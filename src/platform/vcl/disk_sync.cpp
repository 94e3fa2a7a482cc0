#include "platform/vcl/disk_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/disk_calls.h"

namespace vcl {
namespace {

bool SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = SyncOpenFile(fd);
  ::close(fd);
  return synced;
}

}  // namespace

bool SyncOpenFile(int fd) {
  // EINVAL: a special file that keeps nothing to sync. EROFS is no such answer: a file system
  // that turned read-only after an error (ext4) gives it for bytes it may have lost.
  return DiskCalls().Sync(fd) == 0 || errno == EINVAL;
}

bool SyncLocalFile(std::string_view localPath) { return SyncPath(std::string(localPath), O_RDONLY); }

bool SyncFolderOf(std::string_view localPath) {
  const size_t slash = localPath.rfind('/');
  std::string folder = slash == std::string_view::npos ? "." : std::string(localPath.substr(0, slash));
  if (folder.empty()) folder = "/";
  return SyncPath(folder, O_RDONLY | O_DIRECTORY);
}

bool SyncFolderTree(std::string_view localFolder) {
  std::string folder(localFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::vector<std::string> folders{folder}, files;
  std::error_code error;
  bool synced = true;
  for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::filesystem::file_status status = entry->symlink_status(error);
    if (error) break;
    if (std::filesystem::is_directory(status)) folders.push_back(entry->path().string());
    else if (std::filesystem::is_regular_file(status)) files.push_back(entry->path().string());
  }
  // Every file's write-back is started before the first is waited for: the disk takes them
  // together instead of one after the other.
  for (const std::string& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
  }
  for (const std::string& file : files) synced = SyncLocalFile(file) && synced;
  // The deepest first: a folder's entry in its own folder comes after what it holds.
  for (auto at = folders.rbegin(); at != folders.rend(); ++at) synced = SyncPath(*at, O_RDONLY | O_DIRECTORY) && synced;
  return !error && synced && SyncFolderOf(folder);
}

}  // namespace vcl
