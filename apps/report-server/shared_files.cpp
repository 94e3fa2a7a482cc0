#include "shared_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "request_head.h"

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

// How long a file that keeps changing as it is read is tried before it is answered as busy.
constexpr int kSettleTries = 40;
constexpr useconds_t kSettlePauseUs = 25000;

}  // namespace

SharedFiles::SharedFiles(std::string folder, size_t keptBytes) : folder_(std::move(folder)), keptBytes_(keptBytes) {}

std::optional<SharedFiles::Identity> SharedFiles::Look(const std::string& relative) const {
  if (!StaysInside(relative)) return std::nullopt;
  struct stat st {};
  if (stat((folder_ + "/" + relative).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityOf(st);
}

int SharedFiles::Open(const std::string& relative) const {
  if (!StaysInside(relative)) return -1;
  const int fd = open((folder_ + "/" + relative).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))) return fd;
  close(fd);
  return -1;
}

namespace {

long long SteadySecond() { return MonotonicMs() / 1000; }

}  // namespace

std::shared_ptr<const std::string> SharedFiles::Copy(Entry& entry, const Identity& seen) {
  if (entry.reading || !(entry.identity == seen)) return nullptr;
  std::shared_ptr<const std::string> bytes = entry.kept ? entry.kept : entry.serving.lock();
  if (bytes) entry.used = ++uses_;
  return bytes;
}

void SharedFiles::Keep(Entry& entry, std::shared_ptr<const std::string> bytes) {
  entry.serving = bytes;
  if (entry.kept) kept_ -= entry.kept->size();
  entry.kept = nullptr;
  // Larger than the bound: held while its replies send it, read again after.
  if (bytes->size() > keptBytes_) return;
  while (kept_ + bytes->size() > keptBytes_) {
    Entry* oldest = nullptr;
    for (auto& [name, other] : entries_)
      if (other.kept && (!oldest || other.used < oldest->used)) oldest = &other;
    if (!oldest) break;
    kept_ -= oldest->kept->size();
    oldest->kept = nullptr;
  }
  kept_ += bytes->size();
  entry.kept = std::move(bytes);
}

void SharedFiles::SweepGone(std::unique_lock<std::mutex>& lock) {
  const long long second = SteadySecond();
  if (second == swept_) return;
  swept_ = second;
  std::vector<std::pair<std::string, Identity>> held;
  for (const auto& [name, entry] : entries_)
    if (!entry.reading) held.emplace_back(name, entry.identity);
  // Looked at without the lock: others' requests are answered meanwhile.
  lock.unlock();
  std::vector<std::pair<std::string, Identity>> gone;
  for (const auto& [name, identity] : held)
    if (const std::optional<Identity> now = Look(name); !now || !(*now == identity)) gone.emplace_back(name, identity);
  lock.lock();
  for (const auto& [name, identity] : gone) {
    const auto it = entries_.find(name);
    if (it == entries_.end() || it->second.reading || !(it->second.identity == identity)) continue;
    if (it->second.kept) kept_ -= it->second.kept->size();
    entries_.erase(it);
  }
  // An entry with no copy left holds nothing worth its place.
  std::erase_if(entries_, [](const auto& item) { return !item.second.reading && !item.second.kept && item.second.serving.expired(); });
}

bool SharedFiles::Holds(const std::string& relative) {
  tFound = Found();
  const std::optional<Identity> seen = Look(relative);
  std::unique_lock<std::mutex> lock(mutex_);
  SweepGone(lock);
  if (!seen) return false;
  const auto it = entries_.find(relative);
  if (it == entries_.end()) return false;
  std::shared_ptr<const std::string> bytes = Copy(it->second, *seen);
  if (!bytes) return false;
  tFound = {this, relative, std::move(bytes)};
  return true;
}

