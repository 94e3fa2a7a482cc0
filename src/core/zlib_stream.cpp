/*
 * Compresses and decompresses zlib data on the fly between a caller and another stream. Each class
 * keeps its z_stream, a 64 KB buffer and a running count of uncompressed bytes in State. Write and
 * Finish push data through Pump into the target; Read pulls blocks from the source and inflates
 * straight into the caller's buffer. The other stream is held by reference and must outlive the
 * object, above all the target, which the compressor's destructor may still write to.
 */
#include "core/zlib_stream.h"

#include <zlib.h>

#include <vector>

#include "core/exception.h"
#include "platform/vcl/errors.h"

namespace tw::core {
namespace {

constexpr int kBufferSize = 64 * 1024;

[[noreturn]] void InvalidOperation() { throw vcl::EStreamError("Invalid stream operation"); }

}  // namespace

struct TZCompressionStream::State {
  explicit State(vcl::TStream& t) : target(t), out(kBufferSize) {}
  vcl::TStream& target;
  // Zeroed so that zlib finds null allocator fields at init and uses its own allocator.
  z_stream z{};
  std::vector<unsigned char> out;
  int64_t total = 0;
  bool finished = false;

  // Runs deflate with the flush mode until it needs more input (or, for Z_FINISH, ends).
  void Pump(int flush) {
    while (true) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      int rc = deflate(&z, flush);
      // Z_BUF_ERROR is let through: it only says that no progress was possible, as when a full
      // buffer had already taken the last output.
      if (rc == Z_STREAM_ERROR) throw Exception("Compression error");
      size_t produced = out.size() - z.avail_out;
      if (produced) target.WriteBuffer(out.data(), static_cast<int64_t>(produced));
      // A full buffer may hide more pending output, so without Z_FINISH the loop ends only once
      // deflate leaves room. By then the input is used up, and no pointer into the caller's data
      // is needed later.
      if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_out != 0) return;
    }
  }
};

TZCompressionStream::TZCompressionStream(vcl::TStream& target)
    : state_(std::make_unique<State>(target)) {
  if (deflateInit(&state_->z, Z_DEFAULT_COMPRESSION) != Z_OK)
    throw Exception("Compression error");
}

TZCompressionStream::~TZCompressionStream() {
  try {
    Finish();
  } catch (...) {
    // A destructor does not raise; Finish reports the failure to callers who call it.
  }
  deflateEnd(&state_->z);
}

int TZCompressionStream::Read(void*, int) { InvalidOperation(); }

int TZCompressionStream::Write(const void* buffer, int count) {
  if (count <= 0) return 0;
  if (state_->finished) InvalidOperation();
  state_->z.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
  state_->z.avail_in = static_cast<uInt>(count);
  state_->Pump(Z_NO_FLUSH);
  state_->total += count;
  return count;
}

int64_t TZCompressionStream::Seek(int64_t offset, vcl::TSeekOrigin origin) {
  if (offset != 0 || origin != vcl::TSeekOrigin::soCurrent) InvalidOperation();
  return state_->total;
}

void TZCompressionStream::Finish() {
  if (state_->finished) return;
  // Set before Pump, so that after a failure the destructor's call does not write to the target
  // again.
  state_->finished = true;
  state_->z.next_in = nullptr;
  state_->z.avail_in = 0;
  state_->Pump(Z_FINISH);
}

struct TZDecompressionStream::State {
  State(vcl::TStream& s, int64_t limit) : source(s), in(kBufferSize), limit(limit) {}
  vcl::TStream& source;
  z_stream z{};
  std::vector<unsigned char> in;
  int64_t total = 0;
  int64_t limit;
  bool ended = false;
};

TZDecompressionStream::TZDecompressionStream(vcl::TStream& source, int64_t maxBytes)
    : state_(std::make_unique<State>(source, maxBytes < 0 ? 0 : maxBytes)) {
  if (inflateInit(&state_->z) != Z_OK) throw Exception("Decompression error");
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&state_->z); }

int TZDecompressionStream::Read(void* buffer, int count) {
  State& s = *state_;
  if (count <= 0 || s.ended) return 0;
  // Room for one byte past the limit is enough to see that the data goes beyond it.
  if (count > s.limit - s.total) count = static_cast<int>(s.limit - s.total + 1);
  s.z.next_out = static_cast<Bytef*>(buffer);
  s.z.avail_out = static_cast<uInt>(count);
  while (s.z.avail_out > 0) {
    // Compressed bytes left from an earlier call are used first. Blocks are read ahead, so the
    // source may end up positioned past the end of the zlib data.
    if (s.z.avail_in == 0) {
      int got = s.source.Read(s.in.data(), static_cast<int>(s.in.size()));
      if (got <= 0) break;  // the source ended before the zlib stream
      s.z.next_in = s.in.data();
      s.z.avail_in = static_cast<uInt>(got);
    }
    int rc = inflate(&s.z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      s.ended = true;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw Exception("Decompression error");
  }
  int produced = count - static_cast<int>(s.z.avail_out);
  s.total += produced;
  // With limit 10, total 8 and count 100, count was cut to 3: a third byte makes total 11 and
  // raises, while two bytes pass. Further reads after that raise again.
  if (s.total > s.limit) throw Exception(kInflateLimitMessage);
  return produced;
}

int TZDecompressionStream::Write(const void*, int) { InvalidOperation(); }

bool TZDecompressionStream::Ended() const { return state_->ended; }

int64_t TZDecompressionStream::Seek(int64_t offset, vcl::TSeekOrigin origin) {
  if (offset != 0 || origin != vcl::TSeekOrigin::soCurrent) InvalidOperation();
  return state_->total;
}

}  // namespace tw::core
