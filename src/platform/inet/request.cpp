// Request handles: sending, waiting, reply headers and body.
#include <curl/curl.h>

#include <cstring>
#include <functional>

#include "platform/inet/handles.h"
#include "platform/text/reach_gate.h"

namespace inet {
namespace detail {
namespace {

constexpr size_t kMaxBuffered = 1 << 20;  // reply bytes held before the transfer is paused
constexpr DWORD kDefaultTimeout = 300000;
constexpr long kMaxRedirects = 5;

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

std::string HeaderName(const std::string& line) {
  size_t colon = line.find(':');
  return colon == std::string::npos ? line : line.substr(0, colon);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  std::string line = TrimRight(std::string(data, size * count));
  if (line.compare(0, 5, "HTTP/") == 0) {
    r->statusLine = line;
    r->replyHeaders.clear();
    r->headersDone = false;
    size_t sp = line.find(' ');
    r->status = sp == std::string::npos ? 0 : std::atoi(line.c_str() + sp + 1);
    size_t sp2 = sp == std::string::npos ? sp : line.find(' ', sp + 1);
    r->statusText = sp2 == std::string::npos ? "" : line.substr(sp2 + 1);
  } else if (line.empty()) {
    // The headers of a redirect that is followed are not the reply: the next response's are.
    std::string location;
    const bool followed = r->followRedirects && r->status >= 300 && r->status < 400 &&
                          r->FindHeader("Location", &location);
    if (r->status >= 200 && !followed) r->headersDone = true;
  } else {
    r->replyHeaders.push_back(line);
  }
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  r->headersDone = true;
  if (r->received.size() - r->receivedPos >= kMaxBuffered) {
    r->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  r->received.append(data, size * count);
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Request*>(user)->IsClosed() ? 1 : 0;
}

DWORD MapResult(Request& r) {
  auto code = static_cast<CURLcode>(r.result);
  SetLastResponseInfo(r.errorBuffer[0] ? r.errorBuffer : curl_easy_strerror(code));
  switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SSL_CONNECT_ERROR: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_PEER_FAILED_VERIFICATION: {
      long verify = 0;
      curl_easy_getinfo(r.easy, CURLINFO_SSL_VERIFYRESULT, &verify);
      switch (verify) {
        case 0:
        case 62: return ERROR_INTERNET_SEC_CERT_CN_INVALID;  // the name check failed
        case 9:
        case 10: return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
        case 2:
        case 18:
        case 19:
        case 20:
        case 21: return ERROR_INTERNET_INVALID_CA;
        default: return ERROR_INTERNET_SEC_CERT_ERRORS;
      }
    }
    default: return ERROR_INTERNET_EXTENDED_ERROR;
  }
}

// Marks every finished transfer of the connection as done.
void CollectDone(Connection& c) {
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(c.multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Request* r = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &r);
    if (r) {
      r->done = true;
      r->result = msg->data.result;
    }
  }
}

// Runs the transfer until satisfied() holds or it ends; the waiting ticks go to the callback.
// A closed handle ends the wait as cancelled; a transfer that failed before satisfied() held
// fails with its error.
BOOL Drive(Request& r, const std::function<bool()>& satisfied) {
  Connection& c = *r.connection;
  for (;;) {
    if (r.IsClosed()) return Fail(ERROR_INTERNET_OPERATION_CANCELLED);
    if (satisfied()) return 1;
    if (r.done) {
      DWORD error = MapResult(r);
      return error == ERROR_SUCCESS ? 1 : Fail(error);
    }
    int running = 0;
    curl_multi_perform(c.multi, &running);
    CollectDone(c);
    if (satisfied() || r.done) continue;
    curl_multi_poll(c.multi, nullptr, 0, 20, nullptr);
    Notify(r, INTERNET_STATUS_WAITING);
  }
}

void ResetReply(Request& r) {
  if (r.status == 401) r.FindHeader("WWW-Authenticate", &r.challenge);
  r.status = 0;
  r.statusLine.clear();
  r.statusText.clear();
  r.replyHeaders.clear();
  r.headersDone = false;
  r.done = false;
  r.result = CURLE_OK;
  r.received.clear();
  r.receivedPos = 0;
  r.paused = false;
  r.errorBuffer[0] = 0;
}

void SetProxy(Request& r, Session& s) {
  CURL* e = r.easy;
  if (s.accessType == INTERNET_OPEN_TYPE_DIRECT) {
    curl_easy_setopt(e, CURLOPT_PROXY, "");
  } else if (s.accessType == INTERNET_OPEN_TYPE_PROXY) {
    curl_easy_setopt(e, CURLOPT_PROXY, s.proxy.c_str());
  } else {
    // The environment's proxy, never for the loopback.
    std::string noProxy = "localhost,127.0.0.1,::1";
    if (const char* env = std::getenv("no_proxy")) noProxy += std::string(",") + env;
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
  }
  std::string user = EffectiveOption(r, &Handle::proxyUserName);
  if (!user.empty()) {
    curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, user.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYPASSWORD,
                     EffectiveOption(r, &Handle::proxyPassword).c_str());
    curl_easy_setopt(e, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  }
}

void SetCredentials(Request& r) {
  std::string user = EffectiveOption(r, &Handle::userName);
  if (user.empty()) return;
  curl_easy_setopt(r.easy, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(r.easy, CURLOPT_PASSWORD, EffectiveOption(r, &Handle::password).c_str());
  bool digest = strcasestr(r.challenge.c_str(), "digest") != nullptr &&
                strcasestr(r.challenge.c_str(), "basic") == nullptr;
  curl_easy_setopt(r.easy, CURLOPT_HTTPAUTH, digest ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
}

void SetTls(Request& r) {
  curl_easy_setopt(r.easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(r.easy, CURLOPT_SSL_VERIFYHOST, 2L);
  SetTrustedCertificate(r.easy, r.connection->host, r.connection->port);
}

std::string RequestUrl(const Request& r) {
  const std::string& host = r.connection->host;
  bool ipv6 = host.find(':') != std::string::npos;
  std::string url = r.secure ? "https://" : "http://";
  url += ipv6 ? "[" + host + "]" : host;
  url += ":" + std::to_string(r.connection->port);
  if (r.object.empty() || r.object[0] != '/') url += '/';
  return url + EncodeUrl(r.object, 0);
}

// Counts what goes out of each attempt of a sending (the library itself sends a request again
// once on a fresh connection when a kept one was lost under it, and so does Start): a head starts
// an attempt, and an attempt whose head and every byte of its body went out went out whole, the
// server may have carried it out whatever the later attempts met.
int OnDebug(CURL*, curl_infotype type, char*, size_t size, void* user) {
  Request& r = *static_cast<Request*>(user);
  if (type == CURLINFO_HEADER_OUT) {
    if (r.bodyOut > 0) {
      r.sentWhole = r.sentWhole || r.bodyOut >= r.body.size();
      r.bodyOut = 0;
    }
    r.headOut = true;
  } else if (type == CURLINFO_DATA_OUT && r.headOut) {
    r.bodyOut += size;
  }
  return 0;
}

// Whether any attempt of the sending went out whole.
bool SentWhole(const Request& r) { return r.sentWhole || (r.headOut && r.bodyOut >= r.body.size()); }

// Whether the transfer ended with nothing of a reply on a connection kept from an earlier
// request: the server had closed it (idle too long, or its bounds), and may not have seen the
// request at all.
bool LostOnKeptConnection(Request& r) {
  const auto code = static_cast<CURLcode>(r.result);
  if (!r.done || r.status != 0 || !r.statusLine.empty() ||
      (code != CURLE_GOT_NOTHING && code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR))
    return false;
  long connects = 1;
  return curl_easy_getinfo(r.easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects == 0;
}

// Sets the transfer up from the handle's state and runs it until the reply headers are in.
// Every request may ride a kept-alive connection: one lost there before any byte of a reply
// came is sent once more on a fresh connection. The report server answers a request sent twice
// as it answered it the first time: an upload by the identity of the package it stored and what
// its client saw (over every package the unit holds, not only the latest), the taking of joined
// parts, a job's and a rounding balance's end by the answer it keeps; reads change nothing.
BOOL Start(Request& r, bool fresh = false) {
  Connection& c = *r.connection;
  Session* session = r.Root();
  if (!fresh) {
    r.sentWhole = r.headOut = false;
    r.bodyOut = 0;
  }
  // A fresh transfer each time: the connection's multi handle keeps the connections alive.
  if (r.easy) {
    if (r.inMulti) curl_multi_remove_handle(c.multi, r.easy);
    curl_easy_cleanup(r.easy);
    r.inMulti = false;
  }
  r.easy = curl_easy_init();
  if (!r.easy || !session) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
  ResetReply(r);
  CURL* e = r.easy;
  curl_easy_setopt(e, CURLOPT_PRIVATE, &r);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r.errorBuffer);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  std::string url = RequestUrl(r);
  if (!reach::MayRequest(url)) return Fail(ERROR_INTERNET_CANNOT_CONNECT);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_USERAGENT, session->agent.c_str());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(e, CURLOPT_DEBUGDATA, &r);
  curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &r);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // Redirects are followed unless the request forbids them: a few hops, to http or https only
  // (from https to https only), and the user's credentials never go to another host.
  // During a script's call every address is asked of the gate: the reply of a redirect is
  // answered as it is rather than followed unasked.
  const bool follow = r.followRedirects && !reach::Current();
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, r.secure ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
  DWORD connectTimeout = EffectiveTimeout(r, &Handle::connectTimeout, kDefaultTimeout);
  DWORD receiveTimeout = EffectiveTimeout(r, &Handle::receiveTimeout, kDefaultTimeout);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(receiveTimeout / 1000 + 1));
  if (EqualNoCase(r.verb, "GET")) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (EqualNoCase(r.verb, "HEAD")) {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.data());
    if (!EqualNoCase(r.verb, "POST")) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
  }
  curl_slist_free_all(r.headerList);
  r.headerList = curl_slist_append(nullptr, "Expect:");
  for (const std::string& h : r.headers) r.headerList = curl_slist_append(r.headerList, h.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headerList);
  if (fresh) curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
  r.cookies = session->Cookies();
  UseCookies(e, *r.cookies);
  SetProxy(r, *session);
  SetCredentials(r);
  if (r.secure) SetTls(r);
  if (curl_multi_add_handle(c.multi, e) != CURLM_OK) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
  r.inMulti = true;
  r.started = true;
  if (!Drive(r, [&r] { return r.headersDone; })) return !fresh && LostOnKeptConnection(r) ? Start(r, true) : 0;
  if (!r.headersDone) return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
  Notify(r, INTERNET_STATUS_RESPONSE_RECEIVED);
  return 1;
}

void AddHeaderLine(Request& r, const std::string& line, DWORD modifiers) {
  std::string name = HeaderName(line);
  if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
    for (auto it = r.headers.begin(); it != r.headers.end(); ++it) {
      if (EqualNoCase(HeaderName(*it), name)) {
        *it = line;
        return;
      }
    }
  }
  r.headers.push_back(line);
}

}  // namespace

