// Cookie jars: the process's own, and jars that internet handles are given instead.
#include <curl/curl.h>

#include <cstring>
#include <mutex>

#include "platform/inet/handles.h"

namespace inet {

// A libcurl share of cookies, and of TLS sessions (a fresh connection to a server resumes the
// last one's session instead of a full handshake), with its own locks.
struct CookieJar {
  // libcurl must be set up before its first share is made, so InitCurlOnce comes first. The share
  // keeps this object's address and hands it back to Lock and Unlock, so a jar must stay where it
  // was built; the deleted copies see to that.
  CookieJar() {
    detail::InitCurlOnce();
    share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, Lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, Unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  // libcurl refuses to free a share that an easy handle still uses, so each handle must be cleaned
  // up before its jar goes.
  ~CookieJar() { curl_share_cleanup(share); }
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // The kind of access asked for is ignored: readers exclude each other as writers do. Cookies and
  // TLS sessions have separate mutexes, so neither waits for the other.
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* jar) {
    static_cast<CookieJar*>(jar)->locks[data].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* jar) {
    static_cast<CookieJar*>(jar)->locks[data].unlock();
  }

  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
};

namespace detail {
namespace {

// Host and folder of a URL, the folder without a closing slash unless it is the root.
struct UrlPlace {
  std::string host, path;
};

bool CrackForCookie(const char* url, UrlPlace* place) {
  char host[256], path[2048];
  URL_COMPONENTSA c;
  c.lpszHostName = host;
  c.dwHostNameLength = sizeof host;
  c.lpszUrlPath = path;
  c.dwUrlPathLength = sizeof path;
  if (!InternetCrackUrlA(url, 0, 0, &c)) return false;
  place->host = host;
  place->path = path;
  size_t slash = place->path.rfind('/');
  // Cuts the document off the path: "/shop/cart/view" gives "/shop/cart", while "/view" has its
  // only slash at 0 and gives "/".
  place->path = slash == std::string::npos || slash == 0 ? "/" : place->path.substr(0, slash);
  return true;
}

}  // namespace

const std::shared_ptr<CookieJar>& ProcessCookieJar() {
  // Never freed: transfers may still use it while the process ends.
  static const auto* jar = new std::shared_ptr<CookieJar>(std::make_shared<CookieJar>());
  return *jar;
}

// The jar must outlive the easy handle. Cookies set or listed through the handle are then those of
// the jar's share.
void UseCookies(CURL* easy, CookieJar& jar) {
  curl_easy_setopt(easy, CURLOPT_SHARE, jar.share);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
}

}  // namespace detail

using namespace detail;

std::shared_ptr<CookieJar> NewCookieJar() { return std::make_shared<CookieJar>(); }

BOOL InternetSetCookieJar(HINTERNET internet, std::shared_ptr<CookieJar> jar) {
  auto session = LookupAs<Session>(internet, Handle::Kind::kInternet);
  if (!session) return 0;
  std::lock_guard<std::mutex> guard(session->cookiesMutex);
  // A null jar puts the session back on the process's jar, so the pointer is not left empty.
  session->cookies = jar ? std::move(jar) : ProcessCookieJar();
  return 1;
}

// Reaches the process's jar only; a session given another jar by InternetSetCookieJar does not see
// this cookie.
BOOL InternetSetCookieA(const char* url, const char* cookieName, const char* cookieData) {
  return InternetSetCookieInA(*ProcessCookieJar(), url, cookieName, cookieData);
}

BOOL InternetGetCookieA(const char* url, const char* cookieName, char* cookieData, DWORD* length) {
  return InternetGetCookieInA(*ProcessCookieJar(), url, cookieName, cookieData, length);
}

BOOL InternetSetCookieInA(CookieJar& jar, const char* url, const char* cookieName,
                          const char* cookieData) {
  if (!url || !cookieData) return Fail(ERROR_INVALID_PARAMETER);
  UrlPlace place;
  if (!CrackForCookie(url, &place)) return 0;
  std::string name = cookieName ? cookieName : "";
  std::string value = cookieData;
  if (name.empty()) {
    // The cut at ';' comes before the search for '=', so an attribute's '=' is not taken for the
    // cookie's: "sid=42; path=/" gives "sid" and "42", but "sid; path=/" fails.
    value = value.substr(0, value.find(';'));
    size_t eq = value.find('=');
    if (eq == std::string::npos) return Fail(ERROR_INVALID_PARAMETER);
    name = value.substr(0, eq);
    value = value.substr(eq + 1);
  }
  // A tab or line break inside a name or value would shift the fields of the tab-separated line
  // built below.
  if (name.find_first_of("\t\r\n") != std::string::npos ||
      value.find_first_of("\t\r\n") != std::string::npos)
    return Fail(ERROR_INVALID_PARAMETER);
  // Netscape cookie line: domain, subdomains, path, secure, expiry (0: session), name, value.
  std::string line = place.host + "\tFALSE\t" + place.path + "\tFALSE\t0\t" + name + "\t" + value;
  // This handle makes no transfer; it is only the way into the share, where the cookie stays after
  // the handle is cleaned up.
  CURL* easy = curl_easy_init();
  if (!easy) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
  UseCookies(easy, jar);
  CURLcode rc = curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
  curl_easy_cleanup(easy);
  return rc == CURLE_OK ? 1 : Fail(ERROR_INTERNET_INTERNAL_ERROR);
}

BOOL InternetGetCookieInA(CookieJar& jar, const char* url, const char* cookieName,
                          char* cookieData, DWORD* length) {
  if (!url || !length) return Fail(ERROR_INVALID_PARAMETER);
  UrlPlace place;
  if (!CrackForCookie(url, &place)) return 0;
  std::string urlPath = place.path + "/";
  CURL* easy = curl_easy_init();
  if (!easy) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
  UseCookies(easy, jar);
  struct curl_slist* cookies = nullptr;
  // libcurl builds this list for the caller, who must free it.
  curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &cookies);
  std::string result;
  for (struct curl_slist* c = cookies; c; c = c->next) {
    // Empty fields are kept, so a cookie with an empty value still splits into seven.
    std::vector<std::string> f;
    const char* p = c->data;
    while (true) {
      const char* tab = std::strchr(p, '\t');
      f.emplace_back(p, tab ? tab - p : std::strlen(p));
      if (!tab) break;
      p = tab + 1;
    }
    if (f.size() < 7) continue;
    std::string domain = f[0];
    // libcurl puts this ten-character mark before the domain of an HttpOnly cookie; without the
    // cut the host would not match.
    if (domain.rfind("#HttpOnly_", 0) == 0) domain = domain.substr(10);
    if (!domain.empty() && domain[0] == '.') domain = domain.substr(1);
    if (strcasecmp(domain.c_str(), place.host.c_str()) != 0) continue;
    if (urlPath.compare(0, f[2].size(), f[2]) != 0) continue;
    if (cookieName && *cookieName && f[5] != cookieName) continue;
    if (!result.empty()) result += "; ";
    result += f[5] + "=" + f[6];
  }
  curl_slist_free_all(cookies);
  curl_easy_cleanup(easy);
  // Each match adds at least an '=', so an empty result means that no cookie matched.
  if (result.empty()) return Fail(ERROR_NO_MORE_ITEMS);
  // The length must leave room for the closing null: "sid=42" needs 7. Given 6, the call fails and
  // reports 7; given 7, it succeeds and reports 6.
  if (!cookieData || *length <= result.size()) {
    *length = static_cast<DWORD>(result.size() + 1);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(cookieData, result.c_str(), result.size() + 1);
  *length = static_cast<DWORD>(result.size());
  return 1;
}

}  // namespace inet
