#pragma once
// TFileStream: a stream over a file named by a system path (GBK, Windows form), opened through
// the path mapping.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/stream.h"

namespace vcl {

// Open modes. Share flags are accepted and have no effect here.
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;
// Creates the file, or truncates an existing one, for reading and writing.
inline constexpr uint16_t fmCreate = 0xFF00;

// Reads go through a small read-ahead buffer, so the byte-wise line and text readers cost a
// copy per byte, not a system call; the position is always the logical one, and a write, a
// move or a size change first gives back what was read ahead.
class TFileStream : public TStream {
 public:
  // Raises EFOpenError "Cannot open file "name". reason", or for fmCreate EFCreateError
  // "无法创建文件"path"：reason" (text/disk_errors.h).
  TFileStream(std::string_view fileName, uint16_t mode);
  ~TFileStream() override;
  // A new file opened for reading and writing, created exclusively: nullptr when the name is
  // taken, EFCreateError for other failures.
  static std::unique_ptr<TFileStream> CreateNew(std::string_view fileName);
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;

  // Pushes written bytes to the disk; EWriteError when the system reports a failure.
  void Flush();

  const std::string& FileName() const { return fileName_; }
  // The file that messages about failed writes name: FileName, or the file a new file beside
  // it is meant to replace.
  void SetShownName(std::string_view fileName) { shownName_ = fileName; }

 protected:
  // EWriteError "无法写入文件"path"：reason" with the system's error of the failed write.
  [[noreturn]] void RaiseWriteError() override;

 private:
  struct OpenFd {
    int fd;
  };
  TFileStream(std::string_view fileName, OpenFd open)
      : fileName_(fileName), shownName_(fileName), fd_(open.fd) {}

  // Moves the descriptor back over the unread read-ahead and empties it.
  void DropReadAhead();

  std::string fileName_;
  std::string shownName_;
  int fd_ = -1;
  int writeError_ = 0;  // errno of the last failed write
  std::vector<char> readAhead_;
  int next_ = 0;   // index of the next unread byte in readAhead_
  int avail_ = 0;  // unread bytes in readAhead_
  int64_t filePos_ = 0;  // the descriptor's offset, kept here so the position query is free
};

}  // namespace vcl
