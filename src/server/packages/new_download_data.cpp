#include "server/packages/new_download_data.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <thread>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "core/work_folders.h"
#include "platform/vcl/file_utils.h"
#include "server/http/http_session.h"
#include "server/packages/server_job.h"
#include "server/packages/split_package.h"
#include "server/rp_server.h"

namespace tw::server {
namespace {

constexpr const char* kJobPath = "client/downloaddata.do?act=";
constexpr const char* kPollFailed = "查询数据打包状态完毕!";
constexpr int kPollSliceMs = 50;

// While it lives, a request of this thread that waits past the moment a wait would show is
// dropped instead; the view before it comes back at its end.
class TWaitViewSwap {
 public:
  TWaitViewSwap() : shown_(THttpSession::SetWaitView(nullptr)) {
    const std::thread::id own = std::this_thread::get_id();
    THttpSession::SetWaitView([shown = shown_, own](bool waiting, std::function<void()> cancel) {
      if (std::this_thread::get_id() != own) {
        if (shown) shown(waiting, std::move(cancel));
      } else if (waiting && cancel) {
        cancel();
      }
    });
  }
  ~TWaitViewSwap() { THttpSession::SetWaitView(shown_); }
  TWaitViewSwap(const TWaitViewSwap&) = delete;
  TWaitViewSwap& operator=(const TWaitViewSwap&) = delete;

