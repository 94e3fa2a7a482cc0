// TRpServer: login, login information and the task list.
#include "core/exception.h"
#include "core/key_value.h"
#include "core/net_functions.h"
#include "core/string_map.h"
#include "platform/vcl/memory_stream.h"
#include "server/device_token_field.h"
#include "server/device_tokens.h"
#include "server/http/http_session.h"
#include "server/payload_lines.h"
#include "server/rp_server.h"
#include "server/server_result.h"
#include "server/packages/publication_field.h"

namespace tw::server {
namespace {

// Turns the lines of one task block into a record. Missing keys are no error: texts become empty,
// flags false and BbqType 0.
TServerTaskInfo ReadTask(const std::string& block) {
  core::TStringMap map("\r\n", "=");
  map.mergeStr(block);
  TServerTaskInfo t;
  t.id = map.getValueDef("id", "");
  t.caption = map.getValueDef("caption", "");
  t.group = map.getValueDef("group", "");
  t.guid = map.getValueDef("guid", "");
  // Blanks around the two version numbers are removed, while the other texts are taken as they
  // come.
  t.majorVersion = TrimBlanks(map.getValueDef("majorVersion", ""));
  t.minorVersion = TrimBlanks(map.getValueDef("minorVersion", ""));
  t.publishDate = map.getValueDef("publishDate", "");
  t.publisher = map.getValueDef("publisher", "");
  t.packageDigest = map.getValueDef(kListedPackageField, "");
  // Narrowed to one byte, so values outside 0 to 255 wrap: 257 would become 1.
  t.BbqType = static_cast<unsigned char>(map.getInt("BbqType", 0));
  // Just the exact text "true" sets a flag; "1", "True" or a missing key count as false.
  auto flag = [&](const char* key) { return map.getValueDef(key, "") == "true"; };
  t.outofdate = flag("outofdate");
  t.canUploadSub = flag("canUploadSub");
  t.hzhcanviewDoc = flag("hzhcanviewDoc");
  t.jchcanviewDoc = flag("jchcanviewDoc");
  t.hzhcanPublishDoc = flag("hzhcanPublishDoc");
  t.jchcanPublishDoc = flag("jchcanPublishDoc");
  return t;
}

// "<task>" blocks of key=value lines.
TServerTasks ParseTasks(const std::string& payload) {
  TServerTasks tasks;
  std::string block;
  bool inside = false;
  // Lines outside a block are ignored. A new "<task>" drops what an unfinished block had
  // collected, and a block without "</task>" yields no task. An empty block still yields one, with
  // the default values.
  ForEachLine(payload, [&](const std::string& line) {
    if (line == "<task>") {
      inside = true;
      block.clear();
    } else if (line == "</task>" && inside) {
      inside = false;
      tasks.push_back(ReadTask(block));
    } else if (inside) {
      block += line + "\r\n";
    }
  });
  return tasks;
}

}  // namespace

// Logs in to a task or a group, then fetches the login information, and only then stores id,
// password and the logged-in mark. If a step throws, these last assignments do not happen, though
// GetLoginInfo may already have changed other fields.
void TRpServer::Login(std::string_view id, std::string_view userId, std::string_view password,
                      bool taskLogin, std::string_view userType) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField(taskLogin ? "taskid" : "group", id);
  r.AddField("id", userId);
  if (!userType.empty()) r.AddField("tp", userType);
  r.AddField("pw", password);
  // Her device as this server knows it from her logins before: kept by the address the program
  // speaks to, the one key a start knows before the server has said who it is.
  const std::string account(userId), token = KeptDeviceToken(AddressKey(), account);
  if (!token.empty()) r.AddField(kDeviceTokenField, token);
  // The password goes in the body, never in a URL.
  r.SetMethod("POST");
  Send("client/logintask.jsp");
  // A token is stored only if the reply's option text holds one, under the same address and
  // account it is looked up with at the next login.
  if (std::string given; core::loadValue(result_->Option(), kDeviceTokenField, &given))
    KeepDeviceToken(AddressKey(), account, given);
  // The login information is asked with what was stored before; the new task (or group) is
  // stored after it, so that it wins over what the information says.
  GetLoginInfo("", "", "", "", false);
  // Of task and group one is set and the other emptied, so a value left from an earlier login
  // cannot be sent along with the new one.
  taskId_ = taskLogin ? std::string(id) : std::string();
  groupName_ = taskLogin ? std::string() : std::string(id);
  // Kept because Relogin needs it to log in again without asking the user.
  password_ = password;
  loggedIn_ = true;
}

