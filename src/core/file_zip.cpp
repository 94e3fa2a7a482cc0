/*
 * Packs files into one compressed archive and unpacks them again. The identity text is written
 * raw, and everything after it passes through a single zlib stream. On the writing side AddFile
 * collects entries, Save writes them and Finish completes the stream, in that order. The reader
 * only moves forward: opening it consumes the header and info texts, then each ExtractNext takes
 * one parameter text and the bytes it announces, so both sides must keep the same order and sizes.
 */
#include "core/file_zip.h"

#include <sys/stat.h>

#include <cstring>

#include "core/exception.h"
#include "core/file_times.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/progress.h"
#include "core/work_folders.h"
#include "core/zlib_stream.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"

namespace tw::core {
namespace {

// The length of kFileZipId without its NUL; the two must change together, as both writer and
// reader use this count.
constexpr size_t kIdLength = 38;

[[noreturn]] void RaiseOverflow() { throw Exception("Integer overflow"); }

// An unsigned 32-bit decimal number; anything else raises the conversion error.
uint32_t ParseSize(const std::string& s) {
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; 4294967296 passes
  // here and fails the range test below.
  if (s.empty() || s.size() > 10) throw Exception("'" + s + "' is not a valid integer value");
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') throw Exception("'" + s + "' is not a valid integer value");
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) throw Exception("'" + s + "' is not a valid integer value");
  return static_cast<uint32_t>(v);
}

void WriteText(vcl::TStream& stream, const std::string& text) {
  // ReadText finds the end of a text by this NUL, so a text holding one itself would be read back
  // as two.
  stream.WriteBuffer(text.c_str(), static_cast<int64_t>(text.size() + 1));  // with its NUL
}

// Size of a regular file (system path); -1 when it is none.
int64_t RegularFileSize(std::string_view path) {
  struct stat st;
  std::string local = text::LocalPath(path);
  if (::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

// True for a name without folder: not empty and free of / \ : * ? " < > |.
bool IsBareFileName(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); i += text::CharLengthAt(name, i)) {
    // The second byte of a GBK character can equal a backslash or "|", so double-byte characters
    // are stepped over whole.
    if (text::CharLengthAt(name, i) == 2) continue;
    // strchr also matches the terminator of its list, so a name with a NUL byte is refused too.
    if (std::strchr("/\\:*?\"<>|", name[i])) return false;
  }
  return true;
}

std::string WithoutTrailingDelimiter(std::string_view path) {
  return vcl::ExcludeTrailingPathDelimiter(path);
}

}  // namespace

// ---- writer ----

TFileZip::TFileZip(std::string_view fileName)
    : ownedFile_(std::make_unique<vcl::TFileStream>(fileName, vcl::fmCreate)),
      destination_(ownedFile_.get()) {
  Start();
}

TFileZip::TFileZip(vcl::TStream& stream) : destination_(&stream) { Start(); }

void TFileZip::Start() {
  // The identity text must reach the destination before the compressor exists, because the reader
  // compares it uncompressed.
  destination_->WriteBuffer(kFileZipId, kIdLength);
  zip_ = std::make_unique<TZCompressionStream>(*destination_);
}

TFileZip::~TFileZip() {
  // Finish does not save: entries that were added but never saved are dropped here.
  Clear();
  try {
    Finish();
  } catch (...) {
    // A destructor does not raise; callers that need to know call Finish.
  }
}

void TFileZip::Finish() {
  if (zip_) {
    // Taking the stream out of the member first means that a failed Finish is not tried again by
    // the destructor.
    std::unique_ptr<TZCompressionStream> zip = std::move(zip_);
    zip->Finish();
  }
  // The file closes only after the compressor has written its last bytes into it.
  ownedFile_.reset();
}

// Size and attributes are recorded now, not at Save, so a file that grows in between is stored
// only up to the size seen here.
void TFileZip::AddFile(std::string_view path, std::string_view storedName) {
  int64_t size = RegularFileSize(path);
  if (size < 0) return;
  for (const Entry& e : entries_)
    if (e.source == path) return;  // the list is keyed by source path
  // The format holds 32-bit sizes: a larger one would silently corrupt the archive.
  if (size > 0xFFFFFFFFll || uint64_t(total_) + uint64_t(size) > 0xFFFFFFFFull) RaiseOverflow();
  std::string stored(storedName);
  if (stored.empty()) stored = vcl::ExtractFileName(path);
  if (stored.empty() || stored[0] != '\\') stored.insert(stored.begin(), '\\');
  entries_.push_back(Entry{std::string(path), static_cast<uint32_t>(size), GetFileAttrText(path),
                           stored, false});
  total_ += static_cast<uint32_t>(size);
}

