#pragma once
// Whole-file texts, backups, and file-name tests and repairs. Every name is a system path (GBK,
// Windows form) reached through the path mapping.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vcl {
class TFileStream;
}

namespace tw::core {

// The whole file as a text; "" when it cannot be opened.
std::string file2str(std::string_view fileName);
std::string LoadFileText(std::string_view fileName);
// Writes the text's bytes as the whole file. The new content goes to a file beside the target
// that replaces it only once complete, so a failure keeps the old file. Raises
// "can not create file :" + name.
void str2file(std::string_view text, std::string_view fileName);
// The same as str2file: the old file is replaced, never deleted first.
void SaveTextFile(std::string_view text, std::string_view fileName);

// Writes the whole file through write: into a new file beside it, renamed into place once
// complete (a failure leaves the old file and passes on). Its bytes and its name reach the disk
// first, except for a temporary file of this process (IsOwnTempFile), which nothing reads after
// a crash.
void WriteWholeFile(std::string_view fileName, const std::function<void(vcl::TFileStream&)>& write);

// When the file exists: copies it to backupName (default: the file name + "~.bak"), replacing
// an older backup, and answers the backup name; raises "can not create file :" + backup name
// when the copy fails. Answers backupName unchanged when the file does not exist.
std::string BackupFileCopy(std::string_view fileName, std::string_view backupName = {});

// Copies one file. The target is written beside itself and renamed into place, so an
// interrupted copy never leaves a cut target. False when the source cannot be read, the target
// exists and failIfExists is set, or writing fails.
bool CopyOneFile(std::string_view source, std::string_view target, bool failIfExists);

// True when the path contains ":\" or "\\" (or is a local path starting with "/").
bool IsAbsolutePath(std::string_view path);
// The path taken relative to baseFolder (the current folder when empty): each leading "..\"
// climbs one folder. An absolute path comes back unchanged.
std::string ResolveRelativePath(std::string_view baseFolder, std::string_view path);
// Not empty and free of / \ : * ? " < > | (double-byte characters never count as these).
bool IsValidFileName(std::string_view name);
std::string RemoveBadFileNameChars(std::string_view text);

// endWith on both texts upper-cased (ASCII letters only).
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// A file's size, or a folder's as the sum of all files below it; 0 when it does not exist.
uint64_t GetPathSize(std::string_view path);

}  // namespace tw::core
