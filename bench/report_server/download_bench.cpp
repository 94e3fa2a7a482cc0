// One unit's download of its latest figures with 1, 10, 100, 1,000 and 10,000 packages of the
// unit stored, and as many of other units: the first package of the unit carries the whole month,
// each later one its details and staff numbers alone, so every answer is gathered from two
// packages whatever the store holds. Meanwhile a second client submits another unit over and
// over: its mean upload time is the "upload_ms" counter. The store is seeded as packages with
// their receipts, which the server's start indexes.
//   build/bench/report_server/report_server_download_bench
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "apps/report-server/figure_packages.h"
#include "apps/report-server/http_client.h"
#include "bench_server.h"

namespace {

using report_server::testing::FilePart;
using report_server::testing::HttpClient;
using report_server::testing::ResultOf;
namespace rt = report_server::testing;

void Seed(const std::filesystem::path& root, int count) {
  tw::bench::AddMonthlyTaskAndU1(root);
  tw::testing::ReportServerProcess::GrantUnits(root.string(), "t1", "u1", {"U1", "U2"});
  std::filesystem::create_directories(root / "received");
  std::filesystem::create_directories(root / "receipts");
  int number = 0;
  auto keep = [&](const std::string& package) {
    ++number;
    std::ofstream(root / "received" / (std::to_string(number) + "-a.NDT"), std::ios::binary) << package;
    std::ofstream(root / "receipts" / (std::to_string(number) + ".txt"), std::ios::binary)
        << "kind=data\r\ntaskid=t1\r\ndataset=\r\nuserid=u1\r\nname=a.NDT\r\ntime=" << 1700000000 + number << "\r\n";
  };
  for (int i = 0; i < count; ++i) {
    const std::string figure = std::to_string(i) + ",\r\n";
    keep(i == 0 ? rt::Plain("U1", {rt::Info("Dongfang"), rt::Balance("150000"), rt::Staff(figure)})
                : rt::Plain("U1", {rt::Info("Dongfang " + std::to_string(i)), rt::Staff(figure)}));
    keep(rt::Plain("O" + std::to_string(i % 100), {rt::Info("Other"), rt::Balance(std::to_string(i)), rt::Staff(figure)}));
  }
}

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

tw::bench::BenchServer& ServerWith(int count) {
  static std::map<int, std::unique_ptr<tw::bench::BenchServer>> servers;
  auto& server = servers[count];
  if (!server)
    server = std::make_unique<tw::bench::BenchServer>("download-" + std::to_string(count),
                                                      [count](const std::filesystem::path& root) { Seed(root, count); });
  return *server;
}

std::unique_ptr<HttpClient> LoggedIn(const tw::bench::BenchServer& server) {
  auto client = std::make_unique<HttpClient>(server.Url());
  client->Post("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}});
  return client;
}

void BM_UnitDownload(benchmark::State& state) {
  tw::bench::BenchServer& server = ServerWith(static_cast<int>(state.range(0)));
  auto client = LoggedIn(server);
  const std::map<std::string, std::string> asked{{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601"}};
  const std::string first = client->Post("client/downloaddata.jsp", asked);
  if (ResultOf(first) != "OK" || first.find("150000") == std::string::npos) {
    state.SkipWithError("the download did not answer the unit's figures");
    return;
  }
  // Another unit submitted meanwhile.
  std::atomic<bool> done{false};
  long uploads = 0;
  double uploadMs = 0;
  std::thread uploader([&] {
    auto other = LoggedIn(server);
    for (long round = 0; !done; ++round) {
      const std::string package = rt::Plain("U2", {rt::Info("Xibei"), rt::Staff(std::to_string(round) + ",\r\n")});
      const FilePart pkg{"pkg", "u2.NDT", package};
      const double start = NowMs();
      other->Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg);
      uploadMs += NowMs() - start;
      ++uploads;
    }
  });
  for (auto _ : state) benchmark::DoNotOptimize(client->Post("client/downloaddata.jsp", asked));
  done = true;
  uploader.join();
  state.counters["upload_ms"] = uploads ? uploadMs / static_cast<double>(uploads) : 0;
  state.counters["uploads"] = static_cast<double>(uploads);
}
BENCHMARK(BM_UnitDownload)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
