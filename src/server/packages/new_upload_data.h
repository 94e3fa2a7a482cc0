#pragma once
// TNewUploadData: the submit job of a data package. It asks the server whether it may use its
// job paths ("checkuser"), sends the package (in parts above the server's part limit), and
// polls the server's job until it reports done; a server without job paths gets the single
// upload of old.
#include <cstdint>
#include <memory>
#include <string>

namespace tw::core {
class IProgress;
class TStringMap;
}

namespace tw::server {

class TRpServer;

class TNewUploadData {
 public:
  // request: the caller's pairs ("submittag", "clientType", "client", "isswphdata" ...), copied.
  TNewUploadData(TRpServer& server, const core::TStringMap& request, std::string datasetName,
                 std::string partsFolder, std::string packageFile, std::string taskId);
  ~TNewUploadData();

  // The submit. True on success; every failure raises with its message, a cancel "cancel".
  bool Upload(core::IProgress* progress);
  // Whether the server's job paths are used: false without a request when the new protocol is
  // off, true without one for "client=plugin", else the server's answer to "checkuser" (its
  // "datafilemaxsize" becomes the part limit). A server without the path answers false.
  bool CheckUser();

  bool NewProtocol = true;
  // A failed part upload leaves "info.txt" (never with the password) beside the parts.
  bool WriteInfo = true;
  // Poll rounds (PollPauseMs apart) before the submit gives up: about ten minutes by default.
  int MaxPollRounds = 1200;
  int PollPauseMs = 500;
  // Passed on to the parts' transfer.
  int MaxJoinWaits = 1200;

  int64_t PartLimit() const { return partLimit_; }
  const std::string& PackageGuid() const { return packageGuid_; }
  const std::string& ProgressGuid() const { return progressGuid_; }
  const std::string& SubmitTime() const { return submitTime_; }
  // True once the server took the package (its answer started the job) until the job ends in
  // the server's own verdict (done, or failed), or once the user cancelled an upload request
  // that had gone out whole: while it is true, whatever ended the upload (a failure, the user's
  // cancel, the job's cancel) leaves the server holding the package or not.
  bool OutcomeOpen() const { return outcomeOpen_; }
  // The user asked the job to stop and the server answered that it holds the package.
  bool CancelTooLate() const { return cancelTooLate_; }

 private:
  // taskid, datasetname, submittag, clientType and isswphdata, added to the fields.
  void AddUploadFields(core::TStringMap& fields) const;
  std::string Dataset() const;
  void SendParts(core::IProgress* progress);
  void WriteInfoFile(const std::string& folder, const std::string& guid, int total) const;
  void Poll(core::IProgress* progress);

  TRpServer* server_;
  std::unique_ptr<core::TStringMap> request_;
  std::string datasetName_, partsFolder_, packageFile_, taskId_;
  int64_t partLimit_;
  std::string packageGuid_, progressGuid_, submitTime_;
  bool outcomeOpen_ = false;
  bool cancelTooLate_ = false;
};

}  // namespace tw::server
