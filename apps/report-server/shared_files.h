#pragma once
// Files many clients ask for at once (skins): a file is read once for all who ask it while it
// is read, and every reply sends from that one copy. Copies are kept between requests within
// a bound of bytes, the least lately asked given up first; a file larger than the bound is held
// only while replies send it. A file changed on the disk (its size, modification or change
// time, or another file put in its place) is read afresh; one that is gone is let go. A file
// larger than the bound is sent from the disk as it goes out, never held whole.
// A reply holds one version of a file: a file put in place of another (written beside and
// renamed over) is served as the one opened, old or new, never as missing; one written in place
// while it is read is read again, and a copy read while a write may still have been landing
// is sent only once it reads the same twice, and never kept.
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "file_identity.h"
#include "reply_bytes.h"

namespace report_server {

// A file to send: its bytes held, or (larger than the bound) the file open, read as it goes out.
struct FileToSend {
  std::shared_ptr<const std::string> bytes;
  std::shared_ptr<const OpenedFile> opened;
  unsigned long long size = 0;
  // None to send for now: the file kept changing while it was read (asked again later, it may
  // have settled).
  bool busy = false;
  explicit operator bool() const { return bytes || opened; }
};

class SharedFiles {
 public:
  static constexpr size_t kKeptBytes = 64u << 20;
  explicit SharedFiles(std::string folder, size_t keptBytes = kKeptBytes);
  // The bytes of the file at the relative path ("blue/main.cfg") under the folder; none for a
  // path that would leave the folder, or names no regular file, or one that cannot be read whole
  // (*busy, when given, says whether that was because it kept changing as it was read).
  std::shared_ptr<const std::string> Get(const std::string& relative, bool* busy = nullptr);
  // The file to send for the relative path: as Get answers, or the file opened when it is larger
  // than the bound; nothing when Get answers none.
  FileToSend Serve(const std::string& relative);
  // Whether Get would answer from a copy held, without reading the file; the next Get of the
  // path on this thread answers that copy without looking at the file again.
  bool Holds(const std::string& relative);

 private:
  using Identity = FileIdentity;
  // A file's bytes read whole, the version they are of, and whether they may be kept.
  struct Read {
    std::shared_ptr<const std::string> bytes;
    Identity identity;
    bool settled = false;
    bool busy = false;
  };
  struct Entry {
    Identity identity;
    std::shared_ptr<const std::string> kept;   // between requests, within the bound
    std::weak_ptr<const std::string> serving;  // while any reply sends it
    bool reading = false;                      // its first reader reads it; the others wait
    unsigned long long used = 0;
  };
  // The file's identity on the disk now; none for a path Get refuses.
  std::optional<Identity> Look(const std::string& relative) const;
  // The file opened for reading, -1 when it cannot be.
  int Open(const std::string& relative) const;
  // The whole of the file open, whichever version was opened: read again while it changes as
  // it is read, for a bounded time; none when it cannot be read, or never held still.
  static Read ReadWhole(int fd);
  // The copy of the entry for the identity, none when there is none to send.
  std::shared_ptr<const std::string> Copy(Entry& entry, const Identity& seen);
  // Keeps the copy within the bound, giving up the least lately used others.
  void Keep(Entry& entry, std::shared_ptr<const std::string> bytes);
  // Lets go of the copies of files gone or changed, at most once a second.
  void SweepGone(std::unique_lock<std::mutex>& lock);

  const std::string folder_;
  const size_t keptBytes_;
  std::mutex mutex_;
  std::condition_variable read_;
  std::map<std::string, Entry> entries_;
  size_t kept_ = 0;
  unsigned long long uses_ = 0;
  long long swept_ = 0;  // the second of the last sweep
};

// The content type of a file by its extension; application/octet-stream for one not known.
std::string ContentTypeOf(const std::string& name);

}  // namespace report_server
