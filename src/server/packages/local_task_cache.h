#pragma once
// TLocalTaskCache: unpacked tasks kept in "tasksCache\" under the working folder, one folder
// per task id ("<guid>.<majorVersion>"), each marked by "PUBLISHDATE.INI" with the publish date
// the server listed for the package it came from (shown; the publication a folder holds is
// known by its package's digest, task_publication.h). A locked list of task ids reserves a task while it is installed or
// opened; TTaskReservation holds such a reservation for a scope.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tw::core {
class IProgress;
}

namespace tw::server {

inline constexpr const char* kPublishMarkFile = "PUBLISHDATE.INI";

class TLocalTaskCache {
 public:
  // The cache root under the working folder; raises "不能创建任务目录:%s!" (the root) when a
  // folder cannot be created there.
  TLocalTaskCache();
  ~TLocalTaskCache();
  TLocalTaskCache(const TLocalTaskCache&) = delete;
  TLocalTaskCache& operator=(const TLocalTaskCache&) = delete;

  // With a trailing backslash.
  const std::string& Root() const { return root_; }
  // Another root folder (a trailing backslash is added); tasks are kept there from now on.
  // Unchanged when the reach gate refuses writing there or to the present root.
  void SetRoot(std::string_view folder);
  // The roots of the caches of this process: the program's own, wherever they lie.
  static std::vector<std::string> Roots();
  // The folder of a task id; "" for an id that is not one plain folder name.
  std::string TaskFolder(std::string_view taskId) const;

  // Unpacks the package into the folder of its "<guid>.<majorVersion>" and marks it with the
  // publish date. The new folder is built beside the cache's folders and takes the old one's
  // place in one step once complete: a failure leaves the old folder as it was. A package whose
  // guid and major version make no plain folder name raises "非法任务包！". With a task id the
  // package must be that task (guid without regard to case, major version exactly) and goes
  // into that id's folder; a package of another task raises "非法任务包！" and installs nothing.
  // An id that differs from an installed task's in case only raises "任务“%s”的标识与已安装
  // 的任务“%s”只有大小写不同，不能安装。" and changes nothing. beforeSwap, when given, gets the
  // complete new folder (system path) before it takes the task folder's place; what it raises
  // ends the install with nothing changed.
  using Staged = std::function<void(const std::string& staged)>;
  void InstallTaskPackage(std::string_view packageFile, std::string_view publishDate,
                          std::string* taskFolder, std::string_view taskId = {},
                          const Staged& beforeSwap = {});
  // The installed task whose id equals taskId but for case; "" for none. Raises "无法读取目录:%s"
  // (the root) when the cache cannot be listed.
  std::string CaseTwin(std::string_view taskId) const;
  // Raises the message above when the id has such a twin.
  void RefuseCaseTwin(std::string_view taskId) const;
  // True when the task's folder exists with its mark (an install that was completed); a folder
  // without mark, and an id with a twin in case, count as absent. *taskFolder is the task's
  // folder either way.
  bool HasTask(std::string_view taskId, std::string* taskFolder);

  // Reserves the id: true when nobody holds it, false otherwise.
  bool LockTask(std::string_view taskId);
  void UnlockTask(std::string_view taskId);

 private:
  // The new folder in the task folder's place (see InstallTaskPackage); raises on failure.
  static void SwapIntoPlace(const std::string& staging, const std::string& folder,
                            const std::string& retired);

  std::mutex mutex_;
  std::vector<std::string> inUse_;
  std::string root_;
};

// A task id reserved for the life of this object: waits for the id, retrying every 500 ms
// (the progress, when given, processes messages and tests for cancel between tries; a cancel
// raises "cancel"), and releases it whatever way the scope ends.
class TTaskReservation {
 public:
  // maxWaitMs < 0 waits until the id is free; otherwise Held() tells whether it was got.
  TTaskReservation(TLocalTaskCache& cache, std::string_view taskId, core::IProgress* progress,
                   int maxWaitMs = -1);
  ~TTaskReservation();
  TTaskReservation(const TTaskReservation&) = delete;
  TTaskReservation& operator=(const TTaskReservation&) = delete;

  bool Held() const { return held_; }

 private:
  TLocalTaskCache& cache_;
  std::string taskId_;
  bool held_ = false;
};

}  // namespace tw::server
