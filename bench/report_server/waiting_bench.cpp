// An account's login and upload while strangers hold connections open: slow heads (their first
// bytes sent, the rest to come) and idle kept-alive connections, from other loopback addresses.
// Each iteration logs in on a fresh connection, uploads a small package and logs out; the
// figure is its wall time, which should not grow with the connections held open. Iterations
// are few enough to end well within the server's head and idle times. Loopback only.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/report-server/http_client.h"
#include "bench_server.h"

namespace {

using report_server::testing::ConnectLoopback;
using report_server::testing::FilePart;
using report_server::testing::HttpClient;
using report_server::testing::ResultOf;

tw::bench::BenchServer& TheServer() {
  static tw::bench::BenchServer server("waiting", [](const std::filesystem::path& root) {
    // The held connections and the server's ends of them (it inherits the limit).
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
      files.rlim_cur = std::min<rlim_t>(4096, files.rlim_max);
      setrlimit(RLIMIT_NOFILE, &files);
    }
    tw::bench::AddMonthlyTaskAndU1(root);
    tw::testing::ReportServerProcess::GrantUnits(root.string(), "t1", "u1", {"U1"});
  });
  return server;
}

// Connections spread over eight loopback addresses, each sent the bytes (and its reply read
// when there is one), closed when it goes.
class HeldConnections {
 public:
  HeldConnections(int count, const std::string& bytes, bool answered) {
    for (int i = 0; i < count; ++i) {
      const int fd = ConnectLoopback(TheServer().Port(), "127.0.0." + std::to_string(2 + i % 8));
      if (fd < 0) continue;
      fds_.push_back(fd);
      send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    if (answered)
      for (const int fd : fds_) {
        // The reply to a small request comes in one piece.
        char buffer[4096];
        recv(fd, buffer, sizeof buffer, 0);
      }
  }
  ~HeldConnections() {
    for (const int fd : fds_) close(fd);
  }
  size_t size() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

void LoginUploadLogout(benchmark::State& state, const HeldConnections& held) {
  const FilePart pkg{"pkg", "U1.NDT",
                     "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U1>\r\nfigures\r\n</user>\r\n"
                     "</data>\r\n"};
  long failures = 0;
  for (auto _ : state) {
    HttpClient client(TheServer().Url());
    client.ConnectFrom("127.0.0.200");
    failures += ResultOf(client.Post("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}})) != "OK";
    failures += ResultOf(client.Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg)) != "OK";
    client.Post("client/loginout.jsp", {});
  }
  state.counters["held"] = static_cast<double>(held.size());
  state.counters["failures"] = static_cast<double>(failures);
}

void BM_LoginAndUploadBehindSlowHeads(benchmark::State& state) {
  const HeldConnections held(static_cast<int>(state.range(0)), "GET /client/needrelogin.jsp HTTP/1.1\r\nX-Slow: ", false);
  LoginUploadLogout(state, held);
}
BENCHMARK(BM_LoginAndUploadBehindSlowHeads)->Arg(0)->Arg(100)->Arg(1000)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LoginAndUploadBehindIdleConnections(benchmark::State& state) {
  const HeldConnections held(static_cast<int>(state.range(0)),
                             "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true);
  LoginUploadLogout(state, held);
}
BENCHMARK(BM_LoginAndUploadBehindIdleConnections)->Arg(200)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
