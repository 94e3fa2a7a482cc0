#pragma once
// Files many clients ask for at once (skins): a file is read once for all who ask it while it
// is read, and every reply sends from that one copy. Copies are kept between requests within
// a bound of bytes, the least lately asked given up first; a file larger than the bound is held
// only while replies send it. A file changed on the disk (its size, modification or change
// time, or another file put in its place) is read afresh; one that is gone is let go. A file
// larger than the bound is sent from the disk as it goes out, never held whole.
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "reply_bytes.h"

struct stat;

namespace report_server {

// A file to send: its bytes held, or (larger than the bound) the file open, read as it goes out.
struct FileToSend {
  std::shared_ptr<const std::string> bytes;
  std::shared_ptr<const OpenedFile> opened;
  unsigned long long size = 0;
  explicit operator bool() const { return bytes || opened; }
};

class SharedFiles {
 public:
  static constexpr size_t kKeptBytes = 64u << 20;
  explicit SharedFiles(std::string folder, size_t keptBytes = kKeptBytes);
  // The bytes of the file at the relative path ("blue/main.cfg") under the folder; none for a
  // path that would leave the folder, or names no regular file, or one that cannot be read whole.
  std::shared_ptr<const std::string> Get(const std::string& relative);
  // The file to send for the relative path: as Get answers, or the file opened when it is larger
  // than the bound; nothing when Get answers none.
  FileToSend Serve(const std::string& relative);
  // Whether Get would answer from a copy held, without reading the file; the next Get of the
  // path on this thread answers that copy without looking at the file again.
  bool Holds(const std::string& relative);

 private:
  struct Identity {
    unsigned long long device = 0, inode = 0, size = 0;
    long long modified = 0, changed = 0;
    bool operator==(const Identity&) const = default;
  };
  struct Entry {
    Identity identity;
    std::shared_ptr<const std::string> kept;   // between requests, within the bound
    std::weak_ptr<const std::string> serving;  // while any reply sends it
    bool reading = false;                      // its first reader reads it; the others wait
    unsigned long long used = 0;
  };
  static Identity IdentityOf(const struct stat& st);
  // The file's identity on the disk now; none for a path Get refuses.
  std::optional<Identity> Look(const std::string& relative) const;
  // The file opened, when it is still the one seen; -1 when it is not.
  int OpenSeen(const std::string& relative, const Identity& seen) const;
  // The whole file, when it is still the one seen once read; none when it cannot be read, or
  // changed as it was read (asked again, it is read again).
  std::shared_ptr<const std::string> ReadWhole(const std::string& relative, const Identity& seen) const;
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
