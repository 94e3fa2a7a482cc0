#include "server/packages/local_task_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/progress.h"
#include "core/work_folders.h"
#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_sync.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/task_package.h"

namespace tw::server {
namespace {

// Task ids always hold a ".", so this folder can never be a task's own.
constexpr const char* kStagingFolder = "~install";

std::string WithoutTrailingDelimiter(const std::string& path) {
  return vcl::ExcludeTrailingPathDelimiter(path);
}

// The package's guid equals the id's part before its first "." without regard to case, its
// major version the part after it exactly.
bool IsPackageOf(const TUnzipTaskPackage& package, std::string_view taskId) {
  size_t dot = taskId.find('.');
  if (dot == std::string_view::npos) return false;
  return text::AnsiSameText(package.GetGuid(), taskId.substr(0, dot)) &&
         package.GetMajorVersion() == taskId.substr(dot + 1);
}

std::mutex gLiveMutex;
std::vector<TLocalTaskCache*> gLive;

}  // namespace

TLocalTaskCache::TLocalTaskCache() : root_(core::GetBaseWorkFolder() + "tasksCache\\") {
  core::ForceDir(WithoutTrailingDelimiter(root_));
  if (!core::CanCreateInFolder(root_))
    throw core::Exception("不能创建任务目录:" + root_ + "!");
  std::lock_guard<std::mutex> lock(gLiveMutex);
  gLive.push_back(this);
}

TLocalTaskCache::~TLocalTaskCache() {
  std::lock_guard<std::mutex> lock(gLiveMutex);
  gLive.erase(std::find(gLive.begin(), gLive.end(), this));
}

std::vector<std::string> TLocalTaskCache::Roots() {
  std::lock_guard<std::mutex> lock(gLiveMutex);
  std::vector<std::string> roots;
  for (TLocalTaskCache* cache : gLive) {
    std::lock_guard<std::mutex> rootLock(cache->mutex_);
    roots.push_back(cache->root_);
  }
  return roots;
}

void TLocalTaskCache::SetRoot(std::string_view folder) {
  // Installing tasks is the program's own work wherever the root lies: a root a script names is
  // a place it writes. Moving the cache writes the old root too, which holds other tasks'
  // publications.
  if (!reach::MayWrite(text::LocalPath(Root())) || !reach::MayWrite(text::LocalPath(folder))) return;
  std::lock_guard<std::mutex> lock(mutex_);
  root_ = std::string(folder);
  if (root_.empty() || root_.back() != '\\') root_ += '\\';
}

std::string TLocalTaskCache::TaskFolder(std::string_view taskId) const {
  // One plain folder name: no separator, no drive, not made of dots only (Windows reads
  // "..." as "..").
  if (taskId.find_first_not_of('.') == std::string_view::npos ||
      text::FileNameStart(taskId) != 0)
    return {};
  std::optional<std::string> folder = text::ConfineName(WithoutTrailingDelimiter(root_), taskId);
  return folder ? *folder : std::string();
}

std::string TLocalTaskCache::CaseTwin(std::string_view taskId) const {
  const std::string wanted = text::AnsiUpperCase(taskId);
  std::error_code error;
  std::filesystem::directory_iterator entry(text::LocalPath(root_), error), end;
  for (; !error && entry != end; entry.increment(error)) {
    const std::string name = text::Utf8ToGbk(entry->path().filename().string());
    if (name != taskId && text::AnsiUpperCase(name) == wanted) return name;
  }
  // A cache that cannot be listed may hold one; a missing one holds none.
  if (error && error != std::errc::no_such_file_or_directory) throw core::Exception("无法读取目录:" + root_);
  return {};
}

void TLocalTaskCache::RefuseCaseTwin(std::string_view taskId) const {
  // Two ids that differ in case would share a folder and its records wherever names are found
  // without regard to case.
  if (const std::string twin = CaseTwin(taskId); !twin.empty())
    throw core::Exception("任务“" + std::string(taskId) + "”的标识与已安装的任务“" + twin +
                          "”只有大小写不同，不能安装。");
}

void TLocalTaskCache::InstallTaskPackage(std::string_view packageFile,
                                         std::string_view publishDate, std::string* taskFolder,
                                         std::string_view taskId, const Staged& beforeSwap) {
  TUnzipTaskPackage package(packageFile);
  std::string id = package.GetGuid() + "." + package.GetMajorVersion();
  if (!taskId.empty()) {
    // The server answers for the id that was asked: a package of any other task would land
    // in that task's folder under a reservation it does not hold.
    if (!IsPackageOf(package, taskId)) throw core::Exception("非法任务包！");
    id = taskId;
  }
  std::string folder = TaskFolder(id);
  if (folder.empty()) throw core::Exception("非法任务包！");
  RefuseCaseTwin(id);
  std::string stagingRoot = root_ + kStagingFolder;
  std::string staging = stagingRoot + "\\" + id;
  std::string retired = staging + ".old";
  core::DeleteFolderTree(staging);
  core::DeleteFolderTree(retired);
  try {
    package.ExtractTo(staging, nullptr);
    core::str2file(publishDate, staging + "\\" + kPublishMarkFile);
    // Every file and folder of the new publication on the disk before its record says it is
    // installed and before it takes the task folder's place: a power cut finds it whole.
    if (!vcl::SyncFolderTree(text::LocalPath(staging))) throw core::Exception("无法创建目录:" + staging);
    if (beforeSwap) beforeSwap(staging);
    SwapIntoPlace(staging, folder, retired);
    // The exchange on the disk before the old publication's files go.
    vcl::SyncFolderOf(text::LocalPath(folder));
    vcl::SyncFolderOf(text::LocalPath(staging));
  } catch (...) {
    core::DeleteFolderTree(staging);
    throw;
  }
  core::DeleteFolderTree(retired);
  core::DeleteFolderTree(staging);
  if (taskFolder) *taskFolder = folder;
}

void TLocalTaskCache::SwapIntoPlace(const std::string& staging, const std::string& folder,
                                    const std::string& retired) {
  // One step: the folder holds the old publication or the new one at every moment, and the
  // old one is left in the staging folder's place.
  if (vcl::SwapFolderInto(staging, folder)) return;
  if (errno != EINVAL && errno != ENOSYS) throw core::Exception("无法创建目录:" + folder);
  // A file system that cannot swap: the old folder steps aside first. A start killed between
  // the two renames finds no folder and fetches the task again.
  if (core::DirectoryExists(folder) && !vcl::RenameFile(folder, retired))
    throw core::Exception("无法删除目录:" + folder);
  if (!vcl::RenameFile(staging, folder)) {
    vcl::RenameFile(retired, folder);
    throw core::Exception("无法创建目录:" + folder);
  }
}

bool TLocalTaskCache::HasTask(std::string_view taskId, std::string* taskFolder) {
  std::string folder = TaskFolder(taskId);
  if (taskFolder) *taskFolder = folder;
  if (folder.empty() || !CaseTwin(taskId).empty() || !core::DirectoryExists(folder)) return false;
  return vcl::FileExists(folder + "\\" + kPublishMarkFile);
}

bool TLocalTaskCache::LockTask(std::string_view taskId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(inUse_.begin(), inUse_.end(), taskId) != inUse_.end()) return false;
  inUse_.emplace_back(taskId);
  return true;
}

void TLocalTaskCache::UnlockTask(std::string_view taskId) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find(inUse_.begin(), inUse_.end(), taskId);
  if (it != inUse_.end()) inUse_.erase(it);
}

TTaskReservation::TTaskReservation(TLocalTaskCache& cache, std::string_view taskId,
                                   core::IProgress* progress, int maxWaitMs)
    : cache_(cache), taskId_(taskId) {
  constexpr int kRetryMs = 500;
  constexpr int kSliceMs = 20;
  for (int waited = 0;; ) {
    if (cache_.LockTask(taskId_)) {
      held_ = true;
      return;
    }
    if (maxWaitMs >= 0 && waited >= maxWaitMs) return;
    // Wait in slices so the display stays live and a cancel is seen soon.
    for (int slept = 0; slept < kRetryMs; slept += kSliceMs) {
      if (progress) {
        progress->ProcessMessages();
        progress->CheckCancel();
      }
      usleep(kSliceMs * 1000);
    }
    waited += kRetryMs;
  }
}

TTaskReservation::~TTaskReservation() {
  if (held_) cache_.UnlockTask(taskId_);
}

}  // namespace tw::server
