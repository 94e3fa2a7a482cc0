#pragma once
// Whole-file reads and writes of the report server's folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace report_server {

// The file's bytes; empty when there is no such file (or it is a folder). A file that is there
// and cannot be read (an error of the disk, no permission) throws std::runtime_error: it is
// never taken for an empty one.
std::string ReadFile(const std::filesystem::path& path);
// The same, nothing when there is no such file.
std::optional<std::string> ReadFileIfThere(const std::filesystem::path& path);

// Writes bytes to a new file beside path, flushes it to the disk, renames it over path and
// flushes the folder (the new name is on the disk too). Every write, the flush, the close and
// the rename are checked: on a failure (a full disk, a file size limit) it throws
// std::runtime_error, the old file stays as it was and no temporary file is left.
void WriteFileAtomic(const std::filesystem::path& path, const std::string& bytes);
// Writes bytes to a new hidden file beside path (".<name>.XXXXXX") and flushes it to the disk,
// for the caller to rename (and remove when it does not); answers its path. Fails as
// WriteFileAtomic does.
std::filesystem::path WriteFileBeside(const std::filesystem::path& path, std::string_view bytes);
// The bytes, then those of the file source from offset on (streamed, never held whole), written
// as WriteFileBeside writes; an unreadable source fails the same way.
std::filesystem::path WriteFileBesideFrom(const std::filesystem::path& path, std::string_view first,
                                          const std::filesystem::path& source, uintmax_t offset);
// WriteFileAtomic without waiting for the disk: for transient files (parts of an upload) whose
// loss in a crash only makes the client send them again.
void WriteFileAtomicUnsynced(const std::filesystem::path& path, const std::string& bytes);
// Flushes a folder's names (a rename or a removal in it) to the disk; throws std::runtime_error
// when it cannot.
void SyncFolder(const std::filesystem::path& folder);
// The files one after another, streamed into a new file beside path and renamed over it as
// WriteFileAtomic does; an unreadable file fails the same way.
void JoinFilesAtomic(const std::filesystem::path& path, const std::vector<std::filesystem::path>& parts);

}  // namespace report_server
