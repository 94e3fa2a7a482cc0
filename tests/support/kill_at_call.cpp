// Preloaded into a program under test: ends the program with SIGKILL just before its Nth write
// or rename, as a crash would, counted from the first file opened for writing whose path holds
// a given text. Each file written counts once (its first write), each rename once.
//   TW_KILL_ARM   the text that arms the count ("" or unset: armed from the start)
//   TW_KILL_AT    N (0 or unset: never; the count is only logged)
//   TW_KILL_LOG   a file that gets one line per counted call: "N write|rename PATH"
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);
using RenameFn = int (*)(const char*, const char*);
using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);

std::atomic<int> count{0};
std::atomic<bool> armed{false};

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

void Count(const char* what, const char* path) {
  if (!armed) return;
  const int n = ++count;
  static const int log = [] {
    const char* file = Env("TW_KILL_LOG");
    return *file ? Real<OpenFn>("open")(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  if (log >= 0) {
    char line[4200];
    const int size = std::snprintf(line, sizeof line, "%d %s %s\n", n, what, path);
    if (size > 0) Real<WriteFn>("write")(log, line, static_cast<size_t>(size) < sizeof line ? size : sizeof line - 1);
  }
  if (n == std::atoi(Env("TW_KILL_AT"))) raise(SIGKILL);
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
    return Real<OpenFn>(#name)(path, flags, mode);                     \
  }
TW_OPEN(open)
TW_OPEN(open64)
#undef TW_OPEN

ssize_t write(int fd, const void* buffer, size_t size) {
  if (armed && size > 0) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lseek(fd, 0, SEEK_CUR) == 0) {
      char link[64], path[4096] = {};
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
      const ssize_t n = readlink(link, path, sizeof path - 1);
      if (n > 0) path[n] = 0;
      Count("write", path);
    }
  }
  return Real<WriteFn>("write")(fd, buffer, size);
}

int rename(const char* from, const char* to) {
  Arm(to);
  Count("rename", to);
  return Real<RenameFn>("rename")(from, to);
}

}  // extern "C"
