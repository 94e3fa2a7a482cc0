/*
 * Drives a server over HTTP in two ways: through one long-lived libcurl handle, and through bare
 * loopback sockets for bytes sent exactly as given. Post and Get set the URL and method on the
 * handle and then go through Perform, which refills the header text and returns the body. Options
 * stay on the handle from one request to the next, so whatever a request sets must be replaced or
 * cleared for the next one. A failed request gives an empty string rather than an error.
 */
#include "apps/report-server/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace report_server::testing {
namespace {

// libcurl takes a returned count smaller than what it handed over as a write error and ends the
// transfer, so the full size is returned. The target must be a std::string, for body and headers
// alike.
size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Takes the first opening mark and the first closing mark after it: "<result>\r\nOK\r\n</result>"
// gives "OK". A missing mark gives an empty string, the same as an empty section.
std::string Between(const std::string& reply, const std::string& open, const std::string& close) {
  size_t begin = reply.find(open);
  if (begin == std::string::npos) return {};
  begin += open.size();
  size_t end = reply.find(close, begin);
  return end == std::string::npos ? std::string() : reply.substr(begin, end - begin);
}

}  // namespace

HttpClient::HttpClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)), curl_(curl_easy_init()) {
  // An empty proxy name also overrides proxies set in the environment, so requests go straight to
  // the server.
  curl_easy_setopt(curl_, CURLOPT_PROXY, "");
  curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");  // cookies kept in memory
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, Collect);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &headers_);
}

void HttpClient::TrustCertificate(const std::string& pemFile) {
  curl_easy_setopt(curl_, CURLOPT_CAINFO, pemFile.c_str());
}

void HttpClient::ConnectFrom(const std::string& address) {
  // The "host!" prefix makes libcurl read the rest as an address or host name, not an interface
  // name. libcurl copies the string, so the temporary may end here.
  curl_easy_setopt(curl_, CURLOPT_INTERFACE, ("host!" + address).c_str());
}

HttpClient::~HttpClient() { curl_easy_cleanup(curl_); }

std::string HttpClient::Perform() {
  std::string body;
  headers_.clear();
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body);
  const bool done = curl_easy_perform(curl_) == CURLE_OK;
  long opened = 0;
  // Counts only the connections this transfer opened, also when it failed: three requests over one
  // kept connection add 1, 0 and 0.
  if (curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK) connections_ += opened;
  return done ? body : std::string();
}

std::string HttpClient::Post(const std::string& path, const std::map<std::string, std::string>& fields,
                             const FilePart* file) {
  const std::string url = baseUrl_ + path;
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_mime* mime = nullptr;
  std::string form;
  if (file) {
    mime = curl_mime_init(curl_);
    for (const auto& [name, value] : fields) {
      curl_mimepart* part = curl_mime_addpart(mime);
      curl_mime_name(part, name.c_str());
      curl_mime_data(part, value.data(), value.size());
    }
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, file->field.c_str());
    curl_mime_filename(part, file->fileName.c_str());
    curl_mime_data(part, file->bytes.data(), file->bytes.size());
    curl_easy_setopt(curl_, CURLOPT_MIMEPOST, mime);
  } else {
    for (const auto& [name, value] : fields) {
      // Values are escaped but names go in as they are; id "u2" and pw "a b" become
      // "id=u2&pw=a%20b", in the map's key order.
      char* escaped = curl_easy_escape(curl_, value.data(), static_cast<int>(value.size()));
      form += (form.empty() ? "" : "&") + name + "=" + escaped;
      curl_free(escaped);
    }
    // libcurl keeps this pointer without copying the text, so form is declared outside the branch
    // to outlive Perform.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, form.c_str());
  }
  std::string body = Perform();
  // The handle outlives both mime and form, so it must let go of them before they are freed.
  curl_easy_setopt(curl_, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, nullptr);
  curl_mime_free(mime);
  return body;
}

std::string HttpClient::Get(const std::string& pathAndQuery) {
  const std::string url = baseUrl_ + pathAndQuery;
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  // Puts the handle back to GET after an earlier Post.
  curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  return Perform();
}

std::string HttpClient::Cookies() {
  curl_slist* cookies = nullptr;
  curl_easy_getinfo(curl_, CURLINFO_COOKIELIST, &cookies);
  std::string out;
  // Netscape format: the name and value are the last two TAB-separated fields.
  for (curl_slist* c = cookies; c; c = c->next) {
    std::string line = c->data;
    size_t valueTab = line.rfind('\t');
    size_t nameTab = line.rfind('\t', valueTab - 1);
    if (valueTab == std::string::npos || nameTab == std::string::npos) continue;
    // A line ending in "\tSID\tabc" gives "SID=abc".
    out += line.substr(nameTab + 1, valueTab - nameTab - 1) + "=" + line.substr(valueTab + 1);
  }
  curl_slist_free_all(cookies);
  return out;
}

int ConnectLoopback(int port, const std::string& from) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (!from.empty()) {
    sockaddr_in local{};
    // The local port stays 0, so the system picks a free one.
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      close(fd);
      return -1;
    }
  }
  timeval wait{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

std::string RawExchange(int port, const std::string& bytes) {
  const int fd = ConnectLoopback(port);
  if (fd < 0) return {};
  // A server that refuses a request stops taking its bytes: what it answered is read all the same.
  for (size_t sent = 0; sent < bytes.size();) {
    // Without MSG_NOSIGNAL, writing to a connection the server closed would raise SIGPIPE and end
    // the test process. A send may take only part of the bytes, hence the offset.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string answer;
  char buffer[4096];
  // Stops at 0 (closed) or -1 (timeout or error), keeping what arrived before.
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(fd);
  return answer;
}

std::string ResultOf(const std::string& reply) { return Between(reply, "<result>\r\n", "\r\n</result>"); }
std::string MessageOf(const std::string& reply) { return Between(reply, "<message>\r\n", "\r\n</message>"); }

}  // namespace report_server::testing
