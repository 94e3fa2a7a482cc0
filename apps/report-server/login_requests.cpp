// Log-ins, sessions and log-outs.
#include "report_server.h"

#include <httplib.h>

#include <cmath>
#include <cstdio>

#include "connection_guard.h"
#include "reply_forms.h"
#include "request_fields.h"
#include "request_log.h"
#include "server/device_token_field.h"

namespace report_server {

std::optional<Session> ReportServer::FindSession(const httplib::Request& req, std::string* id) {
  for (const std::string& cookie : CookieValues(req, kCookie)) {
    std::optional<Session> session = sessions_.Find({cookie});
    if (!session) continue;
    // A credential that cannot be read tells nothing of the password: the request is refused
    // and every session of the account lives on.
    std::string credential;
    try {
      credential = store_->Credential(session->userId);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s %s\n", NowText().c_str(), OneLine(e.what()).c_str());
      throw Refusal(kAccountUnreadable);
    }
    if (credential != session->credential) {
      sessions_.CloseStale(session->userId, credential);
      continue;
    }
    if (id) *id = cookie;
    return session;
  }
  return std::nullopt;
}

std::optional<Account> ReportServer::CheckLogin(const httplib::Request& req, const char* passwordField,
                                                std::string* refusal) {
  const std::string id = Field(req, "id");
  // A device where she logged in before is slowed by its own failures only.
  const LoginThrottle::Attempt attempt =
      throttle_.Admit(id, req.remote_addr, devices_.Check(Field(req, tw::server::kDeviceTokenField), id));
  if (attempt.wait > 0) {
    *refusal = "登录失败次数过多,请" + std::to_string(static_cast<long long>(std::ceil(attempt.wait))) + "秒后再试!";
    return std::nullopt;
  }
  std::optional<Account> account;
  try {
    account = store_->CheckPassword(id, Field(req, passwordField));
  } catch (...) {
    throttle_.Failed(attempt);
    throw;
  }
  if (!account) {
    throttle_.Failed(attempt);
    *refusal = "用户名或密码错误!";
    return account;
  }
  throttle_.Succeeded(attempt);
  // Her connection is hers from now on: a crowd at her address never counts it among its own.
  CarriesAccount(account->id);
  // Sessions opened under an older password end with the first login under the new one.
  sessions_.CloseStale(account->id, account->credential);
  return account;
}

void ReportServer::LoginTask(const httplib::Request& req, httplib::Response& res) {
  std::string refusal;
  auto account = CheckLogin(req, "pw", &refusal);
  if (!account) {
    Answer(res, Reply("FAIL", refusal));
    return;
  }
  const std::string taskId = Field(req, "taskid");
  const Session session{account->id, taskId, Field(req, "group"), account->credential};
  // A task is logged in to only by an account with a unit in it: to any other it is one there is
  // not.
  if (!taskId.empty()) CheckAsked(session, {{taskId, {}}}, PublishedTask());
  std::string id = sessions_.Open(session);
  // Over HTTPS the cookie never goes out on a plain connection.
  const bool https = !options_.certFile.empty() && !options_.keyFile.empty();
  res.set_header("Set-Cookie", std::string(kCookie) + "=" + id + "; Path=/; HttpOnly" + (https ? "; Secure" : ""));
  // Her program keeps the token and sends it with its later logins.
  Answer(res, Reply("OK", {}, {}, std::string(tw::server::kDeviceTokenField) + "=" + devices_.Issue(account->id)));
}

void ReportServer::GetLoginInfo(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  auto account = store_->FindAccount(session->userId);
  if (!account) {
    Answer(res, Reply("FAIL", "用户不存在!"));
    return;
  }
  // Every field of the user but the password.
  std::string info = "taskid=" + session->taskId + "\r\ngroupname=" + session->group +
                     "\r\nid=" + account->id + "\r\ntp=" + account->tp +
                     "\r\ncurbbhid=" + Field(req, "bbhid") + "\r\ncurbbhtype=" +
                     Field(req, "btype") + "\r\ntitle=" + account->title + "\r\nname=" +
                     account->name + "\r\ndepartment=" + account->department + "\r\n";
  Answer(res, Reply("OK", {}, info));
}

void ReportServer::NeedRelogin(const httplib::Request& req, httplib::Response& res) {
  res.set_content(FindSession(req) ? "ok" : "need", "text/plain");
}

void ReportServer::LoginOut(const httplib::Request& req, httplib::Response& res) {
  sessions_.Close(CookieValues(req, kCookie));
  // A session's locks end with it.
  locks_.Release(CookieValues(req, kCookie));
  Answer(res, Reply("OK"));
}

}  // namespace report_server
