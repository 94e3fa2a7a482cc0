#include "reply_bytes.h"

#include <algorithm>

namespace report_server {

void ReplyBytes::Copy(const char* data, size_t size) {
  if (size == 0) return;
  auto copy = std::make_shared<const std::string>(data, size);
  const char* start = copy->data();
  pieces_.push_back({std::move(copy), start, size, true});
  owned_ += size;
}

void ReplyBytes::Share(std::shared_ptr<const std::string> holder, const char* data, size_t size) {
  if (size == 0) return;
  pieces_.push_back({std::move(holder), data, size, false});
}

std::pair<const char*, size_t> ReplyBytes::Next(size_t most) const {
  if (pieces_.empty()) return {nullptr, 0};
  const Piece& piece = pieces_.front();
  return {piece.data + at_, std::min(most, piece.size - at_)};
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