 private:
  THttpSession::TWaitView shown_;
};


// The packing job's progress: one step of a bar that runs to 100 and starts over.
void ShowPacking(core::IProgress* progress, const TJobReply& reply) {
  if (!progress) return;
  progress->SetProgress(0, 100, 1, 0);
  if (progress->GetPosition(0) >= 100) progress->SetPosition(0, 0);
  progress->StepIt(0);
  JobLog(progress, reply.Pair("log"));
  JobLog(progress, reply.Pair("msg"));
}

const char* Bool(bool value) { return value ? "true" : "false"; }

// The request names of a TDownLoadDataParam's own fields.
constexpr const char* kParamKeys[] = {"downloadtype", "taskid",  "bbq",    "zip",         "date",
                                      "userid",       "btype",   "recursive", "includeself", "option",
                                      "users",        "reports", "fn",     "datasetname", "includeUnsubmitBbh",
                                      "client"};

}  // namespace

void DownloadParamToMap(const TDownLoadDataParam& p, core::TStringMap* map) {
  const std::pair<const char*, std::string> pairs[] = {
      {"downloadtype", p.downloadtype}, {"taskid", p.taskid},       {"bbq", p.bbq},
      {"zip", Bool(p.zip)},             {"date", p.date},           {"userid", p.userid},
      {"btype", p.btype},               {"recursive", Bool(p.recursive)},
      {"includeself", Bool(p.includeself)}, {"option", p.option},   {"users", p.users},
      {"reports", p.reports},           {"fn", p.fn},               {"datasetname", p.datasetname},
      {"includeUnsubmitBbh", Bool(p.includeUnsubmitBbh)},           {"client", p.client}};
  for (const auto& [name, value] : pairs) map->setValue(name, value);
}

TDownLoadDataParam MapToDownloadParam(const core::TStringMap& map) {
  TDownLoadDataParam p;
  auto text = [&](const char* name) { return map.getValueDef(name, ""); };
  auto flag = [&](const char* name) { return map.getValueDef(name, "") == "true"; };
  p.downloadtype = text("downloadtype");
  p.taskid = text("taskid");
  p.bbq = text("bbq");
  p.zip = flag("zip");
  p.date = text("date");
  p.userid = text("userid");
  p.btype = text("btype");
  p.recursive = flag("recursive");
  p.includeself = flag("includeself");
  p.option = text("option");
  p.users = text("users");
  p.reports = text("reports");
  p.fn = text("fn");
  p.datasetname = text("datasetname");
  p.includeUnsubmitBbh = flag("includeUnsubmitBbh");
  p.client = text("client");
  // What no field holds still goes with the request: the single download of a batch needs its
  // list of units.
  for (int i = 0; i < map.count(); ++i) {
    const std::string name = map.getValueName(i);
    if (std::find(std::begin(kParamKeys), std::end(kParamKeys), name) == std::end(kParamKeys))
      p.more.emplace_back(name, map.getValue(i));
  }
  return p;
}

std::string GetDataPackageDir() { return core::GetBaseWorkFolder() + "datapkg"; }

TNewDownloadData::TNewDownloadData(TRpServer& server, const core::TStringMap& request,
                                   std::string datasetName, std::string partsFolder,
                                   std::string targetFile, std::string taskId)
    : server_(&server),
      request_(std::make_unique<core::TStringMap>("\r\n", "=")),
      partsFolder_(std::move(partsFolder)),
      targetFile_(std::move(targetFile)),
      taskId_(std::move(taskId)),
      partLimit_(kDefaultPartLimit) {
  request_->merge(request);
  request_->setValue("taskid", taskId_);
  datasetName_ = !datasetName.empty() ? datasetName : !server.DatasetName().empty() ? server.DatasetName() : "main";
  if (request_->getValueDef("datasetname", "").empty()) request_->setValue("datasetname", datasetName_);
  request_->remove("fn");
  server.SetProgress(nullptr);
}

TNewDownloadData::~TNewDownloadData() = default;

bool TNewDownloadData::CheckDownload() {
  if (!NewProtocol) return false;
  if (request_->getValueDef("client", "") == "plugin") return true;
  return CheckJobPaths(*server_, std::string(kJobPath) + "checkdownload", *request_,
                       "校验用户是否合法下载时出错!", &partLimit_);
}

bool TNewDownloadData::TakePayload(const std::string& payload) {
  if (payload.empty()) return false;
  vcl::DeleteFile(targetFile_);
  core::str2file(payload, targetFile_);
  return true;
}

void TNewDownloadData::Download(core::IProgress* progress) {
  if (!CheckDownload() || !server_->DownloadSourcePath().empty()) {
    TDownLoadDataParam param = MapToDownloadParam(*request_);
    param.fn = targetFile_;
    {
      TServerProgressLoan loan(*server_, progress);
      server_->DownloadData(param);
    }
    JobLog(progress, server_->LastMessage());
    return;
  }
  const std::string path = std::string(kJobPath) + "download";
  core::TStringMap fields("\r\n", "=");
  fields.merge(*request_);
  fields.setValue("progressguid", "");
  fields.setValue("guid", "");
  const TJobReply reply = SendJobRequest(*server_, path, fields);
  if (!reply.Ok() && server_->Session().Cancelled()) core::RaiseCancel();
  if (!reply.Ok()) throw core::Exception(reply.status + "\r\n" + path);
  progressGuid_ = reply.Pair("progressguid");
  packageGuid_ = reply.Pair("guid");
  if (progressGuid_.empty())
    throw core::Exception("下载数据返回progressguid为空\r\n" + reply.pairs->tostring());
  if (packageGuid_.empty()) throw core::Exception("下载数据返回guid为空\r\n" + reply.pairs->tostring());
  if (reply.Pair("hasdata") == "true" && reply.Pair("splitpkg") != "true" && TakePayload(reply.payload))
    return;
  try {
    PollPacking(progress);
  } catch (const core::Exception& e) {
    if (core::IsCancel(e)) throw;
    throw core::Exception(kPollFailed + e.message());
  }
  if (vcl::FileExists(targetFile_) || !parts_) return;
  FetchParts(progress);
}

void TNewDownloadData::PollPacking(core::IProgress* progress) {
  JobState(progress, "正在查询数据打包的情况.......");
  const std::string path = std::string(kJobPath) + "query";
  for (int round = 0;; ++round) {
    if (round >= MaxPollRounds) throw core::Exception("查询数据打包状态超时!");
    const bool stop = progress && progress->IsCancelled();
    const TJobReply reply = Query(stop);
    if (!reply.Ok() && server_->Session().Cancelled()) {
      // She stopped the wait while a poll was on its way: the job is asked to stop by one more
      // poll, whose answer changes nothing here.
      if (!stop) Query(true);
      core::RaiseCancel();
    }
    // Her stop ends the download whatever the job answered, or if its answer was lost: nothing
    // the server holds changes by it.
    if (stop) core::RaiseCancel();
    if (!reply.Ok()) throw core::Exception(reply.status + "\r\n" + path);
    const std::string state = reply.Pair("status");
    ShowPacking(progress, reply);
    if (state.rfind("OK", 0) == 0) {
      JobState(progress, "数据打包完成!");
      const bool hasData = reply.Pair("hasdata") == "true";
      const std::string total = reply.Pair("total");
      // Packed, and nothing to pack: no data, and the caller finds no file.
      if (!hasData && (total.empty() || total == "0")) return;
      if (!hasData || reply.Pair("splitpkg") == "true") {
        const int total = reply.pairs->getInt("total", -1);
        const long double size = reply.pairs->getFlt("totalsize", -1);
        // Every part holds at least one byte and at most the part limit.
        if (total < 1 || size < total || size > static_cast<long double>(total) * partLimit_)
          throw core::Exception("下载分包失败!");
        parts_ = std::make_unique<TFilePakagePorcess>(packageGuid_, total, static_cast<int64_t>(size),
                                                      partLimit_, targetFile_, partsFolder_);
      } else if (TakePayload(reply.payload)) {
        JobState(progress, "数据包下载完成!");
      }
      return;
    }
    if (state.rfind("EXCEPTION", 0) == 0) {
      JobLog(progress, reply.payload);
      JobState(progress, "数据打包终止!");
      throw core::Exception(reply.Pair("msg"));
    }
    if (state == "CANCEL") core::RaiseCancel();
    if (state.rfind("PROCESSING", 0) != 0)
      throw core::Exception("未知的状态:" + (state.empty() ? std::string("(无)") : state));
    // The pause in slices, the windows' messages worked between them: the wait is drawn and
    // her stop is read at once.
    for (int waited = 0; waited < PollPauseMs && !(progress && progress->IsCancelled()); waited += kPollSliceMs) {
      if (progress) progress->ProcessMessages();
      usleep(static_cast<useconds_t>(std::min(kPollSliceMs, PollPauseMs - waited)) * 1000);
    }
  }
}

TJobReply TNewDownloadData::Query(bool cancel) {
  // Her stop covers the wait for its own poll: a server that holds that poll past the moment a
  // wait would show has it dropped, rather than her waiting on it again. Requests of other
  // threads wait as before.
  std::optional<TWaitViewSwap> stopped;
  if (cancel) stopped.emplace();
  core::TStringMap fields("\r\n", "=");
  fields.setValue("taskid", taskId_);
  fields.setValue("progressguid", progressGuid_);
  fields.setValue("guid", packageGuid_);
  fields.setValue("cancel", cancel ? "true" : "false");
  return SendJobRequest(*server_, std::string(kJobPath) + "query", fields);
}

void TNewDownloadData::FetchParts(core::IProgress* progress) {
  parts_->OnDownloadPart = [this](core::TStringMap& part, const std::string& file,
                                  std::string* status, std::string* message) {
    server_->RequestToFile("client/downloadfile.do?act=download", part, "", file, status, message);
  };
  if (!parts_->DownloadParts(progress)) throw core::Exception("下载分包失败!");
  if (!parts_->Merge(progress)) throw core::Exception("拆分包合并失败!");
  parts_->Package().DeleteParts();
}

}  // namespace tw::server