Request::~Request() {
  if (easy) {
    if (inMulti) curl_multi_remove_handle(connection->multi, easy);
    curl_easy_cleanup(easy);
  }
  curl_slist_free_all(headerList);
}

bool Request::FindHeader(const std::string& name, std::string* value) const {
  for (const std::string& line : replyHeaders) {
    if (!EqualNoCase(HeaderName(line), name)) continue;
    size_t start = name.size() + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    *value = line.substr(start < line.size() ? start : line.size());
    return true;
  }
  return false;
}

}  // namespace detail

using namespace detail;

HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* objectName,
                           const char* /*version*/, const char* /*referrer*/,
                           const char** /*acceptTypes*/, DWORD flags, DWORD_PTR context) {
  auto c = LookupAs<Connection>(connection, Handle::Kind::kConnection);
  if (!c) return nullptr;
  auto r = std::make_shared<Request>();
  r->parent = c;
  r->connection = c;
  r->context = context;
  r->verb = verb && *verb ? verb : "GET";
  r->object = objectName ? objectName : "/";
  r->secure = (flags & INTERNET_FLAG_SECURE) != 0;
  r->followRedirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
  r->keepConnection = (flags & INTERNET_FLAG_KEEP_CONNECTION) != 0;
  return Register(std::move(r));
}

