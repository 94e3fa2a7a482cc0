// TRpServer: address, state, session binding, reply handling and the generic requests.
#include "server/rp_server.h"

#include <cctype>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/net_functions.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "core/work_folders.h"
#include "core/zlib_stream.h"
#include "platform/inet/wininet.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/memory_stream.h"
#include "server/http/http_session.h"
#include "server/server_result.h"

namespace tw::server {

using core::Exception;

// NewSession hands cookies_ to the session it makes, so cookies_ must stay declared before
// session_: members are built in declaration order, whatever the order of this list.
TRpServer::TRpServer()
    : cookies_(inet::NewCookieJar()),
      session_(NewSession()),
      result_(std::make_unique<TServerResult>()),
      reply_(std::make_unique<vcl::TMemoryStream>()),
      loginMap_(std::make_unique<core::TStringMap>("\r\n", "=")),
      maxInflatedBytes_(core::kMaxInflatedBytes) {
  BindSessionEvents(*session_);
}

TRpServer::~TRpServer() {
  // A logout that fails must not let an exception out of the destructor, which would end the
  // process.
  try {
    LoginOut();
  } catch (...) {
  }
}

// The handlers capture this, so a bound session must not run requests after the server object is
// gone. NewSession does not bind them, so a session it makes shows no progress.
void TRpServer::BindSessionEvents(THttpSession& session) {
  // Each event holds the display it started with: a command that the display's message
  // processing runs meanwhile may set another one (or none) on this server.
  session.OnBeforeSend = [this](THttpSession*) {
    const core::Ref<core::IProgress> progress = progress_;
    if (!progress) return;
    progress->AddLog("正在发送请求...");
    progress->SetProgress(0, 100, 1, 0);
  };
  session.OnBeforeReceive = [this](THttpSession*) {
    const core::Ref<core::IProgress> progress = progress_;
    if (!progress) return;
    progress->AddLog("正在接收请求结果...");
    progress->SetProgress(0, 100, 1, 0);
  };
  session.OnProgress = [this](THttpSession*, int64_t position, int64_t total) {
    const core::Ref<core::IProgress> progress = progress_;
    if (!progress) return;
    // Small or unknown totals move no bar, which also rules out a division by zero. The product is
    // formed in 64 bits before the cast: 250000 of 1000000 gives 25.
    if (total > 500) progress->SetPosition(static_cast<int>(position * 100 / total), 0);
    progress->ProcessMessages();
  };
}

void TRpServer::SetServerUrl(std::string_view url) {
  // The raw texts are compared, so the same address written with and without its closing "/"
  // counts as a change and drops the login.
  if (url_ == url) return;
  ResetState();
  url_ = url;
}

void TRpServer::SetSecure(bool secure) {
  if (secure_ == secure) return;
  ResetState();
  secure_ = secure;
}

std::string TRpServer::NormalizeUrl(std::string_view url, bool secure) {
  std::string s(url);
  // Done before the split below, which looks for the first "/" after the host: a bare "srv" would
  // otherwise have none.
  if (s.empty() || s.back() != '/') s += '/';
  if (s.find("://") == std::string::npos) s = (secure ? "https://" : "http://") + s;
  size_t sep = s.find("://");
  std::string scheme = s.substr(0, sep);
  std::string rest = s.substr(sep + 3);
  size_t slash = rest.find('/');
  std::string host = rest.substr(0, slash);
  std::string tail = rest.substr(slash + 1);
  // A host with a colon in it is returned with no port added, so "srv:8443" keeps its own.
  if (host.find(':') != std::string::npos) return s;
  // An address written with "http://" stays on http: only https gets the default port.
  bool https = scheme.size() == 5 && (scheme[4] == 's' || scheme[4] == 'S');
  return scheme + "://" + host + (https ? ":443" : "") + "/" + tail;
}

std::string TRpServer::GetBaseUrl() const { return NormalizeUrl(url_, secure_); }

std::string TRpServer::KeyOfUrl(std::string_view url, bool secure) {
  std::string s = NormalizeUrl(url, secure);
  const size_t sep = s.find("://");
  const size_t slash = s.find('/', sep + 3);
  std::string site = s.substr(0, slash), path = s.substr(slash);
  for (char& ch : site) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const std::string_view defaultPort = site.starts_with("https://") ? ":443" : site.starts_with("http://") ? ":80" : "";
  // The port follows the host, after the "]" of an IPv6 address written in brackets.
  const size_t bracket = site.find(']', sep + 3);
  const size_t port = site.find(':', bracket == std::string::npos ? sep + 3 : bracket);
  // Compares everything from the colon to the end of the site, so ":4430" is not mistaken for
  // ":443", and ":443" under http stays.
  if (!defaultPort.empty() && port != std::string::npos && std::string_view(site).substr(port) == defaultPort)
    site.resize(port);
  while (path.size() > 1 && path.ends_with("//")) path.pop_back();
  return site + path;
}

std::string TRpServer::AddressKey() const { return KeyOfUrl(url_, secure_); }

// The key can change from the address to the id once a first reply has been heard, and goes back
// when ResetState empties identity_. The "server " prefix keeps ids apart from address keys, which
// contain "://".
std::string TRpServer::ServerKey() const { return identity_.empty() ? AddressKey() : "server " + identity_; }

// A reply without a well-formed header leaves the identity heard earlier in place.
void TRpServer::Heard(const THttpSession& session) {
  const std::string id = session.HeaderValue(kIdentityHeader);
  // Only an id of the form servers make: anything else says nothing of who it is.
  if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) identity_ = id;
}

