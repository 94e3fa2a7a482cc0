#include "reply_bytes.h"

#include <algorithm>

namespace report_server {

namespace {

// A copy grows by appending up to this size; past it the next bytes start another (a long reply
// is never copied again to grow).
constexpr size_t kJoined = 64u << 10;
// A shared stretch this short costs less copied than sent by itself.
constexpr size_t kCopiedShare = 16u << 10;

}  // namespace

void ReplyBytes::Copy(const char* data, size_t size) {
  if (size == 0) return;
  if (pieces_.empty() || !pieces_.back().own || pieces_.back().size + size > kJoined)
    pieces_.push_back({nullptr, nullptr, 0, true, {}});
  Piece& last = pieces_.back();
  last.copy.append(data, size);
  last.size = last.copy.size();
  owned_ += size;
}

void ReplyBytes::Share(std::shared_ptr<const std::string> holder, const char* data, size_t size) {
  if (size == 0) return;
  if (size <= kCopiedShare) return Copy(data, size);
  pieces_.push_back({std::move(holder), data, size, false, {}});
}

std::pair<const char*, size_t> ReplyBytes::Next(size_t most) const {
  if (pieces_.empty()) return {nullptr, 0};
  const Piece& piece = pieces_.front();
  return {piece.Data() + at_, std::min(most, piece.size - at_)};
}

void ReplyBytes::Sent(size_t n) {
  while (n > 0 && !pieces_.empty()) {
    Piece& piece = pieces_.front();
    const size_t taken = std::min(n, piece.size - at_);
    at_ += taken;
    n -= taken;
    if (at_ == piece.size) {
      if (piece.own) owned_ -= piece.size;
      pieces_.pop_front();
      at_ = 0;
    }
  }
}

}  // namespace report_server
