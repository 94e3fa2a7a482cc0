#include "platform/vcl/disk_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

}  // namespace vcl
