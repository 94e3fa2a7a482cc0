/*
 * Lists, creates, copies, moves and deletes folders and files given as system paths, and reports
 * their sizes and free space. Paths are converted to local ones for the file work, while names
 * found on disk go back to GBK before callers see them. Copying, moving and deleting meet in
 * ShellCopyOrMove and ShellDeletePath, which refuse protected roots; RecycleFile is a move into
 * the trash folder built on the former.
 */
#include "core/folder_funcs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "core/exception.h"
#include "core/local_files.h"
#include "core/plugin_folder.h"
#include "core/strfunc.h"
#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"

namespace tw::core {
namespace {

struct Entry {
  std::string name;  // GBK
  bool folder;
};

// The folder's entries without "." and ".."; false when it cannot be searched.
bool ReadFolder(std::string_view folder, std::vector<Entry>* entries) {
  std::string local = text::LocalPath(folder);
  // An empty path means the current folder.
  if (local.empty()) local = ".";
  DIR* d = opendir(local.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // The folder test uses the name as it stands on disk; only the stored copy is converted.
    entries->push_back({text::Utf8ToGbk(n), local::IsDir(local + "/" + n)});
  }
  closedir(d);
  return true;
}

std::string LocalNoSlash(std::string_view path) {
  std::string local = text::LocalPath(path);
  while (local.size() > 1 && local.back() == '/') local.pop_back();
  return local;
}

// A drive root (or the mapping's root, or "/") is never deleted or replaced as a whole.
bool IsProtectedRoot(const std::string& local) {
  if (local.empty() || local == "/") return true;
  std::string root = text::RootFolder();
  if (local == root) return true;
  // Matches the root plus "/" and one character, a drive's folder: with the root "/srv/map",
  // "/srv/map/c" is protected and "/srv/map/cd" is not.
  return local.size() == root.size() + 2 && local.compare(0, root.size(), root) == 0 &&
         local[root.size()] == '/';
}

}  // namespace

bool MatchFileMask(std::string_view name, std::string_view mask) {
  // Upper-casing both sides makes the match ignore case, so "*.TXT" finds "a.txt".
  return strMatch(text::AnsiUpperCase(mask), text::AnsiUpperCase(name));
}

bool DirectoryExists(std::string_view path) { return vcl::DirectoryExistsPath(path); }

// Works upwards until a folder exists, then creates the missing ones on the way back. For "C:\a\b"
// it calls itself with "C:\a\" and, if that is missing too, with "C:\", which is shortened to
// "C:". An empty name raises, while other failures detected here answer false.
bool ForceDir(std::string_view folder) {
  if (folder.empty()) throw Exception("Unable to create null directory");
  std::string dir = vcl::ExcludeTrailingPathDelimiter(folder);
  // "\" (the current drive's root) or "/" (the local root).
  if (dir.empty()) return local::MakeDirs(LocalNoSlash(folder));
  if (DirectoryExists(dir)) return true;
  std::string parent = vcl::ExtractFilePath(dir);
  // A path that is its own parent must stop here too, or the recursion would not end.
  if (dir.size() < 3 || vcl::ExcludeTrailingPathDelimiter(parent) == dir || parent == dir) {
    // A drive root: it exists when it is a drive, and its folder under the mapping is made.
    if (!DriveExists(dir.substr(0, 2))) return false;
    return local::MakeDirs(LocalNoSlash(dir.substr(0, 2)));
  }
  if (!parent.empty() && !ForceDir(parent)) return false;
  std::string local = LocalNoSlash(dir);
  // A failed mkdir still counts as success when the folder is there, for example because another
  // process made it in between.
  return reach::Mkdir(local, 0777) == 0 || local::IsDir(local);
}

void copyDir(std::string_view sourceFolder, std::string_view targetFolder, bool overwrite) {
  ForceDir(targetFolder);
  local::CopyTree(LocalNoSlash(sourceFolder), LocalNoSlash(targetFolder), overwrite);
}

// The filter applies to files only: folders are listed and entered whatever their names, each
// before its contents. A folder that cannot be read adds nothing and raises no error.
void listFiles(std::string_view folder, vcl::TStringList& list, std::string_view filter,
               bool includeFiles, bool includeFolders, bool recursive) {
  // Listing a folder reads it: each one, a sub-folder's link leading elsewhere too, passes the gate.
  if (!reach::MayRead(text::LocalPath(folder))) return;
  std::vector<Entry> entries;
  // The entries are read completely and the directory closed before any recursion, so deep trees
  // do not hold a handle open per level.
  if (!ReadFolder(folder, &entries)) return;
  std::string prefix = vcl::IncludeTrailingPathDelimiter(folder);
  for (const Entry& e : entries) {
    std::string full = prefix + e.name;
    if (e.folder) {
      if (includeFolders) list.Add(full);
      if (recursive) listFiles(full, list, filter, includeFiles, includeFolders, recursive);
    } else if (includeFiles && (filter.empty() || MatchFileMask(e.name, filter))) {
      list.Add(full);
    }
  }
}

// Unlike listFiles, the mask also applies to folders and there is no recursion. False means the
// folder could not be opened; finding no match is still true.
bool FindFiles(std::string_view folder, std::string_view mask, vcl::TStringList& list) {
  std::vector<Entry> entries;
  if (!ReadFolder(folder, &entries)) return false;
  std::string prefix = vcl::IncludeTrailingPathDelimiter(folder);
  for (const Entry& e : entries)
    if (mask.empty() || MatchFileMask(e.name, mask)) list.Add(prefix + e.name);
  return true;
}

// The lists run in parallel: a volume text belongs to the drive at the same index.
void listDriver(vcl::TStringList& drives, vcl::TStringList& volumes) {
  drives.Add("C:");
  volumes.Add("[]");
}

bool DriveExists(std::string_view drive) {
  vcl::TStringList drives, volumes;
  listDriver(drives, volumes);
  // The drive must come as letter and colon; "C:\" is not found.
  return drives.IndexOf(drive) >= 0;
}

bool ShellCopyOrMove(std::string_view source, std::string_view target, bool move) {
  std::string from = LocalNoSlash(source);
  if (!local::Exists(from)) return false;
  std::string to = LocalNoSlash(vcl::ExcludeTrailingPathDelimiter(target));
  // Source and target being the same path is refused before anything is touched, since a move
  // would end by removing its own source.
  if (IsProtectedRoot(to) || from == to) return false;
  size_t slash = to.rfind('/');
  // A target directly below "/" needs no parent made.
  if (slash != std::string::npos && slash > 0 && !local::MakeDirs(to.substr(0, slash)))
    return false;
  if (move) {
    // A rename is tried first because it copies no data. It is skipped when both are folders, so
    // that the source is merged into the target, and when it fails, as between two file systems,
    // copying takes over.
    if (!(local::IsDir(from) && local::IsDir(to)) && reach::Rename(from, to) == 0)
      return true;
  }
  bool ok = local::IsDir(from) ? local::CopyTree(from, to, true) : local::CopyFile(from, to, false);
  // The source is removed only after the whole copy succeeded.
  if (ok && move) ok = local::RemoveTree(from);
  return ok;
}

bool ShellDeletePath(std::string_view path) {
  std::string local = LocalNoSlash(path);
  if (IsProtectedRoot(local)) return false;
  return local::RemoveTree(local);
}

void DeleteFolderTree(std::string_view path) {
  ShellDeletePath(vcl::ExcludeTrailingPathDelimiter(path));
}

bool DeletePathChecked(std::string_view path) {
  return ShellDeletePath(vcl::ExcludeTrailingPathDelimiter(path));
}

bool RecycleFile(std::string_view path) {
  if (!local::Exists(LocalNoSlash(path))) return false;
  // The item leaves its folder; the program's own trash takes it.
  if (!reach::MayWrite(LocalNoSlash(path))) return false;
  reach::OwnWork trashing;
  const std::string trash = GetPluginFolder() + "trash\\";
  std::string folder, name;
  text::SplitPath(vcl::ExcludeTrailingPathDelimiter(path), &folder, &name);
  // An older item of the same name stays: the newcomer gets a number.
  std::string target = trash + name;
  // The number goes in front so that the extension survives: "a.txt", then "1_a.txt", then
  // "2_a.txt".
  for (int n = 1; local::Exists(LocalNoSlash(target)); ++n)
    target = trash + std::to_string(n) + "_" + name;
  // The trash folder needs no separate creation, since the move makes the target's parent folders.
  return ShellCopyOrMove(path, target, true);
}

uint64_t GetFolderSize(std::string_view folder) { return local::TreeSize(LocalNoSlash(folder)); }

double GetDiskFreeBytes(std::string_view path) {
  std::string local = LocalNoSlash(path);
  if (local.empty()) local = ".";
  // The nearest existing folder answers for a path that is not there yet.
  while (!local::Exists(local)) {
    size_t slash = local.rfind('/');
    // A relative name with no folder left falls back to the current folder.
    if (slash == std::string::npos) {
      local = ".";
      break;
    }
    // "/data/x/y" is shortened to "/data/x", then "/data", and at the latest "/" ends the loop.
    local = slash == 0 ? "/" : local.substr(0, slash);
  }
  struct statvfs vfs;
  if (::statvfs(local.c_str(), &vfs) != 0) return 0;
  // f_bavail counts the blocks open to ordinary users, without those reserved for root.
  // Multiplying as doubles avoids integer overflow on large disks.
  return static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
}

}  // namespace tw::core
