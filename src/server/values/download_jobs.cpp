/*
 * Fetches data in the background and puts it into the task folder. Each of the two job classes
 * copies what it needs on the UI thread in its constructor and downloads into a temp file in
 * Execute. The cached-units job then replaces the cache file from the worker itself, while the
 * cell-file job posts a TCellFileArrival to the UI thread, where FinishCellFile places the file
 * and updates the data row. The set behind CellFileKeys ties queueing to destruction: a key goes
 * in before its job is added, and the job's destructor posts its removal.
 */
#include "server/values/download_jobs.h"


#include <exception>
#include <filesystem>

#include "core/file_funcs.h"
#include "core/file_zip.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/work_folders.h"
#include "model/cell.h"
#include "model/cells/file_cells.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/wrappers/wrapper_life.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_utils.h"
#include "server/rp_server.h"
#include "ui/dialogs/shell_open.h"

namespace tw::server {

namespace {

// Copies a finished download onto target through a file beside it, so that a reader sees the
// old file, no file or the whole new one; the download is removed.
void PlaceWhole(const std::string& download, const std::string& target) {
  // The download is read into memory as a whole and deleted only after the write has returned. If
  // the write throws, the download is still there and its removal is left to the caller.
  const std::string content = core::file2str(download);
  vcl::WriteFileBesideWith(target, [&](vcl::TFileStream& stream) {
    stream.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  });
  vcl::DeleteFile(download);
}

// What the UI thread needs to finish a cell-file download.
struct TCellFileArrival {
  // A raw pointer, to be used only after life.Alive() has answered true on the UI thread.
  model::TTask* task;
  model::TLifeWatch life;  // the task may be closed before the UI thread gets here
  // The request as it was made: its report, period, unit and type find the row again even if the
  // user has moved on to another unit meanwhile.
  model::TDownCellFileParam param;
  std::string cellName;
  char type;
  bool zip;
};

// The unzipped or plain download as the local file; false when nothing could be placed.
bool PlaceCellFile(const TCellFileArrival& a, const std::string& download,
                   const std::string& localFile) {
  // The rename comes first and PlaceWhole copies when it fails. The comma expression makes that
  // branch true, so a plain file ends in true or in an exception.
  if (!a.zip) return vcl::RenameFile(download, localFile) || (PlaceWhole(download, localFile), true);
  // Unpacked into a scratch folder of its own: no entry can overwrite another file of the
  // folder, and entry names stay inside it.
  const std::string folder = vcl::ExtractFilePath(localFile);
  const std::string scratch = core::MakeUniqueFileName(folder, "unzip", ".dir");
  const std::string archive = core::MakeUniqueFileName(folder, "download", ".zftmp");
  bool placed = false;
  try {
    vcl::RenameFile(download, archive);
    core::ForceDir(scratch);
    std::string folderName;
    core::UnzipFileTo(archive, scratch, &folderName);
    // The archive holds the one file: the first file found below the scratch folder.
    std::error_code error;
    // With the error code, a scratch folder that cannot be opened gives an empty loop instead of
    // an exception, and placed stays false.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(text::LocalPath(scratch), error)) {
      if (!entry.is_regular_file()) continue;
      placed = vcl::RenameFile(text::SystemPath(entry.path().string()), localFile);
      // The rename has just changed the tree being walked, so the loop ends before the iterator
      // moves again.
      break;
    }
  } catch (const std::exception&) {
    placed = false;
  }
  // Success and failure share this cleanup. Both names are deleted because the rename to archive
  // may have failed and left the file under its first name.
  vcl::DeleteFile(archive);
  vcl::DeleteFile(download);
  core::DeleteFolderTree(scratch);
  return placed;
}

// Runs on the UI thread and looks everything up again by name, since the report, cell or row may
// have changed during the download. Each early exit drops the downloaded file, and once the row
// cursor may have moved, each exit puts it back.
void FinishCellFile(const TCellFileArrival& a, const std::string& download) {
  // Must come first: the lines below go through a.task, which dangles once the task is closed.
  if (!a.life.Alive()) {
    vcl::DeleteFile(download);
    return;
  }
  model::TReportProxy* entry = a.task->FindReportProxy(a.param.rpt, false);
  model::TReport* report = entry ? entry->GetReport() : nullptr;
  model::TDataCell* cell = report ? report->FindDataCell(a.cellName) : nullptr;
  auto* holder = cell ? dynamic_cast<model::TFileCellImpl*>(cell->Holder()) : nullptr;
  model::IDataset* rows = entry ? entry->Dataset().get() : nullptr;
  if (!holder || !rows) {
    vcl::DeleteFile(download);
    return;
  }
  // LocateBbh moves the cursor of the shared dataset, so the position is kept here for restoring.
  const int recNo = rows->GetRecNo();
  std::string description;
  // When no row is found the description stays empty, so no file name is read and the function
  // leaves before it could write into a wrong row.
  if (entry->LocateBbh(a.param.bbq, a.param.userid, a.param.btype))
    description = rows->GetStringByName(cell->GetDbFieldName());
  std::string fileName;
  // A description such as "filename=photo.jpg;size=10" yields "photo.jpg".
  core::loadValue(description, "filename", &fileName, ";", "=");
  const std::string folder = a.task->TaskDir + "\\data\\temp";
  // The name comes from the server: only one plain name inside the folder is taken.
  const bool plain = !fileName.empty() && fileName.find_first_of("\\/:") == std::string::npos &&
                     fileName != "." && fileName != ".." && text::ConfineName(folder, fileName);
  if (!plain) {
    if (recNo > 0) rows->SetRecNo(recNo);
    vcl::DeleteFile(download);
    return;
  }
  core::ForceDir(folder);
  // Cut at the first dot, so "a.tar.gz" becomes base "a" and extension ".tar.gz", and a compound
  // extension survives the making of a unique name.
  const size_t dot = fileName.find('.');
  const std::string localFile =
      core::MakeUniqueFileName(folder + "\\", fileName.substr(0, dot),
                               dot == std::string::npos ? std::string() : fileName.substr(dot));
  if (!PlaceCellFile(a, download, localFile)) {
    if (recNo > 0) rows->SetRecNo(recNo);
    return;
  }
  // The name is taken from localFile, not fileName, because making it unique may have changed it.
  // The row holds the path relative to the task folder.
  const std::string relative = "data\\temp\\" + vcl::ExtractFileName(localFile);
  // The write goes to the record LocateBbh selected, so it has to be posted before the cursor is
  // restored.
  rows->SetStringByName(a.param.fieldname, relative);
  rows->Post(false);
  if (recNo > 0) rows->SetRecNo(recNo);
  // The holder shows one unit at a time. If the user has switched period, unit or type since the
  // request, only the row is updated and the displayed cell keeps its own file.
  const bool current = a.param.bbq == a.task->CurrentBbq && a.param.userid == a.task->CurrentBbh.id &&
                       a.param.btype == a.task->CurrentBbh.type_;
  if (current) {
    holder->SetFileInfoText(description);
    holder->SetStoredPath(relative);
    report->NotifyCellNeedPaint(cell->GetName());
  }
  // The offer does not depend on current: an attachment is still presented after the user has
  // switched units.
  if (a.type == 'A') ui::OpenOrSaveAttachment(localFile, {}, true, false, 10);
}

}  // namespace

