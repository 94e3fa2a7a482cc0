/*
 * Creates, copies, measures and removes files and folders with POSIX calls. The tree functions
 * recurse: they list a folder with Entries, build child paths with Join and let the entry's type
 * decide whether to go deeper. That type comes from lstat, so a link to a folder met inside a tree
 * is not descended into.
 */
#include "core/local_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/text/reach_gate.h"

namespace tw::core::local {
namespace {

// The names are collected before the caller acts on them, so RemoveTree can delete entries without
// disturbing an open listing. A folder that cannot be opened gives an empty list.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool CopyFd(int in, int out) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked: if 40000 of 65536 go out, the next call sends the
    // remaining 25536.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

bool IsDir(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // The search starts before the last character to skip a trailing slash: "a/b/" gives the parent
  // "a". A slash at position 0 is the root and ends the recursion.
  size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash))) return false;
  if (reach::Mkdir(path, 0777) == 0) return true;
  // Someone else may have made the folder since the check above; that counts as success.
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CopyFile(const std::string& source, const std::string& target, bool failIfExists) {
  if (failIfExists && Exists(target)) return false;
  if (IsDir(target)) return false;
  if (!reach::MayWrite(target)) return false;
  int in = reach::Open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return false;
  }
  size_t slash = target.rfind('/');
  // The temporary file lies in the target's folder because a rename works only within one file
  // system. "d/a.txt" gives "d/.a.txt.XXXXXX", whose X's mkstemp fills in.
  std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                     "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  int out = ::mkstemp(temp.data());
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = CopyFd(in, out) && ::fchmod(out, st.st_mode & 0777) == 0;
  ::close(in);
  // Closing can report a delayed write error, so it is checked before the rename replaces the
  // target.
  if (::close(out) != 0) ok = false;
  if (ok) ok = reach::Rename(temp, target) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool CopyTree(const std::string& source, const std::string& target, bool overwrite) {
  if (!MakeDirs(target)) return false;
  bool ok = true;
  for (const std::string& name : Entries(source)) {
    std::string from = Join(source, name), to = Join(target, name);
    if (IsDir(from)) {
      // The call stands before "&& ok" so that it runs even after an earlier failure: the rest is
      // still copied and the result stays false.
      ok = CopyTree(from, to, overwrite) && ok;
    } else if (overwrite || !Exists(to)) {
      ok = CopyFile(from, to, false) && ok;
    }
  }
  return ok;
}

bool RemoveTree(const std::string& path) {
  if (!Exists(path)) return false;
  if (!IsDir(path)) return reach::Unlink(path) == 0;
  // Failures of children are not collected, because a folder that still holds something makes the
  // final Rmdir fail.
  for (const std::string& name : Entries(path)) RemoveTree(Join(path, name));
  return reach::Rmdir(path) == 0;
}

uint64_t TreeSize(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return 0;
  // Only regular files count, by their length; links and devices add 0.
  if (!S_ISDIR(st.st_mode)) return S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  uint64_t total = 0;
  for (const std::string& name : Entries(path)) total += TreeSize(Join(path, name));
  return total;
}

}  // namespace tw::core::local
