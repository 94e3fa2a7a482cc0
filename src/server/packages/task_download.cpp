#include "server/packages/task_download.h"

#include "core/progress.h"
#include "core/work_folders.h"
#include "platform/text/reach_gate.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/task_publication.h"
#include "server/rp_server.h"

namespace tw::server {
namespace {

// Removes the downloaded package and the cancel hook on every way out.
struct DownloadScope {
  core::IProgress* progress;
  std::string file;
  ~DownloadScope() {
    if (!file.empty()) vcl::DeleteFile(file);
    if (progress) progress->SetCancelHandler(false, nullptr);
  }
};

}  // namespace

std::string FetchTaskIntoCache(TRpServer& server, TLocalTaskCache& cache,
                               std::string_view taskKey, std::string_view publishDate,
                               core::IProgress* progress, bool again) {
  TTaskReservation reservation(cache, taskKey, progress);
  cache.RefuseCaseTwin(taskKey);
  std::string folder;
  // A folder installed before its script files were recorded is fetched again: what its scripts
  // hold now cannot be told from what was published.
  if (cache.HasTask(taskKey, publishDate, &folder) && !again) {
    const std::optional<TTaskPublication> recorded = FindTaskPublication(folder);
    if (recorded && recorded->scripts) return folder;
  }
  DownloadScope scope{progress, {}};
  if (progress) {
    progress->SetCancelHandler(true, [&server] { server.Cancel(); });
    progress->ShowState("下载任务");
  }
  scope.file = core::getTempFileName(".tmp");
  server.DownloadTask(taskKey, "plugin", "", scope.file);
  // The cache is the program's own, whichever call asked for the task.
  reach::OwnWork cacheWork;
  const TTaskPublication publication{server.ServerUrl(), std::string(taskKey), PackageDigest(scope.file), std::nullopt};
  // Recorded for the new folder before it takes the task folder's place: the record and the
  // folder change as one.
  cache.InstallTaskPackage(scope.file, publishDate, &folder, taskKey, [&](const std::string& staged) {
    TTaskPublication complete = publication;
    complete.scripts = TaskScriptDigests(staged);
    RecordTaskPublication(cache.TaskFolder(taskKey), complete, staged);
  });
  return folder;
}

}  // namespace tw::server
