#pragma once
// TRpServer: the client of one report server. It keeps the address, the login state and the
// user's identity, owns one HTTP session and one reply parser, and offers one operation per
// server path. Every operation clears the request, adds its fields, sends to the normalised
// address plus the path, parses the reply header, fails with the message unless the result is
// "OK", and then uses the payload.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ref.h"
#include "server/server_records.h"

namespace vcl {
class TStream;
class TMemoryStream;
class TStringList;
}
namespace tw::core {
class IProgress;
class TStringMap;
}
namespace inet {
struct CookieJar;
}

namespace tw::server {

class THttpSession;
class TServerResult;

// What the person is told first when the reply to a request that changes what the server holds
// was lost after the request went out whole: the outcome is unknown, never "not done".
inline constexpr const char* kUploadOutcomeUnknown = "没有收到服务器的答复，无法确定数据是否已经上报。";
inline constexpr const char* kOutcomeUnknown = "没有收到服务器的答复，无法确定服务器是否已经执行了该请求。";
// The server's answer when it holds no data of the unit asked about.
inline constexpr const char* kNoUnitData = "没有数据!";
// Raises TReplyLost with the outcome's text, a line break and what failed.
[[noreturn]] void RaiseOutcomeUnknown(const char* outcome, std::string_view failure);

// What a submission's package was built on, told to the server with the upload.
struct TSeenServerData {
  std::string openTime;  // the server's own text of the time the data were opened
  std::string digest;    // the MD5 (hex) of the unit's package last seen on the server
  std::string publication{};  // the MD5 of the task package of the publication it was built on
};

class TRpServer {
 public:
  // Its sessions keep their cookies in a jar of the server's own: another server of the
  // process (another control) never sends, or logs out, this one's login.
  TRpServer();
  // Logs out when logged in.
  ~TRpServer();
  TRpServer(const TRpServer&) = delete;
  TRpServer& operator=(const TRpServer&) = delete;

  // --- address, proxy, state ---
  // A different address or secure flag first resets the state.
  void SetServerUrl(std::string_view url);
  void SetSecure(bool secure);
  const std::string& ServerUrl() const { return url_; }
  bool Secure() const { return secure_; }
  // The address with a trailing "/", a scheme ("https://" when secure and none is given) and,
  // when secure and the host has no port, ":443".
  std::string GetBaseUrl() const;
  static std::string NormalizeUrl(std::string_view url, bool secure);
  // The server as what this machine keeps of it is keyed: what the server says it is, where its
  // replies say so ("server <id>"), else AddressKey.
  std::string ServerKey() const;
  // The address however it was written (scheme and host in small letters, the scheme's own port
  // left out, one closing "/"). Another host text (another address of the same machine) is
  // another server: only the server's own word tells it is not.
  std::string AddressKey() const;
  static std::string KeyOfUrl(std::string_view url, bool secure);
  // The header by which a server tells who it is.
  static constexpr const char* kIdentityHeader = "Tallyweir-Server";
  void SetProxyHost(std::string_view host);
  void SetProxyPort(int port);
  void SetProxyUser(std::string_view user);
  void SetProxyPassword(std::string_view password);
  std::string ProxyHost() const;
  int ProxyPort() const;
  std::string ProxyUser() const;
  std::string ProxyPassword() const;
  void SetExtraHeaders(std::string_view headers);
  bool IsBusy() const;
  void Cancel();
  // A separate session with default settings for the caller.
  std::unique_ptr<THttpSession> NewSession() const;
  // Clears login, task list, progress, identity and dataset, and disconnects.
  void ResetState();
  THttpSession& Session() { return *session_; }

  // The progress display of the running command or job (may be empty).
  void SetProgress(core::Ref<core::IProgress> progress);
  const core::Ref<core::IProgress>& Progress() const { return progress_; }

  // --- login ---
  // Task login (taskOrGroup true: id is a task id) or group login; then reads the login
  // information and marks the server logged in.
  void Login(std::string_view id, std::string_view userId, std::string_view password,
             bool taskLogin, std::string_view userType);
  void LoginTask(std::string_view taskId, std::string_view userId, std::string_view password,
                 std::string_view userType);
  // Reads the current user's login information; a cookie name sets the session cookie first.
  void GetLoginInfo(std::string_view cookieName, std::string_view cookieValue,
                    std::string_view unitId, std::string_view unitType, bool takePassword);
  bool NeedRelogin();
  void Relogin();
  void LoginOut();
  bool LoggedIn() const { return loggedIn_; }

