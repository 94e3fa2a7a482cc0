#pragma once
// Zip archives over libzip: writing a new archive from files or bytes, and reading one (entry
// names, entry bytes, extraction into a folder). Paths are system paths (GBK, "\" or "/"),
// mapped like every other path; entry names are stored and read as raw bytes (GBK), with "/"
// inside the archive and "\" accepted on reading.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace zipfile {

// Every failure of this layer: the message names the archive and libzip's reason.
class ZipError : public std::runtime_error {
 public:
  ZipError(const std::string& message, std::string reason) : std::runtime_error(message), reason_(std::move(reason)) {}
  // A failure its raiser words once, for every reader.
  explicit ZipError(const std::string& message) : ZipError(message, message) {}
  ~ZipError() override;
  // Why, in the words of the system's own messages (Chinese), without the archive's name: the
  // entry concerned, when there is one, and what is wrong with it.
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// A new archive. Entries are gathered first and written by Close into a temporary file beside
// the archive, which then replaces it: a failure leaves no archive and keeps an older one.
class ZipWriter {
 public:
  explicit ZipWriter(std::string_view archivePath);
  // Discards an archive that was not closed.
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // The file's bytes under entryName (read when Close runs); a missing file raises ZipError.
  void AddFile(std::string_view entryName, std::string_view sourcePath);
  void AddBytes(std::string_view entryName, std::string bytes);
  // Writes and renames; raises ZipError (and leaves nothing) on failure.
  void Close();

  // Deflate level of the entries: 1 fastest to 9 smallest; 0 the library's default.
  int CompressionLevel = 0;

 private:
  struct Entry {
    std::string name;
    std::string source;  // local path, or empty for bytes
    std::string bytes;
  };
  std::string path_;  // local path
  std::vector<Entry> entries_;
};

class ZipReader {
 public:
  // Opens an existing archive; raises ZipError when it is missing or not a zip archive.
  explicit ZipReader(std::string_view archivePath);
  // Opens an archive held in memory; label names it in messages.
  struct FromBytes {};
  ZipReader(FromBytes, std::string bytes, std::string_view label);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  int Count() const;
  // The stored name (raw bytes, "\" made "/").
  std::string Name(int index) const;
  bool IsFolder(int index) const;
  // The entry's bytes; raises ZipError, naming the entry, for a damaged entry (its bytes not
  // of the size or the CRC the directory holds), one over maxBytes, or one that takes the
  // reader past its total (every entry read counts, also one read again). The memory taken
  // grows with the bytes that arrive, whatever size the directory claims.
  std::string Read(int index, size_t maxBytes = kMaxEntryBytes) const;
  // Writes every entry below the folder (created) and answers the names written. Every name is
  // checked first: an absolute name or one that climbs out of the folder raises ZipError
  // before anything is written; so do entries whose sizes together pass the total.
  std::vector<std::string> ExtractAll(std::string_view folder) const;

  // The most bytes all reads of this reader may give together (kMaxTotalBytes by default):
  // entries that share one compressed stream cannot make a small archive huge. Whatever the
  // limit, the reads never give more than kMaxInflateRatio bytes per byte of the archive.
  void SetTotalLimit(size_t bytes) { totalLimit_ = bytes; }

  static constexpr size_t kMaxEntryBytes = size_t(1) << 30;
  // The limit of inflated data packages.
  static constexpr size_t kMaxTotalBytes = 0x7fffffff;
  // Deflate gives at most 1032 bytes per byte it reads; an archive whose entries give more
  // shares its data between entries or packs it with a method that makes bombs cheap.
  static constexpr size_t kMaxInflateRatio = 1032;

 private:
  std::string path_;  // as given, for messages
  std::string bytes_;  // the archive itself when read from memory
  zip* archive_ = nullptr;
  // The total limit, bounded by the archive's size.
  size_t TotalLimit() const;

  size_t totalLimit_ = kMaxTotalBytes;
  size_t archiveBytes_ = 0;
  mutable size_t totalRead_ = 0;
};

}  // namespace zipfile
