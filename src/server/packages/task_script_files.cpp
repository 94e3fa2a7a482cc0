#include "server/packages/task_script_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/md5.h"
#include "core/net_functions.h"
#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"

namespace tw::server {
namespace {

// Walks a folder without reading its files: each entry's name, identity and kind come with the
// listing itself, so that holding a folder costs as little as listing it.
template <class F>
void Walk(const std::string& local, const std::string& relative, F&& each) {
  DIR* dir = opendir(local.c_str());
  if (!dir) return;
  struct stat own;
  const dev_t device = fstat(dirfd(dir), &own) == 0 ? own.st_dev : 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = local + "/" + name, rel = relative.empty() ? name : relative + "\\" + name;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) {
      Walk(path, rel, each);
    } else {
      each(rel, path, device, entry->d_ino, type == DT_LNK);
    }
  }
  closedir(dir);
}

// A name on the disk (UTF-8) upper-cased as GBK names are compared: plain ASCII names, the usual
// ones, without converting them.
std::string UpperName(const std::string& utf8) {
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return text::AnsiUpperCase(ascii ? utf8 : text::Utf8ToGbk(utf8));
}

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
  std::string folder = text::LocalPath(scriptFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  Walk(folder, "", [&](const std::string& rel, const std::string& path, dev_t device, ino_t node, bool link) {
    File& file = held->files_[rel];
    file.local = path;
    file.device = device;
    file.node = node;
    if (link) {
      // A package brings no links: one here leads wherever it was made to, and its bytes are
      // nobody's to check.
      char target[4096];
      const ssize_t size = readlink(path.c_str(), target, sizeof target);
      file.link = "link " + std::string(target, size > 0 ? size : 0);
    }
  });
  return held;
}

void TTaskScriptFiles::SetChecker(Checker checker) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  checker_ = std::move(checker);
}

std::string TTaskScriptFiles::ReadHeld(const File& file, std::string* bytes) {
  if (!file.link.empty()) return file.link;
  reach::OwnWork own;
  const int fd = ::open(file.local.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "unreadable";
  struct stat st;
  std::string text;
  bool held = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == file.node && st.st_dev == file.device;
  if (held) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    held = done == text.size();
  }
  ::close(fd);
  // Another file in its place (replaced, or removed and made anew) was not held.
  if (!held) return "unreadable";
  std::string digest = Md5Hex(text);
  if (bytes) *bytes = std::move(text);
  return digest;
}

std::vector<std::string> TTaskScriptFiles::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, file] : files_) names.push_back(core::UrlParamsEncode(name));
  return names;
}

std::string TTaskScriptFiles::Digests() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Names are encoded, so that no name can pass for a part of the list.
  std::string list;
  for (const auto& [name, file] : files_)
    list += (list.empty() ? "" : ",") + core::UrlParamsEncode(name) + ":" +
            core::UrlParamsEncode(file.read ? file.digest : ReadHeld(file, nullptr));
  return list;
}

TTaskScriptFiles::Files::iterator TTaskScriptFiles::Named(const std::string& name) {
  auto found = files_.find(text::GbkToUtf8(name));
  if (found != files_.end()) return found;
  if (upper_.empty())
    for (const auto& entry : files_) upper_.emplace(UpperName(entry.first), entry.first);
  auto upper = upper_.find(text::AnsiUpperCase(name));
  return upper == upper_.end() ? files_.end() : files_.find(upper->second);
}

bool TTaskScriptFiles::Find(const std::string& name, std::string& script) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = Named(name);
  if (found == files_.end()) return false;
  File& file = found->second;
  if (!file.read) {
    file.read = true;
    file.digest = ReadHeld(file, &file.bytes);
    file.given = file.digest != "unreadable";
    if (file.given && checker_) file.given = checker_(core::UrlParamsEncode(found->first), core::UrlParamsEncode(file.digest));
    if (!file.given) file.bytes.clear();
  }
  if (!file.given) return false;
  script = file.bytes;
  return true;
}

}  // namespace tw::server
