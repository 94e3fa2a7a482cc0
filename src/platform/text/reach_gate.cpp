/*
 * Puts a per-thread question before file system calls. GuardScope swaps the thread's guard in and
 * out, OwnWork raises a count that suspends asking, and Allowed consults both; the wrappers make
 * their system call only after it agrees.
 */
#include "platform/text/reach_gate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace reach {
namespace {

thread_local std::shared_ptr<Guard> tCurrent;
// A count, not a flag, so that leaving an inner OwnWork does not end an outer one.
thread_local int tOwnWork = 0;

}  // namespace

GuardScope::GuardScope(std::shared_ptr<Guard> guard) : installed_(guard != nullptr) {
  // A null guard leaves any outer guard in force.
  if (!installed_) return;
  previous_ = std::move(tCurrent);
  tCurrent = std::move(guard);
}

GuardScope::~GuardScope() {
  if (installed_) tCurrent = std::move(previous_);
}

OwnWork::OwnWork() { ++tOwnWork; }
OwnWork::~OwnWork() { --tOwnWork; }

std::shared_ptr<Guard> Current() { return tOwnWork ? nullptr : tCurrent; }

bool Allowed(Effect effect, const std::string& what) {
  if (!tCurrent || tOwnWork) return true;
  // Held for the question: the guard may end the script's scope while it asks.
  std::shared_ptr<Guard> guard = tCurrent;
  bool allowed;
  {
    // Without this, a gated call inside Allows would ask the guard again and recurse.
    OwnWork asking;
    allowed = guard->Allows(effect, what);
  }
  // Set after the guard returns, since its own work may change errno.
  if (!allowed) errno = EACCES;
  return allowed;
}

int Open(const std::string& localPath, int flags, mode_t mode) {
  // O_RDONLY | O_TRUNC counts as a write.
  const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
  if (!Allowed(writes ? Effect::Write : Effect::Read, localPath)) return -1;
  return ::open(localPath.c_str(), flags, mode);
}

int Unlink(const std::string& localPath) {
  return MayWrite(localPath) ? ::unlink(localPath.c_str()) : -1;
}

int Rmdir(const std::string& localPath) {
  return MayWrite(localPath) ? ::rmdir(localPath.c_str()) : -1;
}

int Mkdir(const std::string& localPath, mode_t mode) {
  return MayWrite(localPath) ? ::mkdir(localPath.c_str(), mode) : -1;
}

int Rename(const std::string& from, const std::string& to) {
  // A refused old name ends it before the new one is asked about.
  return MayWrite(from) && MayWrite(to) ? std::rename(from.c_str(), to.c_str()) : -1;
}

}  // namespace reach