  // --- tasks ---
  // Lists the tasks of the user (all, or the one of guid and major version); copies the first
  // into *first when given; true when the list is not empty.
  bool ListTask(std::string_view userId, std::string_view password, std::string_view guid,
                std::string_view majorVersion, bool noTaskLevel, std::string_view clientType,
                TServerTaskInfo* first);
  bool FindTask(std::string_view taskId, TServerTaskInfo* info) const;
  bool GetTaskInfo(std::string_view taskKey, std::string_view clientType, std::string_view userId,
                   std::string_view password, TServerTaskInfo* info);
  // Writes the task package to the file and answers the reply's option text.
  std::string DownloadTask(std::string_view taskId, std::string_view clientType,
                           std::string_view file, std::string_view targetFile);
  const TServerTasks& Tasks() const { return tasks_; }

  // --- data ---
  void DownloadData(const TDownLoadDataParam& param);
  // seen: what the package was built on, "date" (the open time) and "seenmd5" (the digest of
  // the unit's package last seen on the server), sent when not empty; a server refuses a
  // package built on older data than it holds.
  void UploadData(std::string_view taskId, std::string_view datasetName,
                  std::string_view clientType, std::string_view submitTag,
                  std::string_view packageFile, std::string_view path = {},
                  const TSeenServerData& seen = {});
  void LockData(std::string_view taskId, std::string_view bbq, std::string_view bbhs, bool lock,
                bool lockChildren, bool rec);
  std::string ListPermissionForBbh(std::string_view taskId, std::string_view bbq,
                                   std::string_view bbhId, std::string_view btype,
                                   std::string_view upId, bool hasCellPermission);
  std::string ListPermissionForCurrentTask(std::string_view bbq, std::string_view bbhId,
                                           std::string_view btype, std::string_view upId);
  // Writes the payload (inflated when zipped) to the file; nothing when it is empty.
  void ListCodes(std::string_view path, std::string_view userId, std::string_view password,
                 std::string_view op, std::string_view code, bool listData,
                 std::string_view topCode, bool includeSelf, bool recursive, bool zip,
                 std::string_view targetFile);
  std::string QuerySumChild(std::string_view params);
  std::string QueryXxb(std::string_view taskId, std::string_view bbq, std::string_view userId,
                       std::string_view btype, std::string_view action,
                       const core::TStringMap* extra);
  std::string Balance(std::string_view act, std::string_view taskId, std::string_view bbq,
                      std::string_view processGuid, bool cancel, std::string_view bbh,
                      std::string_view btype, std::string_view adjustToUnit,
                      std::string_view clientType, std::string_view packageFile,
                      std::string_view targetFile);
  void QsData(std::string_view type, std::string_view taskId, std::string_view bbq,
              std::string_view userId, std::string_view btype, std::string_view params,
              std::string_view targetFile);
  // Whether the server holds the unit's data; every failure answers false.
  bool HasBbhData(std::string_view taskId, std::string_view bbq, std::string_view bbh,
                  std::string_view btype, std::string_view datasetName);
  // The same, but only the server's own answer that it holds none answers false: a server that
  // could not tell (busy, failing, unreachable) raises with its message.
  bool HoldsBbhData(std::string_view taskId, std::string_view bbq, std::string_view bbh,
                    std::string_view btype, std::string_view datasetName);
  // Whether the server holds the unit's data package of that digest (MD5, hex), whatever came
  // after it, once the account's uploads going at the server were taken or refused; nothing
  // from a server that does not tell of single packages. A server that could not tell raises.
  std::optional<bool> HoldsPackage(std::string_view taskId, std::string_view bbq, std::string_view bbh,
                                   std::string_view btype, std::string_view datasetName, std::string_view digest);
  void ListBbhOfUser(std::string_view group, std::string_view taskId, TAccessBbhInfos* units);
  // Asks the server for the values of the request lines in one request (the lines travel in a
  // zip archive); *values becomes the reply lines, line i answering request i. An empty list
  // sends nothing and answers false. Runs on a fresh session when the main one is busy.
  bool ListCellValue(std::string_view taskId, std::string_view bbq,
                     const std::vector<std::string>& requests, std::string_view userId,
                     std::string_view btype, std::vector<std::string>* values);

