#pragma once
// Large cell files ("大字段") handed out in parts: client/readstreamdata.do reads a stored file
// and announces its parts, client/downloadfile.do?act=download hands out one part file at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace report_server {

// The part file of one slice: a "<head>" block of sorted name=value lines (guid, index, size,
// total, totalSize), a "<data>" line, the slice's bytes, and the trailer CRLF CRLF "<data>".
std::string PartFile(const std::string& guid, int index, int total, const std::string& bytes,
                     size_t begin, size_t size);

// Announced packages hold their file's bytes: one copy per file (as long as its size and time
// stay), however often it is announced. A package is its owner's (the account it was announced
// to): to another account its guid names nothing. An owner keeps at most kMaxPerOwner packages
// (a new one drops its own oldest); at most maxPackages packages holding at most maxBytes (each
// copy counted once) are kept in all; a new one drops the oldest, whatever it takes.
class CellFileParts {
 public:
  static constexpr size_t kMaxPerOwner = 8;
  explicit CellFileParts(size_t maxPackages = 256, size_t maxBytes = 256u << 20)
      : maxPackages_(maxPackages ? maxPackages : 1), maxBytes_(maxBytes) {}

  struct Announcement {
    std::string guid;
    int total = 0;
    size_t totalSize = 0;
  };
  // Reads the file (or takes the copy packages already hold) and keeps it under a new package
  // guid, cut into parts of partSize bytes (at least 1). Nothing when the file cannot be read.
  std::optional<Announcement> Offer(const std::string& owner, const std::string& path, size_t partSize);
  // The same for bytes that live only in the package (no file holds them).
  Announcement OfferBytes(const std::string& owner, std::string bytes, size_t partSize);
  // One part of a package. The first request of a package finds it still being cut
  // (splitting true); nothing for an unknown guid or an index out of range.
  std::optional<std::string> Part(const std::string& owner, const std::string& guid, int index, bool* splitting);
  // Bytes of file content held now, and the number of packages.
  size_t HeldBytes();
  size_t PackageCount();

 private:
  using Bytes = std::shared_ptr<const std::string>;
  struct Package {
    std::string owner;
    Bytes bytes;
    size_t partSize;
    int total;
    uint64_t order;
    bool asked = false;
  };
  Bytes Share(const std::string& path);
  Announcement Keep(const std::string& owner, Bytes bytes, size_t partSize);

  // The bytes of the copies the packages hold.
  size_t PackageBytes() const;

  const size_t maxPackages_, maxBytes_;
  std::mutex mutex_;
  std::map<std::string, Package> packages_;
  // The copies of files by path, size and modification time; gone once no package holds them.
  std::map<std::string, std::weak_ptr<const std::string>> files_;
  uint64_t next_ = 0;
};

}  // namespace report_server
