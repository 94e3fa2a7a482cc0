#pragma once
// File-tree work on local (UTF-8) paths, shared by the file and folder functions. Names are
// used as the file system holds them, so nothing is lost to a GBK round trip.
#include <cstdint>
#include <string>

namespace tw::core::local {

bool IsDir(const std::string& path);   // a folder, not a link to one
bool Exists(const std::string& path);  // anything, links included
// mkdir -p; true when the folder exists afterwards.
bool MakeDirs(const std::string& path);
// Copies a file through a new file beside the target renamed into place; the copy keeps the
// source's permission bits. False on any failure (the target is then untouched).
bool CopyFile(const std::string& source, const std::string& target, bool failIfExists);
// Copies a folder tree into target (merging); existing files are replaced when overwrite.
bool CopyTree(const std::string& source, const std::string& target, bool overwrite);
// Removes a file or a whole tree (links are removed, not followed).
bool RemoveTree(const std::string& path);
uint64_t TreeSize(const std::string& path);

}  // namespace tw::core::local
