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
#include "platform/vcl/disk_calls.h"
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

// What a file system answers where it has no such thing (nameless files, links, renames that
// refuse to replace): vfat, exFAT, some network mounts.
bool Unsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EISDIR;
}

bool WriteAll(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = DiskCalls().Write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The file a copy is made from: by its path, or by a descriptor already open on it (a held file,
// read as it was judged, whatever its name names meanwhile).
struct Source {
  std::string path;
  int fd = -1;
};

// Copies the whole source file into fd, a block at a time.
bool CopyInto(int fd, const Source& source) {
  const int in = source.fd >= 0 ? source.fd : ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char block[65536];
  bool copied = true;
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(in, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      copied = n == 0;
      break;
    }
    at += n;
    if (!WriteAll(fd, block, static_cast<size_t>(n))) {
      copied = false;
      break;
    }
  }
  KeepErrno keep;
  if (in != source.fd) ::close(in);
  return copied;
}

// Whether the open file is the one the path names now.
bool NamesFile(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// The tail of the lock file that holds a file on a disk that refuses locks (some network
// mounts): "<file>.lock", made exclusively, naming its holder (OwnedTempTag: its machine, boot,
// process and the process's start). One of another machine holds until that machine lets it go:
// whether its holder still sends cannot be told from here.
constexpr const char* kLockTail = ".lock";

// Whether the lock file at lock names a holder that lives (this process too: another holder in
// it). One without a name in it was left by a process that ended while it made it.
bool LockFileHeld(const std::string& lock) {
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT;
  char tag[128];
  const ssize_t n = ::read(fd, tag, sizeof tag);
  struct stat written;
  const long long writtenAt = ::fstat(fd, &written) == 0 ? static_cast<long long>(written.st_mtime) : 0;
  ::close(fd);
  return n > 0 && !TagOfEndedProcess(std::string_view(tag, static_cast<size_t>(n)), writtenAt);
}

// Makes the lock file of the file at path, naming this process, in place of one left by a
// process that ended; its path in *lockFile. False (EEXIST) while a living process holds it.
bool MakeLockFile(const std::string& path, std::string* lockFile) {
  TDiskCalls& calls = DiskCalls();
  const std::string lock = path + kLockTail, tag = OwnedTempTag();
  for (int tries = 0; tries < 2; ++tries) {
    const int fd = calls.Open(lock.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const bool made = WriteAll(fd, tag.data(), tag.size()) && SyncOpenFile(fd);
      KeepErrno keep;
      ::close(fd);
      if (!made) {
        calls.Unlink(lock.c_str());
        return false;
      }
      *lockFile = lock;
      return true;
    }
    if (errno != EEXIST || LockFileHeld(lock)) {
      if (errno == ENOENT) errno = EEXIST;
      return false;
    }
    calls.Unlink(lock.c_str());
  }
  errno = EEXIST;
  return false;
}

// Holds the open file fd that is (or is about to be) the file at path: its own lock, or where the
// disk refuses locks, its lock file (*lockFile; left "" for a file locked itself). Never both
// kinds at once for one file: a lock file whose process lives keeps any other holder out.
bool Hold(int fd, const std::string& path, int operation, std::string* lockFile) {
  lockFile->clear();
  if (LockFileHeld(path + kLockTail)) {
    errno = EWOULDBLOCK;
    return false;
  }
  if (DiskCalls().Lock(fd, operation) == 0) return true;
  return (errno == ENOLCK || Unsupported(errno)) && MakeLockFile(path, lockFile);
}

// Removes a lock file (none when "").
void DropLockFile(std::string* lockFile) {
  if (lockFile->empty()) return;
  KeepErrno keep;
  DiskCalls().Unlink(lockFile->c_str());
  lockFile->clear();
}

// What the placeholder that takes a name on a disk without links says, before its maker's tag.
constexpr const char* kPlaceholderMark = "name taken by ";

// Gives the file at from the name to, never replacing a file there (EEXIST). heldByLockFile: the
// caller made to's lock file (a disk that refuses locks), which holds the placeholder below.
bool NameWithoutReplacing(const std::string& from, const std::string& to, bool heldByLockFile) {
  TDiskCalls& calls = DiskCalls();
  if (calls.Rename(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (!Unsupported(errno)) return false;
  // A file system that cannot refuse a replacing rename: a second name, then the first goes.
  if (calls.Link(from.c_str(), to.c_str(), 0) == 0) {
    calls.Unlink(from.c_str());
    return true;
  }
  if (!Unsupported(errno)) return false;
  // Nor links: the name is taken by an exclusive create, the one call that fails where a name is
  // taken on every disk, and the file is renamed over that placeholder of its own. The
  // placeholder names its maker: one left by a process that ended in between is known as such.
  // It is held before anything else is done with it, and the file goes over it only while it is
  // held and still has the name: a start that sweeps the folder can take only a placeholder whose
  // maker ended or gave it up, and removes that while it holds it. Taken by such a start between
  // its making and its lock, it is given up, as a name taken.
  const int fd = calls.Open(to.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  if (!heldByLockFile && calls.Lock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && !Unsupported(errno)) {
    ::close(fd);
    errno = EEXIST;
    return false;
  }
  if (!NamesFile(fd, to)) {
    ::close(fd);
    errno = EEXIST;
    return false;
  }
  const std::string mark = kPlaceholderMark + OwnedTempTag();
  WriteAll(fd, mark.data(), mark.size());  // unmarked, it is still this process's name
  if (calls.Rename(from.c_str(), to.c_str(), 0) == 0) {
    ::close(fd);
    return true;
  }
  KeepErrno keep;
  calls.Unlink(to.c_str());
  ::close(fd);
  return false;
}

// What the open file is as a placeholder of NameWithoutReplacing: none, one whose maker lives (or
// cannot be judged from here), or one whose maker ended.
enum class Placeholder { kNone, kLiving, kEnded };
Placeholder PlaceholderOf(int fd) {
  char bytes[129];
  const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
  const std::string_view mark = kPlaceholderMark, read(bytes, n > 0 ? static_cast<size_t>(n) : 0);
  if (read.size() >= sizeof bytes || !read.starts_with(mark)) return Placeholder::kNone;
  return TagOfEndedProcess(read.substr(mark.size())) ? Placeholder::kEnded : Placeholder::kLiving;
}

// Whether the hidden name ".<name>.<tag>" (or ".<name>.<tag>.tmp") is a half-written file whose
// writer ended.
bool IsHalfFileOfEndedProcess(std::string_view name) {
  if (IsBesideFileOfEndedProcess(name)) return true;
  const size_t dot = name.rfind('.');
  return name.starts_with(".") && dot != 0 && dot != std::string_view::npos && TagOfEndedProcess(name.substr(dot + 1));
}

// The copy as a file without a name until it is whole, synced and held, then linked into place:
// its descriptor, held; -1 when it cannot be made, *otherWay when the disk has no such files or
// links (or the process none of its own descriptors to link from).
int NamelessCopy(const std::string& from, const std::string& to, bool* otherWay, std::string* lockFile) {
  TDiskCalls& calls = DiskCalls();
  const int fd = calls.Open(FolderOf(to).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  *otherWay = fd < 0;
  if (fd < 0) return -1;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (Hold(fd, to, LOCK_EX, lockFile) && CopyInto(fd, {from}) && SyncOpenFile(fd) &&
      calls.Link(self, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return fd;
  KeepErrno keep;
  DropLockFile(lockFile);
  ::close(fd);
  *otherWay = keep.saved == ENOENT || Unsupported(keep.saved);
  return -1;
}

// The plain copy: written under a hidden new name beside to, held at once, synced, then given
// the name to (never replacing a file there). Its descriptor, held (by *lockFile where the disk
// refuses locks: the hidden name's lock file gives way to to's before the rename); -1 when it
// cannot be made.
int PlainCopy(const Source& from, const std::string& to, std::string* lockFile) {
  TDiskCalls& calls = DiskCalls();
  const std::string temp = FolderOf(to) + "/." + to.substr(to.rfind('/') + 1) + "." + OwnedTempTag();
  const int fd = calls.Open(temp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  std::string tempLock;
  if (Hold(fd, temp, LOCK_EX, &tempLock) && CopyInto(fd, from) && SyncOpenFile(fd) &&
      (tempLock.empty() || MakeLockFile(to, lockFile)) && NameWithoutReplacing(temp, to, !tempLock.empty())) {
    DropLockFile(&tempLock);
    return fd;
  }
  KeepErrno keep;
  DropLockFile(lockFile);
  calls.Unlink(temp.c_str());
  DropLockFile(&tempLock);
  ::close(fd);
  return -1;
}

// Whether the open file and the file at path hold the same bytes.
bool SameBytes(int fd, const std::string& path) {
  std::string bytes;
  struct stat held;
  if (::fstat(fd, &held) != 0 || !TryReadFileBytes(path, &bytes) || static_cast<off_t>(bytes.size()) != held.st_size)
    return false;
  char block[65536];
  for (off_t at = 0; at < held.st_size;) {
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n <= 0 || bytes.compare(static_cast<size_t>(at), static_cast<size_t>(n), block, static_cast<size_t>(n)) != 0)
      return false;
    at += n;
  }
  return true;
}

}  // namespace

THeldFile::~THeldFile() { Release(); }

void THeldFile::Release() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the last descriptor
  DropLockFile(&lockFile_);
  fd_ = -1;
  name_.clear();
}

bool THeldFile::CreateCopy(std::string_view source, std::string_view target) {
  Release();
  const std::string from = text::LocalPath(source), to = text::LocalPath(target);
  // Asked about the files that are meant, before the nameless or hidden one that becomes it.
  if (!reach::MayRead(from) || !reach::MayWrite(to)) return false;
  bool otherWay = false;
  int fd = NamelessCopy(from, to, &otherWay, &lockFile_);
  if (fd < 0 && otherWay) fd = PlainCopy({from}, to, &lockFile_);
  if (fd < 0) return false;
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
  // A copy under its hidden name is its maker's from the moment the file exists, before the
  // maker can lock it (or make its lock file): nobody else takes it while the maker its name tags
  // lives.
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  if (name.starts_with(".") && !IsHalfFileOfEndedProcess(name)) {
    errno = EWOULDBLOCK;
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held, named;
  // Taken after its holder removed it: the name is gone (or is another file's now).
  if (!Hold(fd, path, LOCK_EX | LOCK_NB, &lockFile_) || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    DropLockFile(&lockFile_);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  name_ = file;
  return true;
}

bool THeldFile::AddName(std::string_view name) const {
  if (fd_ < 0) return false;
  const std::string from = text::LocalPath(name_), to = text::LocalPath(name);
  if (!reach::MayWrite(to)) return false;
  if (DiskCalls().Link(from.c_str(), to.c_str(), 0) != 0) {
    if (!Unsupported(errno)) return false;
    // A disk without links: a copy under the name, of the held file's bytes.
    std::string lockFile;
    const int copy = PlainCopy({from, fd_}, to, &lockFile);
    if (copy < 0) return false;
    ::close(copy);
    DropLockFile(&lockFile);
  }
  SyncFolderOf(to);
  return true;
}

bool THeldFile::MoveTo(std::string_view target) {
  if (fd_ < 0) return false;
  const std::string from = text::LocalPath(name_), to = text::LocalPath(target);
  if (!reach::MayWrite(from) || !reach::MayWrite(to)) return false;
  // Held by a lock file: the new name's is made first, the old name's goes after the move.
  std::string lockFile;
  if (!lockFile_.empty() && !MakeLockFile(to, &lockFile)) return false;
  if (!NameWithoutReplacing(from, to, !lockFile.empty())) {
    DropLockFile(&lockFile);
    return false;
  }
  if (!lockFile.empty()) {
    DropLockFile(&lockFile_);
    lockFile_ = lockFile;
  }
  SyncFolderOf(to);
  if (FolderOf(from) != FolderOf(to)) SyncFolderOf(from);
  name_ = target;
  return true;
}

bool THeldFile::Remove(bool syncFolder) {
  if (fd_ < 0) return false;
  const std::string path = text::LocalPath(name_);
  if (!reach::MayWrite(path)) return false;
  // Only while the name is still the held file's: a name another's file has now is not this one.
  // A name that cannot be looked at is not known to be gone: a failure, never "removed".
  struct stat held, named;
  if (::fstat(fd_, &held) != 0) return false;
  if (::stat(path.c_str(), &named) != 0) {
    if (errno != ENOENT) return false;
  } else if (held.st_dev == named.st_dev && held.st_ino == named.st_ino && DiskCalls().Unlink(path.c_str()) != 0 &&
             errno != ENOENT) {
    return false;
  }
  if (syncFolder) SyncFolderOf(path);
  return true;
}

bool THeldFile::IsSameFile(std::string_view path) const {
  struct stat held, other;
  if (fd_ < 0 || ::fstat(fd_, &held) != 0 || ::stat(text::LocalPath(path).c_str(), &other) != 0) return false;
  return (held.st_dev == other.st_dev && held.st_ino == other.st_ino) || SameBytes(fd_, std::string(path));
}

bool THeldFile::IsLeftBehind(std::string_view file) {
  const std::string path = text::LocalPath(file);
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  if (name.ends_with(kLockTail)) return !LockFileHeld(path);
  return IsHalfFileOfEndedProcess(name);
}

bool THeldFile::MayBeLeftBehind(std::string_view file) {
  const std::string path = text::LocalPath(file);
  if (path[path.rfind('/') + 1] == '.') return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool may = ::fstat(fd, &st) == 0 && (st.st_size == 0 || PlaceholderOf(fd) != Placeholder::kNone);
  ::close(fd);
  return may;
}

bool THeldFile::HoldsLeftBehind() const {
  if (fd_ < 0) return false;
  const std::string path = text::LocalPath(name_);
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  if (IsHalfFileOfEndedProcess(name)) return true;
  // A copy under its hidden name is its maker's from the moment the file exists, before its
  // maker can lock it: only the end of the maker its name tags leaves it behind, empty or not.
  if (name.starts_with(".")) return false;
  struct stat held;
  if (::fstat(fd_, &held) != 0) return false;
  // Empty: a placeholder whose maker ended, or gave it up, before it could mark it.
  if (held.st_size == 0) return true;
  return PlaceholderOf(fd_) == Placeholder::kEnded;
}

bool THeldFile::HoldsFigures() const {
  struct stat held;
  return fd_ >= 0 && ::fstat(fd_, &held) == 0 && held.st_size > 0 && PlaceholderOf(fd_) == Placeholder::kNone;
}

bool THeldFile::Empty() {
  return fd_ >= 0 && ::ftruncate(fd_, 0) == 0 && SyncOpenFile(fd_);
}

}  // namespace vcl
