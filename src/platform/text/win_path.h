#pragma once
// Windows-style paths of the system mapped onto the local file system.
//
// Inside, paths are GBK texts in the form the system writes them ("c:\plugin\log.txt",
// "tasksCache\abc", "/tmp/x"), with "\" or "/" as separators. LocalPath turns one into the UTF-8
// path of the local file system: a drive path goes under the root folder (TALLYWEIR_ROOT,
// default ~/.tallyweir) as "<root>/<drive letter>/...", a path that begins with "/" is already
// local, and a relative path stays relative. A component that does not exist as written is
// looked up without regard to case ("_Resource" finds "_resource").
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The root folder (UTF-8, no trailing slash). Read once from TALLYWEIR_ROOT, else
// ~/.tallyweir (the home from the account database when HOME is unset).
std::string RootFolder();
// Why the root may not be used, for the person (GBK); "" when it is the user's own. It holds
// the settings that allow a task's scripts, so one another user owns (the folder or a link to
// it) or may write to is never used. A missing root is made private first.
std::string RootRefusal();
// Tests point the root at a temporary folder; an empty text returns to the environment's choice.
void SetRootFolder(std::string_view utf8Path);

// The local UTF-8 path for a system path (GBK). Never fails; see the header comment.
std::string LocalPath(std::string_view path);
// The local path with every component as written, without looking at the file system: what
// LocalPath answers whenever that path exists. Empty for an empty path.
std::string LocalPathAsWritten(std::string_view path);

// The system form (GBK) of a local UTF-8 path: the inverse of LocalPath for paths under the
// root ("<root>/c/x" gives "C:\x", the drive upper-case); other paths are converted to GBK
// with "/" kept.
std::string SystemPath(std::string_view utf8Path);

// A system path (GBK) as a person finds it on this machine's disk, for messages: the local path
// in GBK ("c:\plugin\upload\a.NDT" shows as "/home/u/.tallyweir/c/plugin/upload/a.NDT").
std::string ShownPath(std::string_view path);

// The user's temporary folder in system form, ending with a separator; created on demand,
// private to the user (under the root folder): the program's own.
std::string ProgramTempFolder();
// The temporary folder of the calls on this thread: under a script's guard that has one of its
// own (reach::Guard::TempFolder), that one; else the program's.
std::string TempFolder();
// The guard's own temporary folder; "" where the calls on this thread have none.
std::string GuardTempFolder();

// True for "\" or "/".
inline bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }

// Confines a name that came from outside (package, archive, server reply, page command) to a
// folder: answers folder + "\" + name with separators made "\", or nothing when the name is
// empty, absolute ("\x", "/x", "c:..."), or has a "." / ".." component that would leave the
// folder. GBK-aware: a trail byte 0x5C is not a separator.
std::optional<std::string> ConfineName(std::string_view folder, std::string_view name);

// Byte position where the file name of a GBK path starts: just after the last separator (or
// the colon of a drive "c:"), 0 when there is none. Steps over double-byte characters.
size_t FileNameStart(std::string_view path);

// Splits a GBK path at FileNameStart: the folder with its separator, and the name.
void SplitPath(std::string_view path, std::string* dir, std::string* name);

}  // namespace text
