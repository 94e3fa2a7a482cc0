// Uploads of data packages: whole, in parts, as a job; and what the server holds of one.
#include "report_server.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "package_records.h"
#include "package_reports.h"
#include "received_package.h"
#include "reply_forms.h"
#include "request_fields.h"
#include "request_log.h"
#include "server/packages/publication_field.h"
#include "server_files.h"

namespace report_server {
namespace {

// What the client of an upload saw of its unit's data: the identity of the package it saw
// ("seenmd5", none when it saw none). A client that sends its open time ("date") tells that it
// saw what it names; the time itself is never compared. An older server judges no publication.
SeenData SeenBy(const httplib::Request& req, const Switches& switches) {
  SeenData seen;
  seen.digest = Field(req, "seenmd5");
  seen.given = !Field(req, "date").empty() || !seen.digest.empty();
  if (!switches.For("*").older) seen.publication = Field(req, tw::server::kPublicationField);
  return seen;
}

// The refusal of a package built on data older than the server holds: the client downloads
// what it has not seen and asks its user.
constexpr const char* kStaleUpload = "在您填报数据期间已有其他人填报了该户数据，请选择合适的处理策略后再上报";
}  // namespace

void ReportServer::UploadData(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const httplib::MultipartFormData* pkg = FileOf(req, "pkg");
  if (!pkg) {
    Answer(res, Reply("FAIL", "没有上报数据包!"));
    return;
  }
  const httplib::MultipartFormData& file = *pkg;
  const ReceivedPackage package = ReadUpload(*session, Field(req, "taskid"), file.content);
  try {
    store_->Receive(Field(req, "taskid"), Field(req, "datasetname"), session->userId, file.filename, package,
                    SeenBy(req, switches_));
  } catch (const StaleUpload&) {
    Answer(res, Reply("FAIL", kStaleUpload));
    return;
  } catch (const OtherPublication&) {
    Answer(res, Reply("FAIL", tw::server::kOtherPublicationRefused));
    return;
  } catch (const UnsettledUpload& e) {
    std::fprintf(stderr, "upload unsettled: %s\n", e.what());
    Answer(res, Reply("FAIL", kUnsettledUpload));
    return;
  } catch (const UnreadableTask&) {
    throw;  // said by the path's wrapper
  } catch (const std::exception& e) {
    std::fprintf(stderr, "upload not stored: %s\n", e.what());
    Answer(res, Reply("FAIL", "服务器保存数据失败!"));
    return;
  }
  Answer(res, Reply("OK", "上报成功!"));
}

// OK when the unit ("bbh") has a stored package of the period and data set.
void ReportServer::HasBbhData(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (Field(req, "act") != "hasbbhdata" || !session) {
    Answer(res, Reply("FAIL", "不支持的请求!"));
    return;
  }
  const std::string unit = Field(req, "bbh");
  // Asked about one package ("md5"): whether the store holds it, whatever came after it, once
  // the account's uploads going now were taken or refused; "unknown" when one still goes.
  if (const std::string md5 = Field(req, "md5"); !md5.empty()) {
    const bool settled = uploadsGoing_.WaitSettled(session->userId, 60000, [this] { return stopping_.load(); });
    const bool held = settled && store_->HoldsPackage(Field(req, "taskid"), Field(req, "datasetname"), unit,
                                                      Field(req, "bbq"), md5);
    Answer(res, Reply("OK", JobPairs({{"heldmd5", settled ? (held ? "true" : "false") : "unknown"}})));
    return;
  }
  const bool has = !unit.empty() && store_->LatestPackage(Field(req, "taskid"), Field(req, "datasetname"), unit,
                                                          Field(req, "bbq"));
  Answer(res, has ? Reply("OK", JobPairs({{"hasdata", "true"}})) : Reply("FAIL", "没有数据!"));
}

// Parts of a package ("act=upload", the part file as "fn"), then the join ("act=query").
void ReportServer::UploadFile(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const Switch s = switches_.For("client/uploadfile.do");
  const std::string act = Field(req, "act"), guid = Field(req, "guid");
  PartUploads::Answer answer;
  if (act == "upload") {
    answer = partUploads_.Upload(session->userId, guid, Field(req, "index"), Field(req, "total"), Field(req, "totalsize"),
                                 Field(req, "fn"), s.lose);
  } else if (act == "query") {
    if (Field(req, "cancel") == "true") answer = partUploads_.Cancel(session->userId, guid);
    else if (!s.join.empty()) answer = {true, {{"guid", guid}, {"status", s.join}, {"msg", "合并被终止"}}, {}};
    else {
      // A join asked again (its reply lost) is answered as it was: its parts are gone by then.
      if (std::optional<std::string> kept = partUploads_.KeptReply(session->userId, guid, PartUploads::Asked::kJoin)) {
        Answer(res, *kept);
        return;
      }
      answer = partUploads_.Join(session->userId, guid);
      const bool joined = std::any_of(answer.pairs.begin(), answer.pairs.end(),
                                      [](const auto& pair) { return pair.first == "status" && pair.second == "COMBINED"; });
      if (answer.ok && joined)
        partUploads_.KeepReply(session->userId, guid, PartUploads::Asked::kJoin, Reply("OK", JobPairs(answer.pairs)));
    }
  } else {
    answer = {false, {}, "不支持的请求!"};
  }
  Answer(res, answer.ok ? Reply("OK", JobPairs(answer.pairs)) : Reply("FAIL", answer.failure));
}

// The submit job: "checkuser" gives the part limit, "upload" takes the package (joined parts
// named by "pkgguid", or the file "fn") and starts a job, "query" reports the job (working
// once, then done; asked to cancel, done, as the package is stored already).
void ReportServer::UploadJob(const httplib::Request& req, httplib::Response& res) {
  const std::string path = "client/uploaddata.do";
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", Failure(path, kNoSession)));
    return;
  }
  const Switch s = switches_.For(path);
  const std::string act = Field(req, "act");
  if (act == "checkuser") {
    Answer(res, Reply("OK", JobPairs({{"status", "OK"},
                                      {"datafilemaxsize", s.partLimit.empty() ? std::string("5242880") : s.partLimit}})));
  } else if (act == "upload") {
    const std::string guid = Field(req, "pkgguid");
    const bool whole = FileOf(req, "fn") != nullptr;
    // Joined parts are taken where no later join reaches them and moved into received/ from
    // there; a whole package is written there. Either is checked on the very bytes kept.
    std::optional<std::string> joined = guid.empty() ? std::nullopt : partUploads_.TakeJoinedFile(session->userId, guid);
    if (!joined && !whole) {
      // The upload that took the joined package, sent again (its reply lost), is answered as it was.
      std::optional<std::string> kept =
          guid.empty() ? std::nullopt : partUploads_.KeptReply(session->userId, guid, PartUploads::Asked::kTake);
      Answer(res, kept ? *kept : Reply("FAIL", Failure(path, "没有上报数据包!")));
      return;
    }
    const std::string reply = TakeUpload(req, *session, joined);
    if (joined) partUploads_.KeepReply(session->userId, guid, PartUploads::Asked::kTake, reply);
    Answer(res, reply);
  } else if (act == "query") {
    const std::string id = Field(req, "progressguid");
    std::optional<Jobs::State> job = jobs_.Query(session->userId, id);
    auto end = [&](const std::string& reply) {
      jobs_.Finish(session->userId, id, reply);
      Answer(res, reply);
    };
    if (!job) {
      Answer(res, Reply("FAIL", Failure(path, "找不到上报任务:" + id)));
    } else if (job->answer) {
      Answer(res, *job->answer);  // asked again: its end was answered already
    } else if (Field(req, "cancel") == "true") {
      end(Reply("OK", JobPairs({{"status", "OK"}, {"max", "2"}, {"pos", "2"}, {"msg", "数据已保存，上报不能取消"}})));
    } else if (!s.submitEnd.empty()) {
      Answer(res, Reply("OK", JobPairs({{"status", s.submitEnd}, {"max", "2"}, {"pos", "1"}, {"msg", "上报被终止"}})));
    } else if (job->queries == 1) {
      Answer(res, Reply("OK", JobPairs({{"status", "PROCESSING"}, {"max", "2"}, {"pos", "1"}, {"log", "正在处理上报数据"}})));
    } else {
      end(Reply("OK", JobPairs({{"status", "OK"}, {"max", "2"}, {"pos", "2"}, {"msg", "上报成功!"}})));
    }
  } else {
    Answer(res, Reply("FAIL", Failure(path, "不支持的请求!")));
  }
}