void TRpServer::SetProxyHost(std::string_view host) { session_->SetProxyHost(host); }
void TRpServer::SetProxyPort(int port) { session_->SetProxyPort(port); }
void TRpServer::SetProxyUser(std::string_view user) { session_->SetProxyUser(user); }
void TRpServer::SetProxyPassword(std::string_view p) { session_->SetProxyPassword(p); }
std::string TRpServer::ProxyHost() const { return session_->ProxyHost(); }
int TRpServer::ProxyPort() const { return session_->ProxyPort(); }
std::string TRpServer::ProxyUser() const { return session_->ProxyUser(); }
std::string TRpServer::ProxyPassword() const { return session_->ProxyPassword(); }
void TRpServer::SetExtraHeaders(std::string_view headers) { session_->SetExtraHeaders(headers); }
bool TRpServer::IsBusy() const { return session_->Busy(); }
void TRpServer::Cancel() { session_->Cancel(); }

// Sharing the jar is what lets the new session work in the same login. Proxy settings and extra
// headers given to the main session are not copied here.
std::unique_ptr<THttpSession> TRpServer::NewSession() const {
  auto session = std::make_unique<THttpSession>();
  session->SetCookieJar(cookies_);
  return session;
}

void TRpServer::SetProgress(core::Ref<core::IProgress> progress) {
  progress_ = std::move(progress);
}

// Makes no LoginOut call, and keeps the address, the current unit and loginMap_. The progress
// display goes too, so a caller that changes the address must set it afterwards.
void TRpServer::ResetState() {
  loggedIn_ = false;
  tasks_.clear();
  progress_ = nullptr;
  groupName_.clear();
  taskId_.clear();
  userId_.clear();
  identity_.clear();
  userType_.clear();
  password_.clear();
  datasetName_.clear();
  session_->Disconnect();
}

void TRpServer::SetCurrentUnit(std::string_view id, std::string_view type, std::string_view name,
                               std::string_view parent) {
  // RequestToFile adds the id and type set here to its requests.
  curBbhId_ = id;
  curBbhType_ = type;
  curBbhName_ = name;
  curBbhParent_ = parent;
}

// Leaves the reply positioned where Parse stopped, which PayloadText and SavePayload take as the
// start of the payload. The result is not judged here: callers must test IsOK themselves.
void TRpServer::SendOn(THttpSession& session, vcl::TMemoryStream& reply, TServerResult& result,
                       std::string_view url) {
  reply.Clear();
  session.requestPageStm(url, reply);
  // Comes before Parse, so the server's identity is taken even from a reply that then fails to
  // parse.
  Heard(session);
  reply.SetPosition(0);
  result.Parse(reply);
}

