#include "platform/zip/zip_archive.h"

#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_sync.h"

namespace zipfile {
namespace fs = std::filesystem;

ZipError::~ZipError() = default;

namespace {

// A failure: the message in libzip's words, and the reason in the system's.
struct Why {
  std::string reason, chinese;
};

[[noreturn]] void Fail(std::string_view archive, std::string_view what, const Why& why) {
  throw ZipError(std::string(what) + " " + std::string(archive) + ": " + why.reason, why.chinese);
}

// libzip's error code in the words of the system's messages.
std::string ChineseReason(int code) {
  switch (code) {
    case ZIP_ER_NOZIP: return "不是zip格式的文件";
    case ZIP_ER_CRC: return "CRC校验错误（文件已损坏）";
    case ZIP_ER_INCONS: return "zip目录前后不一致（文件已损坏）";
    case ZIP_ER_EOF: return "文件意外结束（文件已损坏）";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return "压缩数据错误（文件已损坏）";
    case ZIP_ER_COMPNOTSUPP: return "不支持的压缩方法";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "内容已加密，无法读取";
    case ZIP_ER_MULTIDISK: return "不支持分卷压缩文件";
    case ZIP_ER_NOENT: return "文件不存在";
    case ZIP_ER_OPEN: return "无法打开文件";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: return "读文件出错";
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE: return "写文件出错";
    case ZIP_ER_TMPOPEN: return "无法创建临时文件";
    case ZIP_ER_RENAME: return "无法改名";
    case ZIP_ER_MEMORY: return "内存不足";
    default: return "zip文件错误（" + std::to_string(code) + "）";
  }
}

Why ErrorWhy(zip_error_t* error) {
  return {zip_error_strerror(error), ChineseReason(zip_error_code_zip(error))};
}

Why ArchiveReason(zip* archive) { return ErrorWhy(zip_get_error(archive)); }

Why OpenReason(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  Why why = ErrorWhy(&error);
  zip_error_fini(&error);
  return why;
}

const Why kAccessDenied{"access denied", "不允许访问"};

// Inside an archive "/" separates; a "\" written by other tools means the same.
std::string StoredName(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

uint32_t Crc32(std::string_view bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  for (size_t at = 0; at < bytes.size();) {
    const uInt piece = static_cast<uInt>(std::min<size_t>(bytes.size() - at, 1u << 30));
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), piece);
    at += piece;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

ZipWriter::ZipWriter(std::string_view archivePath) : path_(text::LocalPath(archivePath)) {}

ZipWriter::~ZipWriter() = default;

void ZipWriter::AddFile(std::string_view entryName, std::string_view sourcePath) {
  std::string local = text::LocalPath(sourcePath);
  struct stat st;
  if (::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    Fail(sourcePath, "cannot read", {"no such file", "文件不存在"});
  if (!reach::MayRead(local)) Fail(sourcePath, "cannot read", kAccessDenied);
  entries_.push_back({StoredName(entryName), local, {}});
}

void ZipWriter::AddBytes(std::string_view entryName, std::string bytes) {
  entries_.push_back({StoredName(entryName), {}, std::move(bytes)});
}

void ZipWriter::Close() {
  if (!reach::MayWrite(path_)) Fail(path_, "cannot create", kAccessDenied);
  std::error_code ec;
  fs::path target(path_);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string temp = path_ + ".part";
  std::remove(temp.c_str());
  int code = 0;
  zip* archive = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) Fail(path_, "cannot create", OpenReason(code));
  for (const Entry& e : entries_) {
    zip_source_t* source =
        e.source.empty() ? zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0)
                         : zip_source_file(archive, e.source.c_str(), 0, -1);
    const zip_int64_t index =
        source ? zip_file_add(archive, e.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW) : -1;
    const bool added =
        index >= 0 && (CompressionLevel <= 0 ||
                       zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                                static_cast<zip_uint32_t>(CompressionLevel)) == 0);
    if (!added) {
      // An added source belongs to the archive; only one that was not taken is freed here.
      if (source && index < 0) zip_source_free(source);
      const Why why = ArchiveReason(archive);
      zip_discard(archive);
      std::remove(temp.c_str());
      Fail(path_, "cannot add to", why);
    }
  }
  if (zip_close(archive) != 0) {
    const Why why = ArchiveReason(archive);
    zip_discard(archive);
    std::remove(temp.c_str());
    Fail(path_, "cannot write", why);
  }
  if (entries_.empty()) {
    // libzip writes no file for an archive without entries: an empty archive is its end record.
    static const char kEmpty[22] = {'P', 'K', 5, 6};
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(kEmpty, sizeof kEmpty);
    if (!out) Fail(path_, "cannot write", {"disk error", "写文件出错"});
  }
  if (std::rename(temp.c_str(), path_.c_str()) != 0) {
    std::remove(temp.c_str());
    Fail(path_, "cannot write", {"rename failed", "无法改名"});
  }
  entries_.clear();
}

ZipReader::ZipReader(std::string_view archivePath) : path_(archivePath) {
  const std::string local = text::LocalPath(archivePath);
  if (!reach::MayRead(local)) Fail(path_, "cannot open", kAccessDenied);
  int code = 0;
  archive_ = zip_open(local.c_str(), ZIP_RDONLY, &code);
  if (!archive_) Fail(path_, "cannot open", OpenReason(code));
  struct stat st;
  if (::stat(local.c_str(), &st) == 0) archiveBytes_ = static_cast<size_t>(st.st_size);
}

ZipReader::ZipReader(FromBytes, std::string bytes, std::string_view label)
    : path_(label), bytes_(std::move(bytes)), archiveBytes_(bytes_.size()) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
  if (source) archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive_) {
    const Why why = ErrorWhy(&error);
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    Fail(path_, "cannot open", why);
  }
  zip_error_fini(&error);
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

