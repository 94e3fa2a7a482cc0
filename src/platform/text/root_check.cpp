#include "platform/text/root_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/text/win_path.h"

namespace text {
namespace {

std::mutex g_heldMutex;
int g_held = -1;
std::string g_heldPath;

// Holds the descriptor for the root's path, in place of any held before.
void Hold(int fd, const std::string& root) {
  if (g_held >= 0) close(g_held);
  g_held = fd;
  g_heldPath = root;
}

bool Trusted(uid_t owner) { return owner == geteuid() || owner == 0; }

// Why a folder above the root lets another user put something else in the root's place: owned
// by another user, or writable by others without the sticky bit that keeps them to their own
// names (as /tmp). A link on the way counts by its owner. Nothing for one that is sound.
std::optional<std::string> UnsoundAbove(const std::string& path, const struct stat& st) {
  const std::string shown = "所在的目录“" + Utf8ToGbk(path) + "”";
  if (!Trusted(st.st_uid)) return shown + "属于其他用户";
  if (S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
    return shown + "允许其他用户写入";
  return std::nullopt;
}

// "/", "/a" and "/a/b" for "/a/b/c".
std::vector<std::string> FoldersAbove(const std::string& path) {
  std::vector<std::string> folders{"/"};
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    folders.push_back(path.substr(0, at));
  return folders;
}

// Every folder above the root as written, and every folder above where it leads.
std::optional<std::string> UnsoundChain(const std::string& root) {
  std::string written = root;
  if (written.empty() || written[0] != '/') {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return "所在的目录无法检查";
    written = std::string(here) + "/" + written;
  }
  char resolved[PATH_MAX];
  if (!realpath(written.c_str(), resolved)) return "所在的目录无法检查";
  for (const std::string& path : {written, std::string(resolved)}) {
    for (const std::string& above : FoldersAbove(path)) {
      struct stat st;
      if (lstat(above.c_str(), &st) != 0) return "所在的目录“" + Utf8ToGbk(above) + "”无法检查";
      if (auto unsound = UnsoundAbove(above, st)) return unsound;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string RootRefusal() {
  const std::string root = RootFolder();
  // Made private when missing; one found is judged as it is, link and folder alike.
  mkdir(root.c_str(), 0700);
  const std::string shown = "程序的根目录“" + Utf8ToGbk(root) + "”";
  const std::string remedy = "，不能使用。请删除它，或用环境变量TALLYWEIR_ROOT指定自己的目录。";
  struct stat link, folder;
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || lstat(root.c_str(), &link) != 0 || fstat(fd, &folder) != 0) {
    if (fd >= 0) close(fd);
    return shown + "无法打开" + remedy;
  }
  std::string refusal;
  if (link.st_uid != geteuid() || folder.st_uid != geteuid()) {
    refusal = shown + "属于其他用户" + remedy;
  } else if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    refusal = shown + "允许其他用户写入" + remedy;
  } else if (const auto unsound = UnsoundChain(root)) {
    refusal = shown + *unsound + remedy;
  }
  std::lock_guard<std::mutex> lock(g_heldMutex);
  if (!refusal.empty()) {
    close(fd);
    Hold(-1, {});
    return refusal;
  }
  // The folder judged is the one held: a name looked up again could lead elsewhere.
  Hold(fd, root);
  return {};
}

int HeldRootFolder() {
  const std::string root = RootFolder();
  std::lock_guard<std::mutex> lock(g_heldMutex);
  // A root removed since (by the user: nobody else may) holds nothing more; its name is all
  // there is.
  struct stat st;
  const bool gone = g_held >= 0 && (fstat(g_held, &st) != 0 || st.st_nlink == 0);
  if (g_held < 0 || g_heldPath != root || gone) Hold(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), root);
  return g_held;
}

std::string BelowRoot(const std::string& localPath) {
  const std::string root = RootFolder();
  if (localPath.size() <= root.size() + 1 || localPath.compare(0, root.size(), root) != 0 || localPath[root.size()] != '/')
    return {};
  return localPath.substr(root.size() + 1);
}

}  // namespace text
