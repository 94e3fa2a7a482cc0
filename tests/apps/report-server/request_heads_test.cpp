// Requests before any login that would cost the server memory or its answering threads: heads
// past their bounds, transfer codings in any case, bodies of refused requests, heads that come
// slowly. Each is answered (or cut) at once, the connection closed, the server's memory as it was.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "report_server.h"
#include "support/temp_root.h"

namespace report_server::testing {
namespace {

// The status codes of every answer on the connection, in order.
std::vector<int> StatusesOf(const std::string& answer) {
  std::vector<int> statuses;
  for (size_t at = answer.find("HTTP/1.1 "); at != std::string::npos; at = answer.find("HTTP/1.1 ", at + 1))
    statuses.push_back(std::atoi(answer.c_str() + at + 9));
  return statuses;
}

std::string HeadOf(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n") + 2); }

// The answer is one reply of the status, which says that the connection ends after it.
void ExpectOneReplyThenClose(const std::string& answer, int status) {
  EXPECT_EQ(StatusesOf(answer), std::vector<int>{status}) << HeadOf(answer);
  EXPECT_NE(HeadOf(answer).find("\r\nConnection: close\r\n"), std::string::npos) << HeadOf(answer);
  EXPECT_EQ(HeadOf(answer).find("Keep-Alive"), std::string::npos) << HeadOf(answer);
  EXPECT_NE(HeadOf(answer).find("\r\nDate: "), std::string::npos) << HeadOf(answer);
}

std::string Chunked(const std::string& body) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", body.size());
  return size + body + "\r\n0\r\n\r\n";
}

class RequestHeadsTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    Start({{"--test-switches", "--head-timeout", "2000"}});
  }
};

// Each request is refused with its status and the connection closes after the one answer: the
// rest of what was sent is never read as another request. What the server admits as a head the
// HTTP library takes whole; a line ending in a bare LF is answered at once.
TEST_F(RequestHeadsTest, HeadsPastTheirBoundsAndBodiesOfUnknownLengthAreRefusedOnce) {
  std::string headerLines;
  for (int i = 0; i < 100000; ++i) headerLines += "X-Line: " + std::to_string(i) + "\r\n";
  // Two megabytes of pairs, as a form parser would hold them one by one.
  std::string pairs;
  while (pairs.size() < (2u << 20)) pairs += "a&";
  const std::string login = "POST /client/logintask.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string next = "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"100,000 header lines", "GET /client/needrelogin.jsp HTTP/1.1\r\n" + headerLines + "\r\n" + next, 431},
      {"a header line of 9 KiB", "GET / HTTP/1.1\r\nX-Long: " + std::string(9 << 10, 'h') + "\r\n\r\n" + next, 431},
      {"a request line without its end", "GET /" + std::string(64 << 10, 'a'), 414},
      {"a header line of 8191 characters, then a request line",
       "GET /nothing HTTP/1.1\r\nX: " + std::string(8188, 'a') +
           "\r\nGET /client/getlogininfo.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       431},
      {"a request line of 8191 characters", "GET /" + std::string(8177, 'a') + " HTTP/1.1\r\n\r\n" + next, 414},
      {"an unknown method", "BREW /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + next, 400},
      {"an empty line before a request", "\r\n" + next, 400},
      {"bare LF line ends", "GET /client/needrelogin.jsp HTTP/1.1\nHost: 127.0.0.1\n\n", 400},
      {"a header line ending in a bare LF", "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\n\r\n" + next, 400},
      {"CHUNKED", login + "Transfer-Encoding: CHUNKED\r\n\r\n" + Chunked(pairs) + next, 411},
      {"Chunked", login + "Transfer-Encoding: Chunked\r\n\r\n" + Chunked("id=u1&pw=secret") + next, 411},
      {"gzip, chunked", login + "Transfer-Encoding: gzip, chunked\r\n\r\n" + Chunked("id=u1") + next, 411},
      {"no length", login + "\r\n" + "id=u1&pw=secret", 411},
      {"a body too large", login + "Content-Length: 9000\r\n\r\n" + std::string(9000, 'b') + next, 413},
  };
  const long peakBefore = ServerKiB("VmHWM");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOneReplyThenClose(RawExchange(server->port(), c.bytes), c.status);
  }
  // None of it was held: what the server ever held grew by less than what one case sent.
  if (kMemoryFiguresHold) { EXPECT_LT(ServerKiB("VmHWM") - peakBefore, 1024) << "KiB"; }
}