void TFileZip::Clear() {
  entries_.clear();
  total_ = 0;
}

// The entries stay registered and the stream stays open afterwards; Finish is still needed to
// complete the archive.
void TFileZip::Save() {
  if (!zip_) throw Exception("Archive already finished");
  WriteText(*zip_, Header);
  // Two files of 10 and 20 bytes give "size=30;count=2". It precedes the entries because
  // ExtractAll takes its loop count from it.
  info_ = "size=" + std::to_string(total_) + ";count=" + std::to_string(entries_.size());
  WriteText(*zip_, info_);
  if (Progress) Progress->SetProgress(0, static_cast<int>(entries_.size()), 1, 0);
  for (const Entry& e : entries_) {
    if (Progress) {
      Progress->CheckCancel();
      Progress->StepIt(0);
      Progress->AddLog(e.source);
    }
    std::string params;
    SetParam(&params, "fn", e.storedName);
    SetParam(&params, "ab", e.attributes);
    SetParam(&params, "sz", std::to_string(e.size));
    SetParam(&params, "dir", e.folder ? "true" : "false");
    WriteText(*zip_, params);
    // An empty file has no bytes after its parameter text and is not even opened.
    if (!e.folder && e.size != 0) {
      vcl::TFileStream file(e.source, vcl::fmOpenRead | vcl::fmShareDenyWrite);
      zip_->CopyFrom(file, e.size);
    }
  }
}

// ---- reader ----

TFileUnZip::TFileUnZip(std::string_view fileName, int64_t maxBytes)
    : ownedFile_(std::make_unique<vcl::TFileStream>(fileName,
                                                    vcl::fmOpenRead | vcl::fmShareDenyWrite)),
      source_(ownedFile_.get()) {
  Start(maxBytes);
}

TFileUnZip::TFileUnZip(vcl::TStream& stream, int64_t maxBytes) : source_(&stream) {
  Start(maxBytes);
}

TFileUnZip::~TFileUnZip() = default;

void TFileUnZip::Start(int64_t maxBytes) {
  char id[kIdLength];
  // A source shorter than the identity text gets the same error as one with other content.
  if (source_->ReadAll(id, kIdLength) != static_cast<int64_t>(kIdLength) ||
      std::memcmp(id, kFileZipId, kIdLength) != 0)
    throw Exception("此文件不是一个压缩文件");
  // Inflation begins right behind the identity text, and the two texts must be read in the order
  // Save wrote them.
  unzip_ = std::make_unique<TZDecompressionStream>(*source_, maxBytes);
  header_ = ReadText();
  info_ = ReadText();
}

// The next NUL-terminated string; a stream that ends first is a truncated archive.
std::string TFileUnZip::ReadText() {
  std::string out;
  char buffer[1];
  while (true) {
    // One byte at a time, so that nothing behind the NUL is consumed: file bytes may follow
    // directly.
    if (unzip_->Read(buffer, 1) != 1) throw vcl::EReadError(vcl::kReadErrorMessage);
    if (buffer[0] == '\0') return out;
    // Tested before appending, so a text of exactly the maximum length is still accepted when its
    // NUL comes next.
    if (out.size() == kMaxUnzipTextBytes) throw Exception(kInflateLimitMessage);
    out += buffer[0];
  }
}

