#pragma once
// A write-only stream that encodes every byte written to it in Base64 (RFC 4648 alphabet and
// "=" pad) onto an output stream, breaking the output into lines of 120 characters with CR LF.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vcl/stream.h"

namespace tw::core {

class TBase64EncodingStream : public vcl::TStream {
 public:
  // The output is not owned; without one (nullptr) nothing is written anywhere.
  explicit TBase64EncodingStream(vcl::TStream* output);
  ~TBase64EncodingStream() override;

  // Raises EStreamError "Invalid stream operation".
  int Read(void* buffer, int count) override;
  // Encodes every whole group of three bytes; up to two bytes wait for the next call. Answers
  // the number of input bytes taken (count), or 0 when the output failed: then the output
  // count restarts at 0 and the waiting bytes are dropped.
  int Write(const void* buffer, int count) override;
  // Answers the output count (line breaks included, the final group not) for a zero move from
  // the current position or the end, or a move from the beginning to exactly that count; any
  // other move raises EStreamError "Invalid stream operation".
  int64_t Seek(int64_t offset, vcl::TSeekOrigin origin) override;
  // Writes the last, padded group (nothing when the input count is a multiple of 3). Called
  // once, after the last Write.
  void Finish();

  int64_t InputCount() const { return inputCount_; }
  int64_t OutputCount() const { return outputCount_; }

 private:
  bool Emit(const char* bytes, int count);

  vcl::TStream* output_;
  std::string carry_;  // 0 to 2 bytes not yet forming a group
  int64_t inputCount_ = 0;
  int64_t outputCount_ = 0;
  int lineChars_ = 0;  // characters since the last line break
  static constexpr int kLineLength = 120;
};

// The Base64 form of the text's bytes, lines of 120 characters each ended by CR LF.
std::string Base64OfText(std::string_view text);

}  // namespace tw::core