// The caller must have filled the main session's request already. On a refusal result_ still holds
// the reply, so LastMessage can be read after the exception.
void TRpServer::Send(std::string_view path, bool withException) {
  SendOn(*session_, *reply_, *result_, core::CombineUrl(GetBaseUrl(), path));
  if (result_->IsOK()) return;
  throw Exception(withException ? result_->Message() + "\r\n" + result_->ExceptionText()
                                : result_->Message());
}

void RaiseOutcomeUnknown(const char* outcome, std::string_view failure) {
  throw TReplyLost(std::string(outcome) + "\r\n" + std::string(failure));
}

void TRpServer::SendChange(std::string_view path, const char* outcome, bool withException) {
  try {
    Send(path, withException);
  } catch (const TReplyLost& e) {
    // Only a lost reply is reworded. A refusal by the server, or another failure, passes through
    // with its own message, because there the outcome is not in doubt in this way.
    RaiseOutcomeUnknown(outcome, e.message());
  }
}

// Copies from the current position to the end without moving it. The bytes are taken as they came;
// a zipped payload is not inflated.
std::string TRpServer::PayloadText(vcl::TMemoryStream& reply) const {
  int64_t pos = reply.Position();
  return std::string(reply.View().substr(static_cast<size_t>(pos)));
}

void TRpServer::SavePayload(vcl::TMemoryStream& reply, const TServerResult& result,
                            std::string_view targetFile) const {
  // A bare file name has no folder part, and then there is nothing to create.
  std::string folder = vcl::ExtractFilePath(targetFile);
  if (!folder.empty()) core::ForceDir(folder);
  // Written beside and renamed: a failed download keeps the previous file and leaves no cut one.
  core::WriteWholeFile(targetFile, [&](vcl::TFileStream& file) {
    // Inflating block by block keeps the whole inflated payload out of memory, and
    // maxInflatedBytes_ bounds what a small zipped reply can grow to.
    if (result.IsZip()) {
      core::TZDecompressionStream inflater(reply, maxInflatedBytes_);
      char block[65536];
      int n;
      while ((n = inflater.Read(block, sizeof block)) > 0) file.WriteBuffer(block, n);
    } else if (reply.Size() > reply.Position()) {
      file.CopyFrom(reply, reply.Size() - reply.Position());
    }
  });
}

// The caller owns *fresh and must keep it alive while using the returned pointer. The main session
// can be busy when ProcessMessages in OnProgress lets another command start in the middle of a
// transfer.
THttpSession* TRpServer::FreeSession(std::unique_ptr<THttpSession>* fresh) {
  if (!session_->Busy()) return session_.get();
  *fresh = NewSession();
  return fresh->get();
}

// Works with a reply and result of its own, so a query started during another request does not
// overwrite reply_ and result_, and LastMessage does not report it.
std::string TRpServer::Query(std::string_view pathWithQuery, bool parse) {
  std::string url = core::CombineUrl(GetBaseUrl(), pathWithQuery);
  size_t q = url.find('?');
  std::string target = url.substr(0, q);
  std::unique_ptr<THttpSession> fresh;
  THttpSession* session = FreeSession(&fresh);
  THttpRequest& request = session->Request();
  request.Clear();
  if (q != std::string::npos) {
    std::string query = url.substr(q + 1);
    size_t pos = 0;
    // For "a=1&&b" the loop adds a="1", skips the empty pair and adds b="". Setting amp to the end
    // makes the last step pass query.size() and stop.
    while (pos <= query.size()) {
      size_t amp = query.find('&', pos);
      if (amp == std::string::npos) amp = query.size();
      std::string pair = query.substr(pos, amp - pos);
      if (!pair.empty()) {
        size_t eq = pair.find('=');
        // Splits at the first "=", so "x=a=b" gives x the value "a=b". Unescaping comes after both
        // splits, so separators escaped inside a value cannot break it up.
        request.AddField(pair.substr(0, eq),
                         eq == std::string::npos ? "" : core::UnescapeAttrValue(pair.substr(eq + 1)));
      }
      pos = amp + 1;
    }
  }
  request.SetMethod("POST");
  vcl::TMemoryStream reply;
  session->requestPageStm(target, reply);
  // The body comes back with its result header and no OK test, so a refusal is returned as text.
  if (!parse) return std::string(reply.View());
  TServerResult result;
  reply.SetPosition(0);
  result.Parse(reply);
  if (!result.IsOK()) {
    // A prefix test: the caller gets the same "" for a task that is not found as for an empty
    // payload.
    if (result.Message().rfind("找不到任务", 0) == 0) return {};
    throw Exception(result.Message());
  }
  return PayloadText(reply);
}

