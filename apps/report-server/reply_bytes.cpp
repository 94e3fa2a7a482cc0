#include "reply_bytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace report_server {

namespace {

// A copy grows by appending up to this size; past it the next bytes start another (a long reply
// is never copied again to grow).
constexpr size_t kJoined = 64u << 10;
// A shared stretch this short costs less copied than sent by itself.
constexpr size_t kCopiedShare = 16u << 10;
// What a reply holds read of a file at a time.
constexpr size_t kFileWindow = 64u << 10;

}  // namespace

OpenedFile::~OpenedFile() { close(fd); }

bool OpenedFile::Unchanged() const {
  FileIdentity now;
  return IdentityOfOpen(fd, &now) && now == identity;
}

void ReplyBytes::File(std::shared_ptr<const OpenedFile> file, unsigned long long offset, size_t size) {
  if (size == 0) return;
  // The stretch that goes on where the last one ends grows.
  if (!pieces_.empty() && pieces_.back().file == file && pieces_.back().offset + pieces_.back().size == offset) {
    pieces_.back().size += size;
    return;
  }
  Piece piece{nullptr, nullptr, size, false, {}, nullptr, 0};
  piece.file = std::move(file);
  piece.offset = offset;
  pieces_.push_back(std::move(piece));
}

std::pair<const char*, size_t> ReplyBytes::FromFile(const Piece& piece, size_t most) const {
  if (at_ < windowAt_ || at_ >= windowAt_ + window_.size()) {
    window_.resize(std::min(kFileWindow, piece.size - at_));
    windowAt_ = at_;
    size_t got = 0;
    while (got < window_.size()) {
      const ssize_t n = pread(piece.file->fd, window_.data() + got, window_.size() - got,
                              static_cast<off_t>(piece.offset + at_ + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got < window_.size() || !piece.file->Unchanged()) {
      // Cut short or written again since it was opened: the bytes already sent were of the
      // version opened, and nothing of another may follow them in one reply.
      window_.clear();
      return {nullptr, 0};
    }
  }
  return {window_.data() + (at_ - windowAt_), std::min(most, windowAt_ + window_.size() - at_)};
}

void ReplyBytes::Copy(const char* data, size_t size) {
  if (size == 0) return;
  if (pieces_.empty() || !pieces_.back().own || pieces_.back().size + size > kJoined)
    pieces_.push_back({nullptr, nullptr, 0, true, {}, nullptr, 0});
  Piece& last = pieces_.back();
  last.copy.append(data, size);
  last.size = last.copy.size();
  owned_ += size;
}

void ReplyBytes::Share(std::shared_ptr<const std::string> holder, const char* data, size_t size) {
  if (size == 0) return;
  if (size <= kCopiedShare) return Copy(data, size);
  pieces_.push_back({std::move(holder), data, size, false, {}, nullptr, 0});
}

std::pair<const char*, size_t> ReplyBytes::Next(size_t most) const {
  if (pieces_.empty()) return {nullptr, 0};
  const Piece& piece = pieces_.front();
  if (piece.file) return FromFile(piece, most);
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
      if (piece.file) std::string().swap(window_);
      pieces_.pop_front();
      at_ = 0;
      windowAt_ = 0;
    }
  }
}

}  // namespace report_server
