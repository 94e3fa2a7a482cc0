#include "server/packages/task_download.h"

#include "core/progress.h"
#include "core/work_folders.h"
#include "platform/text/gbk.h"
#include "platform/text/reach_gate.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/server_address.h"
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

std::string FetchTaskIntoCache(TRpServer& server, TLocalTaskCache& cache, std::string_view taskKey,
                               std::string_view publishDate, std::string_view packageDigest,
                               core::IProgress* progress, bool again) {
  TTaskReservation reservation(cache, taskKey, progress);
  cache.RefuseCaseTwin(taskKey);
  std::string folder;
  // The publication the folder holds. A folder installed before its script files were recorded
  // is fetched again: what its scripts hold now cannot be told from what was published.
  std::optional<TTaskPublication> held;
  if (cache.HasTask(taskKey, &folder) && !again) {
    held = FindTaskPublication(folder);
    if (held && !held->scripts) held.reset();
  }
  // The same package from the same server (one at another address is another publication: what
  // the person allowed its scripts is asked again).
  auto holds = [&](std::string_view digest) {
    return held && text::AnsiSameText(held->digest, digest) && ServerIdentity(held->server) == ServerIdentity(server.ServerUrl());
  };
  if (!packageDigest.empty() && holds(packageDigest)) return folder;
  DownloadScope scope{progress, {}};
  if (progress) {
    progress->SetCancelHandler(true, [&server] { server.Cancel(); });
    progress->ShowState("下载任务");
  }
  scope.file = core::getTempFileName(".tmp");
  server.DownloadTask(taskKey, "plugin", "", scope.file);
  const TTaskPublication publication{server.ServerUrl(), std::string(taskKey), PackageDigest(scope.file), std::nullopt};
  // A server that names no digest serves the publication the folder holds: kept as installed.
  if (holds(publication.digest)) return folder;
  // The cache is the program's own, whichever call asked for the task.
  reach::OwnWork cacheWork;
  // Recorded for the new folder before it takes the task folder's place: the record and the
  // folder change as one.
  cache.InstallTaskPackage(scope.file, publishDate, &folder, taskKey, [&](const std::string& staged) {
    TTaskPublication complete = publication;
    complete.scripts = TaskScriptDigests(staged);
    RecordTaskPublication(cache.TaskFolder(taskKey), complete, staged);
  });
  return folder;
}

std::string ServedPackageDigest(TRpServer& server, std::string_view taskKey) {
  DownloadScope scope{nullptr, core::getTempFileName(".tmp")};
  server.DownloadTask(taskKey, "plugin", "", scope.file);
  return PackageDigest(scope.file);
}

}  // namespace tw::server
