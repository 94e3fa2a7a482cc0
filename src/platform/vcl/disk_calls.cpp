/*
 * Forwards file calls to the system, through one process-wide atomic pointer that DiskCalls()
 * reads on each use. A TDiskCallsScope swaps the pointer and stores the former one back at its
 * end, so nested scopes must end in reverse order.
 */
#include "platform/vcl/disk_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace vcl {
namespace {

TDiskCalls g_system;
std::atomic<TDiskCalls*> g_inForce{&g_system};

}  // namespace

int TDiskCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t TDiskCalls::Write(int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); }

int TDiskCalls::Sync(int fd) { return ::fsync(fd); }

int TDiskCalls::Lock(int fd, int operation) { return ::flock(fd, operation); }

int TDiskCalls::Link(const char* from, const char* to, int flags) {
  return ::linkat(AT_FDCWD, from, AT_FDCWD, to, flags);
}

int TDiskCalls::Rename(const char* from, const char* to, unsigned flags) {
  // Flags 0 takes the plain call, so an ordinary replacing rename does not depend on renameat2.
  return flags == 0 ? std::rename(from, to) : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

int TDiskCalls::Unlink(const char* path) { return ::unlink(path); }

int TDiskCalls::ListFolder(const char* path, std::vector<std::string>* names) {
  names->clear();
  DIR* folder = ::opendir(path);
  if (!folder) return -1;
  // readdir answers nothing both at the end and on an error: only errno tells them apart.
  for (;;) {
    // A successful readdir leaves errno alone, so an older value would pass for a read error at
    // the end.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  // Saved first, as closedir may set errno itself.
  const int error = errno;
  ::closedir(folder);
  if (error == 0) return 0;
  names->clear();
  errno = error;
  return -1;
}

TDiskCalls& DiskCalls() { return *g_inForce.load(); }

// Only the address is kept: standIn must outlive the scope.
TDiskCallsScope::TDiskCallsScope(TDiskCalls& standIn) : previous_(g_inForce.exchange(&standIn)) {}

TDiskCallsScope::~TDiskCallsScope() { g_inForce.store(previous_); }

}  // namespace vcl
