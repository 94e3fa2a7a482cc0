#include "platform/vcl/string_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/vcl/errors.h"

namespace vcl {

TStringStream::~TStringStream() = default;

int TStringStream::Read(void* buffer, int count) {
  int64_t size = Size();
  if (count <= 0 || position_ >= size) return 0;
  int64_t n = std::min<int64_t>(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<int>(n);
}

int TStringStream::Write(const void* buffer, int count) {
  if (count <= 0) return 0;
  int64_t end = position_ + count;
  if (end > Size()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? position_
                                                    : Size();
  int64_t target = base + offset;
  if (target < 0) throw EStreamError("Stream seek before its start");
  position_ = target;
  return position_;
}

void TStringStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream size out of range");
  data_.resize(static_cast<size_t>(size));
  if (position_ > size) position_ = size;
}

std::string TStringStream::ReadString(int count) {
  std::string out(static_cast<size_t>(std::max(count, 0)), '\0');
  out.resize(static_cast<size_t>(Read(out.data(), count)));
  return out;
}

void TStringStream::WriteString(std::string_view s) {
  WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

}  // namespace vcl
