#include "server/packages/task_publication.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/md5.h"
#include "core/rp_property.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/server_address.h"
#include "server/packages/task_script_files.h"

namespace tw::server {
namespace {

// The folder resolved, so that every spelling of it finds its records.
std::string KeyOf(const std::string& taskFolder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(
      std::filesystem::absolute(text::LocalPath(taskFolder), error), error);
  return text::SystemPath(path.string());
}

// A folder's two records: the one of the folder in place and the one of a folder about to take
// its place. The second's name starts with a character no absolute path starts with.
std::string SlotKey(const std::string& key, int slot) {
  return kTaskPublicationPrefix + std::string(slot == 0 ? "" : "~") + key;
}

// The folder itself: its device, node and birth (where the file system keeps one, so that a
// node number used again is another folder), kept while it exists and through renames; "" for
// none (a link is no folder of the cache).
std::string IdentityOf(const std::string& folder) {
  struct statx st;
  if (statx(AT_FDCWD, text::LocalPath(folder).c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0 ||
      !S_ISDIR(st.stx_mode) || st.stx_ino == 0)
    return {};
  std::string identity = std::to_string(makedev(st.stx_dev_major, st.stx_dev_minor)) + ":" + std::to_string(st.stx_ino);
  if (st.stx_mask & STATX_BTIME)
    identity += ":" + std::to_string(st.stx_btime.tv_sec) + "." + std::to_string(st.stx_btime.tv_nsec);
  return identity;
}

// server, task id, package digest, scripts ("s" and their digests; empty when not kept),
// identity: a record of another form (made before records were bound to their folder) counts
// as none.
std::optional<TTaskPublication> Parse(const std::string& value, std::string* identity) {
  std::vector<std::string> fields;
  core::SplitToArray(&fields, value, "\t");
  if (fields.size() != 5 || fields[4].empty()) return std::nullopt;
  *identity = fields[4];
  TTaskPublication publication{fields[0], fields[1], fields[2], std::nullopt};
  if (fields[3].starts_with('s')) publication.scripts = fields[3].substr(1);
  return publication;
}

// The slot recorded for the folder's present identity; -1 for none.
int SlotOf(const std::string& key, const std::string& identity, std::optional<TTaskPublication>* found) {
  if (identity.empty()) return -1;
  for (int slot = 0; slot < 2; ++slot) {
    std::string bound;
    auto record = Parse(core::GetRpProperty().getValueDef(SlotKey(key, slot), ""), &bound);
    if (record && bound == identity) {
      if (found) *found = std::move(record);
      return slot;
    }
  }
  return -1;
}

// The servers of every publication of the task id recorded (the id's case aside), of folders in
// place or gone.
std::vector<std::string> RecordedServersOf(const std::string& taskId) {
  std::vector<std::string> servers;
  core::TRpProperty& settings = core::GetRpProperty();
  const std::string prefix = kTaskPublicationPrefix;
  for (int i = 0; i < settings.count(); ++i) {
    if (!settings.getValueName(i).starts_with(prefix)) continue;
    const std::string value = settings.getValue(i);
    const size_t first = value.find('\t');
    if (first != std::string::npos &&
        text::AnsiSameText(value.substr(first + 1, value.find('\t', first + 1) - first - 1), taskId))
      servers.push_back(value.substr(0, first));
  }
  return servers;
}

}  // namespace

void RecordTaskPublication(const std::string& taskFolder, const TTaskPublication& publication,
                           const std::string& heldIn) {
  const std::string key = KeyOf(taskFolder);
  const std::string identity = IdentityOf(heldIn.empty() ? taskFolder : heldIn);
  // A record bound to nothing would be taken for any folder put in its place.
  if (identity.empty()) throw core::Exception("无法确定任务目录的标识:" + (heldIn.empty() ? taskFolder : heldIn));
  // The present folder's record stays until the new folder is in place; a record of the folder
  // in place replaces its own.
  const std::string presentIdentity = IdentityOf(taskFolder);
  std::optional<TTaskPublication> installed;
  const int present = SlotOf(key, presentIdentity, &installed);
  // The units' folder stays with the task installed first: the one this install replaces.
  if (installed) UnitsFolderKeeper(installed->taskId, installed->server);
  UnitsFolderKeeper(publication.taskId, publication.server);
  const int slot = present < 0 ? 0 : identity == presentIdentity ? present : 1 - present;
  const std::string value = publication.server + "\t" + publication.taskId + "\t" + publication.digest + "\t" +
                            (publication.scripts ? "s" + *publication.scripts : std::string()) + "\t" + identity;
  core::SetPropertyAtOnce(SlotKey(key, slot), value);
}

std::optional<TTaskPublication> FindTaskPublication(const std::string& taskFolder) {
  const std::string key = KeyOf(taskFolder);
  std::optional<TTaskPublication> found;
  SlotOf(key, IdentityOf(taskFolder), &found);
  return found;
}

std::string UnitsFolderKeeper(const std::string& taskId, const std::string& claimant) {
  const std::string key = kUnitsKeeperPrefix + text::AnsiUpperCase(taskId);
  std::string keeper = core::GetRpProperty().getValueDef(key, "");
  if (keeper.empty() && !claimant.empty()) {
    // A task of the id installed from another server before keepers were kept, whose record is
    // still there though its folder may be gone, had the folder first.
    keeper = ServerIdentity(claimant);
    const std::vector<std::string> earlier = RecordedServersOf(taskId);
    if (!earlier.empty() &&
        std::none_of(earlier.begin(), earlier.end(), [&keeper](const std::string& s) { return ServerIdentity(s) == keeper; }))
      keeper = ServerIdentity(earlier.front());
    core::SetPropertyAtOnce(key, keeper);
  }
  return ServerIdentity(keeper);
}

bool IsInstalledTaskId(const std::string& taskId) {
  if (taskId.empty()) return false;
  if (!RecordedServersOf(taskId).empty()) return true;
  // Found as a cached task's folder is: in any case.
  if (text::FileNameStart(taskId) != 0) return false;
  for (const std::string& root : TLocalTaskCache::Roots())
    if (std::error_code error; std::filesystem::exists(text::LocalPath(root + taskId), error)) return true;
  return false;
}

std::string PackageDigest(const std::string& packageFile) {
  core::Md5Digest digest;
  core::Md5OfFile(packageFile, digest);
  return core::MD5DigestToHex(digest);
}

std::string TaskScriptDigests(const std::string& taskFolder) {
  return TTaskScriptFiles::Hold(taskFolder + "\\" + kTaskScriptFolder)->Digests();
}

}  // namespace tw::server
