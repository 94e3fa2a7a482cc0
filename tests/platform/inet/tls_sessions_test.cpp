// A fresh connection to a server the client spoke TLS with before resumes that session: no full
// handshake (the server's signature) for each new connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/inet/handles.h"
#include "platform/inet/wininet.h"
#include "server/http/test_certificate.h"
#include "support/temp_root.h"

namespace inet {
namespace {

class TlsSessionsTest : public tw::testing::TempRootTest {};

// The server thread notes for each connection whether its handshake resumed an earlier session,
// while the main thread sends three GETs one after another through the inet calls. Both loops
// count to kRequests: the thread accepts exactly that many connections, so each request must open
// one.
TEST_F(TlsSessionsTest, AFreshConnectionResumesTheLastSession) {
  const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
  tw::server::testing::WriteSelfSignedCertificate(cert, key);
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  ASSERT_EQ(SSL_CTX_use_certificate_file(context, cert.c_str(), SSL_FILETYPE_PEM), 1);
  ASSERT_EQ(SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM), 1);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  // The address was bound with port 0, so the kernel chose a free port; it is known only after
  // reading the address back.
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const INTERNET_PORT port = ntohs(address.sin_port);
  // Each connection is answered once and closed: every request needs a new one.
  constexpr int kRequests = 3;
  // Filled by the server thread and read by the test only after the join, so it needs no lock.
  std::vector<int> resumed;
  std::thread server([&] {
    for (int n = 0; n < kRequests; ++n) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) return;
      timeval wait{20, 0};
      // A client that connects and then goes silent makes the read fail after 20 seconds instead
      // of holding the thread, and with it the join, forever.
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      SSL* ssl = SSL_new(context);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        std::string head;
        char buffer[1024];
        // Reads until the blank line that ends the request head. A GET has no body, so nothing is
        // left over; a closed or timed out connection ends the loop too.
        for (int got; head.find("\r\n\r\n") == std::string::npos && (got = SSL_read(ssl, buffer, sizeof buffer)) > 0;)
          head.append(buffer, static_cast<size_t>(got));
        // Recorded only after a successful handshake, so a failed one leaves the list shorter than
        // three and the final comparison fails.
        resumed.push_back(SSL_session_reused(ssl));
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      close(fd);
    }
  });
  // The certificate is self-signed, so no authority vouches for it; its PEM text is registered for
  // this host and port before the first request.
  detail::AcceptCertificate("127.0.0.1", port, [&] {
    std::string pem;
    FILE* file = fopen(cert.c_str(), "rb");
    for (int c; file && (c = fgetc(file)) != EOF;) pem += static_cast<char>(c);
    if (file) fclose(file);
    return pem;
  }());
  HINTERNET internet = InternetOpenA("test agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnectA(internet, "127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  for (int n = 0; n < kRequests; ++n) {
    HINTERNET request = HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 0);
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0)) << n;
    char body[8];
    DWORD read = 0;
    EXPECT_TRUE(InternetReadFile(request, body, sizeof body, &read));
    EXPECT_EQ(std::string(body, read), "ok");
    InternetCloseHandle(request);
  }
  InternetCloseHandle(internet);
  // Joining comes before the listener and the context go away, because the thread uses both until
  // its last connection is closed.
  server.join();
  close(listener);
  SSL_CTX_free(context);
  InternetForgetAcceptedCertificates();
  // The first connection has no session to offer and makes a full handshake (0); the second and
  // third resume (1, 1).
  EXPECT_EQ(resumed, (std::vector<int>{0, 1, 1}));
}

}  // namespace
}  // namespace inet
