// How many connections the server takes at once: the listening socket's queue for a burst of
// fresh connections, and the threads that answer them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "report_server.h"
#include "support/temp_root.h"

namespace report_server {
namespace {

// The queue length of this process's socket listening on the port; -1 when there is none.
int ListenQueueOf(int port) {
  for (int fd = 0; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
    sockaddr_in address{};
    size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || ntohs(address.sin_port) != port)
      continue;
    tcp_info info{};
    size = sizeof info;
    // For a listening socket the kernel reports its queue length here.
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0) return static_cast<int>(info.tcpi_sacked);
  }
  return -1;
}

std::string AskNeedRelogin(int port) {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(sock, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    for (ssize_t n; (n = recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  }
  close(sock);
  return answer;
}

// The kernel shortens a longer queue to its own limit.
int QueueTaken(int asked) {
  int limit = asked;
  if (FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
    if (std::fscanf(f, "%d", &limit) != 1) limit = asked;
    std::fclose(f);
  }
  return std::min(asked, limit);
}

size_t ThreadsOfThisProcess() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

class ConnectionCapacityTest : public tw::testing::TempRootTest {};

TEST_F(ConnectionCapacityTest, ListenQueueAndAnsweringThreadsAreTheServersOwn) {
  const Options defaults;
  struct Case {
    int backlog;
    size_t threads;
  };
  for (const Case& c : {Case{defaults.listenBacklog, defaults.workerThreads}, Case{200, 40}}) {
    Options options;
    options.root = root() + "/server";
    std::filesystem::create_directories(options.root);
    options.listenBacklog = c.backlog;
    options.workerThreads = c.threads;
    ReportServer server(options);
    const int port = server.Bind();
    ASSERT_GT(port, 0);
    EXPECT_EQ(ListenQueueOf(port), QueueTaken(c.backlog));
    const size_t before = ThreadsOfThisProcess();
    std::thread running([&] { server.Run(); });
    // An answer means the server is serving, with all its threads started.
    EXPECT_EQ(AskNeedRelogin(port).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_GE(ThreadsOfThisProcess(), before + c.threads);
    server.Stop();
    running.join();
  }
}

}  // namespace
}  // namespace report_server
