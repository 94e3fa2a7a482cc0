// Connections that hold no answering thread while they wait: slow heads from strangers and idle
// kept-alive connections, hundreds and a thousand at once, while another account logs in and
// uploads. The account is served while every one of them is still open and unanswered, long
// before any head or idle time could have freed a thread.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "report_server.h"

namespace report_server::testing {
namespace {

// What is left of a connection the server was meant to leave alone: whether the server closed
// it, and the bytes it sent on it.
struct Left {
  bool closed = false;
  std::string heard;
};

Left LeftOf(int fd) {
  Left left;
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      left.heard.append(buffer, static_cast<size_t>(n));
      continue;
    }
    left.closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    return left;
  }
}

// One whole reply (head, and the body its length states) read from the connection.
std::string ReadReply(int fd) {
  std::string reply;
  char buffer[4096];
  for (;;) {
    const size_t end = reply.find("\r\n\r\n");
    if (end != std::string::npos) {
      const size_t length = reply.find("Content-Length: ");
      if (length != std::string::npos && reply.size() >= end + 4 + std::stoul(reply.substr(length + 16))) return reply;
    }
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return reply;
    reply.append(buffer, static_cast<size_t>(n));
  }
}

class WaitingConnectionsTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    // A thousand connections from one address, and the server's ends of them.
    for (const std::string& lack : {TooFewLocalPorts(1100), RaiseOpenFileLimit(4096)})
      if (!lack.empty()) GTEST_SKIP() << lack;
    Start();
  }
  void TearDown() override {
    for (const int fd : open_) close(fd);
    ReportServerTest::TearDown();
  }
  // A connection from the address, kept until the test ends.
  int Open(const std::string& from) {
    const int fd = ConnectLoopback(server->port(), from);
    if (fd >= 0) open_.push_back(fd);
    return fd;
  }
  // u1 logs in from the address and uploads a package: answers both replies' results.
  std::string LogInAndUpload(const std::string& from) {
    auto client = NewClient();
    client->ConnectFrom(from);
    const std::string login = ResultOf(Login(*client));
    const FilePart pkg{"pkg", "U1.NDT",
                       "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U1>\r\nfigures\r\n</user>\r\n"
                       "</data>\r\n"};
    return login + " " + ResultOf(client->Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg));
  }
  std::vector<int> open_;
};

// Strangers open connections and send the start of a head (or of a login's body), then nothing
// (they would send a byte every few seconds, each within the head time). Spread over addresses, every one stays
// open; all from the account's own address, the longest waiting are closed past the bound of
// one address, and the account still gets in.
TEST_F(WaitingConnectionsTest, SlowHeadsHoldNoThreadAnAccountIsServedMeanwhile) {
  const Options defaults;
  const std::string head = "GET /client/needrelogin.jsp HTTP/1.1\r\nX-Slow: ";
  const std::string body = "POST /client/logintask.jsp HTTP/1.1\r\nContent-Length: 100\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n\r\nid=";
  struct Case {
    int connections, addresses;
    const char* account;  // the account's address
    const std::string& start;  // what each slow connection sends
  } cases[] = {{100, 1, "127.0.0.200", head}, {1000, 8, "127.0.0.200", head}, {1000, 1, "127.0.0.1", head},
               {100, 1, "127.0.0.200", body}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.connections) + " slow connections from " + std::to_string(c.addresses) +
                 " addresses, the account from " + c.account + ", each sent " + c.start);
    const bool shared = std::string(c.account) == "127.0.0.1";
    std::vector<int> slow;
    for (int i = 0; i < c.connections; ++i) {
      const int fd = Open(shared ? "127.0.0.1" : "127.0.0." + std::to_string(2 + i % c.addresses));
      ASSERT_GE(fd, 0) << i;
      ASSERT_EQ(send(fd, c.start.data(), c.start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.start.size()));
      slow.push_back(fd);
    }
    EXPECT_EQ(LogInAndUpload(c.account), "OK OK");
    size_t stillOpen = 0, answered = 0;
    for (const int fd : slow) {
      const Left left = LeftOf(fd);
      answered += !left.heard.empty();
      stillOpen += !left.closed;
    }
    EXPECT_EQ(answered, 0u);
    if (shared) {
      EXPECT_LE(stillOpen, defaults.connectionsPerAddress);
      EXPECT_GE(stillOpen, defaults.connectionsPerAddress - 8);
    } else {
      EXPECT_EQ(stillOpen, slow.size());
    }
    for (const int fd : slow) shutdown(fd, SHUT_RDWR);
  }
}

// Clients that keep their connections open after a request: 200 of them, idle, behind which
// another account logs in and uploads at once; none of them has been closed for idling.
TEST_F(WaitingConnectionsTest, IdleKeptAliveConnectionsHoldNoThread) {
  constexpr int kClients = 200;
  std::vector<int> kept;
  for (int i = 0; i < kClients; ++i) {
    const int fd = Open("127.0.0." + std::to_string(2 + i % 16));
    ASSERT_GE(fd, 0) << i;
    const std::string ask = "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(send(fd, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
    kept.push_back(fd);
  }
  for (const int fd : kept) {
    const std::string reply = ReadReply(fd);
    ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    ASSERT_EQ(reply.find("Connection: close"), std::string::npos) << reply;
  }
  EXPECT_EQ(LogInAndUpload("127.0.0.200"), "OK OK");
  size_t closed = 0, answered = 0;
  for (const int fd : kept) {
    const Left left = LeftOf(fd);
    closed += left.closed;
    answered += !left.heard.empty();
  }
  EXPECT_EQ(closed, 0u);
  EXPECT_EQ(answered, 0u);
}

}  // namespace
}  // namespace report_server::testing
