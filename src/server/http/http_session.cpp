/*
 * Runs one HTTP or HTTPS request at a time through a WinINet-style API and copies the reply body
 * into a stream. requestPageStm claims the session, RunRequest cracks the URL, connects, sends and
 * reads, and a local guard object frees the session on the way out, also after a throw.
 * Authentication loops back: ReadReply hands a 401 or 407 to Authenticate, which calls Send and
 * ReadReply again. lock_ guards the busy claim and the changes to the request and connection
 * handles, because Cancel may close them from another thread or from an event. The sending and
 * reading loops poll cancelled_.
 */
#include "server/http/http_session.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/critical_section.h"
#include "core/exception.h"
#include "core/net_functions.h"
#include "core/zlib_stream.h"
#include "platform/inet/wininet.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_stream.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace tw::server {
namespace {

using core::Exception;
using namespace inet;

constexpr const char* kAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Assistant 1.0.2.4; Vostrel client)";
// Upload step: progress is reported and a cancel noticed once per chunk. A body of 15000 bytes
// goes out as 6144, 6144 and 2712 when each write is taken whole.
constexpr DWORD kChunkSize = 6144;
constexpr DWORD kBlockSize = 65536;
constexpr DWORD kDialogFlags = FLAGS_ERROR_UI_FILTER_FOR_ERRORS |
                               FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                               FLAGS_ERROR_UI_FLAGS_GENERATE_DATA;

// The text of a network error code: empty for a cancel, the server's extended information for
// an extended error; a failed transfer says what failed, then what the network library said.
std::string ErrorText(DWORD code) {
  // requestPageStm passes an empty message on bare, without the HOST and URL tail.
  if (code == ERROR_INTERNET_OPERATION_CANCELLED) return {};
  std::string text = InternetErrorMessage(code);
  // Both ends are open: 12001 to 12199 count as network codes. The extended error is left out of
  // the first branch because the second one fetches its response info itself.
  const bool network = code > 12000 && code < 12200;
  if (network && code != ERROR_INTERNET_EXTENDED_ERROR) {
    char info[1024] = {};
    DWORD length = sizeof info;
    if (InternetGetLastResponseInfoA(nullptr, info, &length) && info[0]) text += std::string("\r\n（") + info + "）";
  }
  if (code == ERROR_INTERNET_EXTENDED_ERROR) {
    char info[4096] = {};
    DWORD length = sizeof info;
    DWORD extended = 0;
    InternetGetLastResponseInfoA(&extended, info, &length);
    char head[64];
    std::snprintf(head, sizeof head, "\r\nExtended error:%u - ", extended);
    text += head + std::string(info) + "\r\n";
  }
  // For example, code 5 with no text from the library becomes "系统错误 5", so an empty text is left
  // to mean a cancel.
  if (text.empty()) text = "系统错误 " + std::to_string(code);
  return text;
}

// size is the whole room for the value: the query fails when the value does not fit. On false *out
// is untouched, so callers set their default first.
bool QueryText(HINTERNET request, DWORD level, DWORD size, std::string* out) {
  std::string buffer(size, '\0');
  DWORD length = size;
  if (!HttpQueryInfoA(request, level, buffer.data(), &length, nullptr)) return false;
  buffer.resize(length);
  *out = buffer;
  return true;
}

// The value of a header in a raw header text (name without regard to case, ": " after it).
bool RawHeaderValue(const std::string& raw, const std::string& name, std::string* value) {
  // The search runs on the upper-cased copy and the value is cut from raw, which keeps its case.
  // Positions are used across both, so upper-casing must not change the length.
  std::string upperRaw = text::AnsiUpperCase(raw);
  std::string key = text::AnsiUpperCase(name) + ": ";
  size_t pos = 0;
  while ((pos = upperRaw.find(key, pos)) != std::string::npos) {
    // A match counts only at the start of a line: "Length: " is not found inside "Content-Length:
    // ". The first matching line wins.
    if (pos == 0 || raw[pos - 1] == '\n') {
      size_t start = pos + key.size();
      size_t end = raw.find("\r\n", start);
      *value = raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
      return true;
    }
    pos += key.size();
  }
  return false;
}

