// Large cell files: read out in announced parts, and filed from joined uploads.
#include "report_server.h"

#include <httplib.h>

#include <cstdlib>
#include <cstdio>

#include "random_ids.h"
#include "reply_forms.h"
#include "request_fields.h"
#include "request_log.h"

namespace report_server {

// Reads a large cell file "out of the database" and announces its parts in the message.
void ReportServer::ReadStreamData(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  std::optional<std::string> path =
      store_->CellFilePath(Field(req, "taskid"), Field(req, "rpt"), Field(req, "fieldname"),
                           Field(req, "bbq"), Field(req, "userid"), Field(req, "btype"));
  long long partSize = std::atoll(Field(req, "subpkgsize").c_str());
  std::optional<CellFileParts::Announcement> a;
  if (path) a = cellFileParts_.Offer(session->userId, *path, partSize > 0 ? static_cast<size_t>(partSize) : 5242880);
  if (!a) {
    Answer(res, Reply("FAIL", "没有找到大字段数据!"));
    return;
  }
  // The announcement's pairs are read as one line of "key=value;" pairs.
  Answer(res, Reply("OK", PairText({{"pkgguid", a->guid}, {"total", std::to_string(a->total)},
                                    {"totalsize", std::to_string(a->totalSize)}},
                                   PairForm::kOneLine)));
}

// One part of an announced package, the index asked as "lackpkgindexs".
void ReportServer::DownloadFile(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (Field(req, "act") != "download" || !session) {
    Answer(res, Reply("FAIL", "不支持的请求!"));
    return;
  }
  if (Field(req, "cancel") == "true") {
    Answer(res, Reply("OK", JobPairs({{"status", "CANCEL"}})));
    return;
  }
  const std::string index = Field(req, "lackpkgindexs");
  bool splitting = false;
  std::optional<std::string> part;
  if (!index.empty() && index.size() < 10 &&
      index.find_first_not_of("0123456789") == std::string::npos)
    part = cellFileParts_.Part(session->userId, Field(req, "guid"), std::atoi(index.c_str()), &splitting);
  if (!part) {
    Answer(res, Reply("FAIL", "找不到分包:" + index));
    return;
  }
  if (splitting) {
    Answer(res, Reply("OK", JobPairs({{"status", "SPLITING"}})));
    return;
  }
  const std::string message = JobPairs({{"status", "SPLITED"}, {"index", std::to_string(std::atoi(index.c_str()))}});
  if (Field(req, "zip") == "true") Answer(res, Reply("OK", message, Deflate(*part), "format=zip"));
  else Answer(res, Reply("OK", message, *part));
}

// A large cell file whose parts were joined ("pkgguid") goes into the unit record's field.
void ReportServer::UploadCellFile(const httplib::Request& req, httplib::Response& res) {
  const std::string path = "client/uploadstreamdata.do";
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", Failure(path, kNoSession)));
    return;
  }
  const std::string guid = Field(req, "pkgguid");
  std::optional<std::string> bytes = partUploads_.TakeJoined(session->userId, guid);
  if (!bytes) {
    // The request that took the joined file, sent again (its reply lost), is answered as it was.
    std::optional<std::string> kept = partUploads_.KeptReply(session->userId, guid, PartUploads::Asked::kTake);
    Answer(res, kept ? *kept : Reply("FAIL", Failure(path, "找不到大字段数据包!")));
    return;
  }
  std::string reply;
  try {
    if (!store_->SaveCellFile(Field(req, "taskid"), Field(req, "rpt"), Field(req, "fieldname"),
                              Field(req, "bbq"), Field(req, "userid"), Field(req, "btype"), *bytes))
      reply = Reply("FAIL", Failure(path, "大字段的位置不正确!"));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cell file not stored: %s\n", OneLine(e.what()).c_str());
    reply = Reply("FAIL", Failure(path, "服务器保存数据失败!"));
  }
  if (reply.empty())
    reply = Reply("OK", JobPairs({{"status", "OK"}, {"progressguid", RandomGuid()},
                                  {"submittime", NowText()}, {"msg", "大字段已保存"}}));
  partUploads_.KeepReply(session->userId, guid, PartUploads::Asked::kTake, reply);
  Answer(res, reply);
}

}  // namespace report_server
