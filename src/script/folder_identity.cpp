#include "script/folder_identity.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>

#include "platform/text/encoding.h"

namespace tw::script {
namespace {

TFolderIdentity IdentityOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace

bool KeepsFileIdentity(long fsType) {
  // FAT and exFAT number a file by where its entry lies; SMB mounts number files as they are
  // seen unless the server's numbers are used.
  constexpr long kWithout[] = {0x4d44 /* FAT */, 0x2011BAB0 /* exFAT */, 0x517B /* SMB */,
                               static_cast<long>(0xFF534D42) /* CIFS */, static_cast<long>(0xFE534D42) /* SMB2 */};
  return std::find(std::begin(kWithout), std::end(kWithout), fsType) == std::end(kWithout);
}

std::optional<TFolderIdentity> FolderIdentity(const std::string& localPath, std::string* why) {
  struct stat st;
  if (lstat(localPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  struct statfs fs;
  if (st.st_ino == 0 || statfs(localPath.c_str(), &fs) != 0 || !KeepsFileIdentity(static_cast<long>(fs.f_type))) {
    if (why) *why = "目录所在的文件系统不能辨认目录本身:" + text::Utf8ToGbk(localPath);
    return std::nullopt;
  }
  return IdentityOf(st);
}

std::optional<TFolderIdentity> EntryIdentity(const std::string& localFolder, const std::string& name, std::string* why) {
  bool listed = false;
  if (DIR* d = opendir(localFolder.c_str())) {
    while (dirent* e = readdir(d))
      if (name == e->d_name) {
        listed = true;
        break;
      }
    closedir(d);
  }
  if (!listed) return std::nullopt;
  return FolderIdentity(localFolder + "/" + name, why);
}

bool IsWithinAny(const std::string& localPath, const std::vector<TFolderIdentity>& folders) {
  if (folders.empty() || localPath.empty() || localPath[0] != '/') return false;
  std::string path = localPath;
  while (true) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 &&
        std::find(folders.begin(), folders.end(), IdentityOf(st)) != folders.end())
      return true;
    if (path == "/") return false;
    const size_t slash = path.find_last_of('/');
    path = slash == 0 ? std::string("/") : path.substr(0, slash);
  }
}

}  // namespace tw::script
