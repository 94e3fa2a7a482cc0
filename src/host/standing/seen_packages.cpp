#include "host/standing/seen_packages.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>

#include "core/local_files.h"
#include "core/logger.h"
#include "core/md5.h"
#include "core/plugin_folder.h"
#include "host/standing/seen_server_data.h"
#include "host/standing/unit_standing.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/text/reach_gate.h"
#include "platform/vcl/disk_calls.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/holder_tag.h"

namespace tw::host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCopyExtension = ".NDT";

bool IsDigest(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The digest ends a mark; a digest is hexadecimal, so it is a file name as it stands.
std::string DigestOf(const std::string& mark) {
  const size_t tab = mark.rfind('\t');
  const std::string digest = tab == std::string::npos ? "" : mark.substr(tab + 1);
  return IsDigest(digest) ? digest : "";
}

// The copy of a digest (a system path).
std::string CopyOf(const std::string& digest) { return SeenFolder() + digest + kCopyExtension; }

// The copy of the server's answer it gathered from the unit's stored packages (the latest of
// which it names by digest): its bytes are not that package's, so the copy's name carries their
// own digest too, which tells a whole copy from a torn one.
std::string GatheredCopyOf(const std::string& digest, const std::string& own) {
  return SeenFolder() + digest + "." + own + kCopyExtension;
}

// The digest of the file at the system path (converted once, by the reading); "" when it cannot
// be read.
std::string FileDigest(const std::string& path) {
  core::Md5Digest read;
  try {
    core::Md5OfFile(path, read);
  } catch (const std::exception&) {
    return "";
  }
  return core::MD5DigestToHex(read);
}

// Whether the file at the local path holds the package of the digest.
bool Holds(const std::string& local, const std::string& digest) {
  const std::string read = FileDigest(text::SystemPath(local));
  return !read.empty() && text::AnsiSameText(read, digest);
}

// A whole gathered copy of the digest's package in the folder (a system path), "" when none.
std::string GatheredCopy(const std::string& digest) {
  const std::string folder = text::LocalPath(SeenFolder());
  std::vector<std::string> names;
  ListFolder(folder, &names);
  for (const std::string& name : names) {
    if (!name.ends_with(kCopyExtension) || name.size() <= digest.size() + 1 + 4 ||
        name[digest.size()] != '.' || !text::AnsiSameText(name.substr(0, digest.size()), digest))
      continue;
    const std::string own = name.substr(digest.size() + 1, name.size() - digest.size() - 1 - 4);
    if (!IsDigest(own)) continue;
    if (Holds(folder + name, own)) return SeenFolder() + name;
    core::GetLogger()->WriteEntry("看到的数据包副本已损坏，不作合并基准:" + SeenFolder() + name);
  }
  return "";
}

// The copies this process found or wrote whole, by their size and time: keeping one again needs
// no second reading while neither changed (a merge reads and checks it all the same).
class TKnownWhole {
 public:
  bool Has(const std::string& local) {
    std::lock_guard<std::mutex> lock(guard_);
    const auto known = known_.find(local);
    return known != known_.end() && known->second == Stamp(local);
  }
  void Add(const std::string& local) {
    std::lock_guard<std::mutex> lock(guard_);
    if (known_.size() > 256) known_.clear();
    known_[local] = Stamp(local);
  }
  void Forget(const std::string& local) {
    std::lock_guard<std::mutex> lock(guard_);
    known_.erase(local);
  }

 private:
  // Size and change time: a copy rewritten or cut since it was checked reads as unknown.
  static std::tuple<off_t, time_t, long> Stamp(const std::string& local) {
    struct stat st {};
    if (::stat(local.c_str(), &st) != 0) return {-1, 0, 0};
    return {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
  std::mutex guard_;
  std::map<std::string, std::tuple<off_t, time_t, long>> known_;
};

TKnownWhole& KnownWhole() {
  static TKnownWhole known;
  return known;
}

// The digests the back-up copies in the upload list were built on: loaded again, each merges
// against its base, until the server took its figures (taken: their names). False when the list
// cannot be listed or a copy in it cannot be read: it may name anything.
bool NamedByBackUpCopies(std::set<std::string>* digests, const std::set<std::string>& taken) {
  const std::string folder = text::LocalPath(core::GetPluginFolder() + "upload\\");
  std::vector<std::string> names;
  if (!ListFolder(folder, &names)) return false;
  for (const std::string& name : names) {
    struct stat st {};
    if (::stat((folder + name).c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) || taken.count(name) > 0) continue;
    bool readable = false;
    const std::string builtOn = BuiltOnPackage(text::SystemPath(folder + name), &readable);
    if (!readable) return false;
    if (IsDigest(builtOn)) digests->insert(builtOn);
  }
  return true;
}

// The copies nothing names any more go, with the temporaries of writes a killed program left;
// only under the folder's lock, so that no program's copy goes between its writing and its claim.
// Only on positive knowledge: a record, claim, list or copy that cannot be read keeps every copy.
void LetGoOfUnnamed(const std::string& folder, const std::string& kept, TUnitStanding& standing) {
  TSeenLock lock;
  if (!lock.Held()) return;
  std::set<std::string> named{kept}, taken;
  std::vector<std::string> names;
  if (!standing.Named(&named, &taken) || !NamedByBackUpCopies(&named, taken) || !ListFolder(folder, &names)) return;
  // What was read under a lock whose file left its path meanwhile may miss another program's claim.
  if (!TSeenLock::StillHeld()) return;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    if (name.ends_with(kCopyExtension)) {
      // A gathered copy goes by the digest its name starts with.
      std::string digest = name.substr(0, std::min(name.size() - 4, name.find('.')));
      for (char& ch : digest) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (named.count(digest) == 0 && named.count(name.substr(0, digest.size())) == 0) {
        KnownWhole().Forget(path);
        core::local::RemoveTree(path);
      }
    } else if (vcl::IsBesideFileOfEndedProcess(name) || (name.ends_with(".tmp") && vcl::IsBesideFileOfEndedProcess("." + name))) {
      // Also the temporary a copy's second name is made under ("<digest>.NDT.<tag>.tmp").
      core::local::RemoveTree(path);
    }
  }
}

// The package file written whole as the copy at the local path. A synced copy on the same disk
// (the one in the upload list's "sending") takes the copy's name as well: the same bytes, kept
// once; a temporary name first, so that the copy's name never shows less than the whole.
bool WriteCopy(const std::string& packageFile, const std::string& copy, bool syncedCopy) {
  if (syncedCopy) {
    vcl::TDiskCalls& disk = vcl::DiskCalls();
    const std::string from = text::LocalPath(packageFile);
    const std::string temp = copy + "." + vcl::OwnedTempTag() + ".tmp";
    if (reach::MayWrite(temp) && disk.Link(from.c_str(), temp.c_str(), 0) == 0) {
      if (disk.Rename(temp.c_str(), copy.c_str(), 0) == 0) return true;
      disk.Unlink(temp.c_str());
    }
  }
  std::string bytes;
  if (!vcl::TryReadFileBytes(packageFile, &bytes)) return false;
  // The copy's name reaches the disk with the record's, written next in the same folder; one
  // lost to a power cut before that leaves the base unknown, which a merge says.
  return WriteWhole(copy, bytes, false);
}

}  // namespace

bool KeepSeenPackage(const std::string& mark, const std::string& packageFile, TUnitStanding* standing,
                     bool syncedCopy) {
  const std::string digest = DigestOf(mark);
  if (digest.empty() || packageFile.empty()) return true;
  // The program's own copies: never a task script's to be asked about.
  reach::OwnWork ownWork;
  try {
    // An answer the server gathered names the package it stands for in its head (a package as
    // sent never does): its copy is kept under both digests.
    std::string own = digest;
    std::string copy = text::LocalPath(CopyOf(digest));
    if (text::AnsiSameText(NamedStoredPackage(packageFile), digest)) {
      own = FileDigest(packageFile);
      if (own.empty()) {
        core::GetLogger()->WriteEntry("看到的数据包没有保存到本地:" + packageFile);
        return false;
      }
      copy = text::LocalPath(GatheredCopyOf(digest, own));
    }
    // A copy there that is not whole (a power cut before it reached the disk) is written again.
    if (KnownWhole().Has(copy)) return true;
    if (Holds(copy, own)) {
      KnownWhole().Add(copy);
      return true;
    }
    const fs::path folder = fs::path(copy).parent_path();
    if (!core::local::MakeDirs(folder.string()) || !WriteCopy(packageFile, copy, syncedCopy)) {
      core::GetLogger()->WriteEntry("看到的数据包没有保存到本地:" + packageFile);
      return false;
    }
    KnownWhole().Add(copy);
    // Only a new copy can make the folder grow: then what nothing names goes.
    if (standing) LetGoOfUnnamed(folder.string(), text::AnsiLowerCase(digest), *standing);
    return true;
  } catch (const std::exception&) {
    // The folder cannot be had: a later merge is told its base is unknown.
    return false;
  }
}

std::string SeenPackageFileOf(const std::string& digest) {
  if (!IsDigest(digest)) return "";
  reach::OwnWork ownWork;
  try {
    // The server's gathered answer first: it holds every report the unit's figures stood on,
    // where the package it names may hold only those its sender sent.
    const std::string gathered = GatheredCopy(digest);
    if (!gathered.empty()) return gathered;
    const std::string copy = CopyOf(digest);
    if (Holds(text::LocalPath(copy), digest)) return copy;
    if (core::local::Exists(text::LocalPath(copy)))
      core::GetLogger()->WriteEntry("看到的数据包副本已损坏，不作合并基准:" + copy);
    return "";
  } catch (const std::exception&) {
    return "";
  }
}

std::string SeenPackageFile(const std::string& mark, const std::string& bbq, const std::string& id,
                            const std::string& type) {
  if (SeenDigest(mark, bbq, id, type).empty()) return "";
  return SeenPackageFileOf(DigestOf(mark));
}

bool HasSeenCopy(const std::string& localFolder, const std::string& digest) {
  if (!IsDigest(digest)) return false;
  if (core::local::Exists(localFolder + digest + kCopyExtension)) return true;
  std::vector<std::string> names;
  ListFolder(localFolder, &names);
  for (const std::string& name : names)
    if (name.size() > digest.size() + 4 && name[digest.size()] == '.' && name.ends_with(kCopyExtension) &&
        text::AnsiSameText(name.substr(0, digest.size()), digest))
      return true;
  return false;
}

bool KeepCopiesApartFrom(const std::string& localPath) {
  reach::OwnWork ownWork;
  struct stat shared {};
  if (::stat(localPath.c_str(), &shared) != 0) return false;
  if (shared.st_nlink < 2) return true;
  // A folder that cannot be listed may hold the copy that shares the bytes: not apart.
  const std::string folder = text::LocalPath(SeenFolder());
  std::vector<std::string> names;
  if (!ListFolder(folder, &names)) return false;
  bool apart = true;
  for (const std::string& name : names) {
    const std::string copy = folder + name;
    struct stat st {};
    if (::stat(copy.c_str(), &st) != 0 || st.st_dev != shared.st_dev || st.st_ino != shared.st_ino) continue;
    std::string bytes;
    apart = vcl::TryReadFileBytes(text::SystemPath(copy), &bytes) && WriteWhole(copy, bytes) && apart;
    KnownWhole().Forget(copy);
  }
  return apart;
}

}  // namespace tw::host
