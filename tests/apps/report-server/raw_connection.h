#pragma once
// A raw loopback connection to the report server for the tests that hold many at once: from a
// chosen address, plain or TLS, with a small receive buffer, each byte sent as the test says.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "apps/report-server/http_client.h"

namespace report_server::testing {

// A loopback connection from the address, over TLS when a context is given, with a small
// receive buffer: what the client does not read stays with the server.
class RawConnection {
 public:
  // With hello, a TLS connection sends those bytes (its first handshake message) and no more.
  // With resume, a TLS connection resumes that session (no key exchange of its own).
  RawConnection(int port, const std::string& from, SSL_CTX* tls, const std::string* hello = nullptr,
                SSL_SESSION* resume = nullptr) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const int small = 16 << 10;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    timeval wait{20, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    // Each send goes at once: a TLS client's request never waits for the handshake's
    // acknowledgement.
    const int yes = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      return;
    if (!tls || hello) {
      ok_ = !hello || SendRaw(*hello);
      return;
    }
    ssl_ = SSL_new(tls);
    SSL_set_fd(ssl_, fd_);
    if (resume) SSL_set_session(ssl_, resume);
    ok_ = SSL_connect(ssl_) == 1;
  }
  ~RawConnection() {
    if (ssl_) SSL_free(ssl_);
    if (fd_ >= 0) close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool ok() const { return ok_; }
  // Whether its TLS handshake resumed the session it offered.
  bool Resumed() const { return ssl_ && SSL_session_reused(ssl_) == 1; }
  // Ends its sending with the socket's end alone, no TLS goodbye, and reads on (past TLS) until
  // the server has closed its end: the server is done with the connection. The client keeps its
  // session for another connection all the same.
  void EndWithoutGoodbye() {
    if (ssl_) SSL_set_shutdown(ssl_, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
    shutdown(fd_, SHUT_WR);
    char buffer[4096];
    while (recv(fd_, buffer, sizeof buffer, 0) > 0) {
    }
  }
  // Its TLS session, for others to resume (the caller frees it); nullptr for a plain connection.
  SSL_SESSION* Session() const { return ssl_ ? SSL_get1_session(ssl_) : nullptr; }
  int fd() const { return fd_; }
  // The bytes as they are, past TLS where there is TLS.
  bool SendRaw(const std::string& bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  bool Send(const std::string& bytes) {
    if (ssl_) return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // At least so many bytes of what comes (fewer when the connection ends first).
  std::string Read(size_t count) {
    std::string got;
    char buffer[16384];
    while (got.size() < count) {
      const int n = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : static_cast<int>(recv(fd_, buffer, sizeof buffer, 0));
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // One whole reply (head, and the body its length states); what came when the connection ended.
  std::string ReadReply() {
    std::string reply;
    char buffer[16384];
    // The head's end and the whole's, once the head has come: a long body is not searched again.
    size_t end = std::string::npos, whole = std::string::npos;
    for (;;) {
      if (end == std::string::npos && (end = reply.find("\r\n\r\n")) != std::string::npos) {
        const size_t length = reply.find("Content-Length: ");
        if (length != std::string::npos && length < end) whole = end + 4 + std::stoul(reply.substr(length + 16));
      }
      if (whole != std::string::npos && reply.size() >= whole) return reply;
      const int n = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : static_cast<int>(recv(fd_, buffer, sizeof buffer, 0));
      if (n <= 0) return reply;
      reply.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  SSL* ssl_ = nullptr;
  bool ok_ = false;
};

// Logs the account in on the connection, which stays open: its session's cookie
// ("TWSESSIONID=…") is left in session.
inline void LogInAs(RawConnection& on, const std::string& id, const std::string& password, std::string& session) {
  ASSERT_TRUE(on.ok());
  const std::string form = "id=" + id + "&pw=" + password + "&taskid=t1";
  ASSERT_TRUE(on.Send("POST /client/logintask.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                      std::to_string(form.size()) + "\r\n\r\n" + form));
  const std::string login = on.ReadReply();
  ASSERT_EQ(ResultOf(login), "OK") << login;
  const size_t cookie = login.find("TWSESSIONID=");
  ASSERT_NE(cookie, std::string::npos);
  session = login.substr(cookie, login.find(';', cookie) - cookie);
}

}  // namespace report_server::testing
