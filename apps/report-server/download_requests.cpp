// Downloads of data packages: the single download and the download job.
#include "report_server.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "random_ids.h"
#include "reply_forms.h"
#include "request_log.h"
#include "request_fields.h"

namespace report_server {

// The single download of old: the unit's latest package as the payload (a batch: the listed
// units' packages merged).
void ReportServer::DownloadSingle(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", kNoSession));
    return;
  }
  std::optional<AskedFile> package;
  try {
    package = AskedPackage(req, *session);
  } catch (const Refusal& refused) {
    Answer(res, Reply("FAIL", refused.what()));
    return;
  }
  if (!package) {
    Answer(res, Reply("FAIL", "没有数据!"));
    return;
  }
  std::string reply = Reply("OK", "下载成功!", package->bytes);
  package.reset();  // never held twice beside its reply
  Answer(res, std::move(reply));
}

// The latest figures of the units "params" lists (one a line: the unit id, then optionally ","

// The download job: "checkdownload" gives the part limit; "download" answers the unit's latest
// package in the reply when it fits one part, else starts a packing job whose "query" (working
// once, then done) announces the parts that client/downloadfile.do hands out.
void ReportServer::DownloadJob(const httplib::Request& req, httplib::Response& res) {
  const std::string path = "client/downloaddata.do";
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", Failure(path, kNoSession)));
    return;
  }
  const Switch s = switches_.For(path);
  const long long limit = s.partLimit.empty() ? 5242880 : std::max(1LL, std::atoll(s.partLimit.c_str()));
  const std::string act = Field(req, "act");
  if (act == "hasbbhdata") {
    HasBbhData(req, res);
  } else if (act == "checkdownload") {
    Answer(res, Reply("OK", JobPairs({{"status", "OK"}, {"datafilemaxsize", std::to_string(limit)}})));
  } else if (act == "download") {
    std::optional<AskedFile> package;
    try {
      package = AskedPackage(req, *session);
    } catch (const Refusal& refused) {
      Answer(res, Reply("FAIL", Failure(path, refused.what())));
      return;
    }
    if (!package) {
      Answer(res, Reply("FAIL", Failure(path, "没有数据!")));
      return;
    }
    if (static_cast<long long>(package->bytes.size()) <= limit && s.submitEnd.empty()) {
      std::string reply = Reply("OK",
                                JobPairs({{"status", "OK"}, {"hasdata", "true"}, {"splitpkg", "false"},
                                          {"progressguid", RandomGuid()}, {"guid", RandomGuid()}}),
                                s.emptyPackage ? std::string() : package->bytes);
      package.reset();  // never held twice beside its reply
      Answer(res, std::move(reply));
      return;
    }
    std::optional<CellFileParts::Announcement> parts =
        package->path ? cellFileParts_.Offer(session->userId, *package->path, static_cast<size_t>(limit))
                      : cellFileParts_.OfferBytes(session->userId, std::move(package->bytes), static_cast<size_t>(limit));
    if (!parts) {
      Answer(res, Reply("FAIL", Failure(path, "没有数据!")));
      return;
    }
    // The announcement travels with the job: "total" and "totalsize" of the parts.
    const Pairs announced{{"total", std::to_string(parts->total)},
                          {"totalsize", std::to_string(parts->totalSize + (s.shortParts ? 1 : 0))}};
    Answer(res, Reply("OK", JobPairs({{"status", "OK"}, {"hasdata", "false"}, {"splitpkg", "true"},
                                      {"progressguid", jobs_.Start(session->userId, announced)}, {"guid", parts->guid}})));
  } else if (act == "query") {
    const std::string id = Field(req, "progressguid");
    std::optional<Jobs::State> job = jobs_.Query(session->userId, id);
    auto end = [&](const std::string& reply) {
      jobs_.Finish(session->userId, id, reply);
      Answer(res, reply);
    };
    if (!job) {
      Answer(res, Reply("FAIL", Failure(path, "找不到打包任务:" + id)));
    } else if (job->answer) {
      Answer(res, *job->answer);  // asked again: its end was answered already
    } else if (Field(req, "cancel") == "true") {
      std::fprintf(stderr, "%s account %s stopped the packing job %s\n", NowText().c_str(),
                   OneLine(session->userId).c_str(), OneLine(id).c_str());
      end(Reply("OK", JobPairs({{"status", "CANCEL"}})));
    } else if (!s.submitEnd.empty()) {
      Answer(res, Reply("OK", JobPairs({{"status", s.submitEnd}, {"msg", "打包被终止"}})));
    } else if (job->queries == 1) {
      Answer(res, Reply("OK", JobPairs({{"status", "PROCESSING"}, {"log", "正在打包"}})));
    } else {
      Pairs done{{"status", "OK"}, {"hasdata", "false"}, {"splitpkg", "true"}};
      done.insert(done.end(), job->data.begin(), job->data.end());
      end(Reply("OK", JobPairs(done)));
    }
  } else {
    Answer(res, Reply("FAIL", Failure(path, "不支持的请求!")));
  }
}

}  // namespace report_server