// Takes the text only if it is a number to its last character: "120" passes, while "", "-5" and
// "12abc" fail and leave *value alone.
bool ParseInt64(const std::string& text, int64_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end || v < 0) return false;
  *value = v;
  return true;
}

// The monotonic clock keeps the measured wait right when the system time is changed.
int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::mutex waitViewMutex;
THttpSession::TWaitView& WaitView() {
  static THttpSession::TWaitView view;
  return view;
}

// Hands out a copy, so the mutex is free while the view runs and the view may itself call
// SetWaitView.
THttpSession::TWaitView CurrentWaitView() {
  std::lock_guard<std::mutex> lock(waitViewMutex);
  return WaitView();
}

}  // namespace

TReplyLost::~TReplyLost() = default;

THttpSession::TWaitView THttpSession::SetWaitView(TWaitView view) {
  std::lock_guard<std::mutex> lock(waitViewMutex);
  return std::exchange(WaitView(), std::move(view));
}

// Each wait tick of the library comes here. With a start at 1000 ms a tick at 1299 returns and one
// at 1300 shows the view. waitShown_ is set before the view is called, so a tick nested inside the
// view does not show it twice.
void THttpSession::NoteWaiting() {
  if (waitShown_ || NowMs() - startedMs_ < kWaitShownAfterMs) return;
  waitShown_ = true;
  // The cancel function holds a bare this: it is valid only while the session lives, and it
  // cancels whatever request is running when it is called.
  if (const TWaitView view = CurrentWaitView()) view(true, [this] { Cancel(); });
}

void THttpSession::EndWaiting() {
  if (!waitShown_) return;
  waitShown_ = false;
  try {
    if (const TWaitView view = CurrentWaitView()) view(false, nullptr);
  } catch (...) {
    // Hiding runs as the request ends, also from its clean-up: it never throws from there.
  }
}

THttpSession::THttpSession()
    : request_(std::make_unique<THttpRequest>(this)),
      lock_(std::make_unique<core::TCriticalSection>()),
      maxInflatedBytes_(core::kMaxInflatedBytes) {}

THttpSession::~THttpSession() {
  cancelled_ = true;
  CloseInternet();
}

void THttpSession::StatusCallback(Handle, uintptr_t context, uint32_t status, void* info,
                                  uint32_t) {
  // context is the this pointer given to InternetConnectA and HttpOpenRequestA. InternetOpenA
  // takes none, so a status of the internet handle itself can come with null.
  auto* self = reinterpret_cast<THttpSession*>(context);
  if (!self) return;
  // Handled before lock_ is taken, because the view and the pumped messages can run foreign code
  // for a long time, including a Cancel from another thread that needs the lock.
  if (status == INTERNET_STATUS_WAITING) {
    self->NoteWaiting();
    if (self->pumpMessages_) win::PumpMessages();
    return;
  }
  std::lock_guard<core::TCriticalSection> guard(*self->lock_);
  self->statusList_.push_back(status);
  if (status == INTERNET_STATUS_REQUEST_COMPLETE && info) {
    auto* result = static_cast<INTERNET_ASYNC_RESULT*>(info);
    if (result->dwResult == 0) self->asyncError_ = result->dwError;
  }
}