// The task form of Login; Relogin uses it with the stored values.
void TRpServer::LoginTask(std::string_view taskId, std::string_view userId,
                          std::string_view password, std::string_view userType) {
  Login(taskId, userId, password, true, userType);
}

// Asks the server who is logged in and merges the answer into the fields. With a cookie name it
// first sets the session cookie, so a login made elsewhere can be taken over. An answer without a
// user id throws.
void TRpServer::GetLoginInfo(std::string_view cookieName, std::string_view cookieValue,
                             std::string_view unitId, std::string_view unitType,
                             bool takePassword) {
  if (!cookieName.empty()) session_->SetSessionCookie(cookieName, cookieValue);
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("taskid", taskId_);
  r.AddField("groupname", groupName_);
  r.AddField("bbhid", unitId);
  r.AddField("btype", unitType);
  Send("client/getlogininfo.jsp");
  std::string payload = PayloadText(*reply_);
  // The pairs come CR LF separated, or LF separated when the payload holds no CR LF.
  std::string sep = payload.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  core::TStringMap info(sep, "=");
  info.mergeStr(payload);
  // A key that is missing leaves the field alone, while a key with an empty value empties it.
  auto take = [&](const char* key, std::string* field) {
    if (info.exists(key)) *field = info.getValueDef(key, "");
  };
  take("taskid", &taskId_);
  take("groupname", &groupName_);
  take("id", &userId_);
  take("tp", &userType_);
  take("curbbhid", &curBbhId_);
  take("curbbhtype", &curBbhType_);
  // Login passes false here, so a password in the answer does not replace the stored one.
  if (takePassword) take("pw", &password_);
  take("title", &userTitle_);
  take("name", &userName_);
  take("department", &department_);
  // The map receives the pairs of the answer whether or not a field exists for them. It is not
  // cleared before, so entries from earlier answers stay unless their key comes again.
  for (int i = 0; i < info.count(); ++i) loginMap_->setValue(info.getValueName(i), info.getValue(i));
  // A missing id and an empty one both mean that there is no login. The check comes last, so the
  // fields above have already taken their values when this throws.
  if (info.getValueDef("id", "").empty()) {
    throw core::Exception("登陆失败！无法获得用户登陆信息\r\nSESSIONNAME:" + std::string(cookieName) +
                          "\r\nSESSIONVALUE:" + std::string(cookieValue) + "\r\n" + "可能是超时!");
  }
}

// Asks whether the session has to be renewed; a text containing "need" anywhere means yes.
bool TRpServer::NeedRelogin() {
  try {
    // The request object is shared, so the fields of the request before would otherwise be sent
    // along.
    session_->Request().Clear();
    std::string text = session_->requestPageStr(core::CombineUrl(GetBaseUrl(), "client/needrelogin.jsp"));
    return text.find("need") != std::string::npos;
  } catch (const std::exception& e) {
    // The user's cancel ends what asked; any other failure means no new login.
    if (core::IsCancel(e)) throw;
    return false;
  }
}

// Lets this object work in the login of another one by taking its cookies and the user's
// descriptive data. Task, group, user id and password are not copied, so Relogin here still uses
// this object's own. Do not pass the object itself: clearing the map would empty the source.
void TRpServer::TakeLoginInformation(const TRpServer& other) {
  cookies_ = other.cookies_;
  session_->SetCookieJar(cookies_);
  userType_ = other.userType_;
  userName_ = other.userName_;
  userTitle_ = other.userTitle_;
  department_ = other.department_;
  loginMap_->clear();
  for (int i = 0; i < other.loginMap_->count(); ++i)
    loginMap_->setValue(other.loginMap_->getValueName(i), other.loginMap_->getValue(i));
}

