#include "platform/vcl/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"

namespace vcl {
namespace {

bool ReadAllFd(int fd, std::string* out) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out->append(buffer, static_cast<size_t>(n));
  }
}

bool WriteAllFd(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A fresh suffix per attempt: time, process and a counter, hex-coded.
std::string TempSuffix() {
  static std::atomic<unsigned> counter{0};
  // <chrono> does not compile with the GBK execution character set; the C clock does.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t v = (static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec)) ^
               (static_cast<uint64_t>(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B9u);
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 8; ++i, v >>= 4) s += digits[v & 15];
  return s;
}

}  // namespace

bool TryReadFileBytes(std::string_view fileName, std::string* bytes) {
  bytes->clear();
  int fd = ::open(text::LocalPath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  if (ok && st.st_size > 0) bytes->reserve(static_cast<size_t>(st.st_size));
  ok = ok && ReadAllFd(fd, bytes);
  int err = errno;
  ::close(fd);
  if (!ok) {
    bytes->clear();
    errno = err ? err : EIO;
  }
  return ok;
}

std::string ReadFileBytes(std::string_view fileName) {
  std::string bytes;
  errno = 0;
  if (!TryReadFileBytes(fileName, &bytes))
    throw EFOpenError("Cannot open file \"" + std::string(fileName) + "\". " +
                      std::strerror(errno ? errno : EIO));
  return bytes;
}

void WriteFileBytes(std::string_view fileName, std::string_view bytes) {
  std::string local = text::LocalPath(fileName);
  while (local.size() > 1 && local.back() == '/') local.pop_back();
  size_t slash = local.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : local.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? local : local.substr(slash + 1);
  auto fail = [&](int err) {
    throw EFCreateError("Cannot create file \"" + std::string(fileName) + "\". " +
                        std::strerror(err));
  };
  struct stat old;
  bool hadOld = ::stat(local.c_str(), &old) == 0;
  if (hadOld && S_ISDIR(old.st_mode)) fail(EISDIR);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "." + base + "." + TempSuffix() + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) fail(errno);
  }
  if (fd < 0) fail(EEXIST);
  bool ok = WriteAllFd(fd, bytes);
  int err = ok ? 0 : errno;
  if (ok && hadOld) ::fchmod(fd, old.st_mode & 07777);
  if (ok && ::fsync(fd) != 0 && errno != EINVAL) ok = false, err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (ok && ::rename(temp.c_str(), local.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    fail(err);
  }
}

}  // namespace vcl
