/*
 * Carries the pool's commands and the jobs' downloads to the server. The text commands build a
 * request map, send it and judge the reply by its status, the two downloads write to the file
 * named in their parameters, and RouteServerRequests connects the formula provider to the pool.
 */
#include "server/values/value_commands.h"

#include "core/exception.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "engine/calc/task_exp_provider.h"
#include "model/defs/task_vocabulary.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/cell_file_download.h"
#include "server/packages/new_download_data.h"
#include "server/rp_server.h"
#include "server/values/cell_values_pool.h"
#include "server/values/values_pool_host.h"

namespace tw::server {

namespace {

// Removes the suffix at most once; a text without it comes back unchanged.
std::string WithoutSuffix(std::string text, const char* suffix) {
  if (text.ends_with(suffix)) text.resize(text.size() - std::string_view(suffix).size());
  return text;
}

}  // namespace

std::string GetServerValuesCommand(TRpServer& server, const std::string& items) {
  core::TStringMap request(";", "=");
  request.mergeStr(items);
  request.setValue("act", "getservervalues");
  std::string status, payload, message;
  server.RequestToText("client/queryserverinfo.do", request, &status, &payload, &message);
  // Only the start of the status is compared, so text after "OK" does no harm. The status itself
  // serves as the error when the server sent no message.
  if (status.rfind("OK", 0) != 0) throw core::Exception(message.empty() ? status : message);
  // A single break is cut: "a\n\r\n" becomes "a\n" here, whereas GetLoginInfsCommand would reduce
  // it to "a".
  return payload.ends_with("\r\n") ? WithoutSuffix(payload, "\r\n") : WithoutSuffix(payload, "\n");
}

std::string GetLoginInfsCommand(TRpServer& server, const std::string& items) {
  core::TStringMap request(";", "=");
  request.mergeStr(items);
  std::string status, payload, message;
  server.RequestToText("client/querylogininfs.do", request, &status, &payload, &message);
  // A refusal gives an empty text instead of an exception, so callers cannot tell it from an empty
  // reply.
  if (status.rfind("OK", 0) != 0) return {};
  return WithoutSuffix(WithoutSuffix(payload, "\r\n"), "\n");
}

std::string SumChildCommand(TRpServer& server, const std::string& items) {
  return server.QuerySumChild(items);
}

void RouteServerRequests(TPACellValuesPool& pool, engine::TTaskExpProvider& provider,
                         std::function<std::string()> datasetName) {
  // The hook keeps a reference to the pool, so the pool must outlive the provider or the hook must
  // be replaced first. The name function is moved in and asked anew at each request.
  provider.OnServerRequest = [&pool, datasetName = std::move(datasetName)](
                                 const std::string& request, std::string& result) {
    if (request == "getdataset") result = datasetName ? datasetName() : std::string();
    else pool.GetServerValue(request, result);
  };
}

void DownloadUnitsBatch(TRpServer& server, const TBbhDownLoadDataParam& param) {
  core::TStringMap request("\r\n", "=");
  request.setValue("downtype", "bbhparam");
  request.setValue("taskid", param.taskid);
  request.setValue("datasetname", param.datasetname);
  request.setValue("zip", param.zip ? "true" : "false");
  request.setValue("params", param.units);
  request.setValue("date", param.date);
  request.setValue("bbq", param.bbq);
  TNewDownloadData job(server, request, param.datasetname, GetDataPackageDir(), param.fn,
                       param.taskid);
  job.NewProtocol = param.newProtocol;
  job.Download(nullptr);
  // Success is judged by the file alone, so param.fn must not exist beforehand; a leftover would
  // hide a failed download.
  if (!vcl::FileExists(param.fn)) throw core::Exception("数据下载失败!");
}

void DownloadCellFileData(TRpServer& server, const model::TDownCellFileParam& param) {
  core::TStringMap request("\r\n", "=");
  TRpFileDownload download(server, param, nullptr, request, GetDataPackageDir(), nullptr);
  // No check for a resulting file is made here; TDownCellFileDataJob::Execute tests for it itself.
  download.Fetch();
}

}  // namespace tw::server
