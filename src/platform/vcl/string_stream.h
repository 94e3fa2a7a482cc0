#pragma once
// TStringStream: a stream over an 8-bit text, for building or parsing a text through the stream
// functions.
#include <string>
#include <string_view>

#include "platform/vcl/stream.h"

namespace vcl {

class TStringStream : public TStream {
 public:
  explicit TStringStream(std::string_view data = {}) : data_(data) {}
  ~TStringStream() override;

  int Read(void* buffer, int count) override;
  // Overwrites at the position and grows the text at its end; bytes after the written range
  // stay.
  int Write(const void* buffer, int count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;

  const std::string& DataString() const { return data_; }
  // Up to count bytes from the position (fewer at the end).
  std::string ReadString(int count);
  void WriteString(std::string_view s);

 private:
  std::string data_;
  int64_t position_ = 0;
};

}  // namespace vcl
