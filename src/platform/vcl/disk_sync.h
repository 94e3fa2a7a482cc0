#pragma once
// Forcing what was written to the disk: a file's bytes before it counts as written, and a
// folder's entries after a file was renamed, linked or removed in it (local UTF-8 paths).
#include <string_view>

namespace vcl {

// Syncs the open file's bytes; true on success (also for a special file with nothing to sync).
bool SyncOpenFile(int fd);
// Syncs the bytes of the file at the local path; false when it cannot be opened or synced.
bool SyncLocalFile(std::string_view localPath);
// Syncs the entries of the folder that holds the local path (a file in it, or the folder itself
// when the path ends with "/"); false when the folder cannot be opened or synced.
bool SyncFolderOf(std::string_view localPath);
// Syncs every file and folder below the local folder, the folder itself and its entry in the
// folder that holds it: what was written there is on the disk whole. False when any of them
// cannot be opened or synced.
bool SyncFolderTree(std::string_view localFolder);

}  // namespace vcl
