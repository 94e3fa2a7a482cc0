#include "platform/vcl/held_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_sync.h"
#include "platform/vcl/file_io.h"

namespace vcl {
namespace {

std::string FolderOf(const std::string& localPath) {
  const size_t slash = localPath.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : localPath.substr(0, slash);
}

// Keeps errno of the failing call across the clean-up after it.
struct KeepErrno {
  int saved = errno;
  ~KeepErrno() { errno = saved; }
};

bool WriteAll(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Copies the whole source file into fd, a block at a time.
bool CopyInto(int fd, const std::string& sourcePath) {
  const int in = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char block[65536];
  bool copied = true;
  for (;;) {
    const ssize_t n = ::read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      copied = n == 0;
      break;
    }
    if (!WriteAll(fd, block, static_cast<size_t>(n))) {
      copied = false;
      break;
    }
  }
  KeepErrno keep;
  ::close(in);
  return copied;
}

}  // namespace

THeldFile::~THeldFile() { Release(); }

void THeldFile::Release() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the last descriptor
  fd_ = -1;
  name_.clear();
}

bool THeldFile::CreateCopy(std::string_view source, std::string_view target) {
  Release();
  const std::string from = text::LocalPath(source), to = text::LocalPath(target);
  // Asked about the files that are meant, before the nameless or hidden one that becomes it.
  if (!reach::MayRead(from) || !reach::MayWrite(to)) return false;
  // A file without a name until it is whole and held: linked into place at the end.
  int fd = ::open(FolderOf(to).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (fd >= 0) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::flock(fd, LOCK_EX) != 0 || !CopyInto(fd, from) || !SyncOpenFile(fd) ||
        ::linkat(AT_FDCWD, self, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      KeepErrno keep;
      ::close(fd);
      // Without the process's own descriptors to link from, the other way below.
      if (keep.saved != ENOENT) return false;
      fd = -1;
    }
  }
  if (fd < 0) {
    // A file system without such files: a hidden new name, held at once, given its name when
    // whole, and removed.
    const std::string temp = FolderOf(to) + "/." + to.substr(to.rfind('/') + 1) + "." + OwnedTempTag();
    fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool made = ::flock(fd, LOCK_EX) == 0 && CopyInto(fd, from) && SyncOpenFile(fd) &&
                      ::link(temp.c_str(), to.c_str()) == 0;
    KeepErrno keep;
    ::unlink(temp.c_str());
    if (!made) {
      ::close(fd);
      return false;
    }
  }
  SyncFolderOf(to);
  fd_ = fd;
  name_ = target;
  return true;
}

bool THeldFile::Take(std::string_view file) {
  Release();
  const std::string path = text::LocalPath(file);
  // Whoever takes a file may remove it.
  if (!reach::MayWrite(path)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held, named;
  // Taken after its holder removed it: the name is gone (or is another file's now).
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  name_ = file;
  return true;
}

bool THeldFile::AddName(std::string_view name) const {
  if (fd_ < 0) return false;
  const std::string to = text::LocalPath(name);
  if (!reach::MayWrite(to) || ::link(text::LocalPath(name_).c_str(), to.c_str()) != 0) return false;
  SyncFolderOf(to);
  return true;
}

bool THeldFile::MoveTo(std::string_view target) {
  if (fd_ < 0) return false;
  const std::string from = text::LocalPath(name_), to = text::LocalPath(target);
  if (!reach::MayWrite(from) || !reach::MayWrite(to)) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system that cannot refuse a replacing rename: a second name, then the first goes.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
  }
  SyncFolderOf(to);
  if (FolderOf(from) != FolderOf(to)) SyncFolderOf(from);
  name_ = target;
  return true;
}

bool THeldFile::Remove() {
  if (fd_ < 0) return false;
  const std::string path = text::LocalPath(name_);
  if (reach::Unlink(path) != 0 && errno != ENOENT) return false;
  SyncFolderOf(path);
  return true;
}

bool THeldFile::IsSameFile(std::string_view path) const {
  struct stat held, other;
  return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(text::LocalPath(path).c_str(), &other) == 0 &&
         held.st_dev == other.st_dev && held.st_ino == other.st_ino;
}

}  // namespace vcl