std::string ReportServer::TakeUpload(const httplib::Request& req, const Session& session,
                                     const std::optional<std::string>& joined) {
  const std::string path = "client/uploaddata.do";
  // What is not kept goes: a refused package is not offered again.
  struct DropUnkept {
    const std::optional<std::string>& file;
    ~DropUnkept() {
      std::error_code ignored;
      if (file) std::filesystem::remove(*file, ignored);
    }
  } drop{joined};
  // A package is read once, where it arrives. A joined file's units are read in place first, so
  // that a file of a unit the sender does not reach is never held; one larger than any package
  // the server reads whole is kept as it is.
  std::error_code unsized;
  const bool large = joined && (std::filesystem::file_size(*joined, unsized) > kReportsReadBytes || unsized);
  std::string joinedBytes;
  std::optional<ReceivedPackage> package;
  try {
    if (joined) CheckReach(session, Field(req, "taskid"), ReceivedFileUnits(*joined));
    if (joined && !large) joinedBytes = ReadFile(*joined);
    if (!large)
      package = ReadUpload(session, Field(req, "taskid"), joined ? joinedBytes : FileOf(req, "fn")->content);
  } catch (const Refusal& refused) {
    return Reply("FAIL", Failure(path, refused.what()));
  } catch (const PackageRefused& refused) {
    return Reply("FAIL", Failure(path, refused.what()));
  }
  Taken taken;
  try {
    const std::string name = joined ? Field(req, "pkgguid") + ".NDT" : FileOf(req, "fn")->filename;
    if (package)
      store_->Receive(Field(req, "taskid"), Field(req, "datasetname"), session.userId, name, *package, SeenBy(req, switches_),
                      &taken);
    else
      store_->ReceiveFile("data", Field(req, "taskid"), Field(req, "datasetname"), session.userId, name, *joined,
                          SeenBy(req, switches_), &taken);
  } catch (const StaleUpload&) {
    return Reply("FAIL", Failure(path, kStaleUpload));
  } catch (const OtherPublication&) {
    return Reply("FAIL", Failure(path, tw::server::kOtherPublicationRefused));
  } catch (const UnsettledUpload& e) {
    // Not kept, and not taken back either: a start may serve it.
    std::fprintf(stderr, "upload unsettled: %s\n", OneLine(e.what()).c_str());
    return Reply("FAIL", Failure(path, kUnsettledUpload));
  } catch (const UnreadableTask& e) {
    std::fprintf(stderr, "upload not judged: %s\n", OneLine(e.what()).c_str());
    return Reply("FAIL", Failure(path, kTaskUnreadable));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "upload not stored: %s\n", OneLine(e.what()).c_str());
    return Reply("FAIL", Failure(path, "服务器保存数据失败!"));
  }
  // A package the server holds already is its sender's: its time is the submission's.
  return Reply("OK", JobPairs({{"status", "OK"}, {"progressguid", jobs_.Start(session.userId)},
                               {"submittime", TimeText(static_cast<time_t>(taken.time))}, {"msg", "数据已收到"}}));
}

}  // namespace report_server
