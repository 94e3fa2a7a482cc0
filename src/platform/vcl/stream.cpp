/*
 * Builds whole-count transfers, copying and size measuring on the Read, Write and Seek a derived
 * stream supplies. ReadAll and WriteBuffer loop because one call may move fewer bytes than asked;
 * ReadBuffer turns a short total into an error. Bytes moved before a raise stay moved.
 */
#include "platform/vcl/stream.h"

#include <algorithm>
#include <vector>

#include "platform/vcl/errors.h"

namespace vcl {
namespace {

constexpr int kMaxChunk = 0x40000000;  // keeps one Read or Write within the int count
constexpr int64_t kCopyBufferSize = 0xF000;

}  // namespace

TStream::~TStream() = default;

int64_t TStream::Size() {
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  // Seeking to the end moved the position, so it is put back for the next Read or Write.
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

int64_t TStream::ReadAll(void* buffer, int64_t count) {
  char* out = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int n = Read(out + done, static_cast<int>(std::min<int64_t>(count - done, kMaxChunk)));
    if (n <= 0) break;
    done += n;
  }
  return done;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && ReadAll(buffer, count) != count) throw EReadError(kReadErrorMessage);
}

void TStream::RaiseWriteError() { throw EWriteError(kWriteErrorMessage); }

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  const char* in = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int n = Write(in + done, static_cast<int>(std::min<int64_t>(count - done, kMaxChunk)));
    if (n <= 0) RaiseWriteError();
    done += n;
  }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // Asked for 100000 bytes, the copy goes in pieces of 61440 and 38560; an empty source gives a
  // count of 0 and no loop.
  std::vector<char> buffer(static_cast<size_t>(std::min(count, kCopyBufferSize)));
  int64_t left = count;
  while (left > 0) {
    int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

}  // namespace vcl
