// Tasks and code groups: the task list, a task's package, the code tables.
#include "report_server.h"

#include <httplib.h>

#include "reply_forms.h"
#include "request_fields.h"
#include "server/packages/publication_field.h"

namespace report_server {
namespace {

// The group text with only the codes under topCode in its content (topCode itself only when
// includeSelf); the text unchanged without a top code.
std::string NarrowCodeGroup(const std::string& group, const std::string& topCode,
                            bool includeSelf) {
  if (topCode.empty()) return group;
  std::string out;
  bool inContent = false;
  size_t pos = 0;
  while (pos < group.size()) {
    size_t eol = group.find('\n', pos);
    if (eol == std::string::npos) eol = group.size() - 1;
    std::string line = group.substr(pos, eol + 1 - pos);
    pos = eol + 1;
    std::string bare = line.substr(0, line.find_last_not_of("\r\n") + 1);
    if (bare == "<content>") inContent = true;
    else if (bare == "</content>") inContent = false;
    else if (inContent) {
      std::string code = bare.substr(0, bare.find('\t'));
      if (code.compare(0, topCode.size(), topCode) != 0) continue;
      if (code == topCode && !includeSelf) continue;
    }
    out += line;
  }
  return out;
}
}  // namespace

void ReportServer::ListTask(const httplib::Request& req, httplib::Response& res) {
  std::string refusal;
  std::optional<Session> asker = FindSession(req);
  if (!asker) {
    const std::optional<Account> account = CheckLogin(req, "pw", &refusal);
    if (!account) {
      Answer(res, Reply("FAIL", refusal));
      return;
    }
    asker = Session{account->id, {}, {}};
  }
  std::string guid = Field(req, "guid"), major = Field(req, "majorVersion");
  std::string payload;
  const std::shared_ptr<const std::vector<TaskEntry>> tasks = store_->Tasks();
  for (const TaskEntry& task : *tasks) {
    auto value = [&](const char* key) {
      auto it = task.fields.find(key);
      return it == task.fields.end() ? std::string() : it->second;
    };
    // A task whose file cannot be looked at is judged by what was read of it last, if anything.
    const bool known = task.unreadable.empty() || !task.fields.empty();
    if (known && !guid.empty() && value("guid") != guid) continue;
    if (known && !major.empty() && value("majorVersion") != major) continue;
    // A task the account has no unit in is none of its business: not even its caption.
    if (ReachedUnits(*asker, task.id).empty()) continue;
    // Hers and unreadable: the list cannot be told whole (never as the task withdrawn).
    if (!task.unreadable.empty()) throw UnreadableTask(task.unreadable);
    payload.append("<task>\r\nid=").append(task.id).append("\r\n");
    for (const auto& [key, v] : task.fields)
      if (key != "id") payload.append(key).append("=").append(v).append("\r\n");
    // What a package built on this publication names it by.
    if (!switches_.For("*").older)
      payload.append(tw::server::kListedPackageField).append("=").append(store_->PackageDigest(task.id)).append("\r\n");
    payload.append("</task>\r\n");
  }
  Answer(res, Reply("OK", {}, payload));
}

void ReportServer::DownloadTask(const httplib::Request& req, httplib::Response& res) {
  if (!FindSession(req)) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  auto package = store_->TaskPackage(Field(req, "taskid"));
  if (!package) {
    Answer(res, Reply("FAIL", "找不到任务:" + Field(req, "taskid")));
    return;
  }
  Answer(res, Reply("OK", {}, *package));
}

void ReportServer::ListCodes(const httplib::Request& req, httplib::Response& res) {
  std::string refusal;
  if (!FindSession(req) && !CheckLogin(req, "pwd", &refusal)) {
    Answer(res, Reply("FAIL", refusal));
    return;
  }
  std::string payload;
  if (Field(req, "op") == "listall") {
    for (const std::string& name : store_->CodeGroups()) payload += name + "\r\n";
  } else {
    auto group = store_->CodeGroup(Field(req, "code"));
    if (!group) {
      Answer(res, Reply("FAIL", "找不到代码组:" + Field(req, "code")));
      return;
    }
    payload = NarrowCodeGroup(*group, Field(req, "topcode"), Field(req, "includeself") == "true");
  }
  if (Field(req, "zip") == "true") Answer(res, Reply("OK", {}, Deflate(payload), "format=zip"));
  else Answer(res, Reply("OK", {}, payload));
}

}  // namespace report_server
