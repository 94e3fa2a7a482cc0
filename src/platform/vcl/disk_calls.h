#pragma once
// The system calls by which the file layer writes, syncs, locks, names and removes files. They
// are the system's; a test puts a stand-in in their place to play a disk this machine does not
// have at hand (one without links, nameless files or renames that refuse to replace, one that
// fills up or fails), and the layer above cannot tell. Paths are local paths.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vcl {

class TDiskCalls {
 public:
  virtual ~TDiskCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* bytes, size_t size);
  virtual int Sync(int fd);
  virtual int Lock(int fd, int operation);  // flock
  // linkat(AT_FDCWD, from, AT_FDCWD, to, flags)
  virtual int Link(const char* from, const char* to, int flags);
  // renameat2(AT_FDCWD, from, AT_FDCWD, to, flags); flags 0: a plain rename
  virtual int Rename(const char* from, const char* to, unsigned flags);
  virtual int Unlink(const char* path);
  // The names in a folder ("." and ".." left out): 0, or -1 (errno set) when it cannot be listed
  // whole; names then holds nothing to go by.
  virtual int ListFolder(const char* path, std::vector<std::string>* names);
};

// The calls in force: the system's unless a stand-in is in place.
TDiskCalls& DiskCalls();

// Puts a stand-in in place of the system's calls for its scope (the process's, every thread's).
class TDiskCallsScope {
 public:
  explicit TDiskCallsScope(TDiskCalls& standIn);
  ~TDiskCallsScope();
  TDiskCallsScope(const TDiskCallsScope&) = delete;
  TDiskCallsScope& operator=(const TDiskCallsScope&) = delete;

 private:
  TDiskCalls* previous_;
};

}  // namespace vcl
