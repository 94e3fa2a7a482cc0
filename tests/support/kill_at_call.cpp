// Preloaded into a program under test: ends the program with SIGKILL just before its Nth call
// that changes files or talks over the network, as a crash would, counted from the first file
// opened for writing (or renamed or linked to a path) that holds a given text. Each file written
// counts once (its first write); each rename, link and unlink once; on a network socket its
// connect, the first send after a receive (a request going out) and the first receive after a
// send (its answer coming in).
//   TW_KILL_ARM   the text that arms the count ("" or unset: armed from the start)
//   TW_KILL_AT    N (0 or unset: never; the count is only logged)
//   TW_KILL_LOG   a file that gets one line per counted call: "N write|rename|link|unlink|connect|send|receive PATH"
//   TW_KILL_OUTPUT  "1": every flush of the standard output (a line printed) counts too ("N output")
//   TW_KILL_SYNC  "1": every flush of a file or folder to the disk counts too ("N fsync PATH")
//   TW_KILL_KEEP  a folder: what a power cut would undo can be undone after the kill. Each file
//                 removed is linked there first as N (its count), and each rename logs where
//                 it came from ("N from PATH", after its own line)
//   TW_KILL_INODES "1": each counted write and flush logs the file it went to ("N inode DEV:INO"),
//                 so that what a power cut would undo can be found under the file's later names
//   TW_FAIL_FROM  N: from the Nth call on, in place of a kill, every call that changes a file fails
//                 as on a disk gone bad (each write, sync, truncation, rename, link and removal,
//                 remove() too, and each open for writing); the standard output and error go on
//   TW_FAIL_AT    N: only the Nth call fails so (the calls after it go on)
//   TW_FAIL_OPENS "0": opens for writing go on (only what they would write fails)
//   TW_FAIL_ERROR  the error those calls fail with (a number; unset: EIO)
//   TW_FAIL_READ  a text: every read of a file whose path holds it fails with EIO (not counted)
//   TW_FAIL_LIST  a text: every listing of a folder whose path holds it fails with EIO (not counted)
//   TW_FAIL_STAT  a text: the first stat() of a path holding it fails with EIO (not counted);
//                 with TW_FAIL_WHILE, every look at such a path (stat and its kin), while the
//                 file TW_FAIL_WHILE names is there (a test makes and removes it to fail the
//                 program's looks for a while)
//   TW_FAIL_ON    a text: the first counted call whose log line ("what PATH") holds it fails as
//                 TW_FAIL_AT's does
//   TW_PAUSE_AT   N: the program stops itself (SIGSTOP) just before its Nth call, as a program the
//                 system does not run for a while; SIGCONT lets it go on
//   TW_PAUSE_ON   a text: the same before the first call whose log line ("what PATH") holds it
//   TW_PAUSE_AFTER_ON  a text: the same just after the first rename whose log line holds it, done
//   TW_PID        a number the program gets as its process id, the same at every start (as in a
//                 container that runs nothing else)
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using SyncFn = int (*)(int);
using RenameFn = int (*)(const char*, const char*);
using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using LinkFn = int (*)(const char*, const char*);
using LinkAtFn = int (*)(int, const char*, int, const char*, int);
using RenameAtFn = int (*)(int, const char*, int, const char*);
using RenameAt2Fn = int (*)(int, const char*, int, const char*, unsigned);
using UnlinkFn = int (*)(const char*);
using UnlinkAtFn = int (*)(int, const char*, int);
using ConnectFn = int (*)(int, const sockaddr*, socklen_t);
using SendFn = ssize_t (*)(int, const void*, size_t, int);
using SendToFn = ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t);
using SendMsgFn = ssize_t (*)(int, const msghdr*, int);
using RecvFn = ssize_t (*)(int, void*, size_t, int);
using RecvFromFn = ssize_t (*)(int, void*, size_t, int, sockaddr*, socklen_t*);
using RecvMsgFn = ssize_t (*)(int, msghdr*, int);

std::atomic<int> count{0};
std::atomic<bool> armed{false}, failing{false}, failOnce{false};

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Arm(const char* path) {
  if (armed || !path) return;
  const char* text = Env("TW_KILL_ARM");
  if (!*text || std::strstr(path, text)) armed = true;
}