// A second call while a request runs, also one made from an event or a pumped message, does not
// wait but throws. Failures of the running request are caught here and given the host, port and
// URL.
void THttpSession::requestPageStm(std::string_view url, vcl::TStream& target) {
  auto wrap = [&](const std::string& message, const std::string& host, int port) {
    char tail[600];
    std::snprintf(tail, sizeof tail, "\r\nHOST:%s;PORT:%d;URL:", host.c_str(), port);
    return message + tail + std::string(url);
  };
  std::string running;
  bool refused = false;
  {
    // Busy flag and running URL change together, so a refused request names the running one.
    std::lock_guard<core::TCriticalSection> guard(*lock_);
    refused = busy_;
    if (refused) {
      running = runningUrl_;
    } else {
      busy_ = true;
      cancelled_ = false;
      runningUrl_ = url;
      startedMs_ = NowMs();
      waitShown_ = false;
      // Reset only by the call that won the claim; a refused call leaves the flags of the running
      // request as they are.
      transportFailed_ = replyLost_ = sentWhole_ = false;
      statusList_.clear();
      asyncError_ = 0;
    }
  }
  if (refused) {
    // The running request owns the session's URL state: name the refused URL's own host.
    char host[256] = {};
    URL_COMPONENTSA c;
    c.lpszHostName = host;
    c.dwHostNameLength = sizeof host;
    std::string full(url);
    if (full.find("://") == std::string::npos) full = "http://" + full;
    // The result is not needed: if cracking fails, host stays empty and the refusal is thrown all
    // the same.
    InternetCrackUrlA(full.c_str(), 0, 0, &c);
    throw Exception(wrap("net busy!" + running, host, c.nPort));
  }
  // Declared after the refusal, so a refused call can never release the running request's claim.
  // busy_ falls last: until the view is hidden and the form is cleared, no new request can start
  // on them.
  struct Idle {
    THttpSession* s;
    ~Idle() {
      s->EndWaiting();
      s->request_->Clear();
      std::lock_guard<core::TCriticalSection> guard(*s->lock_);
      s->runningUrl_.clear();
      s->busy_ = false;
    }
  } idle{this};
  try {
    RunRequest(url, target);
  } catch (const Exception& e) {
    // Whatever call a cancel interrupted, the caller sees the user's cancel.
    std::string message = cancelled_ ? std::string(core::kCancelMessage) : e.message();
    // These two go out without the tail, so a caller can compare the message with the cancel text.
    if (message.empty() || message == core::kCancelMessage) throw Exception(message);
    if (replyLost_) throw TReplyLost(wrap(message, host_, port_));
    throw Exception(wrap(message, host_, port_));
  }
}

std::string THttpSession::requestPageStr(std::string_view url) {
  vcl::TStringStream stream;
  requestPageStm(url, stream);
  return stream.DataString();
}

void THttpSession::requestPageFile(std::string_view url, std::string_view fileName) {
  // Written beside and renamed: a failed request keeps the previous file.
  vcl::WriteFileBesideWith(fileName, [&](vcl::TFileStream& file) { requestPageStm(url, file); });
}

void THttpSession::RunRequest(std::string_view url, vcl::TStream& target) {
  CrackUrl(url);
  ConnectionKey key{host_, port_, https_, useBrowserProxy_, noProxyForLocal_};
  // The connection left open by the last request serves again only if host, port, scheme and both
  // proxy choices are equal. Going from http to https on one host therefore closes it. CrackUrl
  // must come first, since the key is made of its fields.
  if (!(key == lastKey_)) CloseRequestHandles();
  lastKey_ = key;
  int64_t start = target.Position();
  bool sending = false;
  try {
    Connect();
    sending = true;
    Send();
    ReadReply(target);
    sentWhole_ = true;
  } catch (...) {
    // The handle must be asked before CloseRequestHandles drops it. After a Cancel it is already
    // gone, and Cancel has set sentWhole_ itself.
    if (sending && inet::HttpRequestSentWhole(RequestHandle())) sentWhole_ = true;
    // The network failed once the request had gone out whole: only its reply may be lost.
    replyLost_ = sending && transportFailed_ && !cancelled_ && sentWhole_;
    // A connection that saw a failure is not kept; the next request connects anew.
    CloseRequestHandles();
    throw;
  }
  // By now the body is in the target, also that of a reply whose status is not 200.
  target.SetPosition(start);
  if (statusCode_ != 200) {
    char text[512];
    std::snprintf(text, sizeof text, "HTTP ERROR:%d  %s", statusCode_, statusText_.c_str());
    throw Exception(text);
  }
  // ReadBody leaves its loop quietly on a cancel, so a cut body would pass as a whole one without
  // this test.
  if (cancelled_) core::RaiseCancel();
}

