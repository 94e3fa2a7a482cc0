// Judged uploads of 1 MB packages into the report server's store, from one client and from 32
// at once, each submitting its own unit over the package it sent before: the time per upload.
// The store is locked only to judge and keep a package; its identity is made before.
// Checked uploads: what the server does with each upload it takes, the units of its records
// read (the reach check) and the package kept, for a small compressed package and a 1 MB plain
// one, from 1, 8 and 32 clients at once: uploads per second; and the reach check and the whole
// reading of an upload alone.
//   build/bench/report_server/report_server_receive_bench --benchmark_filter='Checked|Reach|Whole'
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "bench_store.h"
#include "package_records.h"
#include "received_package.h"
#include "server/packages/data_package_format.h"

namespace {

BenchStore& TheStore() {
  static BenchStore received("receive");
  return received;
}

std::string Md5(const std::string& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &size, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) hex += std::string{kHex[out[i] >> 4], kHex[out[i] & 15]};
  return hex;
}

void BM_JudgedUpload(benchmark::State& state) {
  report_server::Store& store = TheStore().Store();
  const std::string unit = "U" + std::to_string(state.thread_index()) + "-" + std::to_string(state.threads());
  const std::string body(1 << 20, 'v');
  std::string seen;
  long round = 0;
  for (auto _ : state) {
    const std::string package = "<head>\r\nuserid=" + unit + "\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=" + unit +
                                ">\r\n<report name=R1 type=planar>\r\n" + std::to_string(++round) + body +
                                "\r\n</report>\r\n</user>\r\n</data>\r\n";
    store.Receive("data", "t1", "main", "u1", "u.NDT", package, {!seen.empty(), seen});
    seen = Md5(package);  // what the client names next time
  }
}
BENCHMARK(BM_JudgedUpload)->Threads(1)->Threads(32)->Iterations(16)->UseRealTime()->Unit(benchmark::kMillisecond);

enum PackageSize { kSmallZipped, kLargePlain };

// A unit's package of the given size whose records tell the round.
std::string CheckedPackage(PackageSize size, const std::string& unit, long round) {
  std::string records = "<data>\r\n<user id=" + unit + " bbq=202601>\r\n<report name=R1 type=planar>\r\n";
  const size_t wanted = size == kSmallZipped ? (4u << 10) : (1u << 20);
  for (long line = 0; records.size() < wanted; ++line)
    records += std::to_string(round) + "," + std::to_string(line) + ",12.5,0,0,\"text of a cell\",7,8,9\r\n";
  records += "</report>\r\n</user>\r\n</data>\r\n";
  const std::string head = "<head>\r\nID=" + std::string(tw::server::kDataPackageId) + "\r\nversion=3.0\r\nformat=" +
                           (size == kSmallZipped ? "zip" : "txt") + "\r\nuserid=" + unit + "\r\nbbq=202601\r\n</head>\r\n";
  return head + (size == kSmallZipped ? tw::server::DeflatePackageBytes(records) : records);
}

// The packages a client sends, one a round, made before the clock runs.
std::vector<std::string> CheckedPackages(PackageSize size, const std::string& unit, long rounds) {
  std::vector<std::string> packages;
  if (size == kSmallZipped) {
    for (long round = 1; round <= rounds; ++round) packages.push_back(CheckedPackage(size, unit, round));
    return packages;
  }
  // Large ones differ in their first record's round only (kept in memory once).
  packages.push_back(CheckedPackage(size, unit, 1000000));
  return packages;
}

void BM_CheckedUpload(benchmark::State& state) {
  report_server::Store& store = TheStore().Store();
  const auto size = static_cast<PackageSize>(state.range(0));
  const std::string unit = "C" + std::to_string(size) + "-" + std::to_string(state.thread_index()) + "-" +
                           std::to_string(state.threads());
  std::vector<std::string> packages = CheckedPackages(size, unit, static_cast<long>(state.max_iterations));
  std::string seen;
  size_t round = 0;
  for (auto _ : state) {
    std::string& package = packages[packages.size() == 1 ? 0 : round];
    if (packages.size() == 1) {
      const std::string number = std::to_string(1000000 + round);
      const std::string tag = "<report name=R1 type=planar>\r\n";
      package.replace(package.find(tag) + tag.size(), number.size(), number);
    }
    ++round;
    // Read once as the server reads an upload: its units (the reach check), then the rest.
    const report_server::ReceivedPackage received =
        report_server::ReadReceivedPackage(package, [&](const std::vector<std::string>& units) {
          if (units.size() != 2) state.SkipWithError("the units were not read");
        });
    store.Receive("t1", "main", "u1", "u.NDT", received, {!seen.empty(), seen});
    seen = Md5(package);  // what the client names next time
  }
  state.SetLabel(size == kSmallZipped ? "small compressed" : "1 MB plain");
  state.counters["uploads_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CheckedUpload)->Arg(kSmallZipped)->Iterations(200)->Threads(1)->Threads(8)->Threads(32)
    ->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckedUpload)->Arg(kLargePlain)->Iterations(16)->Threads(1)->Threads(8)->Threads(32)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// The reach check alone, what it costs the server per package.
void BM_ReachCheck(benchmark::State& state) {
  const auto size = static_cast<PackageSize>(state.range(0));
  const std::string package = CheckedPackage(size, "U1", 1);
  for (auto _ : state) benchmark::DoNotOptimize(report_server::PackageUnits(package));
  state.SetLabel(size == kSmallZipped ? "small compressed" : "1 MB plain");
}
BENCHMARK(BM_ReachCheck)->Arg(kSmallZipped)->Arg(kLargePlain)->Unit(benchmark::kMicrosecond);

// The whole reading of an upload before it is answered (its units, its head closed, its compressed
// body to its checksum, its reports), what it costs the server per package.
void BM_ReadWhole(benchmark::State& state) {
  const auto size = static_cast<PackageSize>(state.range(0));
  const std::string package = CheckedPackage(size, "U1", 1);
  for (auto _ : state) benchmark::DoNotOptimize(report_server::ReadReceivedPackage(package).reports);
  state.SetLabel(size == kSmallZipped ? "small compressed" : "1 MB plain");
}
BENCHMARK(BM_ReadWhole)->Arg(kSmallZipped)->Arg(kLargePlain)->Unit(benchmark::kMicrosecond);

}  // namespace