BOOL HttpAddRequestHeadersA(HINTERNET request, const char* headers, DWORD length,
                            DWORD modifiers) {
  auto r = LookupAs<Request>(request, Handle::Kind::kRequest);
  if (!r) return 0;
  if (!headers) return Fail(ERROR_INVALID_PARAMETER);
  std::string text = length == static_cast<DWORD>(-1) ? std::string(headers)
                                                      : std::string(headers, length);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty()) AddHeaderLine(*r, line, modifiers);
    pos = end + 2;
  }
  return 1;
}

BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headersLength,
                      const void* optional, DWORD optionalLength) {
  auto r = LookupAs<Request>(request, Handle::Kind::kRequest);
  if (!r) return 0;
  if (headers && headersLength)
    HttpAddRequestHeadersA(request, headers, headersLength, HTTP_ADDREQ_FLAG_ADD);
  r->writingBody = false;
  r->body.assign(optional ? static_cast<const char*>(optional) : "",
                 optional ? optionalLength : 0);
  return Start(*r);
}

BOOL HttpSendRequestExA(HINTERNET request, INTERNET_BUFFERSA* buffersIn,
                        INTERNET_BUFFERSA* /*buffersOut*/, DWORD /*flags*/,
                        DWORD_PTR /*context*/) {
  auto r = LookupAs<Request>(request, Handle::Kind::kRequest);
  if (!r) return 0;
  r->body.clear();
  if (buffersIn) r->body.reserve(buffersIn->dwBufferTotal);
  r->writingBody = true;
  return 1;
}

BOOL InternetWriteFile(HINTERNET request, const void* buffer, DWORD length, DWORD* written) {
  auto r = LookupAs<Request>(request, Handle::Kind::kRequest);
  if (!r) return 0;
  if (!r->writingBody) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  if (length && !buffer) return Fail(ERROR_INVALID_PARAMETER);
  r->body.append(static_cast<const char*>(buffer), length);
  if (written) *written = length;
  return 1;
}

