#pragma once
// zlib (RFC 1950) streams over another stream: a write-only compressor and a read-only
// decompressor. Neither owns the stream it works over.
#include <cstdint>
#include <memory>

#include "platform/vcl/stream.h"

namespace tw::core {

class TZCompressionStream : public vcl::TStream {
 public:
  // Writes compressed bytes to target from its position, at zlib's default level.
  explicit TZCompressionStream(vcl::TStream& target);
  // Completes the zlib stream when Finish was not called (errors are swallowed here; call
  // Finish to see them).
  ~TZCompressionStream() override;

  // Raises EStreamError "Invalid stream operation".
  int Read(void* buffer, int count) override;
  // Compresses all count bytes; raises Exception on a zlib or target failure.
  int Write(const void* buffer, int count) override;
  // Only the position query (a zero move from the current position): the uncompressed count.
  int64_t Seek(int64_t offset, vcl::TSeekOrigin origin) override;
  // Flushes the rest and the Adler-32 trailer; later writes raise.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The message of data that inflates past the decompressor's limit.
inline constexpr const char* kInflateLimitMessage = "Decompressed data exceeds its limit";
// The default ceiling for what a package or a server reply may inflate to: the largest size a
// 32-bit stream position can hold.
inline constexpr int64_t kMaxInflatedBytes = 0x7fffffff;

class TZDecompressionStream : public vcl::TStream {
 public:
  // Reads compressed bytes from source's position on; at most maxBytes uncompressed bytes come
  // out (a crafted stream of a few bytes can inflate to gigabytes).
  explicit TZDecompressionStream(vcl::TStream& source, int64_t maxBytes = INT64_MAX);
  ~TZDecompressionStream() override;

  // Up to count uncompressed bytes; 0 at the end of the zlib stream. Damaged data raises
  // Exception; a source that ends early ends the data (callers needing a count raise then).
  // Data going past the limit raises Exception kInflateLimitMessage.
  int Read(void* buffer, int count) override;
  // Raises EStreamError "Invalid stream operation".
  int Write(const void* buffer, int count) override;
  // Only the position query: the uncompressed bytes read so far.
  int64_t Seek(int64_t offset, vcl::TSeekOrigin origin) override;
  // Whether the zlib stream's end was read, its checksum right: false while data may follow,
  // and after a source that ended early.
  bool Ended() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tw::core
