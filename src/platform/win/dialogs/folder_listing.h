#pragma once
// Internal: folders and files as the dialog windows show them. Paths are in the program's own
// form (GBK, "\" or "/" separators, mapped to local paths by platform/text).
#include <string>
#include <vector>

namespace win::detail {

struct FolderEntry {
  std::string name;  // GBK
  bool folder = false;
  long long size = 0;
};

// The entries of a folder, folders first, each group sorted by name; hidden entries (".x") and
// files that match none of the patterns ("*.xls;*.txt"; empty: all) are left out. Empty when
// the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& patterns, bool foldersOnly);
bool IsFolder(const std::string& path);
// The folder and the name joined with the folder's own separator.
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder above (the path itself for a root such as "c:\" or "/").
std::string ParentFolder(const std::string& path);
// Whether a name reads as a whole path rather than one inside the current folder.
bool IsAbsolutePath(const std::string& name);
// The name part of a path (after the last separator).
std::string PathName(const std::string& path);

}  // namespace win::detail
