/*
 * Reads folders from the local file system for the dialogs and takes the program's GBK paths apart
 * or joins them. ListFolder maps the folder to a local path, reads it with the POSIX calls and
 * turns each name back to GBK before filtering and sorting. The path helpers work on the text
 * alone, and ParentFolder and PathName both rest on LastPartStart, so they agree on where the last
 * part begins. Nothing is kept between calls.
 */
#include "platform/win/dialogs/folder_listing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"

namespace win::detail {
namespace {

// Tries the patterns between semicolons in turn, ignoring case and leading spaces. Empty pieces,
// as after a trailing ";", match nothing.
bool MatchesAny(const std::string& name, const std::string& patterns) {
  if (patterns.empty()) return true;
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string pattern = patterns.substr(start, end - start);
    pattern.erase(0, pattern.find_first_not_of(' '));
    // "*.*" is taken as every file; fnmatch would demand a dot and drop a name such as "README".
    if (pattern == "*.*" || pattern == "*") return true;
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the last path part starts, stepping over double-byte characters.
size_t LastPartStart(const std::string& path) {
  size_t start = 0;
  size_t end = path.size();
  while (end > 1 && IsSeparator(path[end - 1])) --end;
  // The second byte of a GBK character can have the value of "\", so the scan moves by whole
  // characters. For "c:\a\" the end is 4 and the start found is 3, where "a" begins.
  for (size_t i = 0; i < end; i += text::CharLengthAt(path, i))
    if (IsSeparator(path[i]) || path[i] == ':') start = i + 1;
  return start;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& patterns, bool foldersOnly) {
  std::vector<FolderEntry> entries;
  const std::string local = text::LocalPath(folder);
  DIR* dir = opendir(local.c_str());
  if (!dir) return entries;
  while (dirent* e = readdir(dir)) {
    const std::string utf8 = e->d_name;
    if (utf8.empty() || utf8[0] == '.') continue;
    struct stat st;
    // stat follows links, so a link to a folder is listed as a folder and a link without a target
    // is left out.
    if (stat((local + "/" + utf8).c_str(), &st) != 0) continue;
    FolderEntry entry;
    entry.name = text::Utf8ToGbk(utf8);
    entry.folder = S_ISDIR(st.st_mode);
    entry.size = static_cast<long long>(st.st_size);
    // The patterns are tried on files only; folders stay in the list whatever their name.
    if (!entry.folder && (foldersOnly || !MatchesAny(entry.name, patterns))) continue;
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    // Names compare byte by byte, so "B" comes before "a".
    return a.folder != b.folder ? a.folder : a.name < b.name;
  });
  return entries;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(text::LocalPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // "/" is used only when the folder contains "/" and no "\"; a folder with neither, such as "c:",
  // gets "\".
  const char separator = folder.find('\\') == std::string::npos && folder.find('/') != std::string::npos ? '/' : '\\';
  return IsSeparator(folder.back()) ? folder + name : folder + separator + name;
}

std::string ParentFolder(const std::string& path) {
  const size_t start = LastPartStart(path);
  // A root has an empty name part and a bare name starts at 0; both come back unchanged.
  if (start == 0 || PathName(path).empty()) return path;
  std::string parent = path.substr(0, start);
  // "c:\" and "/" stay roots; "c:\a\" becomes "c:\a".
  if (parent.size() > 1 && IsSeparator(parent.back()) && parent[parent.size() - 2] != ':') parent.pop_back();
  return parent;
}

bool IsAbsolutePath(const std::string& name) {
  // A colon anywhere counts, so "c:x" is taken as a whole path too.
  return !name.empty() && (IsSeparator(name[0]) || name.find(':') != std::string::npos);
}

std::string PathName(const std::string& path) {
  std::string name = path.substr(LastPartStart(path));
  while (!name.empty() && IsSeparator(name.back())) name.pop_back();
  return name;
}

}  // namespace win::detail
