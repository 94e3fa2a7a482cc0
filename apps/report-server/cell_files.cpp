/*
 * Cuts content into numbered parts and hands them out under a random guid. Offer gets a file's
 * bytes through Share, OfferBytes brings its own, and both end in Keep, which registers the
 * package and trims old ones; Part then serves slices by guid and index. Packages own the bytes
 * while files_ only points at them weakly, so dropping the last package of a file frees its copy.
 * One mutex guards both maps.
 */
#include "cell_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "random_ids.h"

namespace report_server {

// The size line states size as given, while substr would cut short at the end of bytes, so the
// caller passes the slice's exact length. A begin past the end throws.
std::string PartFile(const std::string& guid, int index, int total, const std::string& bytes,
                     size_t begin, size_t size) {
  return "<head>\r\nguid=" + guid + "\r\nindex=" + std::to_string(index) + "\r\nsize=" +
         std::to_string(size) + "\r\ntotal=" + std::to_string(total) + "\r\ntotalSize=" +
         std::to_string(bytes.size()) + "\r\n</head>\r\n<data>\r\n" + bytes.substr(begin, size) +
         "\r\n\r\n<data>\r\n";
}

namespace {

// Path, size and modification time: a changed file is a new copy.
std::string FileKey(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return path + "|" + std::to_string(st.st_size) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

CellFileParts::Bytes CellFileParts::Share(const std::string& path) {
  const std::string key = FileKey(path);
  if (key.empty()) return nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(key);
    if (it != files_.end())
      if (Bytes held = it->second.lock()) return held;
  }
  // Read without the lock, so a slow disk holds up no other request; the map is therefore looked
  // at again afterwards.
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream content;
  content << in.rdbuf();
  Bytes bytes = std::make_shared<const std::string>(content.str());
  std::lock_guard<std::mutex> lock(mutex_);
  auto& slot = files_[key];
  if (Bytes held = slot.lock()) return held;  // another request read it meanwhile
  slot = bytes;
  return bytes;
}

std::optional<CellFileParts::Announcement> CellFileParts::Offer(const std::string& owner, const std::string& path,
                                                                size_t partSize) {
  Bytes bytes = Share(path);
  if (!bytes) return std::nullopt;
  return Keep(owner, std::move(bytes), partSize);
}

CellFileParts::Announcement CellFileParts::OfferBytes(const std::string& owner, std::string bytes, size_t partSize) {
  return Keep(owner, std::make_shared<const std::string>(std::move(bytes)), partSize);
}

CellFileParts::Announcement CellFileParts::Keep(const std::string& owner, Bytes bytes, size_t partSize) {
  // Zero would divide by zero in the next step.
  if (partSize == 0) partSize = 1;
  const std::string guid = RandomGuid();
  // Rounded up: 10 bytes in parts of 4 give (10 + 3) / 4 = 3. Empty content gives 0 parts, so Part
  // refuses every index of it.
  const int total = static_cast<int>((bytes->size() + partSize - 1) / partSize);
  std::lock_guard<std::mutex> lock(mutex_);
  packages_[guid] = Package{owner, bytes, partSize, total, next_++};
  // An account's own oldest goes first: no account pushes out another's downloads by asking often.
  while (true) {
    auto oldest = packages_.end();
    size_t owned = 0;
    for (auto it = packages_.begin(); it != packages_.end(); ++it)
      if (it->second.owner == owner && (++owned, oldest == packages_.end() || it->second.order < oldest->second.order))
        oldest = it;
    if (owned <= kMaxPerOwner) break;
    packages_.erase(oldest);
  }
  // The newest package has the highest order and stays, even when it alone exceeds maxBytes_.
  // Dropping one whose copy another package shares frees nothing, so the loop goes on.
  while (packages_.size() > maxPackages_ || (packages_.size() > 1 && PackageBytes() > maxBytes_)) {
    auto oldest = std::min_element(packages_.begin(), packages_.end(), [](const auto& a, const auto& b) {
      return a.second.order < b.second.order;
    });
    packages_.erase(oldest);
  }
  for (auto it = files_.begin(); it != files_.end();)
    it = it->second.expired() ? files_.erase(it) : std::next(it);
  return Announcement{guid, total, bytes->size()};
}

std::optional<std::string> CellFileParts::Part(const std::string& owner, const std::string& guid, int index,
                                               bool* splitting) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = packages_.find(guid);
  // Another account's guid gets the same answer as an unknown one, and *splitting is left
  // untouched.
  if (it == packages_.end() || it->second.owner != owner || index < 0 || index >= it->second.total) return std::nullopt;
  Package& p = it->second;
  *splitting = !p.asked;
  p.asked = true;
  if (*splitting) return std::string();
  // The index check keeps begin below the size, so the subtraction cannot wrap: of 10 bytes in
  // parts of 4, index 2 begins at 8 and gets 2.
  size_t begin = static_cast<size_t>(index) * p.partSize;
  return PartFile(guid, index, p.total, *p.bytes, begin,
                  std::min(p.partSize, p.bytes->size() - begin));
}

// Takes no lock itself: Keep calls it with mutex_ already held.
size_t CellFileParts::PackageBytes() const {
  std::set<const std::string*> copies;
  size_t bytes = 0;
  for (const auto& [guid, package] : packages_)
    if (copies.insert(package.bytes.get()).second) bytes += package.bytes->size();
  return bytes;
}

// Counts through files_, so bytes given to OfferBytes are not included, though PackageBytes counts
// them.
size_t CellFileParts::HeldBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t held = 0;
  for (const auto& [key, file] : files_)
    if (Bytes bytes = file.lock()) held += bytes->size();
  return held;
}

size_t CellFileParts::PackageCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return packages_.size();
}

}  // namespace report_server
