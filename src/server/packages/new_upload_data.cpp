/*
 * Runs one submit of a data package from the local file to the server's verdict. Upload first lets
 * CheckUser choose the road: the single UploadData request, or the job paths. On the job road a
 * package above partLimit_ goes through SendParts, which leaves its guid in packageGuid_; the
 * "upload" request then names that guid or carries the file itself, and a "progressguid" in the
 * answer leads into Poll. CheckUser must come before the size test, since it may replace
 * partLimit_. Failures leave as exceptions, while outcomeOpen_ keeps what the caller may conclude
 * about the server's copy.
 */
#include "server/packages/new_upload_data.h"

#include <unistd.h>


#include "core/date_text.h"
#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/server_job.h"
#include "server/http/http_session.h"
#include "server/packages/publication_field.h"
#include "server/packages/split_package.h"
#include "server/rp_server.h"

namespace tw::server {
namespace {

constexpr const char* kCheckFailed = "校验用户是否合法上报时出错!";
// The action is appended to it: "checkuser", "upload" or "query".
constexpr const char* kJobPath = "client/uploaddata.do?act=";
constexpr const char* kAborted = "数据上报异常终止，请查看详情！";


// Searching backwards from position 0 can match only at the start, so an answer such as "OK 12"
// passes and "NOT OK" does not.
bool StartsWith(const std::string& text, const char* word) { return text.rfind(word, 0) == 0; }

}  // namespace

TNewUploadData::TNewUploadData(TRpServer& server, const core::TStringMap& request,
                               std::string datasetName, std::string partsFolder,
                               std::string packageFile, std::string taskId)
    : server_(&server),
      request_(std::make_unique<core::TStringMap>("\r\n", "=")),
      datasetName_(std::move(datasetName)),
      partsFolder_(std::move(partsFolder)),
      packageFile_(std::move(packageFile)),
      taskId_(std::move(taskId)),
      partLimit_(kDefaultPartLimit) {
  // Merged into a map of the job's own, so the pairs CheckUser sets later do not reach the
  // caller's map.
  request_->merge(request);
}

TNewUploadData::~TNewUploadData() = default;

std::string TNewUploadData::Dataset() const {
  return !datasetName_.empty() ? datasetName_ : server_->DatasetName();
}

void TNewUploadData::AddUploadFields(core::TStringMap& fields) const {
  fields.setValue("taskid", taskId_);
  fields.setValue("datasetname", Dataset());
  // These three go out even when empty, unlike the pairs of the next loop.
  for (const char* key : {"submittag", "clientType", "isswphdata"})
    fields.setValue(key, request_->getValueDef(key, ""));
  // What the package was built on goes only where the caller told it.
  for (const char* key : {"date", "seenmd5", kPublicationField})
    if (!request_->getValueDef(key, "").empty()) fields.setValue(key, request_->getValueDef(key, ""));
}

// On the "plugin" road no request is made, so partLimit_ keeps kDefaultPartLimit. On the last road
// the id and data set must be in request_ first, because the whole map is sent as the question.
bool TNewUploadData::CheckUser() {
  if (!NewProtocol) return false;
  if (request_->getValueDef("client", "") == "plugin") return true;
  request_->setValue("taskid", taskId_);
  request_->setValue("datasetname", Dataset());
  return CheckJobPaths(*server_, std::string(kJobPath) + "checkuser", *request_, kCheckFailed, &partLimit_);
}

bool TNewUploadData::Upload(core::IProgress* progress) {
  if (!vcl::FileExists(packageFile_)) {
    JobState(progress, "文件:" + packageFile_ + "不存在!");
    throw core::Exception("拆分包失败!");
  }
  // False means that the job paths are not used; a refusal by the server does not come here, as
  // CheckJobPaths raises it.
  if (!CheckUser()) {
    try {
      // Lives inside the try block, so the server has its former display back before the handler
      // below runs.
      TServerProgressLoan loan(*server_, progress);
      server_->UploadData(taskId_, Dataset(), request_->getValueDef("clientType", ""),
                          request_->getValueDef("submittag", ""), packageFile_, {},
                          {request_->getValueDef("date", ""), request_->getValueDef("seenmd5", ""),
                           request_->getValueDef(kPublicationField, "")});
    } catch (const std::exception& e) {
      // Cancelled once the package went out whole: the server decides whether it holds it.
      outcomeOpen_ = core::IsCancel(e) && server_->Session().SentWhole();
      throw;
    }
    JobLog(progress, server_->LastMessage());
    return true;
  }
  // Only a larger file is split: with a limit of 1000, a file of 1000 bytes goes whole as "fn",
  // while one of 1001 goes in parts and is named by "pkgguid".
  if (static_cast<int64_t>(core::GetPathSize(packageFile_)) > partLimit_) SendParts(progress);
  core::TStringMap fields("\r\n", "=");
  AddUploadFields(fields);
  if (!packageGuid_.empty()) fields.setValue("pkgguid", packageGuid_);
  else fields.setValue("fn", packageFile_);
  const TJobReply reply = SendJobChange(*server_, std::string(kJobPath) + "upload", fields, kUploadOutcomeUnknown);
  submitTime_ = reply.pairs->getValueDef("submittime", "");
  if (!reply.Ok() && server_->Session().Cancelled()) {
    // As on the single request's road: a cancel after the request went out whole leaves the
    // outcome to the server.
    outcomeOpen_ = server_->Session().SentWhole();
    core::RaiseCancel();
  }
  // The server's own "msg" is preferred, then the raw message, then a fixed text, so the exception
  // has words even for an empty answer.
  if (!StartsWith(reply.status, "OK")) {
    std::string msg = reply.pairs->getValueDef("msg", "");
    if (msg.empty()) msg = reply.message;
    throw core::Exception(msg.empty() ? "上报数据出错!" : msg);
  }
  progressGuid_ = reply.pairs->getValueDef("progressguid", "");
  JobLog(progress, reply.pairs->getValueDef("msg", ""));
  // After a transfer in parts an answer without "progressguid" counts as a failure; for a package
  // sent whole it means that the submit is already done.
  if (!packageGuid_.empty() && progressGuid_.empty())
    throw core::Exception("上报数据返回progressguid为空\r\n" + reply.pairs->tostring());
  if (progressGuid_.empty()) return true;
  // Set before polling, so a timeout, a failed query or a cancel that leaves Poll by exception
  // keeps it true; Poll clears it only on "OK" and "EXCEPTION".
  outcomeOpen_ = true;
  Poll(progress);
  return true;
}

void TNewUploadData::SendParts(core::IProgress* progress) {
  TFilePakagePorcess transfer("", partLimit_, packageFile_, partsFolder_);
  transfer.MaxJoinWaits = MaxJoinWaits;
  transfer.PollPauseMs = PollPauseMs;
  if (!transfer.Split(progress)) throw core::Exception("拆分包失败!");
  // Shared ownership, since the sender function stored in the transfer keeps using the fields for
  // each part.
  auto fields = std::make_shared<core::TStringMap>("\r\n", "=");
  AddUploadFields(*fields);
  transfer.OnUploadPart = PartSender(*server_, fields);
  // A transfer that did not finish keeps its parts and says in "info.txt" how to go on.
  auto keepInfo = [&] {
    if (WriteInfo)
      WriteInfoFile(transfer.Package().PartsFolder(), transfer.Package().Guid(), transfer.Package().Total());
  };
  // UploadParts can fail by returning false or by raising; both ways write the info file before
  // the failure goes on.
  bool sent = false;
  try {
    sent = transfer.UploadParts(progress);
  } catch (...) {
    keepInfo();
    throw;
  }
  if (!sent) {
    keepInfo();
    throw core::Exception("拆分包上传失败!");
  }
  packageGuid_ = transfer.Request().getValueDef("guid", transfer.Package().Guid());
  // Reached only after all parts went up; on failure the parts stay on disk beside "info.txt".
  transfer.Package().DeleteParts();
}

// What a later resend needs to know; the password stays out of the file.
void TNewUploadData::WriteInfoFile(const std::string& folder, const std::string& guid,
                                   int total) const {
  core::TStringMap info("\r\n", "=");
  // The request's pairs go in first, so the values set below replace pairs of the same name.
  info.merge(*request_);
  info.setValue("taskid", taskId_);
  info.setValue("datafilemaxsize", std::to_string(partLimit_));
  info.setValue("datasetname", Dataset());
  info.setValue("server.serverurl", server_->GetBaseUrl());
  info.setValue("server.loginid", server_->UserId());
  info.setValue("guid", guid);
  info.setValue("total", std::to_string(total));
  info.setValue("datetime", core::NowText());
  info.saveToFile(folder + "\\info.txt");
}

void TNewUploadData::Poll(core::IProgress* progress) {
  JobState(progress, "正在查询数据上报的情况.......");
  // While the job is polled the user may ask it to stop: the next query says so, and the server
  // decides. An Escape or 取消 made before the button showed counts too.
  struct CancelShown {
    core::IProgress* progress;
    ~CancelShown() {
      if (progress) progress->SetCancelHandler(false, nullptr);
    }
  } shown{progress};
  // No callback is given: a press is only noted by the display and read through IsCancelled in
  // each round.
  if (progress) progress->SetCancelHandler(true, nullptr);
  for (int round = 0;; ++round) {
    // With 1200 rounds the queries are rounds 0 to 1199, with 500 ms after each, so about 600
    // seconds plus the time of the requests.
    if (round >= MaxPollRounds) throw core::Exception("查询数据上报状态超时!");
    core::TStringMap fields("\r\n", "=");
    AddUploadFields(fields);
    fields.setValue("progressguid", progressGuid_);
    // Read once before the request, so cancelTooLate_ below tells what this very query asked, not
    // a press made while it was running.
    const bool cancelAsked = progress && progress->IsCancelled();
    fields.setValue("cancel", cancelAsked ? "true" : "false");
    // The package went up: a lost answer leaves its fate unknown.
    const TJobReply reply = SendJobChange(*server_, std::string(kJobPath) + "query", fields, kUploadOutcomeUnknown);
    // Two levels are tested: reply.status says whether the query itself worked, the "status" pair
    // below says how the job stands.
    if (!StartsWith(reply.status, "OK")) {
      const std::string msg = reply.pairs->getValueDef("msg", "");
      throw core::Exception(msg.empty() ? "查询数据上报状态失败!" : msg);
    }
    const std::string state = reply.pairs->getValueDef("status", "");
    // Taken only when present, so a query without it does not wipe the time from the "upload"
    // answer.
    if (reply.pairs->exists("submittime")) submitTime_ = reply.pairs->getValueDef("submittime", "");
    ShowServerProgress(progress, *reply.pairs);
    if (StartsWith(state, "OK")) {
      outcomeOpen_ = false;
      cancelTooLate_ = cancelAsked;
      JobLog(progress, reply.payload);
      JobLog(progress, reply.pairs->getValueDef("msg", ""));
      JobState(progress, "数据上报成功!");
      return;
    }
    if (StartsWith(state, "EXCEPTION")) {
      outcomeOpen_ = false;
      JobLog(progress, reply.payload);
      JobLog(progress, reply.pairs->getValueDef("msg", ""));
      JobState(progress, kAborted);
      throw core::Exception(kAborted);
    }
    // outcomeOpen_ stays true here, unlike at the two verdicts above.
    if (state == "CANCEL") core::RaiseCancel();
    if (!StartsWith(state, "PROCESSING"))
      throw core::Exception("查询数据上报状态失败!未知的状态:" + (state.empty() ? std::string("(无)") : state));
    // Lets a waiting key or button press be handled before the next round reads IsCancelled.
    if (progress) progress->ProcessMessages();
    usleep(static_cast<useconds_t>(PollPauseMs) * 1000);
  }
}

}  // namespace tw::server