// ---- the cached units

TDownCacheDataJob::TDownCacheDataJob(IValuesPoolHost& host, const std::string& units)
    : host_(&host), server_(host.CloneServer()) {
  // One trailing line break is cut, so "u1\r\nu2\r\n" is sent as "u1\r\nu2" without an empty last
  // unit.
  param_.units = units.ends_with("\r\n") ? units.substr(0, units.size() - 2) : units;
  param_.taskid = host.TaskId();
  param_.zip = false;
  param_.datasetname = host.DatasetName();
  param_.newProtocol = host.NewTransferProtocol();
  // Taken here on the UI thread: the worker must not read the task while the page works on it.
  if (model::TTask* task = host.OpenTask()) {
    // Without an open task the path stays empty, which makes Execute return at once.
    cacheFile_ = task->TaskDir + "\\cachedatafile.NDT";
    param_.bbq = task->CurrentBbq;
  }
}

TDownCacheDataJob::~TDownCacheDataJob() = default;

void TDownCacheDataJob::Execute() {
  if (!server_ || cacheFile_.empty()) return;
  try {
    param_.fn = core::getTempFileName(".tmp");
    // Nothing may lie under the temp name beforehand, because the FileExists test below takes a
    // file there as proof that the download delivered one.
    vcl::DeleteFile(param_.fn);
    host_->DownloadCachedData(*server_, param_);
    if (vcl::FileExists(param_.fn)) PlaceWhole(param_.fn, cacheFile_);
    else core::GetLogger()->WriteEntry("缓存数据没有下载:" + param_.units);
  } catch (const std::exception& e) {
    // A failed background download ends quietly for the user; the log keeps why.
    core::GetLogger()->WriteEntry("缓存数据没有下载:" + std::string(e.what()));
  }
  // Reached after success and failure alike; it removes a partial download, or one that PlaceWhole
  // could not write out.
  if (!param_.fn.empty()) vcl::DeleteFile(param_.fn);
  server_.reset();
}

