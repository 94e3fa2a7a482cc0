// Many clients at once, each asking the report server again and again on a fresh connection
// (what a room of report clients does at a deadline): requests per second per client, and the
// slowest single request. Loopback only; each run is bounded by its request count.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_server.h"

namespace {

constexpr int kRequestsPerClient = 250;

tw::bench::BenchServer& TheServer() {
  static tw::bench::BenchServer server("load");
  return server;
}

// One request on its own connection; false when the connection or the answer failed.
double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool AskOnce(int port) {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  if (sock < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  static const char kRequest[] =
      "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ok = ok && send(sock, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRequest - 1);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; ok && (n = recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(sock);
  return ok && answer.rfind("HTTP/1.1 200", 0) == 0;
}

void BM_FreshConnectionClients(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  const int port = TheServer().Port();
  std::atomic<long long> slowestNs{0};
  std::atomic<int> failures{0};
  double seconds = 0;
  for (auto _ : state) {
    const double start = Now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
      threads.emplace_back([&] {
        for (int i = 0; i < kRequestsPerClient; ++i) {
          const double t0 = Now();
          if (!AskOnce(port)) ++failures;
          const auto ns = static_cast<long long>((Now() - t0) * 1e9);
          long long seen = slowestNs.load();
          while (ns > seen && !slowestNs.compare_exchange_weak(seen, ns)) {}
        }
      });
    for (auto& t : threads) t.join();
    seconds += Now() - start;
  }
  if (failures) state.SkipWithError("requests failed");
  const double requests = static_cast<double>(state.iterations()) * clients * kRequestsPerClient;
  state.counters["req_per_s"] = requests / seconds;
  state.counters["req_per_s_per_client"] = requests / seconds / clients;
  state.counters["slowest_ms"] = static_cast<double>(slowestNs.load()) / 1e6;
}
BENCHMARK(BM_FreshConnectionClients)->Arg(4)->Arg(8)->Arg(32)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
