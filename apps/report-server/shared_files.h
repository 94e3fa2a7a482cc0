#pragma once
// Files many clients ask for at once (skins): a file is read once and kept, and every reply
// sends from that one copy. A file changed on the disk is read afresh.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace report_server {

class SharedFiles {
 public:
  explicit SharedFiles(std::string folder);
  // The bytes of the file at the relative path ("blue/main.cfg") under the folder; none for a
  // path that would leave the folder, or names no regular file.
  std::shared_ptr<const std::string> Get(const std::string& relative);
  // Whether Get would answer from the copy held, without reading the file; the next Get of the
  // path on this thread answers that copy without looking at the file again.
  bool Holds(const std::string& relative);

 private:
  struct Entry {
    unsigned long long device = 0, inode = 0, size = 0;
    long long changed = 0;
    std::shared_ptr<const std::string> bytes;
  };
  // The file's identity on the disk now (no bytes); none for a path Get refuses.
  std::optional<Entry> Look(const std::string& relative) const;
  static bool Same(const Entry& a, const Entry& b);

  const std::string folder_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

// The content type of a file by its extension; application/octet-stream for one not known.
std::string ContentTypeOf(const std::string& name);

}  // namespace report_server
