#pragma once
// Whole-file reads and safe file writes by system path (GBK, Windows form).
//
// A file the system rewrites is written to a new file beside it (created exclusively under a
// fresh hidden name) and renamed over the old one only once complete, so that a failure on the
// way leaves the old file as it was.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/vcl/holder_tag.h"

namespace vcl {

class TFileStream;

// The file's bytes; raises EFOpenError when it cannot be opened or read.
std::string ReadFileBytes(std::string_view fileName);
// The same without raising: false (and *bytes empty) when the file cannot be read.
bool TryReadFileBytes(std::string_view fileName, std::string* bytes);

// Writes the bytes beside the target and renames the new file over it. An existing target keeps
// its permission bits. Raises EFCreateError "无法写入文件"path"：reason" on failure (the new
// files of CreateFileBeside and CommitFileBeside say the same).
void WriteFileBytes(std::string_view fileName, std::string_view bytes);

// The two steps of a safe write for callers that stream the content: a new file beside
// fileName (its system name in *tempName), then CommitFileBeside to rename it over fileName
// (keeping an existing file's permission bits; the new file's bytes reach the disk before the
// rename and the folder's entry after it) or DiscardFileBeside to remove it. A caller that synced
// the bytes through the stream (Flush) says so, and they are not synced a second time.
enum class TBesideBytes { Unsynced, Synced };
std::unique_ptr<TFileStream> CreateFileBeside(std::string_view fileName, std::string* tempName);
void CommitFileBeside(std::string_view tempName, std::string_view fileName,
                      TBesideBytes bytes = TBesideBytes::Unsynced);
void DiscardFileBeside(std::string_view tempName);
// Both steps around a writer: write streams the content into the new file, which is flushed and
// renamed over fileName. When write or the flush raises, the new file is removed, fileName stays
// as it was and the exception passes on.
void WriteFileBesideWith(std::string_view fileName, const std::function<void(TFileStream&)>& write);
// The same without waiting for the disk: for transient files whose loss in a crash costs nothing
// (parts cut from a package that stays, cut again; a process's temporary files, which the next
// start removes unread).
void WriteFileBesideUnsynced(std::string_view fileName,
                             const std::function<void(TFileStream&)>& write);

// Puts the folder fromName in toName's place in one step, toName's folder left at fromName (a
// missing one is simply taken, never one that came meanwhile): there is no moment without a
// folder at toName. False with errno on failure, EINVAL when the file system cannot swap.
bool SwapFolderInto(std::string_view fromName, std::string_view toName);

}  // namespace vcl
