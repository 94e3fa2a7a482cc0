/*
 * Reads and writes whole files, relative to a held folder descriptor when BelowRoot gives a path
 * and by plain name otherwise. Below the root, both directions ask the reach gate before opening.
 * Writing there goes to a temporary file beside the target, which is synced and then renamed over
 * it, so a reader finds the old bytes or the new ones, not a mixture. If a step up to the rename
 * fails, EFCreateError carries the system's error number.
 */
#include "platform/vcl/root_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/disk_errors.h"
#include "platform/text/reach_gate.h"
#include "platform/text/root_check.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_sync.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"

namespace vcl {
namespace {

[[noreturn]] void RaiseWriteError(std::string_view fileName, int error) {
  throw EFCreateError(text::FileFailureMessage("写入", fileName, error), error);
}

// One write may take only a part: if it takes 4 of 10 bytes, the loop goes on with the other 6. A
// result of 0 counts as failure, so the loop cannot spin.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool TryReadRootFile(std::string_view fileName, std::string* bytes) {
  const std::string local = text::LocalPath(fileName), below = text::BelowRoot(local);
  if (below.empty()) return TryReadFileBytes(fileName, bytes);
  bytes->clear();
  const int root = text::HeldRootFolder();
  if (root < 0 || !reach::MayRead(local)) return false;
  const int fd = ::openat(root, below.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[65536];
  for (ssize_t n; ok && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) bytes->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // A read that failed midway must not leave the first part behind.
  if (!ok) bytes->clear();
  return ok;
}

namespace {

// WriteRootFile's work, the new file's permission bits the old one's, else 0666 less the umask;
// private: 0600 whatever they were.
void WriteBelowRoot(std::string_view fileName, std::string_view bytes, bool privately) {
  const std::string local = text::LocalPath(fileName);
  std::string below = text::BelowRoot(local);
  if (below.empty() && !privately) return WriteFileBytes(fileName, bytes);
  // A private file elsewhere is reached by its name.
  const int root = below.empty() ? AT_FDCWD : text::HeldRootFolder();
  if (below.empty()) below = local;
  // AT_FDCWD is itself negative, so a root folder that could not be had is told apart from it
  // here.
  if (root < 0 && root != AT_FDCWD) RaiseWriteError(fileName, errno ? errno : EIO);
  if (!reach::MayWrite(local)) RaiseWriteError(fileName, EACCES);
  const size_t slash = below.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : below.substr(0, slash);
  // For "cfg/a.ini" this gives "cfg/.a.ini.", the tag and ".tmp", in the target's own folder
  // because a rename cannot cross file systems. Without a slash, npos + 1 wraps to 0 and substr
  // takes the whole name.
  const std::string temp = (slash == std::string::npos ? "" : folder + "/") + "." + below.substr(slash + 1) + "." +
                           OwnedTempTag() + ".tmp";
  struct stat old;
  const bool existed = ::fstatat(root, below.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (existed && S_ISDIR(old.st_mode)) RaiseWriteError(fileName, EISDIR);
  const int fd = ::openat(root, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          privately ? 0600 : 0666);
  if (fd < 0) RaiseWriteError(fileName, errno);
  // The umask may have taken bits from the mode given to openat; fchmod sets them exactly.
  if (privately) ::fchmod(fd, 0600);
  else if (existed) ::fchmod(fd, old.st_mode & 07777);
  // The bytes reach the disk before the rename, the folder's new entry after it.
  const bool written = WriteAll(fd, bytes) && SyncOpenFile(fd);
  // Kept before close, which may change errno.
  const int error = errno ? errno : EIO;
  ::close(fd);
  if (!written || ::renameat(root, temp.c_str(), root, below.c_str()) != 0) {
    const int failure = written ? errno : error;
    ::unlinkat(root, temp.c_str(), 0);
    RaiseWriteError(fileName, failure);
  }
  const int dir = ::openat(root, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    SyncOpenFile(dir);
    ::close(dir);
  }
}

}  // namespace

void WriteRootFile(std::string_view fileName, std::string_view bytes) { WriteBelowRoot(fileName, bytes, false); }

void WritePrivateRootFile(std::string_view fileName, std::string_view bytes) { WriteBelowRoot(fileName, bytes, true); }

}  // namespace vcl
