#pragma once
// A disk of a kind this machine may not have at hand, played through the file layer's system
// calls (vcl::TDiskCalls) for the files whose local path holds a text, while the object lives:
// a file system without links, nameless files and renames that refuse to replace (vfat, exFAT,
// some network mounts answer EPERM, EOPNOTSUPP, EINVAL) or without locks, one whose writes or
// removals fail, and a count of the syncs it was asked for.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>

#include "platform/vcl/disk_calls.h"

namespace tw::testing {

class DiskStandIn : public vcl::TDiskCalls {
 public:
  // where: the text the local paths of the disk's files hold.
  explicit DiskStandIn(std::string where) : where_(std::move(where)), scope_(*this) {}

  // No links, no nameless files, no renames that refuse to replace.
  bool noLinks = false;
  // No locks on its files (flock answers ENOLCK, as some network mounts do).
  bool noLocks = false;
  // The error every write and sync of a file on the disk fails with (0: none), from the first
  // file opened whose path holds failFrom on ("": from the start).
  int writeError = 0;
  std::string failFrom;
  // The error every removal, and every rename, of a file on the disk fails with (0: none).
  int unlinkError = 0, renameError = 0;
  // The error every sync of a file on the disk fails with (0: none), its writes going on.
  int syncError = 0;

  // Called once, just before the first plain rename of a file on the disk whose target holds
  // renameTo: what another program does at that moment (cleared before it is called).
  std::string renameTo;
  std::function<void()> beforeRename;

  // Called once, just before the first lock of a file on the disk whose path holds lockOn: what
  // another program does at that moment (cleared before it is called).
  std::string lockOn;
  std::function<void()> beforeLock;

  // Calls the disk refused for want of a feature; syncs of files and of folders on it.
  std::atomic<int> refused{0}, fileSyncs{0}, folderSyncs{0};

  int Open(const char* path, int flags, mode_t mode) override {
    if (!failFrom.empty() && std::string(path).find(failFrom) != std::string::npos) failing_ = true;
    if (noLinks && (flags & O_TMPFILE) == O_TMPFILE && On(path)) return Refuse(EOPNOTSUPP);
    return TDiskCalls::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* bytes, size_t size) override {
    if (Failing(fd)) return Fail(writeError);
    return TDiskCalls::Write(fd, bytes, size);
  }
  int Sync(int fd) override {
    if (Failing(fd)) return Fail(writeError);
    struct stat st;
    if (On(PathOf(fd)) && ::fstat(fd, &st) == 0) {
      if (syncError && S_ISREG(st.st_mode)) return Fail(syncError);
      ++(S_ISDIR(st.st_mode) ? folderSyncs : fileSyncs);
    }
    return TDiskCalls::Sync(fd);
  }
  int Lock(int fd, int operation) override {
    const std::string path = PathOf(fd);
    if (beforeLock && On(path) && path.find(lockOn) != std::string::npos) {
      const std::function<void()> meanwhile = std::move(beforeLock);
      beforeLock = nullptr;
      meanwhile();
    }
    if (noLocks && On(path)) return Refuse(ENOLCK);
    return TDiskCalls::Lock(fd, operation);
  }
  int Link(const char* from, const char* to, int flags) override {
    if (noLinks && On(to)) return Refuse(EPERM);
    return TDiskCalls::Link(from, to, flags);
  }
  int Rename(const char* from, const char* to, unsigned flags) override {
    if (renameError && On(from)) return Fail(renameError);
    if (noLinks && flags != 0 && On(to)) return Refuse(EINVAL);
    if (flags == 0 && beforeRename && On(to) && std::string(to).find(renameTo) != std::string::npos) {
      const std::function<void()> meanwhile = std::move(beforeRename);
      beforeRename = nullptr;
      meanwhile();
    }
    return TDiskCalls::Rename(from, to, flags);
  }
  int Unlink(const char* path) override {
    if (unlinkError && On(path)) return Fail(unlinkError);
    return TDiskCalls::Unlink(path);
  }

 private:
  bool On(const std::string& path) const { return path.find(where_) != std::string::npos; }
  static std::string PathOf(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  }
  bool Failing(int fd) const { return writeError && (failFrom.empty() || failing_) && On(PathOf(fd)); }
  int Refuse(int error) {
    ++refused;
    errno = error;
    return -1;
  }
  static int Fail(int error) {
    errno = error;
    return -1;
  }

  std::string where_;
  std::atomic<bool> failing_{false};
  vcl::TDiskCallsScope scope_;
};

}  // namespace tw::testing
