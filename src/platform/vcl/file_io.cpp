#include "platform/vcl/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/text/disk_errors.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_calls.h"
#include "platform/vcl/disk_sync.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"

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

[[noreturn]] void RaiseBesideError(std::string_view fileName, int error) {
  throw EFCreateError(text::FileFailureMessage("写入", fileName, error), error);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool TryReadFileBytes(std::string_view fileName, std::string* bytes) {
  bytes->clear();
  // Opened as written first: when that succeeds the path exists as written, which is the path
  // LocalPath would answer, so the file is found with one look instead of a look and an open.
  // Any failure takes the usual way, whose open then gives the error.
  const std::string asWritten = text::LocalPathAsWritten(fileName);
  int fd = asWritten.empty() ? -1 : reach::Open(asWritten, O_RDONLY | O_CLOEXEC);
  // A refusal is final: the other spelling names the same file.
  if (fd < 0 && errno != EACCES) fd = reach::Open(text::LocalPath(fileName), O_RDONLY | O_CLOEXEC);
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

std::string OwnedTempTag() {
  static std::atomic<unsigned> counter{0};
  // <chrono> does not compile with the GBK execution character set; the C clock does.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t v = (static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec)) ^
               (counter.fetch_add(1) * 0x9E3779B9u);
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 8; ++i, v >>= 4) s += digits[v & 15];
  return s + "-" + std::to_string(::getpid());
}

bool TagOfEndedProcess(std::string_view tag) {
  if (tag.size() < 10 || tag.size() > 20 || tag[8] != '-') return false;
  for (size_t i = 0; i < 8; ++i)
    if (!IsHexDigit(tag[i])) return false;
  long long pid = 0;
  for (size_t i = 9; i < tag.size(); ++i) {
    if (tag[i] < '0' || tag[i] > '9') return false;
    pid = pid * 10 + (tag[i] - '0');
  }
  if (pid <= 0 || pid > 0x3FFFFFFF || pid == ::getpid()) return false;
  // Another user's process answers EPERM: alive. A reused number keeps the file until it ends.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool IsBesideFileOfEndedProcess(std::string_view name) {
  constexpr std::string_view kTail = ".tmp";
  if (name.size() < 2 + kTail.size() || name[0] != '.' || !name.ends_with(kTail)) return false;
  name.remove_suffix(kTail.size());
  const size_t dot = name.rfind('.');
  return dot != 0 && dot != std::string_view::npos && TagOfEndedProcess(name.substr(dot + 1));
}

std::string ReadFileBytes(std::string_view fileName) {
  std::string bytes;
  errno = 0;
  if (!TryReadFileBytes(fileName, &bytes))
    throw EFOpenError("Cannot open file \"" + std::string(fileName) + "\". " +
                      std::strerror(errno ? errno : EIO));
  return bytes;
}

std::unique_ptr<TFileStream> CreateFileBeside(std::string_view fileName, std::string* tempName) {
  // Asked about the file that is meant, before its temporary neighbour.
  if (!reach::MayWrite(text::LocalPath(fileName))) RaiseBesideError(fileName, EACCES);
  std::string dir, base;
  text::SplitPath(fileName, &dir, &base);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = dir + "." + base + "." + OwnedTempTag() + ".tmp";
    std::unique_ptr<TFileStream> stream;
    try {
      stream = TFileStream::CreateNew(name);
    } catch (const EStreamError& e) {
      RaiseBesideError(fileName, e.Error());
    }
    if (stream) {
      stream->SetShownName(fileName);
      *tempName = name;
      return stream;
    }
  }
  RaiseBesideError(fileName, EEXIST);
}

namespace {

enum class TDurability { None, FolderOnly, BytesAndFolder };

// Renames the new file over fileName. Durable: its bytes reach the disk before the rename (synced
// here unless the writer synced them through its open stream) and the folder's new entry after
// it, so that a power cut leaves the old file or the whole new one. One sync each.
void CommitBeside(std::string_view tempName, std::string_view fileName, TDurability durable) {
  std::string from = text::LocalPath(tempName);
  std::string to = text::LocalPath(fileName);
  while (to.size() > 1 && to.back() == '/') to.pop_back();
  struct stat old;
  if (::stat(to.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) {
      reach::Unlink(from);
      RaiseBesideError(fileName, EISDIR);
    }
    ::chmod(from.c_str(), old.st_mode & 07777);
  }
  if (durable == TDurability::BytesAndFolder && !SyncLocalFile(from)) {
    int err = errno ? errno : EIO;
    reach::Unlink(from);
    RaiseBesideError(fileName, err);
  }
  if (reach::Rename(from, to) != 0) {
    int err = errno;
    reach::Unlink(from);
    RaiseBesideError(fileName, err);
  }
  if (durable != TDurability::None) SyncFolderOf(to);
}

}  // namespace

void CommitFileBeside(std::string_view tempName, std::string_view fileName, TBesideBytes bytes) {
  CommitBeside(tempName, fileName,
               bytes == TBesideBytes::Synced ? TDurability::FolderOnly : TDurability::BytesAndFolder);
}

void DiscardFileBeside(std::string_view tempName) {
  reach::Unlink(text::LocalPath(tempName));
}

namespace {

void WriteBeside(std::string_view fileName, const std::function<void(TFileStream&)>& write,
                 bool durable) {
  std::string temp;
  std::unique_ptr<TFileStream> out = CreateFileBeside(fileName, &temp);
  try {
    write(*out);
    if (durable) out->Flush();
    out.reset();
  } catch (...) {
    out.reset();
    DiscardFileBeside(temp);
    throw;
  }
  CommitBeside(temp, fileName, durable ? TDurability::FolderOnly : TDurability::None);
}

}  // namespace

void WriteFileBesideWith(std::string_view fileName, const std::function<void(TFileStream&)>& write) {
  WriteBeside(fileName, write, true);
}

void WriteFileBesideUnsynced(std::string_view fileName,
                             const std::function<void(TFileStream&)>& write) {
  WriteBeside(fileName, write, false);
}

void WriteFileBytes(std::string_view fileName, std::string_view bytes) {
  if (DirectoryExistsPath(fileName)) RaiseBesideError(fileName, EISDIR);
  std::string temp;
  std::unique_ptr<TFileStream> out = CreateFileBeside(fileName, &temp);
  try {
    out->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    out->Flush();
    out.reset();
  } catch (const EStreamError& e) {
    out.reset();
    DiscardFileBeside(temp);
    RaiseBesideError(fileName, e.Error() ? e.Error() : EIO);
  }
  CommitFileBeside(temp, fileName, TBesideBytes::Synced);
}

bool SwapFolderInto(std::string_view fromName, std::string_view toName) {
  const std::string from = text::LocalPath(fromName), to = text::LocalPath(toName);
  if (!reach::MayWrite(from) || !reach::MayWrite(to)) return false;
  if (DiskCalls().Rename(from.c_str(), to.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno != ENOENT) return false;
  return DiskCalls().Rename(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace vcl