void QueueCacheDownload(IValuesPoolHost& host, const std::string& units) {
  if (units.empty()) return;
  host.JobThread().AddJob(new TDownCacheDataJob(host, units));
  host.JobThread().Resume();
}

// ---- one cell file

std::string TDownCellFileDataJob::KeyOf(const std::string& period, const std::string& unitId,
                                        const std::string& unitType,
                                        const std::string& reportName,
                                        const std::string& cellName) {
  // The queueing function and the constructor both build the key here, so the key inserted is the
  // one later erased.
  return period + "_" + unitId + "_" + unitType + "_" + reportName + "_" + cellName;
}

TDownCellFileDataJob::TDownCellFileDataJob(IValuesPoolHost& host, const std::string& period,
                                           const std::string& unitId, const std::string& unitType,
                                           const std::string& cellName,
                                           const std::string& reportName, model::TTask* task)
    : host_(&host), task_(task ? task : host.OpenTask()), cellName_(cellName) {
  key_ = KeyOf(period, unitId, unitType, reportName, cellName);
  model::TReport* report = task_ ? task_->FindReport(reportName) : nullptr;
  model::TDataCell* cell = report ? report->FindDataCell(cellName) : nullptr;
  auto* holder = cell ? dynamic_cast<model::TFileCellImpl*>(cell->Holder()) : nullptr;
  type_ = cell ? cell->GetDataType() : ' ';
  // Leaving here keeps wanted_ false and server_ null. A non-null holder also implies a non-null
  // task_, which the next line relies on.
  if (!holder || (type_ != 'A' && type_ != 'G') || holder->Attr().detailField.empty()) return;
  taskLife_ = task_->LifeWatch();
  zip_ = holder->Attr().zip;
  param_.taskid = host.TaskId();
  param_.dataset = host.DatasetName();
  param_.bbq = period;
  param_.userid = unitId;
  param_.btype = unitType;
  param_.rpt = reportName;
  param_.fieldname = holder->Attr().detailField;
  server_ = host.CloneServer();
  // Set last, so a true value means the parameters are filled and a server clone is at hand.
  wanted_ = server_ != nullptr;
}

TDownCellFileDataJob::~TDownCellFileDataJob() {
  if (!wanted_) return;
  IValuesPoolHost* host = host_;
  const std::string key = key_;
  // The key set is touched on the UI thread only, hence the post. The lambda captures copies
  // instead of this, because the job is gone by the time it runs.
  host->PostToUiThread([host, key] { host->CellFileKeys().erase(key); });
}

void TDownCellFileDataJob::Execute() {
  if (!wanted_) return;
  std::string download;
  try {
    download = core::getTempFileName(".tmp");
    vcl::DeleteFile(download);
    param_.to_fn = download;
    host_->DownloadCellFile(*server_, param_);
  } catch (const std::exception&) {
    if (!download.empty()) vcl::DeleteFile(download);
    return;  // a failed background download ends quietly
  }
  server_.reset();
  if (!vcl::FileExists(download)) return;
  // Copies everything the UI thread needs, since the job may be destroyed before the posted call
  // runs.
  TCellFileArrival arrival{task_, taskLife_, param_, cellName_, type_, zip_};
  host_->PostToUiThread([arrival, download] { FinishCellFile(arrival, download); });
}

bool QueueCellFileDownload(IValuesPoolHost& host, const std::string& period,
                           const std::string& unitId, const std::string& unitType,
                           const std::string& cellName, const std::string& reportName,
                           model::TTask* task) {
  const std::string key =
      TDownCellFileDataJob::KeyOf(period, unitId, unitType, reportName, cellName);
  if (host.CellFileKeys().count(key)) return false;
  auto job = std::make_unique<TDownCellFileDataJob>(host, period, unitId, unitType, cellName,
                                                    reportName, task);
  // The unique_ptr frees the unwanted job here, and its destructor posts nothing because no key
  // was inserted.
  if (!job->Wanted()) return false;
  host.CellFileKeys().insert(key);
  // Ownership leaves this function; the job must not be touched through the pointer afterwards.
  host.JobThread().AddJob(job.release());
  host.JobThread().Resume();
  return true;
}

}  // namespace tw::server
