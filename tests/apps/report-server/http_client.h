#pragma once
// A test's HTTP client of the report server over one libcurl handle: it keeps its cookies and
// its connection between requests, as a browser would.
#include <map>
#include <string>

typedef void CURL;

namespace report_server::testing {

struct FilePart {
  std::string field, fileName, bytes;
};

class HttpClient {
 public:
  explicit HttpClient(std::string baseUrl);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Posts the fields (url-encoded, or multipart with a file part) to the path; answers the body
  // ("" when the request failed).
  std::string Post(const std::string& path, const std::map<std::string, std::string>& fields,
                   const FilePart* file = nullptr);
  std::string Get(const std::string& pathAndQuery);
  // The cookie header value the client holds ("NAME=VALUE"), empty when none.
  std::string Cookies();
  // The header lines of the last reply.
  const std::string& Headers() const { return headers_; }
  // Trusts the certificate (a PEM file) for HTTPS.
  void TrustCertificate(const std::string& pemFile);
  // The connections the client opened so far (each over TLS a handshake).
  long Connections() const { return connections_; }
  // Connects from this local address ("127.0.0.2": another loopback address than the usual).
  void ConnectFrom(const std::string& address);

 private:
  std::string Perform();
  std::string baseUrl_;
  CURL* curl_;
  std::string headers_;
  long connections_ = 0;
};

// A socket connected to the loopback port (from the local address when one is given,
// "127.0.0.2"), sends and receives waiting at most 20 seconds; -1 when it cannot connect.
int ConnectLoopback(int port, const std::string& from = {});
// Writes the bytes (as many as the server takes) on a new loopback connection and answers all
// the server writes back until it closes the connection (or is silent for 20 seconds): status
// line, headers and body.
std::string RawExchange(int port, const std::string& bytes);

// The text between "<result>\r\n" and "\r\n</result>" and between "<message>\r\n" and
// "\r\n</message>" of a reply.
std::string ResultOf(const std::string& reply);
std::string MessageOf(const std::string& reply);

}  // namespace report_server::testing