// Splits the URL into the fields that the later steps read. They are assigned only after cracking
// has succeeded, so a failed URL leaves the previous values in place.
void THttpSession::CrackUrl(std::string_view url) {
  std::string full(url);
  if (full.find("://") == std::string::npos) full = (https_ ? "https://" : "http://") + full;
  // The scheme is judged first: "file:///x" has no host, but its fault is the protocol.
  const std::string scheme = text::AnsiUpperCase(full.substr(0, full.find("://")));
  if (scheme != "HTTP" && scheme != "HTTPS") throw Exception("Invalid protocol");
  char host[256] = {}, path[2048] = {}, extra[2048] = {};
  URL_COMPONENTSA c;
  c.lpszHostName = host;
  c.dwHostNameLength = sizeof host;
  c.lpszUrlPath = path;
  c.dwUrlPathLength = sizeof path;
  c.lpszExtraInfo = extra;
  c.dwExtraInfoLength = sizeof extra;
  if (!InternetCrackUrlA(full.c_str(), 0, 0, &c)) {
    RaiseLastError();
  }
  https_ = c.nScheme == INTERNET_SCHEME_HTTPS;
  host_ = host;
  port_ = c.nPort;
  path_ = path;
  extra_ = extra;
}

// The handle is kept across requests until CloseInternet. The proxy is fixed when it is opened,
// which is why the proxy setters close it.
void THttpSession::OpenInternet() {
  if (internet_) return;
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
  if (!useBrowserProxy_) {
    // Host and port are both needed; with either missing the access is direct.
    if (!proxyHost_.empty() && proxyPort_ != 0) proxy = proxyHost_ + ":" + std::to_string(proxyPort_);
    if (noProxyForLocal_ && core::IsLocalHost(host_)) proxy.clear();
    access = proxy.empty() ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PROXY;
  }
  internet_ = InternetOpenA(kAgent, access, proxy.empty() ? nullptr : proxy.c_str(), nullptr,
                            INTERNET_FLAG_ASYNC);
  if (!internet_) RaiseLastError();
  // A new handle must be told the jar here; SetCookieJar reaches only a handle that is already
  // open.
  if (cookieJar_) InternetSetCookieJar(internet_, cookieJar_);
  previousCallback_ = reinterpret_cast<void*>(InternetSetStatusCallback(
      internet_, reinterpret_cast<INTERNET_STATUS_CALLBACK>(&THttpSession::StatusCallback)));
}

// Returns early on a kept connection, so the timeouts below are set once, when a connection is
// made.
void THttpSession::Connect() {
  OpenInternet();
  if (connection_) return;
  Handle c = InternetConnectA(internet_, host_.c_str(), static_cast<INTERNET_PORT>(port_), "",
                              "", INTERNET_SERVICE_HTTP, 0, reinterpret_cast<DWORD_PTR>(this));
  if (!c) RaiseLastError();
  {
    // A cancel that came before the handle existed could not close it: honour it now.
    std::lock_guard<core::TCriticalSection> guard(*lock_);
    // Stored before the cancel test, so that when this throws, RunRequest's clean-up finds the
    // handle and closes it.
    connection_ = c;
    if (cancelled_) core::RaiseCancel();
  }
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                       INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, INTERNET_OPTION_TIMEOUT_49})
    InternetSetOptionA(c, option, &timeout_, sizeof timeout_);
  reuseRequest_ = false;
}

// Cancel can clear the handle at any moment, so callers fetch it through the lock and may get
// null.
THttpSession::Handle THttpSession::RequestHandle() {
  std::lock_guard<core::TCriticalSection> guard(*lock_);
  return requestHandle_;
}

// Repeats the whole sending until it succeeds. Only an unknown certificate authority is put to the
// user; any other error ends the request.
void THttpSession::Send() {
  while (!SendOnce()) {
    DWORD error = GetLastError();
    if (error != ERROR_INTERNET_INVALID_CA) RaiseLastError();
    // The user may trust the server's certificate (for this host only); then send again.
    if (InternetErrorDlg(win::GetActiveWindow(), RequestHandle(), error, kDialogFlags,
                         nullptr) != ERROR_SUCCESS)
      throw Exception("证书验证失败!");
    // Forces SendOnce to open a new request instead of reusing the one that failed.
    reuseRequest_ = false;
  }
}

