#pragma once
// Large cell files ("大字段") handed out in parts: client/readstreamdata.do reads a stored file
// and announces its parts, client/downloadfile.do?act=download hands out one part file at a time.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace report_server {

// The part file of one slice: a "<head>" block of sorted name=value lines (guid, index, size,
// total, totalSize), a "<data>" line, the slice's bytes, and the trailer CRLF CRLF "<data>".
std::string PartFile(const std::string& guid, int index, int total, const std::string& bytes,
                     size_t begin, size_t size);

class CellFileParts {
 public:
  struct Announcement {
    std::string guid;
    int total = 0;
    size_t totalSize = 0;
  };
  // Keeps the file's bytes under a new package guid, cut into parts of partSize bytes (at
  // least 1).
  Announcement Offer(const std::string& bytes, size_t partSize);
  // One part of a package. The first request of a package finds it still being cut
  // (splitting true); nothing for an unknown guid or an index out of range.
  std::optional<std::string> Part(const std::string& guid, int index, bool* splitting);

 private:
  struct Package {
    std::string bytes;
    size_t partSize;
    int total;
    bool asked = false;
  };
  std::mutex mutex_;
  std::map<std::string, Package> packages_;
  int next_ = 0;
};

}  // namespace report_server
