#pragma once
// The own single-file archive: a fixed 38-character identity text, then one zlib stream that
// holds a header string, an info string ("size=<total>;count=<n>") and the entries, each a
// NUL-terminated parameter text (fn, ab, sz, dir) followed by the file's bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ref.h"

namespace vcl {
class TStream;
}

namespace tw::core {

class IProgress;
class TZCompressionStream;
class TZDecompressionStream;

// The identity text at the start of every archive.
inline constexpr const char* kFileZipId = "{EB71174D-FD89-468E-B932-42A8286CC745}";

class TFileZip {
 public:
  // Creates (truncates) the file and writes the archive into it; the file belongs to the writer.
  explicit TFileZip(std::string_view fileName);
  // Writes the archive into the stream from its position; the stream stays the caller's.
  explicit TFileZip(vcl::TStream& stream);
  // Clears the entries and completes the zlib stream (failures are swallowed here: call
  // Finish to see them), then closes an owned file.
  ~TFileZip();
  TFileZip(const TFileZip&) = delete;
  TFileZip& operator=(const TFileZip&) = delete;

  // Registers a file; nothing happens when the path is no existing file. An empty stored name
  // becomes the file's name; a stored name gets a leading backslash when it lacks one. A file
  // of 4 GiB or more, or a total beyond 32 bits, raises Exception "Integer overflow".
  void AddFile(std::string_view path, std::string_view storedName);
  // Writes header, info and every entry with its bytes. A file that shrank since AddFile
  // raises the stream read error.
  void Save();
  // Drops all entries.
  void Clear();
  // Completes the zlib stream and closes an owned file; raises on failure. Further calls do
  // nothing.
  void Finish();

  std::string Header;
  Ref<IProgress> Progress;
  const std::string& Info() const { return info_; }
  uint32_t TotalSize() const { return total_; }
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    std::string source;
    uint32_t size;
    std::string attributes;
    std::string storedName;
    bool folder;
  };
  void Start();

  std::unique_ptr<vcl::TStream> ownedFile_;
  vcl::TStream* destination_;
  std::unique_ptr<TZCompressionStream> zip_;
  std::vector<Entry> entries_;
  uint32_t total_ = 0;
  std::string info_;
};

// What a reader inflates at most by default: the writer's 32-bit total of file bytes and room
// for the texts beside them.
inline constexpr int64_t kMaxUnzipBytes = (int64_t{1} << 32) + (int64_t{1} << 26);
// The longest NUL-terminated text (header, info, entry parameters) a reader takes.
inline constexpr size_t kMaxUnzipTextBytes = 1 << 20;

class TFileUnZip {
 public:
  // Opens the file for reading (owned). Raises "此文件不是一个压缩文件" when it does not start
  // with the identity text. Everything read inflates to at most maxBytes; past it, or past
  // kMaxUnzipTextBytes in one text, the reader raises kInflateLimitMessage (zlib_stream.h).
  explicit TFileUnZip(std::string_view fileName, int64_t maxBytes = kMaxUnzipBytes);
  explicit TFileUnZip(vcl::TStream& stream, int64_t maxBytes = kMaxUnzipBytes);
  ~TFileUnZip();
  TFileUnZip(const TFileUnZip&) = delete;
  TFileUnZip& operator=(const TFileUnZip&) = delete;

  const std::string& GetHeader() const { return header_; }
  const std::string& GetInfo() const { return info_; }

  // Extracts the next entry below the target folder (system path, no trailing backslash).
  // A stored name that is absolute or climbs out of the folder raises Exception
  // "压缩文件中的文件名无效：<name>" before anything of that entry is written. *outName becomes
  // a folder entry's stored name without its leading backslash, "" for a file entry.
  void ExtractNext(std::string_view targetFolder, std::string* outName);
  // Creates the folder and extracts "count" entries; *outName is the first folder name that
  // ExtractNext handed out holding no backslash, else "".
  void ExtractAll(std::string_view targetFolder, std::string* outName);

  Ref<IProgress> Progress;

 private:
  void Start(int64_t maxBytes);
  std::string ReadText();

  std::unique_ptr<vcl::TStream> ownedFile_;
  vcl::TStream* source_;
  std::unique_ptr<TZDecompressionStream> unzip_;
  std::string header_;
  std::string info_;
};

// Packs one file into a new archive beside it and answers the archive's path; "" (nothing
// written) when fileName is empty or no existing file. A bare archive name (no folder, none of
// / \ : * ? " < > |) is placed in the file's folder; otherwise the name is folder\base.zftmp.
// An existing file is never overwritten: the first free name base_0, base_1 ... is taken.
std::string ZipFileTo(std::string_view fileName, std::string_view archiveName);
// Extracts every entry of an existing archive into the target folder (the temporary folder
// when empty). *outName starts empty and becomes ExtractAll's out name. A missing archive does
// nothing.
void UnzipFileTo(std::string_view archiveName, std::string_view targetFolder,
                 std::string* outName);

}  // namespace tw::core
