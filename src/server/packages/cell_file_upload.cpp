/*
 * Cuts each listed file into parts, uploads them, and then sends a closing request that names the
 * record and field the joined file belongs to. UploadAll walks the list and calls Upload, which
 * finds the file through the task's report data. Fields builds the pairs shared by the part
 * requests and the closing request, so both name the same task and dataset. A raised failure ends
 * the whole list, while files sent before it stay sent.
 */
#include "server/packages/cell_file_upload.h"

#include <cstdio>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/task_vocabulary.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/server_job.h"
#include "server/packages/split_package.h"
#include "server/rp_server.h"

namespace tw::server {
namespace {

// format must hold exactly one "%d", hence the cast to int. Text beyond 127 bytes is cut.
std::string Numbered(const char* format, size_t i) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<int>(i));
  return text;
}

}  // namespace

TRpFileUpload::TRpFileUpload(TRpServer& server, core::Ref<core::IProgress> progress,
                             const core::TStringMap& request, std::vector<std::string> files,
                             std::string partsFolder, core::Ref<model::ITask> task)
    : server_(&server),
      progress_(std::move(progress)),
      request_(std::make_unique<core::TStringMap>("\r\n", "=")),
      files_(std::move(files)),
      task_(std::move(task)) {
  request_->merge(request);
  // The argument wins over the request's "dir". With both empty no folder is created here.
  partsFolder_ = !partsFolder.empty() ? partsFolder : request_->getValueDef("dir", "");
  if (!partsFolder_.empty()) core::ForceDir(partsFolder_);
  partLimit_ = request_->getInt("subpkgsize", static_cast<int>(kDefaultPartLimit));
  if (partLimit_ <= 0) partLimit_ = kDefaultPartLimit;
}

TRpFileUpload::~TRpFileUpload() = default;

// Values given in the request come first; the task and the server only fill gaps. A fresh map is
// built on each call, so changing it does not touch request_.
std::shared_ptr<core::TStringMap> TRpFileUpload::Fields() const {
  auto fields = std::make_shared<core::TStringMap>("\r\n", "=");
  std::string taskId = request_->getValueDef("taskid", "");
  // Guid "{A}" with major version "2" gives "{A}.2". Without a task the id stays empty.
  if (taskId.empty() && task_) taskId = task_->getGuid() + "." + task_->getMajorVersion();
  fields->setValue("taskid", taskId);
  const std::string dataset = request_->getValueDef("dataset", "");
  fields->setValue("datasetname", !dataset.empty() ? dataset : server_->DatasetName());
  for (const char* key : {"submittag", "clientType", "isswphdata"})
    fields->setValue(key, request_->getValueDef(key, ""));
  // The server's own current unit goes with every request; the request's, when given, first.
  for (const char* key : {"curbbhid", "curbbhtype"})
    if (request_->exists(key)) fields->setValue(key, request_->getValueDef(key, ""));
  return fields;
}

// A progress passed here replaces the constructor's one for this run; both may be null.
void TRpFileUpload::UploadAll(core::IProgress* progress) {
  if (!progress) progress = progress_.get();
  JobState(progress, "开始上传各分包");
  for (size_t i = 0; i < files_.size(); ++i) {
    JobLog(progress, Numbered("开始上传第%d个分包", i));
    Upload(model::TextToDownCellFileParam(files_[i]), progress);
    JobLog(progress, Numbered("第%d个分包已经上报完成", i));
  }
}

void TRpFileUpload::Upload(const model::TDownCellFileParam& param, core::IProgress* progress) {
  if (!task_) return;
  core::Ref<model::IReport> report = task_->getReportByName(param.rpt);
  core::Ref<model::IReportData> data = report ? report->getData() : nullptr;
  if (!data || !data->seekBbh(param.bbq, param.userid, param.btype)) return;
  // The field holds a path relative to the task folder: "data\temp\a.doc" under "D:\t" becomes
  // "D:\t\data\temp\a.doc".
  const std::string file = vcl::IncludeTrailingPathDelimiter(task_->getTaskdir()) +
                           data->getStringByName(param.fieldname);
  if (!vcl::FileExists(file)) return;

  TFilePakagePorcess transfer("", partLimit_, file, partsFolder_);
  // The wait settings must be in place before UploadParts runs.
  transfer.MaxJoinWaits = MaxJoinWaits;
  transfer.PollPauseMs = PollPauseMs;
  if (!transfer.Split(progress)) throw core::Exception("拆分包失败!");
  const std::shared_ptr<core::TStringMap> fields = Fields();
  transfer.OnUploadPart = PartSender(*server_, fields);
  if (!transfer.UploadParts(progress)) throw core::Exception("拆分包上传失败!");
  // The identifier in the transfer's request is preferred, with the package's own as fallback. The
  // closing request needs it to name the uploaded parts.
  const std::string guid = transfer.Request().getValueDef("guid", transfer.Package().Guid());
  // From here on a refusal by the server leaves no parts to resend; another attempt starts again
  // from Split.
  transfer.Package().DeleteParts();
  JobLog(progress, "等待服务器后续处理（将文件写入数据库指定字段）");

  core::TStringMap request("\r\n", "=");
  request.merge(*fields);
  // The same dataset travels under two names: "datasetname" from Fields and "dataset" added here.
  request.setValue("dataset", fields->getValueDef("datasetname", ""));
  request.setValue("pkgguid", guid);
  request.setValue("bbq", param.bbq);
  request.setValue("userid", param.userid);
  request.setValue("btype", param.btype);
  request.setValue("rpt", param.rpt);
  request.setValue("fieldname", param.fieldname);
  request.setValue("ffname", param.to_fn);
  const TJobReply reply = SendJobChange(*server_, "client/uploadstreamdata.do", request, kUploadOutcomeUnknown);
  if (!reply.Ok()) {
    // The most specific reason wins: the reply's "msg" pair, then its message, then a fixed text.
    std::string msg = reply.Pair("msg");
    if (msg.empty()) msg = reply.message;
    throw core::Exception(msg.empty() ? "上报大字段数据出错!" : msg);
  }
  JobLog(progress, reply.Pair("msg"));
}

}  // namespace tw::server