// Requests whose rest the server leaves unread (a body of a method that has none, a body that
// does not come in time, a request the library answers before its body): the one reply says
// that the connection ends, and it does.
TEST_F(RequestHeadsTest, EveryReplyOnAConnectionAboutToCloseSaysSo) {
  const std::string next = "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string length = "Content-Length: " + std::to_string(next.size()) + "\r\n\r\n";
  const struct Case {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"a GET with a body", "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + next, 200},
      {"an OPTIONS with a body", "OPTIONS /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + next, 404},
      {"a body that does not come in time",
       "POST /client/logintask.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
       "Content-Length: 100\r\n\r\nid=u1",
       400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOneReplyThenClose(RawExchange(server->port(), c.bytes), c.status);
  }
}

// A session's body over its limit is refused before it is read; what follows it on the
// connection is never taken for the next request.
TEST_F(RequestHeadsTest, ARefusedBodyEndsTheConnection) {
  auto client = NewClient();
  ASSERT_EQ(ResultOf(Login(*client)), "OK");
  const std::string smuggled = "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string answer = RawExchange(
      server->port(), "POST /client/uploaddata.do HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + client->Cookies() +
                          "\r\nContent-Length: 536870912\r\n\r\n" + smuggled);
  EXPECT_EQ(StatusesOf(answer), std::vector<int>{413}) << answer;
  EXPECT_NE(HeadOf(answer).find("\r\nConnection: close\r\n"), std::string::npos) << HeadOf(answer);
  EXPECT_EQ(HeadOf(answer).find("Keep-Alive"), std::string::npos) << HeadOf(answer);
}

// Clients that send a head a line at a time, or the body of a request without a session a byte
// at a time, hold a thread no longer than the head time: with every thread taken by them, a
// fresh client is still answered; each slow head hears 408, each slow body 400.
class SlowHeadsTest : public tw::testing::TempRootTest {};

TEST_F(SlowHeadsTest, AreCutAtTheHeadTimeAndAFreshClientIsAnswered) {
  Options options;
  options.root = root() + "/server";
  std::filesystem::create_directories(options.root);
  options.workerThreads = 4;
  options.headTimeoutMs = 300;
  ReportServer server(options);
  const int port = server.Bind();
  ASSERT_GT(port, 0);
  std::thread running([&] { server.Run(); });

  constexpr int kSlow = 6;
  std::atomic<int> started{0};
  std::vector<std::string> heard(kSlow);
  std::vector<std::thread> slow;
  for (int i = 0; i < kSlow; ++i)
    slow.emplace_back([&, i] {
      const int fd = ConnectLoopback(port);
      if (fd < 0) return;
      timeval poll{0, 100000};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &poll, sizeof poll);
      const bool body = i % 3 == 2;
      std::string line = body ? "POST /client/logintask.jsp HTTP/1.1\r\nContent-Length: 100\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n\r\n"
                              : "GET /client/needrelogin.jsp HTTP/1.1\r\n";
      ++started;
      // A line (a byte) every 100 ms, for at most 6 seconds or until the server answers or closes.
      for (int round = 0; round < 60; ++round) {
        if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) <= 0) break;
        line = body ? "a" : "X-Slow: " + std::to_string(round) + "\r\n";
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) break;
        if (n > 0) heard[i].append(buffer, static_cast<size_t>(n));
      }
      close(fd);
    });
  while (started < kSlow) std::this_thread::yield();
  // Answered within three seconds, while the slow clients still send.
  std::string fresh;
  if (const int fd = ConnectLoopback(port); fd >= 0) {
    timeval wait{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const std::string request = "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) fresh.append(buffer, static_cast<size_t>(n));
    close(fd);
  }
  for (std::thread& t : slow) t.join();
  server.Stop();
  running.join();
  EXPECT_EQ(StatusesOf(fresh), std::vector<int>{200}) << fresh;
  for (int i = 0; i < kSlow; ++i)
    EXPECT_EQ(StatusesOf(heard[i]), std::vector<int>{i % 3 == 2 ? 400 : 408}) << heard[i];
}

// A client slow to send its first bytes is heard whenever they come, before the head time is
// up; one that never sends any is answered 408 once the head time is up, and its connection
// closed: none is held forever, however long it waits before it speaks.
TEST_F(SlowHeadsTest, AClientSlowToBeginIsHeardAndASilentOneIsCut) {
  Options options;
  options.root = root() + "/server";
  std::filesystem::create_directories(options.root);
  options.headTimeoutMs = 2500;
  ReportServer server(options);
  const int port = server.Bind();
  ASSERT_GT(port, 0);
  std::thread running([&] { server.Run(); });
  struct Case {
    int waitMs;  // before the request; -1: none is sent
    int status;
  };
  const std::vector<Case> cases = {{0, 200}, {500, 200}, {1500, 200}, {-1, 408}};
  std::vector<std::string> heard(cases.size());
  std::vector<std::thread> clients;
  for (size_t i = 0; i < cases.size(); ++i)
    clients.emplace_back([&, i] {
      const int fd = ConnectLoopback(port);
      if (fd < 0) return;
      timeval wait{20, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      if (cases[i].waitMs >= 0) {
        usleep(static_cast<useconds_t>(cases[i].waitMs) * 1000);
        const std::string request = "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      }
      char buffer[4096];
      for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) heard[i].append(buffer, static_cast<size_t>(n));
      close(fd);
    });
  for (std::thread& t : clients) t.join();
  server.Stop();
  running.join();
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(StatusesOf(heard[i]), std::vector<int>{cases[i].status}) << cases[i].waitMs << ": " << heard[i];
}

}  // namespace
}  // namespace report_server::testing
