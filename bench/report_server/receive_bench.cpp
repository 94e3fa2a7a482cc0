// Judged uploads of 1 MB packages into the report server's store, from one client and from 32
// at once, each submitting its own unit over the package it sent before: the time per upload.
// The store is locked only to judge and keep a package; its identity is made before.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>

#include "bench_store.h"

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
    const std::string package = "<head>\r\nuserid=" + unit + "\r\nbbq=202601\r\n</head>\r\n" +
                                std::to_string(++round) + body;
    store.Receive("data", "t1", "main", "u1", "u.NDT", package, {!seen.empty(), seen});
    seen = Md5(package);  // what the client names next time
  }
}
BENCHMARK(BM_JudgedUpload)->Threads(1)->Threads(32)->Iterations(16)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
