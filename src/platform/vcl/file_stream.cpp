/*
 * Keeps a descriptor and a read-ahead buffer in step, so that callers see one logical position,
 * filePos_ - avail_. Small reads fill the buffer and move the descriptor ahead of the caller;
 * writes, flushes, real moves and size changes call DropReadAhead first to bring it back. A
 * 10-byte read at the start of a 100-byte file leaves filePos_ 100, avail_ 90 and the position 10.
 * Failed opens, reads and seeks raise, while a failed Write returns 0 and keeps its error for
 * RaiseWriteError.
 */
#include "platform/vcl/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text/disk_errors.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_calls.h"
#include "platform/vcl/disk_sync.h"
#include "platform/vcl/errors.h"

namespace vcl {

namespace {

[[noreturn]] void RaiseCreateError(std::string_view fileName, int error) {
  throw EFCreateError(text::FileFailureMessage("创建", fileName, error), error);
}

}  // namespace

TFileStream::TFileStream(std::string_view fileName, uint16_t mode) : fileName_(fileName), shownName_(fileName) {
  std::string local = text::LocalPath(fileName);
  // All the high bits must be set, so share flags in the low byte do not matter.
  if ((mode & fmCreate) == fmCreate) {
    fd_ = reach::Open(local, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) RaiseCreateError(fileName_, errno);
    return;
  }
  int access = (mode & 3) == fmOpenWrite ? O_WRONLY
               : (mode & 3) == fmOpenReadWrite ? O_RDWR
                                               : O_RDONLY;
  fd_ = reach::Open(local, access | O_CLOEXEC);
  if (fd_ >= 0) {
    struct stat st;
    // The system opens a folder for reading without complaint, so folders are turned away here.
    if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      // Set after the close, which may change errno; the message below reads it.
      errno = EISDIR;
    }
  }
  if (fd_ < 0)
    throw EFOpenError("Cannot open file \"" + fileName_ + "\". " + std::strerror(errno));
}

std::unique_ptr<TFileStream> TFileStream::CreateNew(std::string_view fileName) {
  std::string local = text::LocalPath(fileName);
  int fd = reach::Open(local, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A taken name is no error here: CreateFileBeside answers nullptr by trying a fresh name.
    if (errno == EEXIST) return nullptr;
    RaiseCreateError(fileName, errno);
  }
  return std::unique_ptr<TFileStream>(new TFileStream(fileName, OpenFd{fd}));
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

constexpr int kReadAheadSize = 8192;

// One read, retried on EINTR; raises on a system error.
int ReadFd(int fd, void* buffer, size_t count) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, count);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR)
      throw EReadError(std::string(kReadErrorMessage) + ": " + std::strerror(errno));
  }
}

}  // namespace

void TFileStream::DropReadAhead() {
  if (avail_ > 0) {
    off_t at = ::lseek(fd_, static_cast<off_t>(filePos_ - avail_), SEEK_SET);
    if (at >= 0) filePos_ = at;
  }
  next_ = avail_ = 0;
}

int TFileStream::Read(void* buffer, int count) {
  if (count <= 0) return 0;
  char* out = static_cast<char*>(buffer);
  int done = 0;
  if (avail_ > 0) {
    done = std::min(count, avail_);
    std::memcpy(out, readAhead_.data() + next_, static_cast<size_t>(done));
    next_ += done;
    avail_ -= done;
    if (done == count) return done;
  }
  // Large reads go straight to the file; small ones refill the read-ahead first.
  if (count - done >= kReadAheadSize) {
    // The buffer is used up by now, so the descriptor stands at the logical position. With 100
    // bytes buffered, a request for 10000 copies those and asks the file for 9900 in a single
    // read, which may bring fewer.
    int n = ReadFd(fd_, out + done, static_cast<size_t>(count - done));
    filePos_ += n;
    return done + n;
  }
  if (readAhead_.empty()) readAhead_.resize(kReadAheadSize);
  int n = ReadFd(fd_, readAhead_.data(), readAhead_.size());
  filePos_ += n;
  next_ = 0;
  avail_ = n;
  // At the end of the file avail_ is 0, and only the bytes copied earlier are counted.
  int take = std::min(count - done, avail_);
  std::memcpy(out + done, readAhead_.data(), static_cast<size_t>(take));
  next_ = take;
  avail_ -= take;
  return done + take;
}

int TFileStream::Write(const void* buffer, int count) {
  if (count <= 0) return 0;
  // Without this the bytes would land after the read-ahead instead of at the logical position.
  DropReadAhead();
  for (;;) {
    ssize_t n = DiskCalls().Write(fd_, buffer, static_cast<size_t>(count));
    if (n >= 0) {
      filePos_ += n;
      return static_cast<int>(n);
    }
    if (errno != EINTR) {
      // Kept because errno may have changed by the time RaiseWriteError words the message.
      writeError_ = errno;
      return 0;
    }
  }
}

void TFileStream::RaiseWriteError() {
  throw EWriteError(text::FileFailureMessage("写入", shownName_, writeError_), writeError_);
}

void TFileStream::Flush() {
  DropReadAhead();
  if (!SyncOpenFile(fd_)) {
    const int error = errno;
    throw EWriteError(text::FileFailureMessage("写入", shownName_, error), error);
  }
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
               : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                  : SEEK_END;
  // A mere position query is answered from the fields and keeps the read-ahead.
  if (offset == 0 && origin == TSeekOrigin::soCurrent) return filePos_ - avail_;
  // SEEK_CUR counts from the descriptor's offset: with filePos_ 100 and avail_ 90, a move by 5
  // must land on 15, not 105.
  DropReadAhead();
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError("Stream seek error: " + std::string(std::strerror(errno)));
  filePos_ = r;
  return filePos_;
}

int64_t TFileStream::Size() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return TStream::Size();
  return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t size) {
  DropReadAhead();
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw EStreamError("Stream size cannot be changed: " + std::string(std::strerror(errno)));
  // ftruncate leaves the offset where it was, so a position beyond the new end is pulled back to
  // it; otherwise the next write would leave a gap of zeros.
  if (Position() > size) Seek(size, TSeekOrigin::soBeginning);
}

}  // namespace vcl
