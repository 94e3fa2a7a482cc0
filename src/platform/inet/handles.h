#pragma once
// Internal: the objects behind the WinInet-style handles and their registry.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/inet/wininet.h"

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace inet::detail {

struct Handle {
  enum class Kind { kInternet, kConnection, kRequest };
  explicit Handle(Kind k) : kind(k) {}
  virtual ~Handle();

  Kind kind;
  std::atomic<bool> closed{false};
  DWORD_PTR context = 0;
  std::shared_ptr<Handle> parent;
  std::mutex childrenMutex;
  std::vector<std::weak_ptr<Handle>> children;
  // Options set on the handle; a request also looks at its connection's.
  DWORD connectTimeout = 0;
  DWORD receiveTimeout = 0;
  DWORD securityFlags = 0;
  std::string userName, password, proxyUserName, proxyPassword;

  HINTERNET AsHandle() { return reinterpret_cast<HINTERNET>(this); }
  // True when this handle or one of its parents was closed.
  bool IsClosed() const;
  // The internet handle at the top.
  struct Session* Root();
};

struct Session : Handle {
  Session() : Handle(Kind::kInternet) {}
  std::string agent;
  DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
  std::atomic<INTERNET_STATUS_CALLBACK> callback{nullptr};
  // The jar its transfers keep cookies in (the process's unless it was given another).
  std::mutex cookiesMutex;
  std::shared_ptr<CookieJar> cookies;
  std::shared_ptr<CookieJar> Cookies() {
    std::lock_guard<std::mutex> guard(cookiesMutex);
    return cookies;
  }
};

struct Connection : Handle {
  Connection() : Handle(Kind::kConnection) {}
  ~Connection() override;
  std::string host;
  INTERNET_PORT port = 0;
  CURLM* multi = nullptr;  // keeps the connections of its requests alive between requests
};

struct Request : Handle {
  Request() : Handle(Kind::kRequest) {}
  ~Request() override;
  std::shared_ptr<Connection> connection;
  std::string verb, object;
  bool secure = false;
  bool followRedirects = true;  // INTERNET_FLAG_NO_AUTO_REDIRECT not given
  bool keepConnection = false;  // INTERNET_FLAG_KEEP_CONNECTION given
  // The jar of its internet handle, held while its transfer may use it.
  std::shared_ptr<CookieJar> cookies;
  std::vector<std::string> headers;  // "Name: value"

  // Transfer state.
  CURL* easy = nullptr;
  bool inMulti = false;
  struct curl_slist* headerList = nullptr;
  char errorBuffer[256] = {};
  bool started = false;      // a send was made
  // What went out of the sending's attempts (a kept connection lost under one, it is sent again
  // afresh): the current attempt's head and body bytes, and whether an earlier one went out whole.
  bool headOut = false;
  size_t bodyOut = 0;
  bool sentWhole = false;
  bool writingBody = false;  // between HttpSendRequestExA and HttpEndRequestA
  std::string body;
  std::string challenge;     // the authentication challenge of the last 401 reply

  // Reply.
  int status = 0;
  std::string statusLine, statusText;
  std::vector<std::string> replyHeaders;
  bool headersDone = false;
  bool done = false;
  int result = 0;            // the transfer's CURLcode once done
  std::string received;      // body bytes not yet read
  size_t receivedPos = 0;
  bool paused = false;

  // The value of the first reply header of that name; false when absent.
  bool FindHeader(const std::string& name, std::string* value) const;
};

// Sends the status to the root's callback (when there is one) with the handle's context.
void Notify(Handle& handle, DWORD status, void* info = nullptr, DWORD infoLength = 0);

// Registers a new handle and answers it.
HINTERNET Register(std::shared_ptr<Handle> handle);
// The live object of a handle, or nullptr with ERROR_INVALID_HANDLE set.
std::shared_ptr<Handle> Lookup(HINTERNET handle);
template <class T>
std::shared_ptr<T> LookupAs(HINTERNET handle, Handle::Kind kind) {
  std::shared_ptr<Handle> h = Lookup(handle);
  if (h && h->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(h);
}

// Credentials and timeouts of a request: its own, else its connection's, else the session's.
std::string EffectiveOption(Handle& handle, std::string Handle::*member);
DWORD EffectiveTimeout(Handle& handle, DWORD Handle::*member, DWORD fallback);

void InitCurlOnce();

// The process's cookie jar: internet handles use it unless given another.
const std::shared_ptr<CookieJar>& ProcessCookieJar();
// The transfer keeps its cookies in the jar.
void UseCookies(CURL* easy, CookieJar& jar);

// Makes a secure transfer to the host and port also accept the one certificate the user trusted
// there (by its SHA-256 fingerprint), when there is one; every other check stays as it was.
void SetTrustedCertificate(CURL* easy, const std::string& host, INTERNET_PORT port);
// Trusts the certificate (PEM) for the host and port as the user's yes to the question does;
// answers why the trust file could not be written, "" when it was (or there is none).
std::string AcceptCertificate(const std::string& host, INTERNET_PORT port, const std::string& pem);

// A URL with blanks and bytes outside ASCII %-encoded (ICU_ENCODE_SPACES_ONLY: blanks only,
// ICU_NO_ENCODE: nothing).
std::string EncodeUrl(const std::string& url, DWORD flags);

// Thread-local extended error text for InternetGetLastResponseInfoA.
void SetLastResponseInfo(const std::string& text);
// Fails with the error: sets it and answers FALSE.
inline BOOL Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace inet::detail
