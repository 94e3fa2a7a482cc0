// Requests the server answers from memory, on the event loop that read them: which ones they
// are, and a skin it holds answered while every request its address may have answered at once
// waits for an answering thread.
#include "light_requests.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "shared_files.h"

namespace report_server::testing {
namespace {

class LightRequestsTest : public ReportServerTest {};

TEST_F(LightRequestsTest, OnlyASkinHeldAndUnchangedIsAnsweredFromMemory) {
  WriteLocal("skins/blue/small.cfg", std::string(272, 's'));
  WriteLocal("skins/blue/other.cfg", "never asked for");
  SharedFiles skins(root() + "/skins");
  ASSERT_NE(skins.Get("blue/small.cfg"), nullptr);
  const struct {
    const char* line;
    bool fromMemory;
  } cases[] = {
      {"GET /skins/blue/small.cfg HTTP/1.1", true},
      {"HEAD /skins/blue/small.cfg HTTP/1.1", true},
      {"POST /skins/blue/small.cfg HTTP/1.1", false},
      {"GET /skins/blue/other.cfg HTTP/1.1", false},  // on the disk, not read yet
      {"GET /skins/blue/missing.cfg HTTP/1.1", false},
      {"GET /skins/blue/small.cfg?v=2 HTTP/1.1", false},
      {"GET /skins/blue/%73mall.cfg HTTP/1.1", false},
      {"GET /skins/blue/../blue/small.cfg HTTP/1.1", false},
      {"GET /client/needrelogin.jsp HTTP/1.1", false},
      {"GET /skins/blue/small.cfg", false},
      {"GET", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(AnsweredFromMemory(std::string(c.line) + "\r\nHost: 127.0.0.1\r\n\r\n", skins), c.fromMemory);
  }
  // Changed on the disk: read again first, by a thread.
  WriteLocal("skins/blue/small.cfg", std::string(300, 't'));
  EXPECT_FALSE(AnsweredFromMemory("GET /skins/blue/small.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", skins));
}

// Sends the bytes on a fresh connection from the address; the socket, -1 when it cannot.
int SendFrom(int port, const std::string& from, const std::string& bytes) {
  const int fd = ConnectLoopback(port, from);
  if (fd >= 0 && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

// All the server sends on the connection until it closes it (or is silent for 20 seconds).
std::string ReadAll(int fd) {
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(fd);
  return answer;
}

TEST_F(LightRequestsTest, AHeldSkinIsAnsweredWhileItsAddressesOtherRequestsWait) {
  const std::string skin(272, 's');
  WriteLocal("server/skins/blue/small.cfg", skin);
  Start({{"--test-switches"}});
  // From an address of its own: the test's switches come from the usual one.
  const std::string from = "127.0.0.2";
  const std::string ask = "GET /skins/blue/small.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  const int first = SendFrom(server->port(), from, ask);
  ASSERT_GE(first, 0);
  // Read by an answering thread the first time; held from then on.
  ASSERT_NE(ReadAll(first).find("\r\n\r\n" + skin), std::string::npos);
  server->SetSwitch("_test/echo", "hold=true");
  // More held requests than the address may have answered at once: the last wait their turn.
  std::vector<int> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(SendFrom(server->port(), from,
                            "GET /_test/echo?n=" + std::to_string(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    ASSERT_GE(held.back(), 0);
  }
  // Their heads are read, and their turns taken, before the skin is asked for.
  usleep(300000);
  const int asked = SendFrom(server->port(), from, ask);
  ASSERT_GE(asked, 0);
  const std::string answer = ReadAll(asked);
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_NE(answer.find("\r\n\r\n" + skin), std::string::npos);
  server->SetSwitch("_test/echo", "hold=false");
  for (size_t i = 0; i < held.size(); ++i)
    EXPECT_NE(ReadAll(held[i]).find("n=" + std::to_string(i)), std::string::npos) << "held request " << i;
}

}  // namespace
}  // namespace report_server::testing
