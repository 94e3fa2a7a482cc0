#pragma once
// Whole-file reads and safe writes (as in file_io.h) of the program's own files below the root
// folder, reached from the root held open since it was judged (text::HeldRootFolder) rather
// than by looking its name up again: another user who could put a folder in the root's place
// later reaches none of them. A file elsewhere is read and written by name.
#include <string>
#include <string_view>

namespace vcl {

// The file's bytes; false (and *bytes empty) when it cannot be read.
bool TryReadRootFile(std::string_view fileName, std::string* bytes);
// Writes the bytes beside the file and renames the new file over it, keeping an existing file's
// permission bits; raises EFCreateError "无法写入文件"path"：reason" on failure.
void WriteRootFile(std::string_view fileName, std::string_view bytes);
// The same for a file only its owner may read or write (0600), whatever the old one's bits.
void WritePrivateRootFile(std::string_view fileName, std::string_view bytes);

}  // namespace vcl
