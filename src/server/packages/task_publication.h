#pragma once
// The publication a cached task folder holds: the server it came from, the task id the server
// lists, the digest of the package as received, and a digest of each of the task's script files
// as the package brought them. Recorded when the package is installed, in the settings the
// program alone writes (never in the task's folder, which its scripts may change), so that what
// the user allows is what they were asked about, and what runs under that leave is what was
// published.
#include <optional>
#include <string>

namespace tw::server {

inline constexpr const char* kTaskPublicationPrefix = "taskPublication.";
// The setting naming the keeper of a task id's units' folder (UnitsFolderKeeper): the prefix and
// the id upper-cased.
inline constexpr const char* kUnitsKeeperPrefix = "taskUnitsKeeper.";
// The folder of a task folder whose files the task's scripts are run from.
inline constexpr const char* kTaskScriptFolder = "_script";

struct TTaskPublication {
  std::string server;
  std::string taskId;
  std::string digest;
  // The script files' digests (TaskScriptDigests); none in a record made before they were kept.
  std::optional<std::string> scripts;
  // One text naming the publication.
  std::string Text() const { return server + "|" + taskId + "|" + digest; }
};

// Records what the folder (system path) holds once heldIn, the folder that holds the files now
// (the task folder itself when empty), is renamed to it; written to the settings at once. The
// record is bound to heldIn's identity and kept beside the present folder's record, so that the
// record and the folder change as one: a program killed before the rename finds the present
// publication whole, one killed after it the new one.
void RecordTaskPublication(const std::string& taskFolder, const TTaskPublication& publication,
                           const std::string& heldIn = {});
// What was recorded for the folder as it is now (the same folder, not one put in its place);
// nothing for a folder no package was installed into, or one a record was never bound to.
std::optional<TTaskPublication> FindTaskPublication(const std::string& taskFolder);
// The server whose task has the units' folder of the task id ("tasksdata\<id>\", the id's case
// aside) as its own: the first server a task of the id was installed from (as ServerIdentity names
// it, whatever spelling of its address was used). The folder's place is
// fixed by the packages stored there, so a task of the id that another server lists keeps it
// where it is and does not have it as its own. None recorded yet (an install before the keeper
// was kept), claimant becomes the keeper, unless only other servers' publications of the id are
// recorded (their folders in place or gone): the first of them is; written to the settings at once.
std::string UnitsFolderKeeper(const std::string& taskId, const std::string& claimant);
// Whether a publication of the task id was installed, or a task cache holds a folder of it, the
// id's case aside.
bool IsInstalledTaskId(const std::string& taskId);
// The digest of a package file as received (32 hex digits).
std::string PackageDigest(const std::string& packageFile);
// Every file below the task folder's script folder (system path), each as its name relative to
// that folder and the digest of its bytes, in the order of the names: one text that differs
// whenever a script file is changed, added or removed. A file that cannot be read counts as a
// changed one.
std::string TaskScriptDigests(const std::string& taskFolder);

}  // namespace tw::server