bool THttpSession::SendOnce() {
  // Runs before the method and fields are read, so the handler can still change the request
  // object. It runs again for each resend.
  if (OnBeforeSend) OnBeforeSend(this);
  std::string method = request_->GetMethod();
  bool post = method == "POST";
  // Works on a copy, so a resend does not append the fields a second time. Fields "b=2" turn
  // "?a=1" into "?a=1&b=2" and an empty query into "?b=2".
  std::string extra = extra_;
  std::string fields = request_->Form().EncodeFields();
  if (!post && !fields.empty()) extra += (extra.find('?') != std::string::npos ? "&" : "?") + fields;
  Handle request = RequestHandle();
  // Only Authenticate asks for the open request to be used again; otherwise a leftover handle is
  // closed and replaced.
  if (!reuseRequest_ && request) {
    InternetCloseHandle(request);
    std::lock_guard<core::TCriticalSection> guard(*lock_);
    requestHandle_ = request = nullptr;
  }
  if (!request) {
    const char* accept[] = {"*/*", nullptr};
    std::string object = path_ + extra;
    DWORD flags = requestFlags_ | (https_ ? INTERNET_FLAG_SECURE : 0);
    // A request lost on a kept-alive connection is sent once more on a fresh one, this flag or
    // not (the server answers it as the first time); one lost on a fresh connection is not.
    if (request_->Once()) flags &= ~INTERNET_FLAG_KEEP_CONNECTION;
    request = HttpOpenRequestA(connection_, post ? "POST" : "GET", object.c_str(), nullptr,
                               nullptr, accept, flags, reinterpret_cast<DWORD_PTR>(this));
    if (!request) RaiseLastError();
    std::lock_guard<core::TCriticalSection> guard(*lock_);
    // Stored first for the same reason as in Connect: a throw on the next line must leave a handle
    // that the clean-up can close.
    requestHandle_ = request;
    if (cancelled_) core::RaiseCancel();
  } else {
    std::lock_guard<core::TCriticalSection> guard(*lock_);
    statusList_.clear();
  }
  // The cookie has to be in the jar before the request is sent, or it would miss this request.
  SetSessionCookieForUrl();
  if (!post) return HttpSendRequestA(request, nullptr, 0, nullptr, 0) != 0;
  return SendPost(request);
}

