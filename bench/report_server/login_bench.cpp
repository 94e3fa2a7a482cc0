// A password check of the report server's store: a wrong password for an account against any
// password for a name that is no account. Both should cost the same, so that the time of a
// login's answer does not tell which names exist.
#include <benchmark/benchmark.h>

#include "bench_store.h"

namespace {

BenchStore& TheAccounts() {
  static BenchStore accounts("login", [](const std::string& root) {
    report_server::Store::AddAccount(root, "u1", "secret", "Bench");
  });
  return accounts;
}

void BM_WrongPassword(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TheAccounts().Store().CheckPassword("u1", "guess"));
}
BENCHMARK(BM_WrongPassword)->Unit(benchmark::kMillisecond);

void BM_UnknownAccount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TheAccounts().Store().CheckPassword("nobody", "guess"));
}
BENCHMARK(BM_UnknownAccount)->Unit(benchmark::kMillisecond);

}  // namespace
