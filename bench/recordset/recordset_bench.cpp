// Append and seek throughput of the in-memory table with report-data shaped keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "model/defs/mem_table.h"

namespace {

using tw::core::Ref;
using tw::model::IDataset;
using tw::model::NewMemTable;

// Both the number of rows in the table and the items counted per iteration, so the reported rate
// is rows per second for appends, seeks and steps alike.
constexpr int kRows = 100000;

Ref<IDataset> MakeTable() {
  Ref<IDataset> d = NewMemTable();
  d->AddField("BBQ", 'C', 8, 0, 0);
  d->AddField("USERID", 'C', 18, 0, 0);
  d->AddField("BTYPE", 'C', 1, 0, 0);
  d->AddField("V1", 'N', 16, 2, 0);
  // The key joins three character fields of widths 8, 18 and 1, which is the layout
  // BM_SeekEveryRow has to rebuild by hand.
  d->AddIndexTag("MAININDEX", "BBQ+USERID+BTYPE", true, false);
  d->setTag("MAININDEX");
  return d;
}

std::vector<std::string> UnitCodes(bool shuffled) {
  std::vector<std::string> codes;
  codes.reserve(kRows);
  // Starting at 1000000 gives every code seven digits, U1000000 to U1099999, so the order of the
  // texts is also the order of the numbers.
  for (int i = 0; i < kRows; ++i) codes.push_back("U" + std::to_string(1000000 + i));
  // The fixed seed gives the same shuffled order on every run, which keeps timings comparable.
  if (shuffled) std::shuffle(codes.begin(), codes.end(), std::mt19937(42));
  return codes;
}

void Fill(IDataset& d, const std::vector<std::string>& codes) {
  for (const auto& code : codes) {
    d.Append();
    d.SetStringByIndex(0, "2024----");
    d.SetStringByIndex(1, code);
    d.SetStringByIndex(2, "0");
    d.SetFloatByIndex(3, 12.5);
    d.Post(true);
  }
}

void BM_AppendInKeyOrder(benchmark::State& state) {
  const auto codes = UnitCodes(false);
  for (auto _ : state) {
    // A new table per iteration keeps the row count from growing; its creation and release are
    // part of the measured time.
    Ref<IDataset> d = MakeTable();
    Fill(*d, codes);
    benchmark::DoNotOptimize(d->RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AppendInKeyOrder)->Unit(benchmark::kMillisecond);

void BM_AppendInRandomOrder(benchmark::State& state) {
  const auto codes = UnitCodes(true);
  for (auto _ : state) {
    Ref<IDataset> d = MakeTable();
    Fill(*d, codes);
    benchmark::DoNotOptimize(d->RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AppendInRandomOrder)->Unit(benchmark::kMillisecond);

void BM_SeekEveryRow(benchmark::State& state) {
  const auto codes = UnitCodes(true);
  Ref<IDataset> d = MakeTable();
  Fill(*d, codes);
  std::vector<std::string> keys;
  keys.reserve(codes.size());
  for (const auto& code : codes) {
    std::string key = "2024----" + code;
    // Seek gets the key at full field widths: the 8 characters of the period, then the 8-character
    // code padded with ten spaces to 18. Without the padding the final "0" would follow the code
    // directly instead of standing at offset 26, where BTYPE begins.
    key.resize(8 + 18, ' ');
    keys.push_back(key + "0");
  }
  for (auto _ : state) {
    int found = 0;
    // The keys come in the order the rows were appended, which is shuffled relative to the key
    // order.
    for (const auto& key : keys) found += d->Seek(key) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SeekEveryRow)->Unit(benchmark::kMillisecond);

void BM_WalkEveryRow(benchmark::State& state) {
  Ref<IDataset> d = MakeTable();
  Fill(*d, UnitCodes(true));
  for (auto _ : state) {
    int n = 0;
    for (d->First(); !d->Eof(); d->Next()) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WalkEveryRow)->Unit(benchmark::kMillisecond);

}  // namespace
