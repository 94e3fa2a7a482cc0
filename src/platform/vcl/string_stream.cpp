/*
 * Moves whole strings between the caller and the memory stream.
 */
#include "platform/vcl/string_stream.h"

#include <algorithm>

namespace vcl {

TStringStream::~TStringStream() = default;

std::string TStringStream::ReadString(int count) {
  std::string out(static_cast<size_t>(std::max(count, 0)), '\0');
  // A short read cuts the string: asked 10, got 4, keeps 4 bytes.
  out.resize(static_cast<size_t>(Read(out.data(), count)));
  return out;
}

void TStringStream::WriteString(std::string_view s) {
  WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

}  // namespace vcl
