// Rounding-balance runs.
#include "report_server.h"

#include <httplib.h>

#include <cstdio>
#include <filesystem>

#include "random_ids.h"
#include "reply_forms.h"
#include "request_fields.h"
#include "request_log.h"
#include "server_files.h"

namespace report_server {

// The rounding balance of a unit, its messages in lines: "getdata" keeps the uploaded package ("ndtData") under a new
// process id; "query" answers a balance package holding the balanced data package of the unit
// (balance/<taskid>.NDT under the root when there is one, else the package as sent), only for a
// task the account has a unit in and without the records of units it does not reach;
// "cancel=true" ends the process.
void ReportServer::Balance(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const std::string folder = options_.root + "/balance/";
  const std::string act = Field(req, "act");
  if (act == "getdata") {
    CheckPackageReach(*session, Field(req, "taskid"), Field(req, "ndtData"));
    const std::optional<std::string> id = balanceRuns_.Start(session->userId);
    if (!id) {
      Answer(res, Reply("FAIL", "正在进行的舍位平衡过多,请稍后再试!"));
      return;
    }
    std::filesystem::create_directories(folder);
    WriteFileAtomic(folder + "process-" + *id + ".NDT", Field(req, "ndtData"));
    Answer(res, Reply("OK", "status=PROCESSING\r\nprocessguid=" + *id));
    return;
  }
  const std::string id = Field(req, "processguid");
  const std::string sent = folder + "process-" + id + ".NDT";
  // A run that answered its end answers the same query sent again (its reply lost).
  if (act == "query" && IsGuid(id)) {
    if (std::optional<std::string> answered = balanceRuns_.AnswerOf(session->userId, id)) {
      Answer(res, *answered);
      return;
    }
  }
  if (act != "query" || !IsGuid(id) || !balanceRuns_.Owns(session->userId, id) || !std::filesystem::is_regular_file(sent)) {
    Answer(res, Reply("FAIL", "找不到舍位平衡进程:" + id));
    return;
  }
  // The balanced file is chosen by the task the query names: one the account has a unit in (the
  // route's need).
  const std::string task = Field(req, "taskid");
  // The run ends with this answer, whichever it is (balanced, cancelled, failed): its file goes,
  // the answer is kept for the run (ended outright when none could be made).
  struct EndRun {
    BalanceRuns& runs;
    std::string id, file;
    std::string reply;
    ~EndRun() {
      if (reply.empty()) runs.End(id);
      else runs.Answered(id, std::move(reply));
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
  } end{balanceRuns_, id, sent, {}};
  if (Field(req, "cancel") == "true") {
    end.reply = Reply("OK", "status=CANCEL");
    Answer(res, end.reply);
    return;
  }
  const std::string balanced = folder + Field(req, "taskid") + ".NDT";
  const bool own = IsSafeName(Field(req, "taskid")) && std::filesystem::is_regular_file(balanced);
  // The answer is a balance package: one item for the unit asked about, its balanced values
  // as a data package inside.
  auto attr = [&req](const char* name) {
    const std::string value = Field(req, name);
    return IsSafeName(value) ? value : std::string();  // nothing that could end the tag
  };
  const std::string item = "<dbcItem bbq=" + attr("bbq") + " bbh=" + attr("bbh") + " btype=" + attr("btype") +
                           " taskid=" + attr("taskid") + ">\r\n";
  end.reply = Reply("OK", "status=OK",
                    "<dbc>\r\n" + item + "<ndtdata>\r\n" + ReachedRecords(*session, task, ReadFile(own ? balanced : sent)) +
                        "\r\n</ndtdata>\r\n</dbcItem>\r\n</dbc>\r\n");
  Answer(res, end.reply);
}

}  // namespace report_server