void Log(int n, const char* what, const char* path) {
  static const int log = [] {
    const char* file = Env("TW_KILL_LOG");
    return *file ? Real<OpenFn>("open")(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  if (log < 0) return;
  char line[4200];
  const int size = std::snprintf(line, sizeof line, "%d %s %s\n", n, what, path);
  if (size > 0) Real<WriteFn>("write")(log, line, static_cast<size_t>(size) < sizeof line ? size : sizeof line - 1);
}

// The call being made is the one to stop after (TW_PAUSE_AFTER_ON).
thread_local bool pauseDone = false;

// Stops the program once the call it follows was the one to stop after; answers result.
int AfterCall(int result) {
  if (pauseDone) {
    const int error = errno;
    pauseDone = false;
    Log(count, "paused after", "");
    raise(SIGSTOP);
    errno = error;
  }
  return result;
}

// The call's number; the program ends here when it is the one to end at.
int Count(const char* what, const char* path) {
  if (!armed) return 0;
  const int n = ++count;
  Log(n, what, path);
  if (n == std::atoi(Env("TW_KILL_AT"))) raise(SIGKILL);
  static std::atomic<bool> pausedOn{false};
  const char* on = Env("TW_PAUSE_ON");
  char line[4200];
  std::snprintf(line, sizeof line, "%s %s", what, path);
  if (n == std::atoi(Env("TW_PAUSE_AT")) || (*on && std::strstr(line, on) && !pausedOn.exchange(true))) {
    Log(n, "pause", path);
    raise(SIGSTOP);
  }
  static std::atomic<bool> pausedAfter{false};
  const char* after = Env("TW_PAUSE_AFTER_ON");
  if (*after && std::strcmp(what, "rename") == 0 && std::strstr(line, after) && !pausedAfter.exchange(true))
    pauseDone = true;
  const int from = std::atoi(Env("TW_FAIL_FROM"));
  if (from > 0 && n >= from) failing = true;
  if (n == std::atoi(Env("TW_FAIL_AT"))) failOnce = true;
  static std::atomic<bool> failedOn{false};
  const char* failOn = Env("TW_FAIL_ON");
  if (*failOn && std::strstr(line, failOn) && !failedOn.exchange(true)) failOnce = true;
  return n;
}

// True (errno set) when the disk fails a call that changes a file.
bool Fails() {
  if (!failing && !failOnce.exchange(false)) return false;
  const int error = std::atoi(Env("TW_FAIL_ERROR"));
  errno = error > 0 ? error : EIO;
  return true;
}

// An open for writing, unless TW_FAIL_OPENS is "0".
bool FailsToOpen() { return std::strcmp(Env("TW_FAIL_OPENS"), "0") != 0 && Fails(); }

// A write to a file on the disk (not to a socket, a pipe or the standard output and error).
bool FailsOnFile(int fd) {
  struct stat st;
  return (failing || failOnce) && fd > 2 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Fails();
}

// The path of an open file.
void PathOf(int fd, char (&path)[4096]) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  path[n > 0 ? n : 0] = 0;
}

// The file a counted write or flush went to, whatever its names are later: "N inode DEV:INO"
// after the call's own line, when TW_KILL_INODES is "1".
void LogInode(int n, int fd) {
  struct stat st;
  if (n == 0 || std::strcmp(Env("TW_KILL_INODES"), "1") != 0 || fstat(fd, &st) != 0) return;
  char id[64];
  std::snprintf(id, sizeof id, "%llu:%llu", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  Log(n, "inode", id);
}

// The first write of a regular file (at its start) counts.
void CountWrite(int fd, size_t size, off_t at) {
  struct stat st;
  if (!armed || size == 0 || at != 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  char path[4096];
  PathOf(fd, path);
  LogInode(Count("write", path), fd);
}

// A flush to the disk, counted when asked for.
void CountSync(int fd) {
  if (!armed || std::strcmp(Env("TW_KILL_SYNC"), "1") != 0) return;
  char path[4096];
  PathOf(fd, path);
  LogInode(Count("fsync", path), fd);
}

// A file about to be removed is linked aside under its count, so that the removal can be undone.
void KeepRemoved(int n, int dir, const char* path) {
  const char* keep = Env("TW_KILL_KEEP");
  if (!*keep || n == 0) return;
  char aside[4200];
  std::snprintf(aside, sizeof aside, "%s/%d", keep, n);
  Real<LinkAtFn>("linkat")(dir, path, AT_FDCWD, aside, 0);
}

void LogFrom(int n, const char* from) {
  if (*Env("TW_KILL_KEEP") && n > 0) Log(n, "from", from);
}
// The last way each network socket went: 'c' connected, 's' sent, 'r' received.
char lastWay[4096];

bool IsNetworkSocket(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

// A send or receive that turns the socket's way: counted once per request and per answer.
void CountWay(int fd, char way) {
  if (!armed || fd < 0 || fd >= static_cast<int>(sizeof lastWay) || lastWay[fd] == way || !IsNetworkSocket(fd)) return;
  lastWay[fd] = way;
  char name[32];
  std::snprintf(name, sizeof name, "socket %d", fd);
  Count(way == 's' ? "send" : "receive", name);
}

// The mode argument that comes with a file's creation.
void OpenFlags(int flags, va_list args, mode_t* mode) {
  *mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

// open and open64 alike: a file opened for writing may arm the count.
#define TW_OPEN(name)                                                  \
  int name(const char* path, int flags, ...) {                         \
    va_list args;                                                      \
    va_start(args, flags);                                             \
    mode_t mode;                                                       \
    OpenFlags(flags, args, &mode);                                     \
    va_end(args);                                                      \
    if (flags & (O_WRONLY | O_RDWR)) Arm(path);                        \
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT)) && FailsToOpen()) return -1; \
    return Real<OpenFn>(#name)(path, flags, mode);                     \
  }
TW_OPEN(open)
TW_OPEN(open64)
#undef TW_OPEN

// A line the program prints goes out when it flushes the standard output.
int fflush(FILE* stream) {
  if (armed && stream == stdout && std::strcmp(Env("TW_KILL_OUTPUT"), "1") == 0) Count("output", "");
  return Real<int (*)(FILE*)>("fflush")(stream);
}

pid_t getpid() {
  static const pid_t given = static_cast<pid_t>(std::atoi(Env("TW_PID")));
  return given > 0 ? given : static_cast<pid_t>(syscall(SYS_getpid));
}

// A read of a file whose path holds TW_FAIL_READ.
bool FailsToRead(int fd) {
  const char* text = Env("TW_FAIL_READ");
  if (!*text || fd <= 2) return false;
  char path[4096];
  PathOf(fd, path);
  if (!std::strstr(path, text)) return false;
  errno = EIO;
  return true;
}

// A listing of a folder whose path holds TW_FAIL_LIST.
bool FailsToList(const char* path) {
  const char* text = Env("TW_FAIL_LIST");
  if (!*text || !path || !std::strstr(path, text)) return false;
  errno = EIO;
  return true;
}

// A look at a path (below the folder dir, for a relative one) that holds TW_FAIL_STAT: while
// TW_FAIL_WHILE's file is there when it names one, else the first stat() alone, once.
bool FailsToLook(int dir, const char* path, bool isStat) {
  static std::atomic<bool> failed{false};
  const char* text = Env("TW_FAIL_STAT");
  if (!*text || !path) return false;
  char whole[8192];
  if (path[0] != '/' && dir != AT_FDCWD) {
    char folder[4096];
    PathOf(dir, folder);
    std::snprintf(whole, sizeof whole, "%s/%s", folder, path);
  } else {
    std::snprintf(whole, sizeof whole, "%s", path);
  }
  if (!std::strstr(whole, text)) return false;
  const char* during = Env("TW_FAIL_WHILE");
  if (*during ? access(during, F_OK) != 0 : !isStat || failed.exchange(true)) return false;
  errno = EIO;
  return true;
}

// stat and its kin, each with the size and form of its own result.
#define TW_STAT(name, Result, isStat)                                      \
  int name(const char* path, Result* st) {                                 \
    if (FailsToLook(AT_FDCWD, path, isStat)) return -1;                    \
    return Real<int (*)(const char*, Result*)>(#name)(path, st);           \
  }
TW_STAT(stat, struct stat, true)
TW_STAT(lstat, struct stat, false)
TW_STAT(stat64, struct stat64, false)
TW_STAT(lstat64, struct stat64, false)
#undef TW_STAT

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  if (FailsToLook(dir, path, false)) return -1;
  return Real<int (*)(int, const char*, struct stat*, int)>("fstatat")(dir, path, st, flags);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
  if (FailsToLook(dir, path, false)) return -1;
  return Real<int (*)(int, const char*, struct stat64*, int)>("fstatat64")(dir, path, st, flags);
}

int statx(int dir, const char* path, int flags, unsigned mask, struct statx* st) {
  if (FailsToLook(dir, path, false)) return -1;
  return Real<int (*)(int, const char*, int, unsigned, struct statx*)>("statx")(dir, path, flags, mask, st);
}

DIR* opendir(const char* path) {
  if (FailsToList(path)) return nullptr;
  return Real<DIR* (*)(const char*)>("opendir")(path);
}

// The standard library lists a folder it opened itself.
DIR* fdopendir(int fd) {
  char path[4096];
  PathOf(fd, path);
  if (FailsToList(path)) return nullptr;
  return Real<DIR* (*)(int)>("fdopendir")(fd);
}

ssize_t read(int fd, void* buffer, size_t size) {
  if (FailsToRead(fd)) return -1;
  return Real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t at) {
  if (FailsToRead(fd)) return -1;
  return Real<ssize_t (*)(int, void*, size_t, off_t)>("pread64")(fd, buffer, size, at);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  if (armed && size > 0) CountWrite(fd, size, lseek(fd, 0, SEEK_CUR));
  if (FailsOnFile(fd)) return -1;
  return Real<WriteFn>("write")(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t at) {
  CountWrite(fd, size, at);
  if (FailsOnFile(fd)) return -1;
  return Real<PwriteFn>("pwrite")(fd, buffer, size, at);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t at) {
  CountWrite(fd, size, at);
  if (FailsOnFile(fd)) return -1;
  return Real<PwriteFn>("pwrite64")(fd, buffer, size, at);
}

int fsync(int fd) {
  CountSync(fd);
  if (FailsOnFile(fd)) return -1;
  return Real<SyncFn>("fsync")(fd);
}

int fdatasync(int fd) {
  CountSync(fd);
  if (FailsOnFile(fd)) return -1;
  return Real<SyncFn>("fdatasync")(fd);
}

ssize_t writev(int fd, const iovec* pieces, int count) {
  if (FailsOnFile(fd)) return -1;
  return Real<ssize_t (*)(int, const iovec*, int)>("writev")(fd, pieces, count);
}

int ftruncate(int fd, off_t size) { return FailsOnFile(fd) ? -1 : Real<int (*)(int, off_t)>("ftruncate")(fd, size); }

int rename(const char* from, const char* to) {
  Arm(to);
  LogFrom(Count("rename", to), from);
  if (Fails()) return -1;
  return AfterCall(Real<RenameFn>("rename")(from, to));
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  Arm(to);
  LogFrom(Count("rename", to), from);
  if (Fails()) return -1;
  return AfterCall(Real<RenameAtFn>("renameat")(fromDir, from, toDir, to));
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  Arm(to);
  LogFrom(Count("rename", to), from);
  if (Fails()) return -1;
  return AfterCall(Real<RenameAt2Fn>("renameat2")(fromDir, from, toDir, to, flags));
}

int link(const char* from, const char* to) {
  Arm(to);
  Count("link", to);
  if (Fails()) return -1;
  return Real<LinkFn>("link")(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  Arm(to);
  Count("link", to);
  if (Fails()) return -1;
  return Real<LinkAtFn>("linkat")(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
  KeepRemoved(Count("unlink", path), AT_FDCWD, path);
  if (Fails()) return -1;
  return Real<UnlinkFn>("unlink")(path);
}

// The standard library removes a file through remove(), whose own unlink is not seen above: it
// fails as a removal does once the disk failed for good (TW_FAIL_FROM), and is not counted, so
// that the numbers of the other calls stay.
int remove(const char* path) {
  if (failing && Fails()) return -1;
  return Real<UnlinkFn>("remove")(path);
}

int unlinkat(int dir, const char* path, int flags) {
  const int n = Count("unlink", path);
  if (!(flags & AT_REMOVEDIR)) KeepRemoved(n, dir, path);
  if (Fails()) return -1;
  return Real<UnlinkAtFn>("unlinkat")(dir, path, flags);
}

int connect(int fd, const sockaddr* address, socklen_t size) {
  if (armed && address && (address->sa_family == AF_INET || address->sa_family == AF_INET6)) {
    if (fd >= 0 && fd < static_cast<int>(sizeof lastWay)) lastWay[fd] = 'c';
    char name[32];
    std::snprintf(name, sizeof name, "socket %d", fd);
    Count("connect", name);
  }
  return Real<ConnectFn>("connect")(fd, address, size);
}

ssize_t send(int fd, const void* buffer, size_t size, int flags) {
  CountWay(fd, 's');
  return Real<SendFn>("send")(fd, buffer, size, flags);
}

ssize_t sendto(int fd, const void* buffer, size_t size, int flags, const sockaddr* to, socklen_t toSize) {
  CountWay(fd, 's');
  return Real<SendToFn>("sendto")(fd, buffer, size, flags, to, toSize);
}

ssize_t sendmsg(int fd, const msghdr* message, int flags) {
  CountWay(fd, 's');
  return Real<SendMsgFn>("sendmsg")(fd, message, flags);
}

ssize_t recv(int fd, void* buffer, size_t size, int flags) {
  if (!(flags & MSG_PEEK)) CountWay(fd, 'r');
  return Real<RecvFn>("recv")(fd, buffer, size, flags);
}

ssize_t recvfrom(int fd, void* buffer, size_t size, int flags, sockaddr* from, socklen_t* fromSize) {
  if (!(flags & MSG_PEEK)) CountWay(fd, 'r');
  return Real<RecvFromFn>("recvfrom")(fd, buffer, size, flags, from, fromSize);
}

ssize_t recvmsg(int fd, msghdr* message, int flags) {
  if (!(flags & MSG_PEEK)) CountWay(fd, 'r');
  return Real<RecvMsgFn>("recvmsg")(fd, message, flags);
}

}  // extern "C"
