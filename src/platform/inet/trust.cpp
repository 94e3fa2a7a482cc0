// Certificates the user trusted (per host and port, by their SHA-256 fingerprint, kept in the
// trust file so that a new start does not ask again) and the dialogs for failed requests.
#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/inet/handles.h"
#include "platform/text/reach_gate.h"
#include "platform/vcl/file_io.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"

namespace inet {
namespace detail {
namespace {

std::mutex trustMutex;
// "host:port" -> the fingerprint the user trusted there.
std::map<std::string, std::string>& Trusted() {
  static std::map<std::string, std::string> map;
  return map;
}
std::string& TrustFileName() {
  static std::string name;
  return name;
}
// The trust file the map was read from; another one is read afresh.
std::string& ReadFrom() {
  static std::string name = "\n";  // never a file name: read at the first use
  return name;
}

std::string Key(const std::string& host, INTERNET_PORT port) {
  std::string lower = host;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower + ":" + std::to_string(port);
}

// The trust file's lines: "host:port fingerprint"; anything else (the heading) is passed over.
std::map<std::string, std::string> ReadTrustFile(const std::string& name) {
  std::map<std::string, std::string> entries;
  std::string bytes;
  if (name.empty() || !vcl::TryReadFileBytes(name, &bytes)) return entries;
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t blank = line.find(' ');
    if (line.empty() || line[0] == '#' || blank == std::string::npos || blank == 0) continue;
    entries[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return entries;
}

// The map as the trust file says (trustMutex held).
void ReadTrustFileOnce() {
  const std::string& name = TrustFileName();
  if (name == ReadFrom()) return;
  ReadFrom() = name;
  Trusted() = ReadTrustFile(name);
}

std::string TrustedFingerprint(const std::string& key) {
  std::lock_guard<std::mutex> lock(trustMutex);
  ReadTrustFileOnce();
  auto it = Trusted().find(key);
  return it == Trusted().end() ? std::string() : it->second;
}

// Remembers the fingerprint for the host and port, in the trust file too (written beside and
// renamed over the old one, so that a failure leaves it whole); what another process trusted
// meanwhile is kept. Answers why the file could not be written, "" when it was.
std::string Trust(const std::string& key, const std::string& fingerprint) {
  std::lock_guard<std::mutex> lock(trustMutex);
  ReadTrustFileOnce();
  const std::string name = ReadFrom();
  std::map<std::string, std::string> entries = ReadTrustFile(name);
  for (const auto& [k, v] : Trusted()) entries.emplace(k, v);
  entries[key] = fingerprint;
  Trusted() = entries;
  if (name.empty()) return {};
  std::string text = "# host:port and the SHA-256 fingerprint of the server certificate trusted there\n";
  for (const auto& [k, v] : entries) text += k + " " + v + "\n";
  try {
    vcl::WriteFileBytes(name, text);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// Keys live for the process: transfers point at them while their connections are made.
const std::string* InternedKey(const std::string& key) {
  static std::mutex mutex;
  static std::set<std::string> keys;
  std::lock_guard<std::mutex> lock(mutex);
  return &*keys.insert(key).first;
}

// "AB:CD:..." of the certificate's DER bytes; "" when it cannot be read.
std::string Fingerprint(X509* cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!cert || !X509_digest(cert, EVP_sha256(), digest, &length)) return {};
  std::string text;
  char pair[4];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, i ? ":%02X" : "%02X", digest[i]);
    text += pair;
  }
  return text;
}

std::string Fingerprint(const std::string& pem) {
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!in) return {};
  X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  std::string text = Fingerprint(cert);
  X509_free(cert);
  return text;
}

// The chain is checked as always; failing that, a server certificate that is exactly the one
// the user trusted for the host and port stands as its own authority, and its dates and use
// are still checked.
int VerifyWithTrusted(X509_STORE_CTX* ctx, void* key) {
  if (X509_verify_cert(ctx) > 0) return 1;
  X509* leaf = X509_STORE_CTX_get0_cert(ctx);
  const std::string trusted = TrustedFingerprint(*static_cast<const std::string*>(key));
  if (!leaf || trusted.empty() || Fingerprint(leaf) != trusted) return 0;
  X509_STORE* store = X509_STORE_new();
  X509_STORE_CTX* again = X509_STORE_CTX_new();
  int ok = 0;
  if (store && again && X509_STORE_add_cert(store, leaf) &&
      X509_STORE_CTX_init(again, store, leaf, X509_STORE_CTX_get0_untrusted(ctx))) {
    X509_VERIFY_PARAM_set1(X509_STORE_CTX_get0_param(again), X509_STORE_CTX_get0_param(ctx));
    X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(again), X509_V_FLAG_PARTIAL_CHAIN);
    ok = X509_verify_cert(again) > 0;
    X509_STORE_CTX_set_error(ctx, ok ? X509_V_OK : X509_STORE_CTX_get_error(again));
  }
  X509_STORE_CTX_free(again);
  X509_STORE_free(store);
  return ok;
}

CURLcode InstallTrustedCheck(CURL*, void* sslContext, void* key) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), VerifyWithTrusted, key);
  return CURLE_OK;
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
  const std::string fingerprint = Fingerprint(cert.pem);
  if (fingerprint.empty()) return ERROR_CANCELLED;
  const std::string key = Key(r.connection->host, r.connection->port);
  const std::string before = TrustedFingerprint(key);
  // Trusted already and refused all the same (its dates): asking again would change nothing.
  if (before == fingerprint) return ERROR_CANCELLED;
  win::Question q;
  q.kind = "InternetErrorDlg.Certificate";
  q.owner = owner;
  q.caption = "安全警报";
  q.text = before.empty()
               ? "此站点的安全证书不是由受信任的证书颁发机构颁发的。"
               : "此站点的安全证书已更改，与以前信任的证书不同！可能有人冒充此站点，也可能是服务器换了证书。"
                 "\r\n以前信任的证书指纹(SHA-256): " + before;
  q.text += "\r\n\r\n主机: " + r.connection->host + ":" + std::to_string(r.connection->port) +
            "\r\n证书: " + cert.subject + "\r\n颁发者: " + cert.issuer + "\r\n有效期至: " + cert.expires +
            "\r\n证书指纹(SHA-256): " + fingerprint + "\r\n\r\n是否信任此证书并继续?";
  q.flags = win::MB_OKCANCEL | win::MB_ICONWARNING | win::MB_DEFBUTTON2;
  q.defaultAnswer = win::IDCANCEL;
  q.input = cert.pem;
  if (win::Ask(q) != win::IDOK) return ERROR_CANCELLED;
  // Not written down, the trust holds for this run and the next start asks again.
  const std::string failure = Trust(key, fingerprint);
  if (!failure.empty())
    win::MessageBox(owner, ("无法保存信任的证书，下次启动时将再次询问。\r\n" + failure).c_str(), "警告",
                    win::MB_OK | win::MB_ICONWARNING);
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

std::string AcceptCertificate(const std::string& host, INTERNET_PORT port, const std::string& pem) {
  const std::string fingerprint = Fingerprint(pem);
  return fingerprint.empty() ? std::string() : Trust(Key(host, port), fingerprint);
}

void SetTrustedCertificate(CURL* easy, const std::string& host, INTERNET_PORT port) {
  const std::string key = Key(host, port);
  const bool trusted = !TrustedFingerprint(key).empty();
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, trusted ? &InstallTrustedCheck : nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, trusted ? InternedKey(key) : nullptr);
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
  Trusted().clear();
  ReadFrom() = "\n";
}

void InternetSetTrustFile(const std::string& fileName) {
  std::lock_guard<std::mutex> lock(trustMutex);
  TrustFileName() = fileName;
  ReadFrom() = "\n";
}

}  // namespace inet
