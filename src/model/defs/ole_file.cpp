/*
 * Keeps a local copy of a cell's attached file and moves it to and from a stream as one tagged
 * record. The state is a file name and a folder; the local path is worked out from the two on each
 * use, so changing either one redirects the next operation. Saving, copying out and deleting first
 * ask IsFileMissing, while loading writes a temporary file and takes the new name only after the
 * commit.
 */
#include "model/defs/ole_file.h"

#include <cstdlib>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/number_text.h"
#include "core/stream_funcs.h"
#include "core/string_map.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"

namespace tw::model {
namespace {

constexpr std::string_view kTag = "OLEFILE";
// The tag's 7 characters plus one blank; the reader trims the blank before it compares.
constexpr int kTagSize = 8;
constexpr int kLengthSize = 16;
constexpr const char* kBadFormat = "不是合法的OLEFILE格式!";

std::string Trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return std::string(s.substr(a, b - a));
}

// A plain file name: confined to the folder and holding no folder part of its own.
bool IsPlainFileName(std::string_view name) {
  return text::ConfineName("x", name).has_value() && text::FileNameStart(name) == 0;
}

// Text already longer than the width is returned whole, not cut.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

void CopyOrRaise(std::string_view source, std::string_view target) {
  if (!core::CopyOneFile(source, target, false)) {
    throw core::Exception("can not create file :" + std::string(target));
  }
}

}  // namespace

TOleFile::TOleFile() = default;
TOleFile::~TOleFile() = default;

// An empty answer from the callback is not remembered, so the next call asks again.
const std::string& TOleFile::GetFolder() {
  if (folder_.empty() && folderCallback_) folder_ = folderCallback_();
  return folder_;
}

std::string TOleFile::GetLocalPath() {
  if (!IsPlainFileName(fileName_)) return "";
  return text::ConfineName(GetFolder(), fileName_).value_or("");
}

// The name is tested first, so an object without a name never runs the folder callback. A name
// that is not plain gives an empty path and counts as missing.
bool TOleFile::IsFileMissing() {
  if (fileName_.empty() || GetFolder().empty()) return true;
  const std::string path = GetLocalPath();
  return path.empty() || !vcl::FileExists(path);
}

void TOleFile::AssignFile(std::string_view path) {
  if (!vcl::FileExists(path)) return;
  if (GetFolder().empty()) throw core::Exception("请设置文件路径");
  core::ForceDir(GetFolder());
  // The name has to be set before the copy, because GetLocalPath builds the target from it.
  fileName_ = vcl::ExtractFileName(path);
  CopyOrRaise(path, GetLocalPath());
}

void TOleFile::CopyTo(std::string_view path) {
  if (IsFileMissing()) return;
  const std::string local = GetLocalPath();
  if (text::AnsiSameText(local, path)) return;
  const std::string folder = vcl::ExtractFilePath(path);
  if (!folder.empty()) core::ForceDir(folder);
  CopyOrRaise(local, path);
}

// The name is cleared last, since the path of the file to delete depends on it.
void TOleFile::DeleteLocalFile() {
  if (!IsFileMissing()) vcl::DeleteFile(GetLocalPath());
  fileName_.clear();
}

void TOleFile::SaveToStream(vcl::TStream& stream) {
  if (IsFileMissing()) return;
  vcl::TFileStream file(GetLocalPath(), vcl::fmOpenRead);
  const int64_t size = file.Size();
  // For "a.txt" of 5 bytes the header is 25 characters long (14 + 2 + 9), so the length field
  // holds "25" and 14 blanks.
  const std::string header = "filename=" + fileName_ + "\r\nfilelen=" + std::to_string(size);
  core::writeFix(stream, Padded(std::string(kTag), kTagSize));
  core::writeFix(stream, Padded(std::to_string(header.size()), kLengthSize));
  core::writeFix(stream, header);
  if (size > 0) stream.CopyFrom(file, size);
}

void TOleFile::LoadFromStream(vcl::TStream& stream) {
  if (Trimmed(core::readFix(stream, kTagSize)) != kTag) throw core::Exception(kBadFormat);
  if (GetFolder().empty()) throw core::Exception("请设置文件路径");
  const int headerLength = core::ParseIntDef(Trimmed(core::readFix(stream, kLengthSize)), 0);
  if (headerLength <= 0) return;

  core::TStringMap header("\r\n", "=");
  header.mergeStr(core::readFix(stream, headerLength));
  const std::string name = header.getValueDef("filename", "");
  if (!IsPlainFileName(name)) throw core::Exception("不合法的附件文件名:" + name);
  int64_t size = -1;  // without "filelen" the rest of the stream is the file
  if (header.exists("filelen")) {
    const std::string text = header.getValueDef("filelen", "");
    char* end = nullptr;
    size = std::strtoll(text.c_str(), &end, 10);
    // An empty text would parse as 0, so it is refused separately; "12x" stops at the x and is
    // refused too. Negative sizes are refused, which keeps -1 free to mean that no size was given.
    if (text.empty() || *end != '\0' || size < 0) throw core::Exception(kBadFormat);
  }

  core::ForceDir(GetFolder());
  const std::string target = *text::ConfineName(GetFolder(), name);
  // The new copy replaces the old one only once all its bytes arrived.
  std::string tempName;
  auto out = vcl::CreateFileBeside(target, &tempName);
  try {
    // A size of 0 takes neither branch, and an empty file is committed.
    if (size < 0) core::StreamCopyAll(stream, *out);
    else if (size > 0) out->CopyFrom(stream, size);
    // The stream is released before the commit, and likewise before the discard below.
    out.reset();
    vcl::CommitFileBeside(tempName, target);
  } catch (...) {
    out.reset();
    vcl::DiscardFileBeside(tempName);
    throw;
  }
  // Reached only after the commit, so a failed load leaves the previous name in place.
  fileName_ = name;
}

std::string TOleFile::DisplayText() { return IsFileMissing() ? "双击上传附件" : fileName_; }

}  // namespace tw::model
