#include "file_identity.h"

#include <time.h>

namespace report_server {

namespace {

// Several ticks of the coarse clock that sets the files' times, and a single write's own time:
// a change older than this was finished when it is looked at.
constexpr long long kLandingNs = 100'000'000;

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

}  // namespace

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
          static_cast<unsigned long long>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

bool IdentityOfOpen(int fd, FileIdentity* identity) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  *identity = IdentityOf(st);
  return true;
}

bool ChangedLately(const FileIdentity& identity) {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  // A change time ahead of the clock (set by hand, or a clock stepped back) is as recent as can be.
  return Nanoseconds(now) - identity.changed < kLandingNs;
}

}  // namespace report_server
