#pragma once
// THttpSession: the one HTTP and HTTPS client of the system. One request at a time: the fields
// and files of its request object go out as a GET query, a url-encoded POST body or a
// multipart POST body; proxy and server authentication are retried, certificate errors asked
// about, progress reported, and the reply body (inflated when deflated) copied into a stream,
// a text or a file. Every failure raises core::Exception; a user cancel raises "cancel".
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/exception.h"
#include "server/http/html_form.h"

namespace vcl {
class TStream;
}
namespace tw::core {
class TCriticalSection;
}
namespace inet {
struct InternetHandleTag;
struct CookieJar;
}

namespace tw::server {

// The failure of a request that went out to the server whole and whose reply never came whole
// (the connection ended or timed out first): the server may have carried it out. Its message is
// the session's failure text, as for any other failure.
class TReplyLost : public core::Exception {
 public:
  using core::Exception::Exception;
  ~TReplyLost() override;
};

inline bool IsReplyLost(const std::exception& e) { return dynamic_cast<const TReplyLost*>(&e) != nullptr; }

class THttpSession {
 public:
  using TNotifyEvent = std::function<void(THttpSession* sender)>;
  using TProgressEvent = std::function<void(THttpSession* sender, int64_t position, int64_t total)>;

  THttpSession();
  // Cancels and closes every handle.
  ~THttpSession();
  THttpSession(const THttpSession&) = delete;
  THttpSession& operator=(const THttpSession&) = delete;

  THttpRequest& Request() { return *request_; }

  // Runs one request and writes the reply body into the stream, whose position is left where
  // it was. Fails with "net busy!" + the running URL while another request runs, "Invalid
  // protocol" for a scheme other than http or https, "HTTP ERROR:%d  %s" for a final status
  // other than 200; every message but "cancel" is followed by "\r\nHOST:%s;PORT:%d;URL:%s".
  // The request object is empty again afterwards, whatever happened.
  // A request whose reply was lost after it went out whole fails with TReplyLost.
  void requestPageStm(std::string_view url, vcl::TStream& target);
  // The whole body as a text.
  std::string requestPageStr(std::string_view url);
  // Writes the body into a new file beside fileName and renames it over fileName; a failed
  // request keeps the previous file and leaves no cut one.
  void requestPageFile(std::string_view url, std::string_view fileName);

  // While a request runs (from an event, the message pump or another thread): closes its
  // handles, so the running call ends, and marks the request cancelled.
  void Cancel();
  void Disconnect();

  // A cookie for the next request only (it then stays in the session's jar).
  void SetSessionCookie(std::string_view name, std::string_view value);
  // The jar the session keeps its cookies in: the process's unless given one (sessions given
  // the same jar share their cookies, and no other session sees them).
  void SetCookieJar(std::shared_ptr<inet::CookieJar> jar);
  // "name=value; name=value" of the cookies the session would send to the URL; "" for none.
  std::string CookiesFor(std::string_view url) const;
  // Stored; no request sends it.
  void SetExtraHeaders(std::string_view headers);
  const std::string& ExtraHeaders() const { return extraHeaders_; }

  // A changed host or port closes the internet handle.
  void SetProxyHost(std::string_view host);
  void SetProxyPort(int port);
  void SetProxyUser(std::string_view user) { proxyUser_ = user; }
  void SetProxyPassword(std::string_view password) { proxyPassword_ = password; }
  const std::string& ProxyHost() const { return proxyHost_; }
  int ProxyPort() const { return proxyPort_; }
  const std::string& ProxyUser() const { return proxyUser_; }
  const std::string& ProxyPassword() const { return proxyPassword_; }
  void SetUseBrowserProxy(bool use);
  void SetNoProxyForLocal(bool noProxy);
  void SetPumpMessages(bool pump) { pumpMessages_ = pump; }
  void SetTimeout(uint32_t milliseconds) { timeout_ = milliseconds; }
  // The most a reply body may hold, read as it comes or inflated from deflate
  // (core::kMaxInflatedBytes by default); past it the request fails with
  // core::kInflateLimitMessage.
  void SetMaxInflatedBytes(int64_t bytes) { maxInflatedBytes_ = bytes; }
  int64_t MaxInflatedBytes() const { return maxInflatedBytes_; }

