// An account's login and upload behind clients that send or read slowly, or not at all, held
// open from other loopback addresses while it runs: strangers who state a 1,000,000-byte upload
// body and send one byte of it, strangers who ask for a 4 MB skin and read none of it, another
// account that asks for its 4 MB task package on many connections and reads none of it, slow
// heads from the account's own address, and four accounts each reading none of five downloads
// of their 19 MB task package (as much as one account may hold, past the bound of all together);
// and none, for the idle server's time. Each iteration logs in on a fresh connection and
// uploads a small package; the figures are its wall time and the server's memory (resident at
// the end, and the most ever). Loopback only; the loads are bounded in count.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "apps/report-server/http_client.h"
#include "bench_server.h"

namespace {

using report_server::testing::FilePart;
using report_server::testing::HttpClient;
using report_server::testing::ResultOf;

constexpr size_t kLargeBytes = 4u << 20;
constexpr size_t kHeavyBytes = 19'000'000;

tw::bench::BenchServer& TheServer() {
  static tw::bench::BenchServer server("slow-clients", [](const std::filesystem::path& root) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
      files.rlim_cur = std::min<rlim_t>(4096, files.rlim_max);
      setrlimit(RLIMIT_NOFILE, &files);
    }
    tw::bench::AddMonthlyTaskAndU1(root);
    tw::testing::ReportServerProcess::AddUser(root.string(), "u2", "secret2", "Bench");
    tw::testing::ReportServerProcess::GrantUnits(root.string(), "t1", "u2", {"U2"});
    std::string large;
    for (size_t i = 0; i < kLargeBytes; i += 4096) large.append(4096, static_cast<char>('a' + i / 4096 % 26));
    std::filesystem::create_directories(root / "skins" / "blue");
    std::ofstream(root / "skins" / "blue" / "large.bmp", std::ios::binary) << large;
    std::ofstream(root / "tasks" / "t1" / "package", std::ios::binary) << large;
    std::filesystem::create_directories(root / "tasks" / "t2");
    std::ofstream(root / "tasks" / "t2" / "task.txt") << "caption=Heavy\r\nguid=G-2\r\n";
    std::ofstream(root / "tasks" / "t2" / "package", std::ios::binary) << std::string(kHeavyBytes, 'h');
    for (const char* id : {"u3", "u4", "u5", "u6"}) tw::testing::ReportServerProcess::AddUser(root.string(), id, "pw", id);
  });
  return server;
}

long ServerMiB(const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(TheServer().Pid()) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1)) / 1024;
  return -1;
}

// Connections, each sent the bytes and held open unread (a small receive buffer), closed when
// it goes.
class HeldConnections {
 public:
  HeldConnections(int count, const std::string& bytes, const std::string& from) {
    for (int i = 0; i < count; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      const int small = 16 << 10;
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      sockaddr_in local{}, server{};
      local.sin_family = server.sin_family = AF_INET;
      inet_pton(AF_INET, from.empty() ? ("127.0.0." + std::to_string(2 + i % 8)).c_str() : from.c_str(), &local.sin_addr);
      server.sin_port = htons(static_cast<uint16_t>(TheServer().Port()));
      server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
          connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(fd);
        continue;
      }
      send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      fds_.push_back(fd);
    }
  }
  ~HeldConnections() {
    for (const int fd : fds_) close(fd);
  }
  size_t size() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

std::string OwnPackageAsks(const std::string& id = "u1", const std::string& password = "secret",
                           const std::string& task = "t1") {
  HttpClient owner(TheServer().Url());
  owner.ConnectFrom("127.0.0.100");
  owner.Post("client/logintask.jsp", {{"id", id}, {"pw", password}, {"taskid", "t1"}});
  return "GET /client/downloadtask.jsp?taskid=" + task + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + owner.Cookies() +
         "\r\n\r\n";
}

void BM_LoginAndUploadBehindSlowClients(benchmark::State& state) {
  // Started (its root made, its accounts added) before anything is timed.
  TheServer();
  std::string bytes, from, account = "127.0.0.200";
  int count = 0;
  std::vector<std::unique_ptr<HeldConnections>> heavy;
  switch (state.range(0)) {
    case 0:
      state.SetLabel("200 strangers' upload heads of 1,000,000 bytes");
      count = 200;
      bytes = "POST /client/uploaddata.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; "
              "boundary=b\r\nContent-Length: 1000000\r\n\r\n-";
      break;
    case 1:
      state.SetLabel("64 strangers reading none of a 4 MB skin");
      count = 64;
      bytes = "GET /skins/blue/large.bmp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      break;
    case 2:
      state.SetLabel("an account reading none of its 4 MB package on 64 connections");
      count = 64;
      bytes = OwnPackageAsks();
      break;
    case 3:
      state.SetLabel("300 slow heads from the account's address");
      count = 300;
      bytes = "GET /client/needrelogin.jsp HTTP/1.1\r\nX-Slow: ";
      from = account = "127.0.0.1";
      break;
    case 4:
      state.SetLabel("4 accounts each reading none of 5 downloads of 19 MB");
      for (const char* id : {"u3", "u4", "u5", "u6"})
        heavy.push_back(std::make_unique<HeldConnections>(5, OwnPackageAsks(id, "pw", "t2"), ""));
      break;
    default:
      state.SetLabel("no load: the server idle");
  }
  const HeldConnections held(count, bytes, from);
  const FilePart pkg{"pkg", "U2.NDT",
                     "<head>\r\nuserid=U2\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U2>\r\nfigures\r\n</user>\r\n"
                     "</data>\r\n"};
  long failures = 0;
  for (auto _ : state) {
    HttpClient client(TheServer().Url());
    client.ConnectFrom(account);
    failures += ResultOf(client.Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "secret2"}, {"taskid", "t1"}})) != "OK";
    failures += ResultOf(client.Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg)) != "OK";
  }
  size_t heldCount = held.size();
  for (const std::unique_ptr<HeldConnections>& h : heavy) heldCount += h->size();
  state.counters["held"] = static_cast<double>(heldCount);
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["rss_MiB"] = static_cast<double>(ServerMiB("VmRSS"));
  state.counters["peak_MiB"] = static_cast<double>(ServerMiB("VmHWM"));
}
BENCHMARK(BM_LoginAndUploadBehindSlowClients)->DenseRange(0, 5)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
