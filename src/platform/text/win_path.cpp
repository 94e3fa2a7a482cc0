#include "platform/text/win_path.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/own_paths.h"
#include "platform/text/reach_gate.h"

namespace text {
namespace {

std::mutex g_rootMutex;
std::string g_root;

// The user's home: HOME, else the account database's (a service, "env -i"); "" when neither
// names one.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  return {};
}

std::string DefaultRoot() {
  if (const char* env = std::getenv("TALLYWEIR_ROOT"); env && *env) return env;
  const std::string home = HomeFolder();
  return (home.empty() ? std::string("/tmp") : home) + "/.tallyweir";
}

bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Components of a GBK path, split at separators outside double-byte characters.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < path.size();) {
    size_t n = CharLengthAt(path, i);
    if (n == 1 && IsPathDelimiter(path[i])) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.append(path.substr(i, n));
    }
    i += n;
  }
  parts.push_back(cur);
  return parts;
}

// Appends one component to a local directory in place, finding it without regard to case when
// the exact name is absent; false when no entry of the directory has that name (nothing below
// it can exist either).
bool AppendComponent(std::string& local, const std::string& gbkName) {
  const size_t base = local.size();
  if (!local.empty() && local.back() != '/') local += '/';
  const size_t at = local.size();
  local += GbkToUtf8(gbkName);
  if (Exists(local)) return true;
  const std::string dirPath = base == 0 ? std::string(".") : local.substr(0, base);
  bool found = false;
  if (DIR* d = opendir(dirPath.c_str())) {
    const std::string want = AnsiUpperCase(gbkName);
    while (dirent* e = readdir(d)) {
      if (AnsiUpperCase(Utf8ToGbk(e->d_name)) == want) {
        local.replace(at, std::string::npos, e->d_name);
        found = true;
        break;
      }
    }
    closedir(d);
  }
  return found;
}

bool IsDrivePath(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
}

}  // namespace

std::string RootFolder() {
  std::lock_guard<std::mutex> lock(g_rootMutex);
  if (g_root.empty()) g_root = DefaultRoot();
  while (g_root.size() > 1 && g_root.back() == '/') g_root.pop_back();
  return g_root;
}

namespace {
void ForgetOwnPaths();
}  // namespace

void SetRootFolder(std::string_view utf8Path) {
  {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_root = utf8Path.empty() ? DefaultRoot() : std::string(utf8Path);
  }
  // The program's own names were made under the root that was.
  ForgetOwnPaths();
}

