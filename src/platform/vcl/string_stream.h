#pragma once
// TStringStream: a stream over an 8-bit text, for building or parsing a text through the stream
// functions. It is a memory stream whose block is the text itself.
#include <string>
#include <string_view>

#include "platform/vcl/memory_stream.h"

namespace vcl {

class TStringStream : public TMemoryStream {
 public:
  explicit TStringStream(std::string_view data = {}) { data_ = std::string(data); }
  ~TStringStream() override;

  const std::string& DataString() const { return data_; }
  // Up to count bytes from the position (fewer at the end).
  std::string ReadString(int count);
  void WriteString(std::string_view s);
};

}  // namespace vcl