// Builds the whole body in memory first, because its length goes out in the headers before the
// first byte. False means that the last error tells the cause, which Send then judges.
bool THttpSession::SendPost(Handle request) {
  vcl::TMemoryStream body;
  std::string header;
  if (!request_->Form().ContentType().empty()) {
    header = request_->Form().WriteMultipart(body, charset_);
  } else {
    std::string fields = request_->Form().EncodeFields();
    body.WriteBuffer(fields.data(), fields.size());
    header = "Content-Type: application/x-www-form-urlencoded; charset=GBK\r\n";
  }
  DWORD total = static_cast<DWORD>(body.Size());
  std::string length = "Content-Length: " + std::to_string(total) + "\r\n";
  // Add with replace keeps one copy of each header when Authenticate sends the same request handle
  // again.
  HttpAddRequestHeadersA(request, header.c_str(), static_cast<DWORD>(header.size()),
                         HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
  HttpAddRequestHeadersA(request, length.c_str(), static_cast<DWORD>(length.size()),
                         HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
  INTERNET_BUFFERSA in;
  in.dwBufferTotal = total;
  if (!HttpSendRequestExA(request, &in, nullptr, 0, 0)) return false;
  DWORD sent = 0;
  while (sent < total) {
    // Returning true keeps Send from raising an error or asking the user; the cancel is reported
    // further up.
    if (cancelled_) return true;  // ends the sending at once, without ending the request
    DWORD chunk = std::min(kChunkSize, total - sent);
    DWORD written = 0;
    if (!InternetWriteFile(request, body.Memory() + sent, chunk, &written)) return false;
    // Advances by what was really written: if 4096 of 6144 bytes were taken, the next chunk starts
    // at byte 4096.
    sent += written;
    if (OnProgress) OnProgress(this, sent, total);
  }
  // A forced retry is no failure here: the reply's status is read next, and Authenticate decides
  // whether to send again.
  if (!HttpEndRequestA(request, nullptr, 0, 0) && GetLastError() != ERROR_INTERNET_FORCE_RETRY)
    return false;
  return true;
}

void THttpSession::SetSessionCookieForUrl() {
  if (cookieName_.empty()) return;
  // Taken out and cleared before use, so a resend does not set the cookie again.
  std::string name = cookieName_, value = cookieValue_;
  cookieName_.clear();
  cookieValue_.clear();
  if (value.empty()) return;
  std::string url = (https_ ? "https://" : "http://") + host_;
  if (port_ != 80) url += ":" + std::to_string(port_);
  url += path_ + extra_;
  char combined[4096];
  DWORD length = sizeof combined;
  if (!InternetCombineUrlA(url.c_str(), "", combined, &length, ICU_ENCODE_SPACES_ONLY)) return;
  std::string base(combined, length);
  base = base.substr(0, base.rfind('/') + 1);
  if (cookieJar_) InternetSetCookieInA(*cookieJar_, base.c_str(), name.c_str(), value.c_str());
  else InternetSetCookieA(base.c_str(), name.c_str(), value.c_str());
}

void THttpSession::SetCookieJar(std::shared_ptr<inet::CookieJar> jar) {
  cookieJar_ = std::move(jar);
  if (internet_) InternetSetCookieJar(internet_, cookieJar_);
}

std::string THttpSession::CookiesFor(std::string_view url) const {
  const std::string u(url);
  char buffer[4096];
  DWORD length = sizeof buffer;
  const BOOL found = cookieJar_ ? InternetGetCookieInA(*cookieJar_, u.c_str(), nullptr, buffer, &length)
                                : InternetGetCookieA(u.c_str(), nullptr, buffer, &length);
  return found ? std::string(buffer, length) : std::string();
}

// Reads status and headers, then either the body or, for 401 and 407, hands over to Authenticate.
// That calls back here for the next reply, so the status and headers left at the end are those of
// the last one.
void THttpSession::ReadReply(vcl::TStream& target) {
  if (OnBeforeReceive) OnBeforeReceive(this);
  Handle request = RequestHandle();
  DWORD status = 0, length = sizeof status;
  if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                      nullptr))
    RaiseLastError();
  statusCode_ = static_cast<int>(status);
  statusText_.clear();
  QueryText(request, HTTP_QUERY_STATUS_TEXT, 200, &statusText_);
  rawHeaders_.clear();
  if (QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF, 8192, &rawHeaders_)) {
    // Drops the status line, so "HTTP/1.1 200 OK\r\nA: 1\r\n" leaves "A: 1\r\n".
    size_t eol = rawHeaders_.find("\r\n");
    rawHeaders_ = eol == std::string::npos ? std::string() : rawHeaders_.substr(eol + 2);
  }
  if (statusCode_ == 401 || statusCode_ == 407) {
    Authenticate(target);
    return;
  }
  // -1 stands for an unknown length: OnProgress gets it as the total and ReadBody skips its check
  // for a short body. The second header is looked up only when Content-Length cannot be read, not
  // when it is malformed.
  contentLength_ = -1;
  std::string text;
  if (QueryText(request, HTTP_QUERY_CONTENT_LENGTH, 32, &text)) {
    if (!ParseInt64(text, &contentLength_)) contentLength_ = -1;
  } else if (RawHeaderValue(rawHeaders_, "BRELKIN-DATA-LENGTH", &text)) {
    if (!ParseInt64(text, &contentLength_)) contentLength_ = -1;
  }
  std::string encoding;
  QueryText(request, HTTP_QUERY_CONTENT_ENCODING, 256, &encoding);
  encoding = text::AnsiUpperCase(encoding);
  if (encoding == "GZIP") throw Exception("不支持gzip类容");
  if (encoding == "DEFLATE") {
    // The announced length counts compressed bytes, so ReadBody checks it on this buffer before
    // anything is inflated. The size limit applies to both steps, first to the compressed bytes
    // and then in the inflater.
    vcl::TMemoryStream deflated;
    ReadBody(deflated);
    deflated.SetPosition(0);
    core::TZDecompressionStream inflater(deflated, maxInflatedBytes_);
    char block[kBlockSize];
    int n;
    while ((n = inflater.Read(block, sizeof block)) > 0) target.WriteBuffer(block, n);
  } else {
    ReadBody(target);
  }
  reuseRequest_ = false;
  // The count runs on through the nested Authenticate calls; a reply read to its end starts it
  // afresh.
  authTries_ = 0;
}

