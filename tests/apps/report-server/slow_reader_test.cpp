// Clients on a slow link: a reply that takes far longer than the stall time to leave arrives
// whole while its client keeps taking some of it; one whose client takes nothing is cut.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "apps/report-server/report_server_fixture.h"

namespace report_server::testing {
namespace {

constexpr size_t kPackageBytes = 8u << 20;

double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class SlowReaderTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    for (size_t i = 0; i < kPackageBytes; i += 4096) package.append(4096, static_cast<char>('a' + i / 4096 % 26));
    WriteLocal("server/tasks/t1/package", package);
    Start({{"--stall-timeout", "1000"}});
    auto client = NewClient();
    Login(*client);
    cookie = client->Cookies();
  }
  // A connection to the server whose receives wait at most 20 s; with a receive buffer of the
  // size given (0: the system's).
  int Connect(int receiveBuffer) const {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer) setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    timeval wait{20, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return sock;
    close(sock);
    return -1;
  }
  // Asks for the task's package on a connection with a small receive buffer; reads it at
  // bytesPerSecond after waiting pauseSeconds first. Answers all that came.
  std::string Download(double bytesPerSecond, double pauseSeconds) const {
    // The buffer is set before connecting: it bounds the window the client offers.
    const int sock = Connect(16 << 10);
    if (sock < 0) return {};
    const std::string request = "GET /client/downloadtask.jsp?taskid=t1 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " +
                                cookie + "\r\nConnection: close\r\n\r\n";
    send(sock, request.data(), request.size(), MSG_NOSIGNAL);
    usleep(static_cast<useconds_t>(pauseSeconds * 1e6));
    std::string answer;
    const double start = Seconds();
    char chunk[16 << 10];
    for (ssize_t n; (n = recv(sock, chunk, sizeof chunk, 0)) > 0;) {
      answer.append(chunk, static_cast<size_t>(n));
      const double due = start + static_cast<double>(answer.size()) / bytesPerSecond;
      if (const double ahead = due - Seconds(); ahead > 0) usleep(static_cast<useconds_t>(ahead * 1e6));
    }
    close(sock);
    return answer;
  }
  std::string package, cookie;
};

TEST_F(SlowReaderTest, AReplyThatTakesLongArrivesWholeAndAStalledOneIsCut) {
  // 3 MiB a second: near three seconds for the reply, well over the stall time, and more bytes
  // than the client takes in a stall time and the socket buffers hold.
  const std::string slow = Download(3 << 20, 0);
  ASSERT_GT(slow.size(), package.size());
  EXPECT_EQ(slow.compare(slow.size() - package.size(), package.size(), package), 0)
      << "got " << slow.size() << " bytes";
  // Nothing taken for four stall times (room for a busy machine to start the reply late): the
  // reply is given up, what the buffers held is all.
  const std::string stalled = Download(64 << 20, 4);
  EXPECT_LT(stalled.size(), package.size());
}

// A client that sends its requests one after another without waiting for the replies, more than
// a connection serves: the last reply served (it says the connection ends) arrives whole and
// the connection ends in order, though the request after it, never read, is still on its way.
TEST_F(SlowReaderTest, TheLastReplyOfAConnectionArrivesWholeBehindRequestsItDoesNotServe) {
  // The client reads its replies only after sending every request: on a machine so busy that it
  // is not scheduled for seconds, the server gives the connection up, as it must.
  if (const std::string lack = TooBusy(4); !lack.empty()) GTEST_SKIP() << lack;
  const int sock = Connect(0);
  ASSERT_GE(sock, 0);
  const std::string ask = "GET /client/downloadtask.jsp?taskid=t1 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie;
  // Past what the server reads ahead of a request it serves: the last request stays unread.
  std::string requests;
  for (int i = 0; i < 8; ++i) requests += ask + "\r\nX-Pad: " + std::string(6000, 'p') + "\r\n\r\n";
  ASSERT_EQ(send(sock, requests.data(), requests.size(), MSG_NOSIGNAL), static_cast<ssize_t>(requests.size()));
  std::string answer;
  char chunk[64 << 10];
  ssize_t n;
  while ((n = recv(sock, chunk, sizeof chunk, 0)) > 0) answer.append(chunk, static_cast<size_t>(n));
  const int error = n < 0 ? errno : 0;
  close(sock);
  size_t replies = 0;
  for (size_t at = 0; (at = answer.find("HTTP/1.1 200", at)) != std::string::npos; at += 12) ++replies;
  ASSERT_GE(replies, 1u);
  EXPECT_EQ(error, 0) << "the connection was reset";
  EXPECT_EQ(answer.compare(answer.size() - package.size(), package.size(), package), 0)
      << replies << " replies, " << answer.size() << " bytes";
}

}  // namespace
}  // namespace report_server::testing
