#pragma once
// Folders known by what they are (device and inode), not by a name that leads there: the name
// lookup finds a component in any case when the exact spelling is missing, and a name can be
// made to lead to another folder between two looks.
#include <optional>
#include <string>
#include <vector>

namespace tw::script {

// Device and inode, and the birth where the file system keeps one, so that an inode number used
// again is another folder.
struct TFolderIdentity {
  unsigned long long device = 0, inode = 0;
  long long born = 0, bornNs = 0;
  bool operator==(const TFolderIdentity&) const = default;
};

// The folder at a local path, the path's last component not followed when it is a link (a link
// is not the folder). Nothing when there is no folder there; *why then names the reason when it
// is one the user should know of: a file system that keeps no identity of its folders.
std::optional<TFolderIdentity> FolderIdentity(const std::string& localPath, std::string* why);

// The folder named exactly so in a local folder: the entry of that spelling, not one the file
// system finds for it in another case. Nothing when there is none (*why as above).
std::optional<TFolderIdentity> EntryIdentity(const std::string& localFolder, const std::string& name, std::string* why);

// Whether a file system (statfs f_type) gives each file an identity it keeps: those that make
// their inode numbers up as files are looked at do not.
bool KeepsFileIdentity(long fsType);

// Whether the local path (absolute, links resolved) is one of the folders or lies below one,
// judged by the folders that exist along it.
bool IsWithinAny(const std::string& localPath, const std::vector<TFolderIdentity>& folders);

}  // namespace tw::script
