#pragma once
// Folders: creating, copying, listing, deleting and measuring trees, and the drive list.
// Every name is a system path (GBK, Windows form) reached through the path mapping. Drives have
// no meaning on Linux: there is one drive, "C:", mapped to the root of the path mapping.
#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {
class TStringList;
}

namespace tw::core {

// strMatch of the upper-cased mask against the upper-cased name ("*.TXT" takes "a.txt").
bool MatchFileMask(std::string_view name, std::string_view mask);

// True when the path exists as a folder.
bool DirectoryExists(std::string_view path);
// Creates the folder and its missing parents; true when it exists afterwards. An empty name
// raises "Unable to create null directory".
bool ForceDir(std::string_view folder);
// ForceDir on the target, then every file of the source copied into it (an existing target
// file replaced only when overwrite is set) and every sub-folder by recursion.
void copyDir(std::string_view sourceFolder, std::string_view targetFolder, bool overwrite);
// Appends full paths below folder: sub-folders (when includeFolders; listed at once by
// recursion when recursive) and files (when includeFiles and filter is empty or matches the
// name, see MatchFileMask). A folder the reach gate refuses to read lists nothing.
void listFiles(std::string_view folder, vcl::TStringList& list, std::string_view filter,
               bool includeFiles, bool includeFolders, bool recursive);
// Appends the full paths of the folder's files and sub-folders whose names match the mask
// (all for an empty mask); true when the folder could be searched.
bool FindFiles(std::string_view folder, std::string_view mask, vcl::TStringList& list);

// The drive list: "C:" with the volume text "[]" (a fixed drive without a label).
void listDriver(vcl::TStringList& drives, vcl::TStringList& volumes);
// True when the text is an entry of the drive list ("C:", either case).
bool DriveExists(std::string_view drive);

// Copies or moves an existing file or folder to exactly the target name, silently, replacing
// what is there and creating folders; one trailing backslash of the target is dropped. Nothing
// when the source does not exist. True on success.
bool ShellCopyOrMove(std::string_view source, std::string_view target, bool move);
// Deletes a file or a folder tree (never a drive root); true on success.
bool ShellDeletePath(std::string_view path);
// ShellDeletePath after dropping one trailing backslash.
void DeleteFolderTree(std::string_view path);
bool DeletePathChecked(std::string_view path);
// Moves a file or folder into the trash folder under the plug-in folder (a name already in
// the trash gets a number in front). True on success; false when the path does not exist.
bool RecycleFile(std::string_view path);

// Sum of the sizes of all files below the folder.
uint64_t GetFolderSize(std::string_view folder);
// Free bytes available to the user on the file system holding the path (or its nearest
// existing parent); 0 when that cannot be read.
double GetDiskFreeBytes(std::string_view path);

}  // namespace tw::core
