#pragma once
// The working and temporary folders and new file names in them. The temporary folder is the
// user's own (under the root of the path mapping, private to the user); temporary names are
// created exclusively, so a name handed out is never shared with another process.
#include <string>
#include <string_view>

namespace tw::core {

// The temporary folder with a trailing backslash ("c:\temp\"); under a script's guard that has
// one, the guard's own (reach::Guard::TempFolder).
std::string getTempPath();
// The Windows folder has no Linux meaning: "c:\windows\" (under the path mapping).
std::string GetWindowsFolder();
// The current folder with a trailing backslash.
std::string GetCurrentFolder();
// The temporary folder + "brelkin\" / that + "temp\", tested for writing; raise "不能创建临时文件!".
// Under a script's guard that has a temporary folder, GetTempWorkFolder is that folder.
std::string GetBaseWorkFolder();
std::string GetTempWorkFolder();
// GetBaseWorkFolder + "tasksdata\": where the units' files go when the page names no folder.
std::string GetUnitFilesFolder();
// GetTempWorkFolder + "tasktemp\", made when missing: a folder below it for each task whose
// scripts make temporary files, theirs alone (getTempPath answers it under their guard).
std::string GetTaskTempFolders();
// Whether a folder can be created in folder (the probe is removed again).
bool CanCreateInFolder(std::string_view folder);
// CanCreateInFolder, judged once per folder in the process: a folder that passed is not probed
// again while the same folder (device and inode, owner and permissions) stands at its path; one
// removed, replaced or changed since is judged again (and made again where it can be).
bool FolderFit(std::string_view folder);

// A new file in getTempPath with the extension, created empty and exclusively so that the
// name is reserved (8 hex digits, "-", the process id, the extension); raises
// "%s下的临时文件过多！" (the folder) after 20000 names in use.
std::string getTempFileName(std::string_view extension = ".tmp");
// True for a file getTempFileName handed to this process (in the program's temporary folder or
// a task's below it, "<8 hex digits>-<this process id><extension>"): the next start removes it
// unread, so what it holds never outlives a crash of this process.
bool IsOwnTempFile(std::string_view fileName);
// Removes what processes that were killed while writing left behind: the half-written files
// beside their targets anywhere under the root folder, and their temporary files (named by
// getTempFileName) in the temporary folder. Files of running processes stay. Answers
// how many files went; run once when the library starts.
int SweepLeftBehindFiles();
// getTempFileName(".tmp"); the text is not used.
std::string NewTempFileName(std::string_view unused = {});
// folder + base + extension, or the first free folder + base + "_" + n + extension, n = 0, 1...
std::string MakeUniqueFileName(std::string_view folder, std::string_view base,
                               std::string_view extension);

}  // namespace tw::core
