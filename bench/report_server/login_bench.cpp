// A password check of the report server's store: a wrong password for an account against any
// password for a name that is no account. Both should cost the same, so that the time of a
// login's answer does not tell which names exist.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_store.h"
#include "login_throttle.h"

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

// A failed login's upkeep in the throttle when its tables hold range(0) names already: the same
// at any count.
void BM_ThrottleFailure(benchmark::State& state) {
  double now = 0;
  report_server::LoginThrottle throttle(report_server::ThrottleLimits{}, [&] { return now; });
  for (long i = 0; i < state.range(0); ++i) throttle.Failed(throttle.Admit("name" + std::to_string(i), "address"));
  long next = state.range(0);
  for (auto _ : state) {
    const report_server::LoginThrottle::Attempt attempt = throttle.Admit("name" + std::to_string(next++), "address");
    benchmark::DoNotOptimize(attempt);
    throttle.Failed(attempt);
  }
}
BENCHMARK(BM_ThrottleFailure)->Arg(0)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
