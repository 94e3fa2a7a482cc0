#include "core/work_folders.h"

#include <dirent.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/local_files.h"
#include "platform/text/disk_errors.h"
#include "platform/text/own_paths.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"

namespace tw::core {

namespace {

// Below the temporary folder: the program's work folder's folder of tasks' temporary folders.
constexpr const char* kTaskTempFolders = "brelkin\\temp\\tasktemp";

constexpr int kMaxTempTries = 20000;

uint32_t RandomNumber() {
  uint32_t v = 0;
  if (getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
    // No entropy source: the exclusive create below still keeps names unshared.
    v = static_cast<uint32_t>(::getpid()) * 2654435761u ^ static_cast<uint32_t>(clock());
  }
  return v;
}

// Creates the file only when the name is free; true when this call made it. A folder that takes
// no file at all (full, read-only, not permitted) is no name in use: its cause is raised at once.
bool CreateExclusive(const std::string& name) {
  try {
    return vcl::TFileStream::CreateNew(name) != nullptr;
  } catch (const vcl::EStreamError& e) {
    // A disk that is full, read-only or failing takes no other name either.
    if (text::IsDiskCause(e.Error()) || e.Error() == EIO) throw Exception(e.what());
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

bool PathTaken(const std::string& name) {
  return local::Exists(text::LocalPath(vcl::ExcludeTrailingPathDelimiter(name)));
}

// Removes the files of folder that pick accepts by name, with below also in the folders below it
// (links are not followed); answers how many went.
int RemoveFilesIn(const std::string& folder, bool below, const std::function<bool(std::string_view)>& pick) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  std::unique_ptr<DIR, int (*)(DIR*)> guard(dir, ::closedir);
  int removed = 0;
  std::vector<std::string> folders;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + std::string(name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (below) folders.push_back(path);
    }
    else if (S_ISREG(st.st_mode) && pick(name) && reach::Unlink(path) == 0) ++removed;
  }
  guard.reset();
  for (const std::string& path : folders) removed += RemoveFilesIn(path, true, pick);
  return removed;
}

}  // namespace

int SweepLeftBehindFiles() {
  // Half-written files beside their targets, anywhere under the root.
  int removed = RemoveFilesIn(text::RootFolder(), true, vcl::IsBesideFileOfEndedProcess);
  // Temporary files of ended processes: "<8 hex digits>-<process id><extension>".
  auto ended = [](std::string_view name) { return vcl::TagOfEndedProcess(name.substr(0, name.find('.'))); };
  removed += RemoveFilesIn(text::LocalPath(text::ProgramTempFolder()), false, ended);
  // And those of tasks' scripts, each in its task's temporary folder.
  removed += RemoveFilesIn(text::LocalPath(text::ProgramTempFolder() + kTaskTempFolders), true, ended);
  return removed;
}

std::string getTempPath() { return text::TempFolder(); }

// The folder the system would name, drive upper-case like every path the system forms.
std::string GetWindowsFolder() { return "C:\\windows\\"; }

std::string GetCurrentFolder() {
  std::string buffer(4096, '\0');
  if (!::getcwd(buffer.data(), buffer.size())) return vcl::IncludeTrailingPathDelimiter(".");
  buffer.resize(buffer.find('\0'));
  return vcl::IncludeTrailingPathDelimiter(text::SystemPath(buffer));
}

bool CanCreateInFolder(std::string_view folder) {
  std::string test = vcl::IncludeTrailingPathDelimiter(folder) + "testcancreate";
  std::string local = text::LocalPath(test);
  // The probe is the program's own and leaves nothing behind.
  reach::OwnWork probe;
  bool answer;
  // A probe another thread or process removed first still shows the folder takes changes.
  if (vcl::FileExists(test)) {
    answer = ::unlink(local.c_str()) == 0 || errno == ENOENT;
  } else if (DirectoryExists(test)) {
    answer = ::rmdir(local.c_str()) == 0 || errno == ENOENT;
  } else {
    answer = ForceDir(test);
    if (!answer) {
      std::string other = test + std::to_string(RandomNumber() % 1000);
      answer = ForceDir(other);
      if (answer) ::rmdir(text::LocalPath(other).c_str());
    }
  }
  if (DirectoryExists(test)) ::rmdir(local.c_str());
  return answer;
}

namespace {

// What a folder judged fit was: another folder in its place (removed and made again, or put
// there), or one whose owner or permissions changed since, is judged again.
struct FolderIdentity {
  dev_t device;
  ino_t inode;
  mode_t mode;
  uid_t owner;
  bool operator==(const FolderIdentity&) const = default;
};

bool IdentityOf(const std::string& local, FolderIdentity* identity) {
  struct stat st;
  if (::stat(local.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *identity = {st.st_dev, st.st_ino, st.st_mode, st.st_uid};
  return true;
}

// The folders judged fit in this process, by local path.
std::mutex judgedGuard;
std::map<std::string, FolderIdentity>& Judged() {
  static std::map<std::string, FolderIdentity> judged;
  return judged;
}

}  // namespace

bool FolderFit(std::string_view folder) {
  const std::string local = text::LocalPath(vcl::ExcludeTrailingPathDelimiter(folder));
  FolderIdentity now;
  if (IdentityOf(local, &now)) {
    std::lock_guard<std::mutex> lock(judgedGuard);
    auto judged = Judged().find(local);
    if (judged != Judged().end() && judged->second == now) return true;
  }
  const bool fit = CanCreateInFolder(folder);
  std::lock_guard<std::mutex> lock(judgedGuard);
  if (fit && IdentityOf(local, &now)) Judged()[local] = now;
  else Judged().erase(local);
  return fit;
}

std::string GetBaseWorkFolder() {
  try {
    std::string folder = text::ProgramTempFolder() + "brelkin\\";
    if (FolderFit(folder)) return folder;
  } catch (const std::exception&) {
  }
  throw Exception("不能创建临时文件!");
}

std::string GetUnitFilesFolder() { return GetBaseWorkFolder() + "tasksdata\\"; }

std::string GetTempWorkFolder() {
  if (std::string own = text::GuardTempFolder(); !own.empty()) return own;
  try {
    std::string folder = GetBaseWorkFolder() + "temp\\";
    if (FolderFit(folder)) return folder;
  } catch (const std::exception&) {
  }
  throw Exception("不能创建临时文件!");
}

std::string GetTaskTempFolders() {
  const std::string folder = text::ProgramTempFolder() + kTaskTempFolders + "\\";
  if (!DirectoryExists(folder)) ForceDir(folder);
  return folder;
}

std::string getTempFileName(std::string_view extension) {
  std::string folder = getTempPath();
  // A folder there as it is spelled holds the names made in it as they are spelled: they are the
  // program's own, never looked up (text::OwnPath).
  struct stat st {};
  const bool spelled = ::stat(text::LocalPathAsWritten(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (!spelled) ForceDir(folder);
  const auto own = [spelled](const std::string& name) {
    if (spelled) text::OwnPath(name);
    return name;
  };
  // An unpredictable name that also names this process (so that what a killed process leaves is
  // known at the next start), then the numbered sequence; each made exclusively.
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", RandomNumber());
  std::string name = own(folder + hex + "-" + std::to_string(::getpid()) + std::string(extension));
  if (CreateExclusive(name)) return name;
  for (int n = 1; n <= kMaxTempTries; ++n) {
    name = folder + std::to_string(n) + std::string(extension);
    if (!PathTaken(name) && CreateExclusive(name)) return name;
  }
  throw Exception(folder + "下的临时文件过多！");
}

bool IsOwnTempFile(std::string_view fileName) {
  auto folderOf = [](const std::string& local) { return local.substr(0, local.rfind('/') + 1); };
  // The program names its temporary files in its folders as it spells them: no look is needed to
  // know them (one spelled otherwise counts as another's, and is written as theirs are).
  const std::string local = text::LocalPathAsWritten(fileName);
  const std::string folder = folderOf(local);
  const std::string temp = folderOf(text::LocalPathAsWritten(text::ProgramTempFolderName() + "x"));
  const std::string tasks =
      folderOf(text::LocalPathAsWritten(text::ProgramTempFolderName() + kTaskTempFolders + "\\x"));
  if (folder != temp && !folder.starts_with(tasks)) return false;
  const std::string_view name = std::string_view(local).substr(folder.size());
  const std::string_view stem = name.substr(0, name.find('.'));
  const std::string own = "-" + std::to_string(::getpid());
  if (stem.size() != 8 + own.size() || stem.substr(8) != own) return false;
  for (char c : stem.substr(0, 8))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string NewTempFileName(std::string_view) { return getTempFileName(".tmp"); }

std::string MakeUniqueFileName(std::string_view folder, std::string_view base,
                               std::string_view extension) {
  std::string dir = folder.empty() ? std::string() : vcl::IncludeTrailingPathDelimiter(folder);
  std::string name = dir + std::string(base) + std::string(extension);
  for (int n = 0; PathTaken(name); ++n)
    name = dir + std::string(base) + "_" + std::to_string(n) + std::string(extension);
  return name;
}

}  // namespace tw::core