  int StatusCode() const { return statusCode_; }
  // Whether the last request failed with its reply lost after it went out whole (TReplyLost).
  bool ReplyLost() const { return replyLost_; }
  // Whether the last request went out whole, however it ended (its reply read, lost, or the
  // user's cancel while it waited): the server may have carried it out.
  bool SentWhole() const { return sentWhole_; }
  // Whether the last request ended by the user's cancel.
  bool Cancelled() const { return cancelled_.load(); }
  const std::string& StatusText() const { return statusText_; }
  const std::string& RawHeaders() const { return rawHeaders_; }
  // The value of a header of the last reply ("" when it had none).
  std::string HeaderValue(std::string_view name) const;
  int64_t ContentLength() const { return contentLength_; }
  bool Busy() const { return busy_.load(); }

  // What the user sees while a request waits for the server: shown with a way to cancel that
  // request once it has waited a moment, hidden when it ends (waiting false, no cancel). Set
  // for the process by the host; without one nothing shows. Answers the previous one.
  using TWaitView = std::function<void(bool waiting, std::function<void()> cancel)>;
  static TWaitView SetWaitView(TWaitView view);
  // How long a request waits before the view shows.
  static constexpr int64_t kWaitShownAfterMs = 300;

  TNotifyEvent OnBeforeSend;
  TNotifyEvent OnBeforeReceive;
  TProgressEvent OnProgress;

 private:
  using Handle = inet::InternetHandleTag*;
  struct UrlParts;

  void RunRequest(std::string_view url, vcl::TStream& target);
  void CrackUrl(std::string_view url);
  void OpenInternet();
  void Connect();
  void Send();
  bool SendOnce();
  bool SendPost(Handle request);
  void ReadReply(vcl::TStream& target);
  void ReadBody(vcl::TStream& target);
  void Authenticate(vcl::TStream& target);
  void SetSessionCookieForUrl();
  void CloseRequestHandles();
  void CloseInternet();
  Handle RequestHandle();
  [[noreturn]] void RaiseLastError();
  static void StatusCallback(Handle handle, uintptr_t context, uint32_t status, void* info,
                             uint32_t infoLength);
  // A wait tick of the running request: the wait view once it has waited long enough.
  void NoteWaiting();
  void EndWaiting();

  std::unique_ptr<THttpRequest> request_;
  std::unique_ptr<core::TCriticalSection> lock_;
  std::vector<uint32_t> statusList_;
  uint32_t asyncError_ = 0;

  // Settings.
  std::string proxyHost_, proxyUser_, proxyPassword_;
  int proxyPort_ = 0;
  bool useBrowserProxy_ = true;
  bool noProxyForLocal_ = true;
  bool pumpMessages_ = true;
  uint32_t timeout_ = 300000;
  int64_t maxInflatedBytes_;
  uint32_t requestFlags_ = 0x8440F200;
  std::string charset_ = "GBK";
  std::string cookieName_, cookieValue_;
  std::shared_ptr<inet::CookieJar> cookieJar_;
  std::string extraHeaders_;

  // The URL of the running request.
  bool https_ = false;
  std::string host_, path_, extra_;
  int port_ = 0;
  struct ConnectionKey {
    std::string host;
    int port = 0;
    bool https = false, browserProxy = false, localBypass = false;
    bool operator==(const ConnectionKey&) const = default;
  } lastKey_;

  Handle internet_ = nullptr;
  Handle connection_ = nullptr;
  Handle requestHandle_ = nullptr;
  void* previousCallback_ = nullptr;

  std::atomic<bool> busy_{false};
  std::atomic<bool> cancelled_{false};
  std::string runningUrl_;
  int64_t startedMs_ = 0;
  bool waitShown_ = false;
  bool reuseRequest_ = false;
  bool transportFailed_ = false;  // the running request failed in the network library
  bool replyLost_ = false;
  std::atomic<bool> sentWhole_{false};
  int authTries_ = 0;
  std::string authScheme_;

  int statusCode_ = 0;
  std::string statusText_, rawHeaders_;
  int64_t contentLength_ = -1;
};

}  // namespace tw::server
