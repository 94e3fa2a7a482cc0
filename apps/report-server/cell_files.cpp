#include "cell_files.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>

namespace report_server {

std::string PartFile(const std::string& guid, int index, int total, const std::string& bytes,
                     size_t begin, size_t size) {
  return "<head>\r\nguid=" + guid + "\r\nindex=" + std::to_string(index) + "\r\nsize=" +
         std::to_string(size) + "\r\ntotal=" + std::to_string(total) + "\r\ntotalSize=" +
         std::to_string(bytes.size()) + "\r\n</head>\r\n<data>\r\n" + bytes.substr(begin, size) +
         "\r\n\r\n<data>\r\n";
}

CellFileParts::Announcement CellFileParts::Offer(const std::string& bytes, size_t partSize) {
  if (partSize == 0) partSize = 1;
  unsigned char b[8];
  RAND_bytes(b, sizeof b);
  char guid[64];
  std::snprintf(guid, sizeof guid, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-0000-000000000000}", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  int total = static_cast<int>((bytes.size() + partSize - 1) / partSize);
  std::lock_guard<std::mutex> lock(mutex_);
  packages_[guid] = Package{bytes, partSize, total};
  return {guid, total, bytes.size()};
}

std::optional<std::string> CellFileParts::Part(const std::string& guid, int index,
                                               bool* splitting) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = packages_.find(guid);
  if (it == packages_.end() || index < 0 || index >= it->second.total) return std::nullopt;
  Package& p = it->second;
  *splitting = !p.asked;
  p.asked = true;
  if (*splitting) return std::string();
  size_t begin = static_cast<size_t>(index) * p.partSize;
  return PartFile(guid, index, p.total, p.bytes, begin,
                  std::min(p.partSize, p.bytes.size() - begin));
}

}  // namespace report_server
