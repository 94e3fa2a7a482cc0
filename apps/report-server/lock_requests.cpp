// Locks of units: their information, and locking and unlocking.
#include "report_server.h"

#include <httplib.h>

#include <algorithm>
#include <map>

#include "reply_forms.h"
#include "request_fields.h"

namespace report_server {

// A unit's lock information ("cmd=loadlockinfo", keyed "bbq;userid;btype") or the lock status
// of the current unit ("cmd=loadlockstatus", keyed "bbq;curbbhid;curbbhtype"), from the answers
// kept under "lockinfo" and "lockstatus"; a unit without one answers FAIL.
void ReportServer::LockInfo(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const std::string cmd = Field(req, "cmd");
  const bool status = cmd == "loadlockstatus";
  if (!status && cmd != "loadlockinfo") {
    Answer(res, Reply("FAIL", "不能识别的命令:" + cmd));
    return;
  }
  const std::string question = status ? Field(req, "bbq") + ";" + Field(req, "curbbhid") + ";" + Field(req, "curbbhtype")
                                      : Field(req, "bbq") + ";" + Field(req, "userid") + ";" + Field(req, "btype");
  const std::map<std::string, std::string> answers =
      store_->Answers(status ? "lockstatus" : "lockinfo", Field(req, "taskid"));
  auto found = answers.find(question);
  if (found == answers.end())
    Answer(res, Reply("FAIL", "没有锁定信息"));
  else
    Answer(res, Reply("OK", {}, found->second));
}

// Locks are held per session: the first live session of the request's cookies. A lock reaches no
// further than the account: no unit named locks each of the account's units, and a unit's children
// are the account's units below it.
void ReportServer::LockData(const httplib::Request& req, httplib::Response& res) {
  std::string sessionId;
  std::optional<Session> session = FindSession(req, &sessionId);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const std::string task = Field(req, "taskid"), bbq = Field(req, "bbq");
  const bool lock = Field(req, "lock") == "true";
  std::vector<std::string> units = SplitUnitList(Field(req, "bbhs"));
  const std::vector<std::string> reached = ReachedUnits(*session, task);
  if (lock && units.empty()) {
    if (reached.empty()) throw Refusal("没有可以锁定的单位!");
    units = reached;
  } else if (Field(req, "lockchildren") == "true") {
    const std::vector<std::string> named = units;
    for (const std::string& unit : reached)
      if (std::find(units.begin(), units.end(), unit) == units.end() &&
          std::any_of(named.begin(), named.end(), [&](const std::string& n) { return unit.rfind(n, 0) == 0; }))
        units.push_back(unit);
  }
  // A lock outlives no session: one that idled out or was pushed out frees its units here.
  locks_.ReleaseEnded([this](const std::string& id) { return sessions_.Alive(id); });
  const std::string refusal = lock ? locks_.Lock(sessionId, task, bbq, units, false)
                                   : locks_.Unlock(sessionId, task, bbq, units);
  Answer(res, refusal.empty() ? Reply("OK") : Reply("FAIL", refusal));
}

}  // namespace report_server
