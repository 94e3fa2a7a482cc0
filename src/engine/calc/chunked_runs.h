#pragma once
// Items kept in chunks that never move, handed out in runs: a run lies in one chunk, so it is
// read through the pointer to its first item, and growing copies nothing (nor holds an old and
// a new array at once, as a vector's growth does at three times the room in use).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tw::engine {

template <typename T, unsigned kChunkBits>
class TChunkedRuns {
 public:
  static constexpr size_t kChunk = size_t{1} << kChunkBits;

  // The run at an index Take gave.
  T* At(uint32_t index) const {
    return Chunks_[index >> kChunkBits].get() + (index & (kChunk - 1));
  }
  // Room for n items one after another (default-initialised: plain items are left unwritten,
  // so a chunk takes memory only as it fills); its index. A run
  // longer than a chunk gets a chunk of its own. CanTake says whether the indexes last.
  uint32_t Take(size_t n) {
    if (Chunks_.empty() || Used_ + n > kChunk) {
      Chunks_.push_back(std::make_unique_for_overwrite<T[]>(n > kChunk ? n : kChunk));
      Used_ = 0;
    }
    const auto index = static_cast<uint32_t>(((Chunks_.size() - 1) << kChunkBits) + Used_);
    Used_ = n > kChunk ? kChunk : Used_ + n;
    Taken_ += n;
    return index;
  }
  bool CanTake(size_t n) const {
    return n <= UINT32_MAX / 4 && ((Chunks_.size() + 2) << kChunkBits) <= UINT32_MAX / 2;
  }
  // Items handed out in all.
  size_t Taken() const { return Taken_; }
  void Clear() {
    Chunks_.clear();
    Used_ = Taken_ = 0;
  }

 private:
  std::vector<std::unique_ptr<T[]>> Chunks_;
  size_t Used_ = 0;  // of the last chunk
  size_t Taken_ = 0;
};

}  // namespace tw::engine