  // --- generic requests ---
  // POSTs the query's pairs (escapes undone) to the path; with parse the payload, otherwise
  // the whole body. A non-OK reply whose message begins with "找不到任务" gives "".
  std::string Query(std::string_view pathWithQuery, bool parse);
  // The message of the last reply of the main session.
  std::string LastMessage() const;
  // Never fails: *status begins with "OK", "FAIL" or "EXCEPTION".
  void RequestToFile(std::string_view path, const core::TStringMap& request,
                     std::string_view sessionId, std::string_view targetFile,
                     std::string* status, std::string* message);
  void RequestToText(std::string_view path, const core::TStringMap& request,
                     std::string* status, std::string* payload, std::string* message);
  void QueryServerObject(std::string_view pathWithQuery, std::string_view targetFile,
                         std::string_view sessionId);

  // --- identity ---
  const std::string& GroupName() const { return groupName_; }
  const std::string& TaskId() const { return taskId_; }
  void SetTaskId(std::string_view id) { taskId_ = id; }
  // The account a later Relogin uses (the page hands it over; never logged).
  void SetLoginAccount(std::string_view userId, std::string_view password) {
    userId_ = userId;
    password_ = password;
  }
  // A copy for a background job takes the other server's account type and login information
  // (name, title, department and every pair of its last login reply), and works in its login
  // (their sessions share the cookies).
  void TakeLoginInformation(const TRpServer& other);
  const std::string& UserId() const { return userId_; }
  const std::string& UserType() const { return userType_; }
  const std::string& UserName() const { return userName_; }
  const std::string& UserTitle() const { return userTitle_; }
  const std::string& Department() const { return department_; }
  const core::TStringMap& LoginMap() const { return *loginMap_; }
  const std::string& DatasetName() const { return datasetName_; }
  void SetDatasetName(std::string_view name) { datasetName_ = name; }
  const std::string& CurrentUnitId() const { return curBbhId_; }
  const std::string& CurrentUnitType() const { return curBbhType_; }
  void SetCurrentUnit(std::string_view id, std::string_view type, std::string_view name,
                      std::string_view parent);
  void SetDownloadSourcePath(std::string_view path) { downloadSourcePath_ = path; }
  const std::string& DownloadSourcePath() const { return downloadSourcePath_; }
  // The most a zipped payload may inflate to when saved (core::kMaxInflatedBytes by default);
  // past it the save fails with core::kInflateLimitMessage and leaves no file.
  void SetMaxInflatedBytes(int64_t bytes) { maxInflatedBytes_ = bytes; }
  int64_t MaxInflatedBytes() const { return maxInflatedBytes_; }

 private:
  // The "hasbbhdata" question (of one package when digest is given): false when the server
  // answers that it holds no data of the unit, true for another answer (read it in result_);
  // a server that could not tell raises.
  bool AskHasBbhData(std::string_view taskId, std::string_view bbq, std::string_view bbh, std::string_view btype,
                     std::string_view datasetName, std::string_view digest);
  friend struct RpOperation;
  // Sends the request that the session holds to base + path and parses the reply into the
  // main reply stream; fails with the message (and the exception text when asked) unless OK.
  void Send(std::string_view path, bool withException = false);
  // Send for a request that changes what the server holds: its reply lost after it went out
  // whole fails with the outcome's text first (RaiseOutcomeUnknown).
  void SendChange(std::string_view path, const char* outcome, bool withException = false);
  // Sends and parses on the given session, stream and parser.
  void SendOn(THttpSession& session, vcl::TMemoryStream& reply, TServerResult& result,
              std::string_view url);
  // The payload (from the parse position) into a file, inflated when zipped, written whole
  // (core::WriteWholeFile).
  void SavePayload(vcl::TMemoryStream& reply, const TServerResult& result,
                   std::string_view targetFile) const;
  std::string PayloadText(vcl::TMemoryStream& reply) const;
  void BindSessionEvents(THttpSession& session);
  // The main session when it is idle, else a fresh one kept in *fresh.
  THttpSession* FreeSession(std::unique_ptr<THttpSession>* fresh);

  // Takes what the server says it is from a reply of the session.
  void Heard(const THttpSession& session);

  std::string url_, identity_;
  bool secure_ = false;
  std::shared_ptr<inet::CookieJar> cookies_;
  std::unique_ptr<THttpSession> session_;
  std::unique_ptr<TServerResult> result_;
  std::unique_ptr<vcl::TMemoryStream> reply_;
  core::Ref<core::IProgress> progress_;
  bool loggedIn_ = false;
  TServerTasks tasks_;
  std::string groupName_, taskId_, userId_, userType_, password_;
  std::string userName_, userTitle_, department_;
  std::unique_ptr<core::TStringMap> loginMap_;
  std::string datasetName_;
  std::string curBbhId_, curBbhType_, curBbhName_, curBbhParent_;
  std::string downloadSourcePath_;
  int64_t maxInflatedBytes_;
};

}  // namespace tw::server