void THttpSession::ReadBody(vcl::TStream& target) {
  static thread_local std::vector<char> block(kBlockSize);
  int64_t total = 0;
  for (;;) {
    // Fetched anew each round, since Cancel may have closed it. Leaving here raises nothing;
    // RunRequest reports the cancel.
    Handle request = RequestHandle();
    if (!request || cancelled_) break;
    // Filled in each round because the call overwrites dwBufferLength with the number of bytes
    // read; zero marks the end of the body.
    INTERNET_BUFFERSA out;
    out.lpvBuffer = block.data();
    out.dwBufferLength = kBlockSize;
    if (!InternetReadFileExA(request, &out, 0, 0)) RaiseLastError();
    if (out.dwBufferLength == 0) break;
    total += out.dwBufferLength;
    // A plain body has the same ceiling as an inflated one.
    if (total > maxInflatedBytes_) throw Exception(core::kInflateLimitMessage);
    if (OnProgress) OnProgress(this, total, contentLength_);
    target.WriteBuffer(block.data(), out.dwBufferLength);
  }
  // A body shorter than announced is never taken as the whole reply.
  if (!cancelled_ && contentLength_ >= 0 && total < contentLength_) {
    // Counted as a network failure, so RunRequest can report a lost reply: 400 bytes of an
    // announced 1000 end here.
    transportFailed_ = true;
    throw Exception(InternetErrorMessage(ERROR_HTTP_INVALID_SERVER_RESPONSE));
  }
}

// Decides from the number of tries so far whether to send again, and with what. A resend nests
// Send and ReadReply, which may come back here with the next refusal.
void THttpSession::Authenticate(vcl::TStream& target) {
  bool proxy = statusCode_ == 407;
  std::string upper = text::AnsiUpperCase(rawHeaders_);
  authScheme_.clear();
  // NTLM wins when both schemes are offered.
  if (upper.find(proxy ? "PROXY-AUTHENTICATE" : "WWW-AUTHENTICATE") != std::string::npos)
    authScheme_ = upper.find("NTLM") != std::string::npos    ? "NTLM"
                  : upper.find("BASIC") != std::string::npos ? "BASIC"
                                                             : "";
  int maxTries = proxy && authScheme_ == "BASIC" ? 5 : proxy && authScheme_ == "NTLM" ? 7 : 3;
  auto dialog = [&] {
    DWORD answer = InternetErrorDlg(win::GetActiveWindow(), RequestHandle(), GetLastError(),
                                    kDialogFlags, nullptr);
    return answer == ERROR_SUCCESS || answer == ERROR_INTERNET_FORCE_RETRY;
  };
  auto proxyCredentials = [&] {
    Handle c = connection_;
    InternetSetOptionA(c, INTERNET_OPTION_PROXY_USERNAME, proxyUser_.c_str(),
                       static_cast<DWORD>(proxyUser_.size()));
    InternetSetOptionA(c, INTERNET_OPTION_PROXY_PASSWORD, proxyPassword_.c_str(),
                       static_cast<DWORD>(proxyPassword_.size()));
    // Without a stored user name there is nothing to try, and the authentication fails at once.
    return !proxyUser_.empty();
  };
  bool resend = false;
  // For a server, tries 0 and 1 resend unasked, try 2 asks the user and try 3 fails. For a BASIC
  // proxy, try 0 resends as it is, 1 sets the stored credentials, 2 to 4 ask and 5 fails. For an
  // NTLM proxy, 0 to 3 use the stored credentials, 4 to 6 ask and 7 fails.
  if (authTries_ < maxTries) {
    if (!proxy) {
      resend = authTries_ < 2 ? true : dialog();
    } else if (authScheme_ == "BASIC") {
      resend = authTries_ == 0 ? true : authTries_ == 1 ? proxyCredentials() : dialog();
    } else if (authScheme_ == "NTLM") {
      resend = authTries_ <= 3 ? proxyCredentials() : dialog();
    } else {
      throw Exception("无法识别的代理验证类型:" + authScheme_);
    }
  }
  // Raised before the resend, because the nested call reads it.
  ++authTries_;
  if (!resend) {
    throw Exception(proxy ? "http代理验证失败！验证类型为:" + authScheme_
                          : "http服务器验证失败！" + authScheme_);
  }
  // Keeps SendOnce from closing the handle, so the answer goes out on the request that was
  // refused.
  reuseRequest_ = true;
  Send();
  ReadReply(target);
}

