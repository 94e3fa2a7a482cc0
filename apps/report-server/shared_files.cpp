#include "shared_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace report_server {

namespace {

// No step up, no empty or current-folder step, no byte a name never holds.
bool StaysInside(const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos)
    return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = relative.find('/', start);
    const std::string step = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (step.empty() || step == "." || step == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

SharedFiles::SharedFiles(std::string folder) : folder_(std::move(folder)) {}

std::shared_ptr<const std::string> SharedFiles::Get(const std::string& relative) {
  if (!StaysInside(relative)) return nullptr;
  const std::string path = folder_ + "/" + relative;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const long long changed = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  const auto same = [&](const Entry& e) {
    return e.device == static_cast<unsigned long long>(st.st_dev) && e.inode == static_cast<unsigned long long>(st.st_ino) &&
           e.size == static_cast<unsigned long long>(st.st_size) && e.changed == changed;
  };
  std::lock_guard<std::mutex> lock(mutex_);
  // Entries no reply holds any more are forgotten as others are looked up.
  std::erase_if(entries_, [](const auto& entry) { return entry.second.bytes.expired(); });
  if (const auto it = entries_.find(relative); it != entries_.end() && same(it->second))
    if (std::shared_ptr<const std::string> bytes = it->second.bytes.lock()) return bytes;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<std::string>();
  bytes->reserve(static_cast<size_t>(st.st_size));
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  std::shared_ptr<const std::string> shared = std::move(bytes);
  entries_[relative] = Entry{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                             static_cast<unsigned long long>(st.st_size), changed, shared};
  return shared;
}

std::string ContentTypeOf(const std::string& name) {
  static const std::map<std::string, std::string> kTypes = {
      {"txt", "text/plain"},      {"htm", "text/html"},     {"html", "text/html"},   {"css", "text/css"},
      {"xml", "application/xml"}, {"js", "text/javascript"}, {"json", "application/json"},
      {"bmp", "image/bmp"},       {"png", "image/png"},     {"gif", "image/gif"},    {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},     {"ico", "image/x-icon"},  {"svg", "image/svg+xml"}, {"zip", "application/zip"}};
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return "application/octet-stream";
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  const auto it = kTypes.find(extension);
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace report_server
