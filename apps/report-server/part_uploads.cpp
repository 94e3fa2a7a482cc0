#include "part_uploads.h"

#include <filesystem>
#include <set>

#include "leftovers.h"
#include "random_ids.h"
#include "server_files.h"

namespace report_server {
namespace fs = std::filesystem;
namespace {

// A whole decimal of at most 18 digits; -1 for anything else.
long long Number(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoll(text);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The head of a package as its first part gave it: "<total> <totalSize>".
std::string HeadText(long long total, long long totalSize) {
  return std::to_string(total) + " " + std::to_string(totalSize);
}

}  // namespace

std::optional<PartFileContent> ParsePartFile(const std::string& bytes) {
  PartFileContent part;
  size_t pos = 0;
  bool inHead = false;
  while (pos < bytes.size()) {
    size_t eol = bytes.find("\r\n", pos);
    if (eol == std::string::npos) return std::nullopt;
    std::string line = bytes.substr(pos, eol - pos);
    pos = eol + 2;
    if (line == "<head>") inHead = true;
    else if (line == "</head>") inHead = false;
    else if (line == "<data>") break;
    else if (inHead) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = Lower(line.substr(0, eq)), value = line.substr(eq + 1);
      if (name == "guid") part.guid = value;
      else if (name == "index") part.index = Number(value);
      else if (name == "size") part.size = Number(value);
      else if (name == "total") part.total = Number(value);
      else if (name == "totalsize") part.totalSize = Number(value);
    }
  }
  if (part.size < 0 || bytes.size() - pos < static_cast<size_t>(part.size)) return std::nullopt;
  part.data = bytes.substr(pos, static_cast<size_t>(part.size));
  return part;
}

PartUploads::PartUploads(std::string root) : root_(std::move(root)) {}

PartUploads::Answer PartUploads::Upload(const std::string& guid, const std::string& indexText,
                                        const std::string& totalText,
                                        const std::string& totalSizeText,
                                        const std::string& partFile, long long loseIndex) {
  // The index is a number from here on: "007" names part 7, stored and counted as 7.
  const long long index = Number(indexText), total = Number(totalText), totalSize = Number(totalSizeText);
  if (!IsGuid(guid) || total < 1 || total > kMaxParts || totalSize < 0 || totalSize > kMaxBytes ||
      index < 0 || index >= total)
    return {false, {}, "分包信息不正确!"};
  std::optional<PartFileContent> part = ParsePartFile(partFile);
  if (!part || part->guid != guid || part->index != index || part->total != total ||
      part->totalSize != totalSize || part->size > totalSize)
    return {false, {}, "分包文件格式错误!"};
  std::lock_guard<std::mutex> lock(mutex_);
  const fs::path folder = fs::path(root_) / "uploads" / guid;
  fs::create_directories(folder);
  // Every part of a package must tell the same whole.
  const fs::path head = folder / "head";
  if (!fs::is_regular_file(head)) WriteFileAtomic(head, HeadText(total, totalSize));
  else if (ReadFile(head) != HeadText(total, totalSize)) return {false, {}, "分包信息不正确!"};
  const std::string name = std::to_string(index);
  const fs::path lost = folder / (name + ".lost");
  if (index == loseIndex && !fs::is_regular_file(lost)) WriteFileAtomic(lost, "");
  else WriteFileAtomicUnsynced(folder / name, part->data);
  std::string lacking;
  int held = 0;
  for (long long i = 0; i < total; ++i) {
    if (fs::is_regular_file(folder / std::to_string(i))) ++held;
    else lacking += (lacking.empty() ? "" : ",") + std::to_string(i);
  }
  return {true, {{"success", std::to_string(held)}, {"guid", guid}, {"lackpkgindexs", lacking}}, {}};
}

PartUploads::Answer PartUploads::Join(const std::string& guid) {
  if (!IsGuid(guid)) return {false, {}, "分包信息不正确!"};
  std::lock_guard<std::mutex> lock(mutex_);
  const fs::path folder = fs::path(root_) / "uploads" / guid;
  const fs::path joined = fs::path(root_) / "uploads" / (guid + ".pkg");
  if (fs::is_regular_file(joined)) return {true, {{"guid", guid}, {"status", "COMBINED"}}, {}};
  const std::string head = ReadFile(folder / "head");
  const size_t blank = head.find(' ');
  const long long total = blank == std::string::npos ? -1 : Number(head.substr(0, blank));
  const long long totalSize = blank == std::string::npos ? -1 : Number(head.substr(blank + 1));
  // The parts are streamed into the joined file, which is written beside and renamed.
  std::vector<fs::path> parts;
  long long size = 0;
  for (long long i = 0; i < total && size <= totalSize; ++i) {
    const fs::path part = folder / std::to_string(i);
    if (!fs::is_regular_file(part)) break;
    std::error_code error;
    const auto bytes = fs::file_size(part, error);
    if (error) break;
    parts.push_back(part);
    size += static_cast<long long>(bytes);
  }
  std::error_code ignored;
  if (total < 1 || static_cast<long long>(parts.size()) != total || size != totalSize) {
    fs::remove_all(folder, ignored);
    return {true, {{"guid", guid}, {"status", "EXCEPTION"}, {"msg", "分包不全,无法合并!"}}, {}};
  }
  JoinFilesAtomic(joined, parts);
  fs::remove_all(folder, ignored);
  return {true,
          {{"guid", guid}, {"status", "COMBINED"}, {"max", std::to_string(total)},
           {"pos", std::to_string(total)}, {"log", "合并完成"}},
          {}};
}

PartUploads::Answer PartUploads::Cancel(const std::string& guid) {
  if (IsGuid(guid)) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ignored;
    fs::remove_all(fs::path(root_) / "uploads" / guid, ignored);
    fs::remove(fs::path(root_) / "uploads" / (guid + ".pkg"), ignored);
  }
  return {true, {{"guid", guid}, {"status", "CANCEL"}}, {}};
}

std::optional<std::string> PartUploads::JoinedPath(const std::string& guid) {
  if (!IsGuid(guid)) return std::nullopt;
  const fs::path joined = fs::path(root_) / "uploads" / (guid + ".pkg");
  if (!fs::is_regular_file(joined)) return std::nullopt;
  return joined.string();
}

std::optional<std::string> PartUploads::TakeJoined(const std::string& guid) {
  if (!IsGuid(guid)) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  const fs::path joined = fs::path(root_) / "uploads" / (guid + ".pkg");
  if (!fs::is_regular_file(joined)) return std::nullopt;
  std::string bytes = ReadFile(joined);
  fs::remove(joined);
  return bytes;
}

int PartUploads::Sweep(long long maxAgeSeconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  return RemoveOlderThan(fs::path(root_) / "uploads", maxAgeSeconds, [](const std::string&) { return true; });
}

}  // namespace report_server