BOOL HttpEndRequestA(HINTERNET request, INTERNET_BUFFERSA* /*buffersOut*/, DWORD /*flags*/,
                     DWORD_PTR /*context*/) {
  auto r = LookupAs<Request>(request, Handle::Kind::kRequest);
  if (!r) return 0;
  if (!r->writingBody) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  r->writingBody = false;
  return Start(*r);
}

BOOL HttpRequestSentWhole(HINTERNET request) {
  auto r = LookupAs<Request>(request, Handle::Kind::kRequest);
  if (!r) return 0;
  if (!r->started || !r->easy) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  const bool whole = SentWhole(*r);
  SetLastError(ERROR_SUCCESS);
  return whole ? 1 : 0;
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length,
                    DWORD* /*index*/) {
  auto r = LookupAs<Request>(request, Handle::Kind::kRequest);
  if (!r) return 0;
  if (!length) return Fail(ERROR_INVALID_PARAMETER);
  if (!r->started || !r->headersDone) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  std::string value;
  bool found = true;
  switch (infoLevel & 0xFFFF) {
    case HTTP_QUERY_STATUS_CODE: value = std::to_string(r->status); break;
    case HTTP_QUERY_STATUS_TEXT: value = r->statusText; break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      value = r->statusLine + "\r\n";
      for (const std::string& h : r->replyHeaders) value += h + "\r\n";
      value += "\r\n";
      break;
    case HTTP_QUERY_RAW_HEADERS:
      value = r->statusLine + '\0';
      for (const std::string& h : r->replyHeaders) value += h + '\0';
      value += '\0';
      break;
    case HTTP_QUERY_CONTENT_LENGTH: found = r->FindHeader("Content-Length", &value); break;
    case HTTP_QUERY_CONTENT_ENCODING: found = r->FindHeader("Content-Encoding", &value); break;
    case HTTP_QUERY_WWW_AUTHENTICATE: found = r->FindHeader("WWW-Authenticate", &value); break;
    case HTTP_QUERY_PROXY_AUTHENTICATE:
      found = r->FindHeader("Proxy-Authenticate", &value);
      break;
    case HTTP_QUERY_CUSTOM:
      if (!buffer) return Fail(ERROR_INVALID_PARAMETER);
      found = r->FindHeader(static_cast<const char*>(buffer), &value);
      break;
    default: return Fail(ERROR_INVALID_PARAMETER);
  }
  if (!found) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
  if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
    char* end = nullptr;
    unsigned long number = std::strtoul(value.c_str(), &end, 10);
    if (value.empty() || *end) return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
    if (!buffer || *length < sizeof(DWORD)) {
      *length = sizeof(DWORD);
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    DWORD n = static_cast<DWORD>(number);
    std::memcpy(buffer, &n, sizeof n);
    *length = sizeof n;
    return 1;
  }
  if (!buffer || *length <= value.size()) {
    *length = static_cast<DWORD>(value.size() + 1);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, value.data(), value.size());
  static_cast<char*>(buffer)[value.size()] = 0;
  *length = static_cast<DWORD>(value.size());
  return 1;
}

BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD length, DWORD* read) {
  auto r = LookupAs<Request>(request, Handle::Kind::kRequest);
  if (!r) return 0;
  if (!read || (length && !buffer)) return Fail(ERROR_INVALID_PARAMETER);
  *read = 0;
  if (!r->started) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  Request& q = *r;
  if (!Drive(q, [&q] { return q.received.size() > q.receivedPos || q.done; })) return 0;
  size_t available = q.received.size() - q.receivedPos;
  if (available == 0) {
    DWORD error = MapResult(q);
    return error == ERROR_SUCCESS ? 1 : Fail(error);
  }
  size_t n = std::min<size_t>(available, length);
  std::memcpy(buffer, q.received.data() + q.receivedPos, n);
  q.receivedPos += n;
  if (q.receivedPos == q.received.size()) {
    q.received.clear();
    q.receivedPos = 0;
  }
  if (q.paused) {
    q.paused = false;
    curl_easy_pause(q.easy, CURLPAUSE_CONT);
  }
  *read = static_cast<DWORD>(n);
  return 1;
}

BOOL InternetReadFileExA(HINTERNET request, INTERNET_BUFFERSA* buffersOut, DWORD /*flags*/,
                         DWORD_PTR /*context*/) {
  if (!buffersOut) return Fail(ERROR_INVALID_PARAMETER);
  DWORD read = 0;
  if (!InternetReadFile(request, buffersOut->lpvBuffer, buffersOut->dwBufferLength, &read))
    return 0;
  buffersOut->dwBufferLength = read;
  return 1;
}

}  // namespace inet
