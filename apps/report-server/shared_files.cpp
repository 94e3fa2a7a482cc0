#include "shared_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <utility>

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

// What Holds found last on this thread. The event loop that asks answers the request at once,
// and Get takes it from here: the file is looked at once per request.
struct Found {
  const SharedFiles* files = nullptr;
  std::string relative;
  std::shared_ptr<const std::string> bytes;
};
thread_local Found tFound;

}  // namespace

SharedFiles::SharedFiles(std::string folder) : folder_(std::move(folder)) {}

std::optional<SharedFiles::Entry> SharedFiles::Look(const std::string& relative) const {
  if (!StaysInside(relative)) return std::nullopt;
  struct stat st {};
  if (stat((folder_ + "/" + relative).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const long long changed = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return Entry{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
               static_cast<unsigned long long>(st.st_size), changed, nullptr};
}

bool SharedFiles::Same(const Entry& a, const Entry& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.changed == b.changed;
}

bool SharedFiles::Holds(const std::string& relative) {
  tFound = Found();
  const std::optional<Entry> seen = Look(relative);
  if (!seen) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = entries_.find(relative);
  if (it == entries_.end() || !Same(it->second, *seen)) return false;
  tFound = {this, relative, it->second.bytes};
  return true;
}

std::shared_ptr<const std::string> SharedFiles::Get(const std::string& relative) {
  if (tFound.files == this && tFound.relative == relative) return std::exchange(tFound, Found()).bytes;
  const std::optional<Entry> found = Look(relative);
  if (!found) return nullptr;
  const Entry& seen = *found;
  const std::string path = folder_ + "/" + relative;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = entries_.find(relative); it != entries_.end() && Same(it->second, seen)) return it->second.bytes;
  }
  // Read outside the lock: others' files are served meanwhile. Two first readers of one file
  // both read it; the copy kept is the last.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto bytes = std::make_shared<std::string>();
  bytes->resize(static_cast<size_t>(seen.size));
  size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != bytes->size()) return nullptr;  // changed as it was read: asked again, read again
  std::shared_ptr<const std::string> shared = std::move(bytes);
  std::lock_guard<std::mutex> lock(mutex_);
  Entry entry = seen;
  entry.bytes = shared;
  entries_[relative] = std::move(entry);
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
