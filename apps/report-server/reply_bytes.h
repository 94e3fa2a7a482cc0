#pragma once
// The bytes of a reply waiting to go out on a connection: copies of its own, stretches of
// bytes shared with other replies (a file many clients ask for is held once, however many are
// sending it), and stretches of an open file too large to hold, read as they go out.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "file_identity.h"

namespace report_server {

// A file open for reading, closed when the last reply sending from it is done; the version
// opened is the one sent, and a reply ends where the file stops being it.
struct OpenedFile {
  OpenedFile(int descriptor, const FileIdentity& opened) : fd(descriptor), identity(opened) {}
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  // Whether the open file is still the version opened.
  bool Unchanged() const;
  const int fd;
  const FileIdentity identity;
};

class ReplyBytes {
 public:
  // Appends a copy of the bytes: to the last copy while it is short, so that a small reply's
  // parts leave in one send.
  void Copy(const char* data, size_t size);
  // Appends a stretch of the shared bytes, held until it has gone; a short one is copied (it
  // leaves with the reply's head).
  void Share(std::shared_ptr<const std::string> holder, const char* data, size_t size);
  // Appends a stretch of the open file, read a window at a time as it goes out.
  void File(std::shared_ptr<const OpenedFile> file, unsigned long long offset, size_t size);
  bool Empty() const { return pieces_.empty(); }
  // The next bytes to send, at most most of them; none when the reply cannot go on (its file
  // no longer has the bytes, or is another version now: the connection must end).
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
    std::shared_ptr<const OpenedFile> file;  // a file stretch's, from offset on
    unsigned long long offset = 0;
    const char* Data() const { return own ? copy.data() : data; }
  };
  // The file stretch's bytes from at_ on, read into the window when it does not hold them.
  std::pair<const char*, size_t> FromFile(const Piece& piece, size_t most) const;
  mutable std::string window_;
  mutable size_t windowAt_ = 0;  // where in the first piece the window starts
  std::deque<Piece> pieces_;
  size_t at_ = 0;  // in the first piece
  size_t owned_ = 0;
};

}  // namespace report_server