// "FAIL" means the request itself failed, "EXCEPTION" that the reply was refused, unreadable or
// could not be saved. *message stays empty until a reply has been parsed.
void TRpServer::RequestToFile(std::string_view path, const core::TStringMap& request,
                              std::string_view sessionId, std::string_view targetFile,
                              std::string* status, std::string* message) {
  *status = "EXCEPTION no exe";
  message->clear();
  THttpRequest& r = session_->Request();
  r.Clear();
  // Job requests submit, start and steer the server's jobs: never sent twice.
  r.SetOnce(true);
  for (int i = 0; i < request.count(); ++i) {
    std::string name = request.getValueName(i);
    if (name == "fn") r.AddFile("fn", request.getValue(i));
    else r.AddField(name, request.getValue(i));
  }
  if (!sessionId.empty()) r.AddField("sessionid", sessionId);
  // These names travel to the server as spelled, "dastasetname" included, so respelling one
  // changes the request.
  r.AddField("curbbhid", curBbhId_);
  r.AddField("curbbhtype", curBbhType_);
  r.AddField("dastasetname", datasetName_);
  r.AddField("zip", "true");
  try {
    reply_->Clear();
    // When this raises, the target file is untouched and result_ still holds the previous reply.
    session_->requestPageStm(core::CombineUrl(GetBaseUrl(), path), *reply_);
    Heard(*session_);
  } catch (const std::exception& e) {
    *status = "FAIL 无法访问url:" + std::string(path) + "," + e.what();
    return;
  }
  try {
    reply_->SetPosition(0);
    result_->Parse(*reply_);
    *message = result_->Message();
    if (!result_->IsOK()) {
      *status = "EXCEPTION url=" + std::string(path) + "\r\n" + result_->Message() + "\r\n" +
                "detail=" + result_->ExceptionText();
      return;
    }
    // Deleted before the payload is looked at, so an OK reply without one leaves no file instead
    // of an older one that would pass for its result.
    vcl::DeleteFile(targetFile);
    if (reply_->Size() > reply_->Position()) SavePayload(*reply_, *result_, targetFile);
    *status = "OK 成功下载!";
  } catch (const std::exception& e) {
    *status = "EXCEPTION url=" + std::string(path) + "\r\n" + e.what() + "\r\ndetail=";
  }
}

std::string TRpServer::LastMessage() const { return result_->Message(); }

void TRpServer::RequestToText(std::string_view path, const core::TStringMap& request,
                              std::string* status, std::string* payload, std::string* message) {
  // Going through a file lets SavePayload inflate the reply, since RequestToFile asks for a zipped
  // one.
  std::string file = core::getTempFileName(".tmp");
  RequestToFile(path, request, "", file, status, message);
  *payload = core::file2str(file);
  vcl::DeleteFile(file);
}

// Unlike Query, the query part stays in the URL and is not turned into fields. It uses the main
// session and reply_, so no other request may be running there.
void TRpServer::QueryServerObject(std::string_view pathWithQuery, std::string_view targetFile,
                                  std::string_view sessionId) {
  THttpRequest& r = session_->Request();
  r.Clear();
  if (!sessionId.empty()) r.AddField("sessionid", sessionId);
  r.AddField("zip", "true");
  reply_->Clear();
  SendOn(*session_, *reply_, *result_, core::CombineUrl(GetBaseUrl(), pathWithQuery));
  if (!result_->IsOK()) throw Exception(result_->Message() + "\r\n" + result_->ExceptionText());
  // An empty payload is an error here, whereas RequestToFile accepts it.
  if (reply_->Size() <= reply_->Position()) throw Exception("failed to queryServerObject!");
  SavePayload(*reply_, *result_, targetFile);
}

}  // namespace tw::server