// Does nothing when idle, so a late call cannot mark a finished request as cancelled. internet_
// stays open for the next request.
void THttpSession::Cancel() {
  std::lock_guard<core::TCriticalSection> guard(*lock_);
  if (!busy_) return;
  // What went out is told before the handle that knows it goes.
  if (requestHandle_ && inet::HttpRequestSentWhole(requestHandle_)) sentWhole_ = true;
  if (requestHandle_) InternetCloseHandle(requestHandle_);
  if (connection_) InternetCloseHandle(connection_);
  // Cleared under the lock, so CloseRequestHandles does not close the same handles again.
  requestHandle_ = connection_ = nullptr;
  cancelled_ = true;
}

void THttpSession::CloseRequestHandles() {
  std::lock_guard<core::TCriticalSection> guard(*lock_);
  if (requestHandle_) InternetCloseHandle(requestHandle_);
  if (connection_) InternetCloseHandle(connection_);
  requestHandle_ = connection_ = nullptr;
}

// Goes from the inside out: request and connection first, then the callback is put back, then the
// internet handle they were opened from.
void THttpSession::CloseInternet() {
  CloseRequestHandles();
  if (!internet_) return;
  InternetSetStatusCallback(internet_,
                            reinterpret_cast<INTERNET_STATUS_CALLBACK>(previousCallback_));
  InternetCloseHandle(internet_);
  internet_ = nullptr;
}

void THttpSession::Disconnect() { CloseInternet(); }

void THttpSession::SetSessionCookie(std::string_view name, std::string_view value) {
  cookieName_ = name;
  cookieValue_ = value;
}

// An absent header and one with an empty value both give "".
std::string THttpSession::HeaderValue(std::string_view name) const {
  std::string value;
  RawHeaderValue(rawHeaders_, std::string(name), &value);
  return value;
}

void THttpSession::SetExtraHeaders(std::string_view headers) {
  if (extraHeaders_ != headers) extraHeaders_ = headers;
}

void THttpSession::SetProxyHost(std::string_view host) {
  // An unchanged value must not close the handle, or setting the proxy before each request would
  // end every kept connection.
  if (proxyHost_ == host) return;
  proxyHost_ = host;
  CloseInternet();
}

void THttpSession::SetProxyPort(int port) {
  if (proxyPort_ == port) return;
  proxyPort_ = port;
  CloseInternet();
}

void THttpSession::SetUseBrowserProxy(bool use) {
  if (useBrowserProxy_ == use) return;
  useBrowserProxy_ = use;
  CloseInternet();
}

void THttpSession::SetNoProxyForLocal(bool noProxy) {
  if (noProxyForLocal_ == noProxy) return;
  noProxyForLocal_ = noProxy;
  CloseInternet();
}

void THttpSession::RaiseLastError() {
  // Read first, before another library call can replace it. A cancelled operation is not a network
  // failure, so it never counts as a lost reply.
  const DWORD code = GetLastError();
  transportFailed_ = code != ERROR_INTERNET_OPERATION_CANCELLED;
  throw Exception(ErrorText(code));
}

}  // namespace tw::server