void TRpServer::Relogin() {
  // Copies: logging in rewrites the fields they come from while it still reads them.
  const std::string taskId = taskId_, userId = userId_, password = password_, userType = userType_;
  LoginTask(taskId, userId, password, userType);
}

// Ends the session on the server and ignores failures, so it can be called when the connection is
// already gone. The stored user id and password stay.
void TRpServer::LoginOut() {
  if (!loggedIn_) return;
  // Reset before the request, so a second call does nothing even if this one fails.
  loggedIn_ = false;
  try {
    session_->Request().Clear();
    Send("client/loginout.jsp");
  } catch (const std::exception&) {
  }
}

// Fetches the task list, replaces tasks_ with it and returns whether it holds a task. An empty
// list leaves first untouched, and first may be null.
bool TRpServer::ListTask(std::string_view userId, std::string_view password,
                         std::string_view guid, std::string_view majorVersion, bool noTaskLevel,
                         std::string_view clientType, TServerTaskInfo* first) {
  THttpRequest& r = session_->Request();
  r.Clear();
  // User id and password go in the body, not in the URL's query.
  r.AddField("id", userId);
  r.AddField("pw", password);
  if (const std::string token = KeptDeviceToken(AddressKey(), std::string(userId)); !token.empty())
    r.AddField(kDeviceTokenField, token);
  r.AddField("guid", guid);
  r.AddField("majorVersion", majorVersion);
  if (noTaskLevel) r.AddField("notasklevel", "true");
  if (!clientType.empty()) r.AddField("clientType", clientType);
  r.SetMethod("POST");
  Send("client/listtask.jsp");
  // Assigned after Send, so the former list remains for FindTask when the request throws.
  tasks_ = ParseTasks(PayloadText(*reply_));
  if (!tasks_.empty() && first) *first = tasks_.front();
  return !tasks_.empty();
}

// Looks only in the list kept by the last ListTask and asks no server. A null info turns it into a
// plain test, and on a miss info stays as it was.
bool TRpServer::FindTask(std::string_view taskId, TServerTaskInfo* info) const {
  for (const TServerTaskInfo& t : tasks_) {
    if (t.id != taskId) continue;
    if (info) *info = t;
    return true;
  }
  return false;
}

// Tries the kept list by task id first. On a miss the key is read as guid and major version and
// the server is asked, which replaces the kept list; info then receives the first task listed.
bool TRpServer::GetTaskInfo(std::string_view taskKey, std::string_view clientType,
                            std::string_view userId, std::string_view password,
                            TServerTaskInfo* info) {
  if (FindTask(taskKey, info)) return true;
  size_t dot = taskKey.find('.');
  // Split at the first dot: "abc.2" gives guid "abc" and major version "2", and "abc.2.1" gives
  // "2.1". Without a dot substr takes the whole key as guid and the version is empty.
  std::string_view guid = taskKey.substr(0, dot);
  std::string_view major = dot == std::string_view::npos ? std::string_view() : taskKey.substr(dot + 1);
  return ListTask(userId, password, guid, major, false, clientType, info);
}

// Stores the task's package in targetFile and returns the option text of the reply. A reply
// without payload throws before SavePayload is called.
std::string TRpServer::DownloadTask(std::string_view taskId, std::string_view clientType,
                                    std::string_view file, std::string_view targetFile) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("taskid", taskId);
  // Two different fields whose names differ only in case: this one is fixed, the next carries the
  // caller's client type.
  r.AddField("clienttype", "brelkin");
  r.AddField("clientType", clientType);
  if (!file.empty()) r.AddField("file", file);
  Send("client/downloadtask.jsp");
  if (reply_->Size() <= reply_->Position()) throw core::Exception("failed to download task!");
  SavePayload(*reply_, *result_, targetFile);
  return result_->Option();
}

}  // namespace tw::server
