// Certificates the user accepted (per host and port) and the dialogs for failed requests.
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/inet/handles.h"
#include "platform/text/reach_gate.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"

namespace inet {
namespace detail {
namespace {

std::mutex trustMutex;
std::map<std::string, std::string>& Accepted() {
  static std::map<std::string, std::string> map;
  return map;
}

std::string Key(const std::string& host, INTERNET_PORT port) {
  std::string lower = host;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower + ":" + std::to_string(port);
}

struct PeerCertificate {
  std::string pem, subject, issuer, expires;
};

// Connects without checking and reads the server's own certificate, to show it to the user.
bool ReadPeerCertificate(const Request& r, PeerCertificate* cert) {
  std::string url = "https://" + r.connection->host + ":" + std::to_string(r.connection->port) + "/";
  if (!reach::MayRequest(url)) return false;
  CURL* e = curl_easy_init();
  if (!e) return false;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(e, CURLOPT_CERTINFO, 1L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  bool ok = false;
  if (curl_easy_perform(e) == CURLE_OK) {
    struct curl_certinfo* info = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CERTINFO, &info) == CURLE_OK && info &&
        info->num_of_certs > 0) {
      for (struct curl_slist* s = info->certinfo[0]; s; s = s->next) {
        std::string item = s->data;
        size_t colon = item.find(':');
        if (colon == std::string::npos) continue;
        std::string name = item.substr(0, colon), value = item.substr(colon + 1);
        if (name == "Cert") cert->pem = value;
        else if (name == "Subject") cert->subject = value;
        else if (name == "Issuer") cert->issuer = value;
        else if (name == "Expire date") cert->expires = value;
      }
      ok = !cert->pem.empty();
    }
  }
  curl_easy_cleanup(e);
  return ok;
}

DWORD AskCertificate(HWND owner, Request& r) {
  PeerCertificate cert;
  if (!ReadPeerCertificate(r, &cert)) return ERROR_CANCELLED;
  win::Question q;
  q.kind = "InternetErrorDlg.Certificate";
  q.owner = owner;
  q.caption = "安全警报";
  q.text = "此站点的安全证书不是由受信任的证书颁发机构颁发的。\r\n\r\n主机: " +
           r.connection->host + ":" + std::to_string(r.connection->port) + "\r\n证书: " +
           cert.subject + "\r\n颁发者: " + cert.issuer + "\r\n有效期至: " + cert.expires +
           "\r\n\r\n是否信任此证书并继续?";
  q.flags = win::MB_OKCANCEL | win::MB_ICONWARNING | win::MB_DEFBUTTON2;
  q.defaultAnswer = win::IDCANCEL;
  q.input = cert.pem;
  if (win::Ask(q) != win::IDOK) return ERROR_CANCELLED;
  AcceptCertificate(r.connection->host, r.connection->port, cert.pem);
  return ERROR_SUCCESS;
}

DWORD AskCredentials(HWND owner, Request& r, bool proxy) {
  win::Question q;
  q.kind = "InternetErrorDlg.Login";
  q.owner = owner;
  q.caption = proxy ? "代理服务器验证" : "服务器验证";
  q.text = (proxy ? "代理服务器要求输入用户名和密码。" : "服务器 ") +
           (proxy ? std::string() : r.connection->host + " 要求输入用户名和密码。");
  q.flags = win::MB_OKCANCEL | win::MB_DEFBUTTON2;
  q.defaultAnswer = win::IDCANCEL;
  if (win::Ask(q) != win::IDOK) return ERROR_CANCELLED;
  size_t lf = q.input.find('\n');
  std::string user = q.input.substr(0, lf);
  std::string password = lf == std::string::npos ? "" : q.input.substr(lf + 1);
  if (user.empty()) return ERROR_CANCELLED;
  (proxy ? r.proxyUserName : r.userName) = user;
  (proxy ? r.proxyPassword : r.password) = password;
  return ERROR_INTERNET_FORCE_RETRY;
}

}  // namespace

std::string AcceptedCertificate(const std::string& host, INTERNET_PORT port) {
  std::lock_guard<std::mutex> lock(trustMutex);
  auto it = Accepted().find(Key(host, port));
  return it == Accepted().end() ? std::string() : it->second;
}

void AcceptCertificate(const std::string& host, INTERNET_PORT port, const std::string& pem) {
  std::lock_guard<std::mutex> lock(trustMutex);
  Accepted()[Key(host, port)] = pem;
}

}  // namespace detail

using namespace detail;

DWORD InternetErrorDlg(HWND owner, HINTERNET request, DWORD error, DWORD flags, void** /*data*/) {
  auto r = LookupAs<Request>(request, Handle::Kind::kRequest);
  if (!r) return ERROR_INVALID_HANDLE;
  if (error == ERROR_INTERNET_INVALID_CA) return AskCertificate(owner, *r);
  bool authReply = (flags & FLAGS_ERROR_UI_FILTER_FOR_ERRORS) && r->headersDone &&
                   (r->status == 401 || r->status == 407);
  if (authReply || error == ERROR_INTERNET_INCORRECT_PASSWORD)
    return AskCredentials(owner, *r, r->status == 407);
  return ERROR_CANCELLED;
}

void InternetForgetAcceptedCertificates() {
  std::lock_guard<std::mutex> lock(trustMutex);
  Accepted().clear();
}

}  // namespace inet