void TFileUnZip::ExtractNext(std::string_view targetFolder, std::string* outName) {
  if (outName) outName->clear();
  if (Progress) Progress->CheckCancel();
  std::string params = ReadText();
  std::string name = GetParam(params, "fn");
  bool folder = GetParam(params, "dir") == "true";
  // An empty or malformed size raises here, for folder entries too, before anything is created.
  uint32_t size = ParseSize(GetParam(params, "sz"));
  std::string attributes = GetParam(params, "ab");
  // Brings both stored forms to one: "docs\a.txt" and "\docs\a.txt" name the same target.
  if (name.empty() || name[0] != '\\') name.insert(name.begin(), '\\');
  // Archives come from the server: a name must stay inside the target folder.
  std::optional<std::string> target = text::ConfineName(targetFolder, name.substr(1));
  if (!target) throw Exception("压缩文件中的文件名无效：" + name);
  if (folder) {
    ForceDir(*target);
    // Read-only means nothing for a folder there, but here it would stop the folder's
    // own entries from being written: only the other letters apply.
    std::string letters;
    // "HR" on a folder becomes "H".
    for (char c : attributes)
      if (c != 'R' && c != 'r') letters += c;
    attributes = letters;
    if (outName) *outName = name.substr(1);
  } else {
    // A file entry may lie in a subfolder that has no entry of its own.
    ForceDir(vcl::ExtractFilePath(*target));
    if (vcl::FileExists(*target)) {
      // Clears read-only on the old file before deleting it. The old file is gone before the new
      // one is written, so a failed copy leaves neither.
      SetFileAttrText(*target, "");
      if (!vcl::DeleteFile(*target)) throw Exception("无法删除文件：" + *target);
    }
    try {
      // The stream lives only inside the try block, so the file is closed before the handler
      // deletes it or the attributes are set.
      vcl::TFileStream file(*target, vcl::fmCreate);
      if (size != 0) file.CopyFrom(*unzip_, size);
    } catch (...) {
      vcl::DeleteFile(*target);  // a cut entry is no file of the archive
      throw;
    }
  }
  // Attributes come last, when the contents are complete; a failure to set them does not fail the
  // extraction.
  SetFileAttrText(*target, attributes);
  if (Progress) {
    Progress->StepIt(0);
    Progress->AddLog(*target);
  }
}

// Needs a reader from which no entry has been taken: the count covers the whole archive, so after
// one ExtractNext the loop would run past the last entry.
void TFileUnZip::ExtractAll(std::string_view targetFolder, std::string* outName) {
  if (outName) outName->clear();
  std::string folder = WithoutTrailingDelimiter(targetFolder);
  ForceDir(folder);
  uint32_t count = ParseSize(GetParam(info_, "count"));
  if (Progress) Progress->SetProgress(0, static_cast<int>(count), 1, 0);
  bool named = false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    ExtractNext(folder, &name);
    // File entries hand out an empty name. A folder "\docs" gives "docs" and is taken, while
    // "\docs\sub" is passed over because of its backslash.
    if (!named && !name.empty() && name.find('\\') == std::string::npos) {
      named = true;
      if (outName) *outName = name;
    }
  }
}

// ---- one-file helpers ----

std::string ZipFileTo(std::string_view fileName, std::string_view archiveName) {
  if (fileName.empty() || !vcl::FileExists(fileName)) return std::string();
  std::string folder = WithoutTrailingDelimiter(vcl::ExtractFilePath(fileName));
  std::string name = vcl::ExtractFileName(fileName);
  std::string ext = vcl::ExtractFileExt(name);
  // "report.txt" splits into the base "report" and the extension ".txt", dot included.
  std::string base = name.substr(0, name.size() - ext.size());
  std::string path;
  if (IsBareFileName(archiveName)) {
    path = vcl::IncludeTrailingPathDelimiter(folder) + std::string(archiveName);
  } else {
    path = MakeUniqueFileName(vcl::IncludeTrailingPathDelimiter(folder), base, ".zftmp");
  }
  // A bare archive name may be taken already, even by the source file itself; creating the archive
  // there would truncate it.
  if (vcl::FileExists(path)) {
    std::string own = vcl::ExtractFileName(path);
    std::string ownExt = vcl::ExtractFileExt(own);
    path = MakeUniqueFileName(vcl::ExtractFilePath(path), own.substr(0, own.size() - ownExt.size()),
                              ownExt);
  }
  TFileZip zip(path);
  zip.AddFile(fileName, "");
  zip.Save();
  // Called explicitly so that a write failure reaches the caller; the destructor would swallow it.
  zip.Finish();
  return path;
}

void UnzipFileTo(std::string_view archiveName, std::string_view targetFolder,
                 std::string* outName) {
  if (outName) outName->clear();
  if (!vcl::FileExists(archiveName)) return;
  std::string folder = targetFolder.empty() ? WithoutTrailingDelimiter(getTempPath())
                                            : std::string(targetFolder);
  TFileUnZip unzip(archiveName);
  unzip.ExtractAll(folder, outName);
}

}  // namespace tw::core
