#pragma once
// TNewDownloadData: the download job of a data package. It asks the server whether it may use
// its job paths ("checkdownload"), asks for the package, and either takes it from the reply or
// polls the server's packing job and fetches the package in parts; a server without job paths
// (or with a download source path) gets the single download of old.
#include <cstdint>
#include <memory>
#include <string>

#include "server/packages/server_job.h"
#include "server/server_records.h"

namespace tw::core {
class IProgress;
class TStringMap;
}

namespace tw::server {

class TRpServer;
class TFilePakagePorcess;

class TNewDownloadData {
 public:
  // request: the download's pairs (DownloadParamToMap), copied with "taskid" set, "datasetname"
  // set when it has none, and "fn" removed.
  TNewDownloadData(TRpServer& server, const core::TStringMap& request, std::string datasetName,
                   std::string partsFolder, std::string targetFile, std::string taskId);
  ~TNewDownloadData();

  // The download; the caller then tests whether the target file exists (a packing job that
  // ends with no data and no parts leaves none). Every failure raises with its message, a
  // cancel "cancel".
  void Download(core::IProgress* progress);
  // As the submit job's check, on "checkdownload".
  bool CheckDownload();

  bool NewProtocol = true;
  // Packing-poll rounds (PollPauseMs apart) before the download gives up: about ten minutes.
  int MaxPollRounds = 1200;
  int PollPauseMs = 500;

  int64_t PartLimit() const { return partLimit_; }

 private:
  void PollPacking(core::IProgress* progress);
  // A query of the packing job; cancel: asks it to stop.
  TJobReply Query(bool cancel);
  // Writes a non-empty payload as the target file.
  bool TakePayload(const std::string& payload);
  void FetchParts(core::IProgress* progress);

  TRpServer* server_;
  std::unique_ptr<core::TStringMap> request_;
  std::string datasetName_, partsFolder_, targetFile_, taskId_;
  int64_t partLimit_;
  std::string packageGuid_, progressGuid_;
  std::unique_ptr<TFilePakagePorcess> parts_;
};

// The download parameters as request pairs: "downloadtype", "taskid", "bbq", "zip", "date",
// "userid", "btype", "recursive", "includeself", "option", "users", "reports", "fn",
// "datasetname", "includeUnsubmitBbh", "client" (booleans "true"/"false"); and back.
void DownloadParamToMap(const TDownLoadDataParam& param, core::TStringMap* map);
TDownLoadDataParam MapToDownloadParam(const core::TStringMap& map);
// The folder "datapkg" under the base work folder, where the jobs keep their parts.
std::string GetDataPackageDir();

}  // namespace tw::server