std::shared_ptr<const std::string> SharedFiles::Get(const std::string& relative, bool* busy) {
  if (busy) *busy = false;
  if (tFound.files == this && tFound.relative == relative) return std::exchange(tFound, Found()).bytes;
  const std::optional<Identity> found = Look(relative);
  std::unique_lock<std::mutex> lock(mutex_);
  SweepGone(lock);
  if (!found) {
    // Gone: its copy goes with it.
    if (const auto it = entries_.find(relative); it != entries_.end() && !it->second.reading) {
      if (it->second.kept) kept_ -= it->second.kept->size();
      entries_.erase(it);
    }
    return nullptr;
  }
  const Identity& seen = *found;
  for (;;) {
    Entry& entry = entries_[relative];
    if (std::shared_ptr<const std::string> bytes = Copy(entry, seen)) return bytes;
    // Another first reader of this very file reads it: its copy serves this reply too.
    if (entry.reading && entry.identity == seen) {
      read_.wait(lock);
      continue;
    }
    break;
  }
  {
    Entry& entry = entries_[relative];
    if (entry.kept) kept_ -= entry.kept->size();
    entry = Entry{seen, nullptr, {}, true, ++uses_};
  }
  // Read without the lock: others' files are served meanwhile. The file opened may be another
  // than the one looked at (put in its place since): that one is read, and the copy is its.
  lock.unlock();
  const int fd = Open(relative);
  const Read read = fd < 0 ? Read() : ReadWhole(fd);
  if (fd >= 0) close(fd);
  lock.lock();
  if (Entry& entry = entries_[relative]; entry.reading && entry.identity == seen) {
    entry.reading = false;
    if (read.bytes) {
      entry.identity = read.identity;
      // Read while a write may still have been landing: sent, but read again when asked again.
      if (read.settled) Keep(entry, read.bytes);
      else entry.serving = read.bytes;
    }
  }
  read_.notify_all();
  if (busy) *busy = read.busy;
  return read.bytes;
}

SharedFiles::Read SharedFiles::ReadWhole(int fd) {
  // Each try reads the whole, checking it held still meanwhile; a version changed so lately
  // that a write may still be landing stands once it reads the same twice a moment apart.
  Read read;
  std::shared_ptr<std::string> before;
  for (int attempt = 0; attempt < kSettleTries; ++attempt) {
    if (attempt > 0) usleep(kSettlePauseUs);
    Identity at, after;
    if (!IdentityOfOpen(fd, &at)) return {};
    auto bytes = std::make_shared<std::string>(static_cast<size_t>(at.size), '\0');
    size_t got = 0;
    while (got < bytes->size()) {
      const ssize_t n = pread(fd, bytes->data() + got, bytes->size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (!IdentityOfOpen(fd, &after)) return {};
    if (got != bytes->size() || !(after == at)) continue;
    if (!ChangedLately(after)) return {std::move(bytes), after, true, false};
    if (before && *before == *bytes) return {std::move(bytes), after, false, false};
    before = std::move(bytes);
  }
  read.busy = true;
  return read;
}

FileToSend SharedFiles::Serve(const std::string& relative) {
  if (tFound.files != this || tFound.relative != relative) {
    if (const std::optional<Identity> seen = Look(relative); seen && seen->size > keptBytes_) {
      // Sent from the version opened, whichever it is; one still being written waits a moment.
      const int fd = Open(relative);
      if (fd < 0) return {};
      Identity opened;
      bool settled = false;
      for (int attempt = 0; attempt < kSettleTries && IdentityOfOpen(fd, &opened); ++attempt) {
        if ((settled = !ChangedLately(opened))) break;
        usleep(kSettlePauseUs);
      }
      if (!settled) {
        close(fd);
        return {nullptr, nullptr, 0, true};
      }
      if (opened.size > keptBytes_) return {nullptr, std::make_shared<const OpenedFile>(fd, opened), opened.size};
      close(fd);  // put in its place by a smaller one: held like any other
    }
  }
  bool busy = false;
  std::shared_ptr<const std::string> bytes = Get(relative, &busy);
  const unsigned long long size = bytes ? bytes->size() : 0;
  return {std::move(bytes), nullptr, size, busy};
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
