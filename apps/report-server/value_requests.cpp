// Questions answered from kept values: cell values, server values, log-in details, sums, the unit list.
#include "report_server.h"

#include <httplib.h>

#include <map>

#include "reply_forms.h"
#include "request_fields.h"
#include "value_answers.h"

namespace report_server {

// The request lines travel as the one text file of a zip archive; the reply has one line per
// request line, its stored value or an empty line.
void ReportServer::ListCellValue(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const std::optional<std::string> asked = CellRequestLines(req);
  if (!asked) {
    Answer(res, Reply("FAIL", "请求包格式错误!"));
    return;
  }
  const std::string& lines = *asked;
  const std::map<std::string, std::string> values = store_->CellValues(Field(req, "defaulttaskid"));
  std::string payload;
  size_t pos = 0;
  while (pos < lines.size()) {
    size_t eol = lines.find('\n', pos);
    if (eol == std::string::npos) eol = lines.size();
    std::string line = lines.substr(pos, eol - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto value = values.find(line);
    if (value != values.end()) payload += value->second;
    payload += "\r\n";
    pos = eol + 1;
  }
  Answer(res, Reply("OK", {}, payload));
}

// Server-computed values: one answer line per options text (sent percent-encoded, as clients
// do for a new server).
void ReportServer::QueryServerInfo(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  if (Field(req, "act") != "getservervalues") {
    Answer(res, Reply("FAIL", "不支持的请求!"));
    return;
  }
  Answer(res, Reply("OK", {}, AnswerEachLine(store_->Answers("servervalues", Field(req, "taskid")),
                                             Field(req, "options"), true)));
}

// Login information of the session's user: one value line per asked name, from the user's
// own list, else the account's name, title, department and type.
void ReportServer::QueryLoginInfs(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  std::map<std::string, std::string> values = store_->Answers("logininfs", session->userId);
  if (auto account = store_->FindAccount(session->userId)) {
    values.emplace("name", account->name);
    values.emplace("title", account->title);
    values.emplace("department", account->department);
    values.emplace("tp", account->tp);
  }
  Answer(res, Reply("OK", {}, AnswerEachLine(values, Field(req, "options"), false)));
}

// Child sums: one value line per child-sum key.
void ReportServer::QuerySumChild(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  Answer(res, Reply("OK", {}, AnswerEachLine(store_->Answers("sumchild", Field(req, "taskid")),
                                             Field(req, "options"), false)));
}

// Information-table questions, kept as "action;bbq;userid;btype".
void ReportServer::QueryXxb(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const std::string question = Field(req, "action") + ";" + Field(req, "bbq") + ";" +
                               Field(req, "userid") + ";" + Field(req, "btype");
  const std::map<std::string, std::string> answers = store_->Answers("xxb", Field(req, "taskid"));
  auto found = answers.find(question);
  Answer(res, Reply("OK", {}, found == answers.end() ? std::string() : found->second));
}

// The units the logged-in account reports for in a task (the request's, else the session's):
// units/<task>/<account>.txt, one unit a line as the client reads it (id, name, type and parent
// id, TAB between them). An account without a list has none.
void ReportServer::ListBbhOfUser(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  std::optional<std::string> units = UnitList(*session, req);
  Answer(res, Reply("OK", {}, units ? *units : std::string()));
}

}  // namespace report_server
