#pragma once
// What tells one version of a file from another on the disk: its device and inode, its size,
// and its modification and change times. Times alone are a stand-in: the system sets them when
// a write starts, before its bytes land, and within a tick of the coarse clock writes leave
// them as they were. A file whose change time is that close to now may still be taking bytes.
#include <sys/stat.h>

namespace report_server {

struct FileIdentity {
  unsigned long long device = 0, inode = 0, size = 0;
  long long modified = 0, changed = 0;  // nanoseconds since the epoch
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st);
// The identity of the open file; false when it cannot be had.
bool IdentityOfOpen(int fd, FileIdentity* identity);
// Whether the file changed so lately that a write may still be landing in it.
bool ChangedLately(const FileIdentity& identity);

}  // namespace report_server
