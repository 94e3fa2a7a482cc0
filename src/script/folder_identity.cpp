#include "script/folder_identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <algorithm>

#include "platform/text/encoding.h"

namespace tw::script {
namespace {

// The file at a path (its last component followed or not); false when it cannot be looked at.
bool Look(const std::string& path, bool follow, struct statx* st) {
  return statx(AT_FDCWD, path.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, st) == 0;
}

TFolderIdentity IdentityOf(const struct statx& st) {
  TFolderIdentity identity{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
  if (st.stx_mask & STATX_BTIME) identity.born = st.stx_btime.tv_sec, identity.bornNs = st.stx_btime.tv_nsec;
  return identity;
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
  struct statx st;
  if (!Look(localPath, false, &st) || !S_ISDIR(st.stx_mode)) return std::nullopt;
  struct statfs fs;
  if (st.stx_ino == 0 || statfs(localPath.c_str(), &fs) != 0 || !KeepsFileIdentity(static_cast<long>(fs.f_type))) {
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
    struct statx st;
    if (Look(path, true, &st) &&
        std::find(folders.begin(), folders.end(), IdentityOf(st)) != folders.end())
      return true;
    if (path == "/") return false;
    const size_t slash = path.find_last_of('/');
    path = slash == 0 ? std::string("/") : path.substr(0, slash);
  }
}

}  // namespace tw::script
