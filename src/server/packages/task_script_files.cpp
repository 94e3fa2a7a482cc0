#include "server/packages/task_script_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "core/md5.h"
#include "core/net_functions.h"
#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"

namespace tw::server {
namespace {

// A name on the disk (UTF-8) upper-cased as GBK names are compared: plain ASCII names, the usual
// ones, without converting them.
std::string UpperName(const std::string& utf8) {
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return text::AnsiUpperCase(ascii ? utf8 : text::Utf8ToGbk(utf8));
}

// Each entry of an open folder: its name and whether it is a folder (not a link to one).
template <class F>
void Entries(int folder, F&& each) {
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return;
  }
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      isFolder = fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    each(name, isFolder);
  }
  closedir(dir);
}

// The entry of a folder that has the name (GBK): as written, else in any case, as the folder's
// files are found.
std::optional<std::string> EntryNamed(int folder, const std::string& name) {
  const std::string utf8 = text::GbkToUtf8(name);
  struct stat st;
  if (fstatat(folder, utf8.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return utf8;
  const std::string wanted = text::AnsiUpperCase(name);
  std::optional<std::string> found;
  Entries(folder, [&](const std::string& entry, bool) {
    if (!found && UpperName(entry) == wanted) found = entry;
  });
  return found;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::string Md5Hex(const std::string& bytes) {
  core::Md5Digest digest;
  core::Md5OfText(bytes, digest);
  return core::MD5DigestToHex(digest);
}

}  // namespace

std::shared_ptr<TTaskScriptFiles> TTaskScriptFiles::Hold(const std::string& scriptFolder) {
  // The program's own look at a task's folder, whichever call asks.
  reach::OwnWork own;
  auto held = std::make_shared<TTaskScriptFiles>();
  // Found as the scripts were found on the disk: in any case of its spelling.
  held->folder_ = reach::Open(text::LocalPath(scriptFolder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held->folder_ < 0) return held;
  // A folder's entries change its time of change: held with it, they tell whether any file in
  // it was replaced, added or removed since.
  Entries(held->folder_, [&](const std::string& name, bool isFolder) {
    struct stat st;
    if (isFolder && fstatat(held->folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      held->folders_[name] = {st.st_ino, st.st_ctim};
  });
  return held;
}

TTaskScriptFiles::~TTaskScriptFiles() {
  if (folder_ >= 0) ::close(folder_);
}

void TTaskScriptFiles::SetChecker(Checker checker) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  checker_ = std::move(checker);
}

std::string TTaskScriptFiles::ReadAt(int folder, const std::string& name, std::string* bytes) {
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A package brings no links: one here leads wherever it was made to, and its bytes are
    // nobody's to check.
    char target[4096];
    const ssize_t size = errno == ELOOP ? readlinkat(folder, name.c_str(), target, sizeof target) : -1;
    return size >= 0 ? "link " + std::string(target, size) : "unreadable";
  }
  struct stat st;
  std::string text;
  bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (read) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    read = done == text.size();
  }
  ::close(fd);
  if (!read) return "unreadable";
  std::string digest = Md5Hex(text);
  if (bytes) *bytes = std::move(text);
  return digest;
}

template <class F>
void TTaskScriptFiles::Walk(int folder, const std::string& relative, F&& each) {
  Entries(folder, [&](const std::string& name, bool isFolder) {
    const std::string rel = relative.empty() ? name : relative + "\\" + name;
    if (!isFolder) return each(folder, name, rel);
    const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) return;
    Walk(inner, rel, each);
    ::close(inner);
  });
}

std::vector<std::string> TTaskScriptFiles::Names() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::map<std::string, bool> names;
  if (folder_ >= 0) Walk(folder_, "", [&](int, const std::string&, const std::string& rel) { names[rel] = true; });
  std::vector<std::string> encoded;
  for (const auto& [name, _] : names) encoded.push_back(core::UrlParamsEncode(name));
  return encoded;
}

std::string TTaskScriptFiles::Digests() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::map<std::string, std::string> digests;
  if (folder_ >= 0)
    Walk(folder_, "", [&](int folder, const std::string& name, const std::string& rel) {
      const auto read = read_.find(rel);
      digests[rel] = read != read_.end() ? read->second.digest : ReadAt(folder, name, nullptr);
    });
  // Names are encoded, so that no name can pass for a part of the list.
  std::string list;
  for (const auto& [name, digest] : digests)
    list += (list.empty() ? "" : ",") + core::UrlParamsEncode(name) + ":" + core::UrlParamsEncode(digest);
  return list;
}

bool TTaskScriptFiles::Find(const std::string& name, std::string& script) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string asked = text::AnsiUpperCase(name);
  auto known = asked_.find(asked);
  if (known == asked_.end()) {
    if (folder_ < 0) return false;
    // Down the folders of the name, each found in any case; the first must be one held and
    // unchanged since.
    std::vector<std::string> parts;
    for (size_t at = 0; at <= name.size();) {
      size_t end = at;
      while (end < name.size() && !(text::IsPathDelimiter(name[end]) && !text::IsTrailByteAt(name, end))) ++end;
      if (end > at) parts.push_back(name.substr(at, end - at));
      at = end + 1;
    }
    if (parts.size() < 2) return false;
    int folder = folder_;
    std::string rel;
    auto done = [&](bool result) {
      if (folder != folder_) ::close(folder);
      return result;
    };
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      const std::optional<std::string> entry = EntryNamed(folder, parts[i]);
      if (!entry) return done(false);
      const int inner = openat(folder, entry->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0) return done(false);
      struct stat st;
      if (folder == folder_) {
        const auto held = folders_.find(*entry);
        if (held == folders_.end() || fstat(inner, &st) != 0 || st.st_ino != held->second.node ||
            !SameTime(st.st_ctim, held->second.changed)) {
          ::close(inner);
          return done(false);
        }
      }
      done(true);
      folder = inner;
      rel += *entry + "\\";
    }
    const std::optional<std::string> entry = EntryNamed(folder, parts.back());
    if (!entry) return done(false);
    rel += *entry;
    if (!read_.contains(rel)) {
      Script& file = read_[rel];
      file.digest = ReadAt(folder, *entry, &file.bytes);
      file.given = file.digest != "unreadable";
      if (file.given && checker_) file.given = checker_(core::UrlParamsEncode(rel), core::UrlParamsEncode(file.digest));
      if (!file.given) file.bytes.clear();
    }
    done(true);
    known = asked_.emplace(asked, rel).first;
  }
  const Script& file = read_.at(known->second);
  if (!file.given) return false;
  script = file.bytes;
  return true;
}

}  // namespace tw::server