namespace {

// The local folder a path starts from (see LocalPath); *rest is the path after it.
std::string LocalStart(std::string_view path, std::string_view* rest) {
  if (IsDrivePath(path)) {
    *rest = path.substr(2);
    return RootFolder() + "/" + static_cast<char>(path[0] | 0x20);
  }
  if (!path.empty() && path[0] == '/') {
    *rest = path.substr(1);
    return "/";
  }
  if (!path.empty() && path[0] == '\\') {
    // A path from the root of the current drive.
    *rest = path.substr(1);
    return RootFolder() + "/c";
  }
  *rest = path;
  return {};
}

// "." goes and ".." takes back the component before it; at the start of the path there is
// nothing to take back, so no path climbs above the folder it starts from (".." at a drive's
// root stays at that root). A path ending in either keeps its trailing separator.
std::vector<std::string> ResolveDots(std::vector<std::string> parts) {
  std::vector<std::string> out;
  out.reserve(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string& c = parts[i];
    const bool dot = c == ".", dots = c == "..";
    if (dots) {
      while (!out.empty() && out.back().empty()) out.pop_back();
      if (!out.empty()) out.pop_back();
    }
    if (dot || dots) {
      if (i + 1 == parts.size()) out.emplace_back();
      continue;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// The local folder a path starts from and its components after it.
void SplitLocal(std::string_view path, std::string* local, std::vector<std::string>* parts) {
  std::string_view rest;
  *local = LocalStart(path, &rest);
  *parts = ResolveDots(Components(rest));
}

// Whether a component of the ASCII text is "." or "..".
bool HasDotComponent(std::string_view path) {
  for (size_t start = 0; start <= path.size();) {
    size_t stop = start;
    while (stop < path.size() && !IsPathDelimiter(path[stop])) ++stop;
    const std::string_view c = path.substr(start, stop - start);
    if (c == "." || c == "..") return true;
    start = stop + 1;
  }
  return false;
}

// The components joined onto local, each by append.
template <typename Append>
std::string JoinComponents(std::string joined, const std::vector<std::string>& parts,
                           Append append) {
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& c = parts[i];
    if (c.empty()) {
      if (i + 1 == parts.size() && !joined.empty() && joined.back() != '/') joined += '/';
      continue;
    }
    append(joined, c);
  }
  return joined;
}

void AppendAsWritten(std::string& joined, const std::string& gbkName) {
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += GbkToUtf8(gbkName);
}

}  // namespace

std::string LocalPathAsWritten(std::string_view path) {
  std::string_view rest;
  std::string joined = LocalStart(path, &rest);
  if (HasDotComponent(rest) || std::any_of(path.begin(), path.end(), [](char c) { return (c & 0x80) != 0; })) {
    std::vector<std::string> parts;
    SplitLocal(path, &joined, &parts);
    return JoinComponents(std::move(joined), parts, AppendAsWritten);
  }
  // ASCII without "." or "..", the usual path: every byte a character that converts to itself,
  // so the components are joined as they are cut, without copies.
  joined.reserve(joined.size() + rest.size() + 1);
  for (size_t start = 0;;) {
    size_t stop = start;
    while (stop < rest.size() && !IsPathDelimiter(rest[stop])) ++stop;
    const bool last = stop >= rest.size();
    if (stop > start) {
      if (!joined.empty() && joined.back() != '/') joined += '/';
      joined.append(rest, start, stop - start);
    } else if (last && !joined.empty() && joined.back() != '/') {
      joined += '/';
    }
    if (last) return joined;
    start = stop + 1;
  }
}

namespace {

// The names the program made itself (OwnPath), the oldest first in their order.
struct OwnPaths {
  static constexpr size_t kMost = 32;
  std::mutex mutex;
  std::unordered_set<std::string> names;
  std::deque<std::string> order;
};

OwnPaths& Own() {
  static OwnPaths* own = new OwnPaths;
  return *own;
}

bool IsOwnPath(std::string_view path) {
  OwnPaths& own = Own();
  std::lock_guard<std::mutex> lock(own.mutex);
  return !own.names.empty() && own.names.count(std::string(path)) > 0;
}

void ForgetOwnPaths() {
  OwnPaths& own = Own();
  std::lock_guard<std::mutex> lock(own.mutex);
  own.names.clear();
  own.order.clear();
}

}  // namespace

void OwnPath(std::string_view path) {
  OwnPaths& own = Own();
  std::lock_guard<std::mutex> lock(own.mutex);
  if (!own.names.emplace(path).second) return;
  own.order.emplace_back(path);
  if (own.order.size() <= OwnPaths::kMost) return;
  own.names.erase(own.order.front());
  own.order.pop_front();
}

std::string LocalPath(std::string_view path) {
  // A name the program made itself is spelled as its folder is: no look is needed.
  if (IsOwnPath(path)) return LocalPathAsWritten(path);
  std::string local;
  std::vector<std::string> parts;
  SplitLocal(path, &local, &parts);
  // The components joined as written: when that path is there, every component is there as
  // written, so one look answers what a look per component would.
  std::string exact = JoinComponents(local, parts, AppendAsWritten);
  // A path the file system would refuse as too long is not looked up: its calls fail as they
  // would with it.
  if (exact.empty() || exact.size() >= PATH_MAX || Exists(exact)) return exact;
  // Below a component that exists in no spelling nothing exists: the rest keeps its spelling.
  bool found = true;
  return JoinComponents(std::move(local), parts, [&found](std::string& joined, const std::string& c) {
    if (found) found = AppendComponent(joined, c);
    else AppendAsWritten(joined, c);
  });
}

std::string ShownPath(std::string_view path) { return Utf8ToGbk(LocalPath(path)); }

std::string SystemPath(std::string_view utf8Path) {
  std::string root = RootFolder() + "/";
  std::string_view p = utf8Path;
  bool underRoot = p.size() > root.size() && p.substr(0, root.size()) == root &&
                   (p.size() == root.size() + 1 || p[root.size() + 1] == '/');
  if (!underRoot) return Utf8ToGbk(utf8Path);
  std::string rest = Utf8ToGbk(p.substr(root.size() + 1));
  for (size_t i = 0; i < rest.size(); i += CharLengthAt(rest, i))
    if (rest[i] == '/') rest[i] = '\\';
  if (rest.empty()) rest = "\\";
  // Drive letters are written upper-case, as the drive list names them ("C:").
  const char drive = p[root.size()];
  return std::string(1, drive >= 'a' && drive <= 'z' ? static_cast<char>(drive - 32) : drive) +
         ":" + rest;
}

std::string GuardTempFolder() {
  std::shared_ptr<reach::Guard> guard = reach::Current();
  return guard ? guard->TempFolder() : std::string();
}

std::string TempFolder() {
  // A script's call makes its temporary files where its guard keeps them: the program's own
  // temporary files are no script's, nor one task's another's.
  std::string own = GuardTempFolder();
  return own.empty() ? ProgramTempFolder() : own;
}

std::string ProgramTempFolderName() { return "C:\\temp\\"; }

std::string ProgramTempFolder() {
  // "C:\temp\" under the root: the root is the user's own, and the folder is made private.
  // Made when missing: one look answers for the folder that is there.
  std::string drive = RootFolder() + "/c";
  struct stat st;
  if (::stat((drive + "/temp").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    mkdir(RootFolder().c_str(), 0700);
    mkdir(drive.c_str(), 0700);
    mkdir((drive + "/temp").c_str(), 0700);
  }
  return ProgramTempFolderName();
}

std::optional<std::string> ConfineName(std::string_view folder, std::string_view name) {
  if (name.empty() || IsPathDelimiter(name[0]) || IsDrivePath(name)) return std::nullopt;
  // Room for the folder, a separator and the name at once: the path is made in one piece.
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out.append(folder);
  const bool endsWithDelimiter = !out.empty() && IsPathDelimiter(out.back()) &&
                                 !IsTrailByteAt(out, out.size() - 1);
  if (!out.empty() && !endsWithDelimiter) out += '\\';
  const size_t base = out.size();
  // Each component of the name, split at separators outside double-byte characters, is
  // appended as it is found.
  size_t start = 0;
  auto append = [&](size_t end) {
    const std::string_view c = name.substr(start, end - start);
    if (c == "." || c == "..") return false;
    if (c.empty()) return true;  // doubled or trailing separators
    if (c.find(':') != std::string_view::npos) return false;
    if (out.size() > base) out += '\\';
    out.append(c);
    return true;
  };
  for (size_t i = 0; i < name.size();) {
    const size_t n = CharLengthAt(name, i);
    if (n == 1 && IsPathDelimiter(name[i])) {
      if (!append(i)) return std::nullopt;
      start = i + 1;
    }
    i += n;
  }
  if (!append(name.size()) || out.size() == base) return std::nullopt;
  return out;
}

size_t FileNameStart(std::string_view path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size();) {
    size_t n = CharLengthAt(path, i);
    if (n == 1 && (IsPathDelimiter(path[i]) || (path[i] == ':' && i == 1))) cut = i + 1;
    i += n;
  }
  return cut;
}

void SplitPath(std::string_view path, std::string* dir, std::string* name) {
  size_t cut = FileNameStart(path);
  if (dir) *dir = std::string(path.substr(0, cut));
  if (name) *name = std::string(path.substr(cut));
}

}  // namespace text
