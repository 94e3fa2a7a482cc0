#pragma once
// TMemoryStream: a stream over a growable block of memory.
#include <string>
#include <string_view>

#include "platform/vcl/stream.h"

namespace vcl {

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int Read(void* buffer, int count) override;
  // Writing past the end grows the block; a gap left by seeking beyond the end reads as zeros.
  int Write(const void* buffer, int count) override;
  // Any position at or above 0 is accepted; a negative one raises EStreamError.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  // Grows with zeros or cuts; the position is kept but not beyond the new end.
  void SetSize(int64_t size) override;

  char* Memory() { return data_.data(); }
  const char* Memory() const { return data_.data(); }
  std::string_view View() const { return std::string_view(data_.data(), data_.size()); }
  void Clear();

  // The whole source from its start / this stream's whole content into another stream.
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& target) const;
  // Whole files through the path mapping; saving replaces the file only once complete.
  void LoadFromFile(std::string_view fileName);
  void SaveToFile(std::string_view fileName) const;

 protected:
  std::string data_;
  int64_t position_ = 0;
};

}  // namespace vcl
