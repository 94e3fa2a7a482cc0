/*
 * Keeps a stream's bytes in one string, with a position that Read, Write and Seek share. The
 * position may lie beyond the end: Read then gives 0, and the next Write fills the gap. Loading
 * replaces the bytes and leaves the position at 0.
 */
#include "platform/vcl/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"

namespace vcl {

TMemoryStream::~TMemoryStream() = default;

int TMemoryStream::Read(void* buffer, int count) {
  int64_t size = Size();
  if (count <= 0 || position_ >= size) return 0;
  int64_t n = std::min<int64_t>(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<int>(n);
}

int TMemoryStream::Write(const void* buffer, int count) {
  if (count <= 0) return 0;
  // With 3 bytes held and the position at 5, writing 2 gives end 7; the resize makes bytes 3 and 4
  // zero.
  int64_t end = position_ + count;
  if (end > Size()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? position_
                                                    : Size();
  int64_t target = base + offset;
  if (target < 0) throw EStreamError("Stream seek before its start");
  position_ = target;
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream size out of range");
  data_.resize(static_cast<size_t>(size));
  if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  int64_t size = source.Size();
  // Sized first, since ReadBuffer fills data_ in place; a source that gives less raises EReadError
  // with the new size already set.
  SetSize(size);
  position_ = 0;
  if (size > 0) source.ReadBuffer(data_.data(), size);
}

void TMemoryStream::SaveToStream(TStream& target) const {
  if (!data_.empty()) target.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TMemoryStream::LoadFromFile(std::string_view fileName) {
  // Assigned only after the read, so a raise from it leaves the old bytes and position.
  data_ = ReadFileBytes(fileName);
  position_ = 0;
}

void TMemoryStream::SaveToFile(std::string_view fileName) const {
  WriteFileBytes(fileName, View());
}

}  // namespace vcl
