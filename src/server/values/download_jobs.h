#pragma once
// The background download jobs of the plug-in commander's worker thread: the data of the units
// the workspace keeps cached (into the task folder's "cachedatafile.NDT"), and the file of one
// picture or attachment cell (into the task folder's "data\temp"). Everything the jobs need of
// the task, the server and the host is read when they are made, on the UI thread; the worker
// only downloads, and what follows a download (the cell's detail field and file record, the
// repaint, the open-or-save offer, the removal of the job's key) is posted back to the UI
// thread.
#include <memory>
#include <string>

#include "core/job_thread.h"
#include "model/defs/task_vocabulary.h"
#include "model/wrappers/wrapper_life.h"
#include "server/values/values_pool_host.h"

namespace tw::server {

class TDownCacheDataJob : public core::TAbstractThreadJob {
 public:
  // units: one unit per line as the workspace's cache list gives it.
  TDownCacheDataJob(IValuesPoolHost& host, const std::string& units);
  ~TDownCacheDataJob() override;

  void Execute() override;
  // The task folder's "cachedatafile.NDT".
  const std::string& CacheFileName() const { return cacheFile_; }

 private:
  IValuesPoolHost* host_;
  std::unique_ptr<TRpServer> server_;
  TBbhDownLoadDataParam param_;
  std::string cacheFile_;
};

class TDownCellFileDataJob : public core::TAbstractThreadJob {
 public:
  // task: the workspace's open task when none. Wanted() is false for a cell that is no
  // picture or attachment, has no "detailfield", or a task without the report.
  TDownCellFileDataJob(IValuesPoolHost& host, const std::string& period,
                       const std::string& unitId, const std::string& unitType,
                       const std::string& cellName, const std::string& reportName,
                       model::TTask* task);
  // Posts the removal of its key from the host's list to the UI thread.
  ~TDownCellFileDataJob() override;

  void Execute() override;
  bool Wanted() const { return wanted_; }
  // period_unit id_unit type_report_cell.
  static std::string KeyOf(const std::string& period, const std::string& unitId,
                           const std::string& unitType, const std::string& reportName,
                           const std::string& cellName);
  const std::string& Key() const { return key_; }

 private:
  // UI thread: the downloaded file becomes the cell's local copy.
  void Finish(const std::string& download);

  IValuesPoolHost* host_;
  model::TTask* task_ = nullptr;
  // Taken on the UI thread when the job is made: the worker never reads the task, which may be
  // closed while the file downloads.
  model::TLifeWatch taskLife_;
  std::unique_ptr<TRpServer> server_;
  model::TDownCellFileParam param_;
  std::string cellName_, key_;
  char type_ = ' ';
  bool zip_ = false;
  bool wanted_ = false;
};

// Queues a cell-file job unless one for the same key is queued or running; true when queued.
bool QueueCellFileDownload(IValuesPoolHost& host, const std::string& period,
                           const std::string& unitId, const std::string& unitType,
                           const std::string& cellName, const std::string& reportName,
                           model::TTask* task = nullptr);
// Queues the download of the cached units (nothing for an empty list).
void QueueCacheDownload(IValuesPoolHost& host, const std::string& units);

}  // namespace tw::server