int ZipReader::Count() const {
  zip_int64_t n = zip_get_num_entries(archive_, 0);
  return n < 0 ? 0 : static_cast<int>(n);
}

std::string ZipReader::Name(int index) const {
  const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
  if (!name) Fail(path_, "cannot read", ArchiveReason(archive_));
  return StoredName(name);
}

bool ZipReader::IsFolder(int index) const {
  std::string name = Name(index);
  return !name.empty() && name.back() == '/';
}

size_t ZipReader::TotalLimit() const {
  const size_t bound = archiveBytes_ > totalLimit_ / kMaxInflateRatio ? totalLimit_ : archiveBytes_ * kMaxInflateRatio;
  return std::min(totalLimit_, bound);
}

std::string ZipReader::Read(int index, size_t maxBytes) const {
  // What is left of the reader's total bounds this entry too.
  const size_t limit = TotalLimit();
  const size_t left = limit > totalRead_ ? limit - totalRead_ : 0;
  const bool totalBinds = left < maxBytes;
  if (totalBinds) maxBytes = left;
  const std::string name = Name(index);
  auto fail = [&](const Why& why) { Fail(path_, "cannot read", {name + ": " + why.reason, name + ": " + why.chinese}); };
  const Why tooLarge = totalBinds ? Why{"archive too large", "解压后过大"} : Why{"entry too large", "部件过大"};
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0) fail(ArchiveReason(archive_));
  const bool sized = (st.valid & ZIP_STAT_SIZE) != 0;
  if (sized && st.size > maxBytes) fail(tooLarge);
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) fail(ArchiveReason(archive_));
  // The buffer grows with what arrives: a stated size only caps it, so a lying one commits no
  // memory. One byte past the stated size is enough to tell the entry damaged.
  const size_t most = sized ? static_cast<size_t>(st.size) + 1 : maxBytes + 1;
  constexpr size_t kFirstBlock = size_t{1} << 20;
  std::string bytes(std::min(most, kFirstBlock), '\0');
  size_t done = 0;
  zip_int64_t n = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (done >= most) break;
      bytes.resize(std::min(most, done * 2));
    }
    n = zip_fread(file, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const Why why = n < 0 ? ErrorWhy(zip_file_get_error(file)) : Why{};
  zip_fclose(file);
  if (n < 0) fail(why);
  bytes.resize(done);
  if (done > maxBytes) fail(tooLarge);
  // A damaged entry is refused whole: its size and its check sum must be those the directory
  // holds.
  if (sized && done != st.size) fail({"size differs from the directory's (damaged entry)", "大小与目录不符（文件已损坏）"});
  if ((st.valid & ZIP_STAT_CRC) && Crc32(bytes) != st.crc) fail({"CRC error (damaged entry)", "CRC校验错误（文件已损坏）"});
  totalRead_ += bytes.size();
  return bytes;
}

std::vector<std::string> ZipReader::ExtractAll(std::string_view folder) const {
  struct Target {
    int index;
    std::string name, local;
    bool folder;
  };
  std::vector<Target> targets;
  for (int i = 0; i < Count(); ++i) {
    std::string name = Name(i);
    bool isFolder = !name.empty() && name.back() == '/';
    std::string bare = isFolder ? name.substr(0, name.size() - 1) : name;
    std::optional<std::string> confined = text::ConfineName(folder, bare);
    if (!confined) Fail(path_, "unsafe entry name in", {name, name + ": 名称不安全"});
    targets.push_back({i, name, text::LocalPath(*confined), isFolder});
  }
  // The sizes the entries declare are checked against the total before anything is written;
  // Read holds every entry to its declared size and the total while it extracts.
  uint64_t declared = totalRead_;
  for (const Target& t : targets) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (t.folder || zip_stat_index(archive_, static_cast<zip_uint64_t>(t.index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE))
      continue;
    declared += st.size;
    if (declared > TotalLimit()) Fail(path_, "cannot extract", {"archive too large", "解压后过大"});
  }
  // A damaged entry anywhere leaves the folder as it was: every entry is read, and so checked,
  // before the first is written. The check pass does not count against the reader's total.
  const size_t before = totalRead_;
  for (const Target& t : targets)
    if (!t.folder) Read(t.index);
  totalRead_ = before;
  std::error_code ec;
  if (!reach::MayWrite(text::LocalPath(folder))) Fail(path_, "cannot extract", kAccessDenied);
  fs::create_directories(text::LocalPath(folder), ec);
  std::vector<std::string> written;
  for (const Target& t : targets) {
    fs::path local(t.local);
    if (!reach::MayWrite(t.local)) Fail(path_, "cannot extract", {t.name, t.name + ": 无法解压"});
    if (t.folder) {
      fs::create_directories(local, ec);
      continue;
    }
    fs::create_directories(local.parent_path(), ec);
    std::string bytes = Read(t.index);
    std::ofstream out(local, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail(path_, "cannot extract", {t.name, t.name + ": 无法解压"});
    written.push_back(t.name);
  }
  // On the disk whole before the caller records or uses what was extracted: a power cut after
  // that finds every file as written, never one empty.
  if (!vcl::SyncFolderTree(text::LocalPath(folder))) Fail(path_, "cannot extract", {"sync failed", "无法写入磁盘"});
  return written;
}

}  // namespace zipfile
