#pragma once
// The bytes of a reply waiting to go out on a connection: copies of its own, and stretches of
// bytes shared with other replies (a file many clients ask for is held once, however many are
// sending it).
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace report_server {

class ReplyBytes {
 public:
  // Appends a copy of the bytes: to the last copy while it is short, so that a small reply's
  // parts leave in one send.
  void Copy(const char* data, size_t size);
  // Appends a stretch of the shared bytes, held until it has gone; a short one is copied (it
  // leaves with the reply's head).
  void Share(std::shared_ptr<const std::string> holder, const char* data, size_t size);
  bool Empty() const { return pieces_.empty(); }
  // The next bytes to send, at most most of them.
  std::pair<const char*, size_t> Next(size_t most) const;
  // The first n of the next bytes have gone.
  void Sent(size_t n);
  // The bytes of its own copies not all gone yet: what this reply alone holds.
  size_t Owned() const { return owned_; }

 private:
  struct Piece {
    std::shared_ptr<const std::string> holder;  // a shared stretch's
    const char* data;                           // a shared stretch's
    size_t size;
    bool own;
    std::string copy;  // a copy's
    const char* Data() const { return own ? copy.data() : data; }
  };
  std::deque<Piece> pieces_;
  size_t at_ = 0;  // in the first piece
  size_t owned_ = 0;
};

}  // namespace report_server
