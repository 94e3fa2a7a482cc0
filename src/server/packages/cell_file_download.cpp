/*
 * Asks the server to read the file out, checks the part count and total size it announces, then
 * downloads the parts and joins them into param_.to_fn. Download only decides whether the task has
 * the record; Fetch works from param_ and request_ alone, so it does not need a task. A failed
 * step raises, so later steps never see its result.
 */
#include "server/packages/cell_file_download.h"

#include "core/exception.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "server/packages/split_package.h"
#include "server/payload_lines.h"
#include "server/rp_server.h"

namespace tw::server {
namespace {

void ShowState(core::IProgress* progress, const std::string& state) {
  if (progress) progress->ShowState(state);
}

}  // namespace

// The server is held by plain pointer and must outlive this object.
TRpFileDownload::TRpFileDownload(TRpServer& server, const model::TDownCellFileParam& param,
                                 core::Ref<core::IProgress> progress,
                                 const core::TStringMap& request, std::string partsFolder,
                                 core::Ref<model::ITask> task)
    : server_(&server),
      param_(param),
      progress_(std::move(progress)),
      request_(std::make_unique<core::TStringMap>("\r\n", "=")),
      partsFolder_(std::move(partsFolder)),
      task_(std::move(task)) {
  request_->merge(request);
  // Zero or a negative size falls back to the default: the size check in Fetch multiplies by this
  // limit, so it must be positive.
  partLimit_ = request_->getInt("subpkgsize", static_cast<int>(kDefaultPartLimit));
  if (partLimit_ <= 0) partLimit_ = kDefaultPartLimit;
}

TRpFileDownload::~TRpFileDownload() = default;

void TRpFileDownload::Download() {
  if (!task_) return;
  core::Ref<model::IReport> report = task_->getReportByName(param_.rpt);
  core::Ref<model::IReportData> data = report ? report->getData() : nullptr;
  if (!data || !data->seekBbh(param_.bbq, param_.userid, param_.btype)) return;
  Fetch();
}

void TRpFileDownload::Fetch() {
  core::IProgress* progress = progress_.get();
  ShowState(progress, "等待服务器预处理（将文件数据从数据库中读出）");
  core::TStringMap read("\r\n", "=");
  // Works on a copy, so request_ keeps just the caller's pairs for the transfer below.
  read.merge(*request_);
  model::DownCellFileParamToMap(param_, &read);
  std::string status, payload, message;
  server_->RequestToText("client/readstreamdata.do", read, &status, &payload, &message);
  if (status.rfind("OK", 0) != 0) throw core::Exception(message.empty() ? status : message);
  core::TStringMap announced("\r\n", "=");
  ReadReplyPairs(message, &announced);
  // A missing count or size becomes -1, which the check below refuses.
  const int total = announced.getInt("total", -1);
  // With a limit of 5242880 and 3 parts, sizes from 3 to 15728640 pass and 15728641 raises; 0
  // parts go only with size 0. The product is taken in long double so that it cannot overflow an
  // integer.
  const long double totalSize = announced.getFlt("totalsize", -1);
  // Every part holds at least one byte and at most the part limit.
  if (total < 0 || totalSize < 0 || totalSize > static_cast<long double>(total) * partLimit_ ||
      totalSize < total)
    throw core::Exception("下载分包失败!");

  ShowState(progress, "服务器已准备好供下载的分包");
  TFilePakagePorcess transfer(announced.getValueDef("pkgguid", ""), total,
                              static_cast<int64_t>(totalSize), partLimit_, param_.to_fn,
                              partsFolder_);
  transfer.Request().merge(*request_);
  transfer.OnDownloadPart = [this](core::TStringMap& part, const std::string& file,
                                   std::string* partStatus, std::string* partMessage) {
    server_->RequestToFile("client/downloadfile.do?act=download", part, "", file, partStatus,
                           partMessage);
  };
  if (!transfer.DownloadParts(progress)) throw core::Exception("下载分包失败!");
  if (!transfer.Merge(progress)) throw core::Exception("拆分包合并失败!");
  // The join reads the parts, so they can go only after Merge has succeeded.
  transfer.Package().DeleteParts();
  ShowState(progress, "下载完毕！");
}

}  // namespace tw::server
