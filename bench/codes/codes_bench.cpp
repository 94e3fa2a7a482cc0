// Loading a code group of about 100,000 codes from an unsorted level-width file and from an
// indented file, and looking codes up by code and by query.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/folder_funcs.h"
#include "model/defs/codes/code.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"

namespace {

using tw::model::TCode;

// Codes of widths 2, 2, 2: 10 top codes, 100 below each, 99 below each of those.
std::vector<std::string> TreeCodes() {
  std::vector<std::string> codes;
  char buf[16];
  for (int i = 10; i < 20; ++i) {
    codes.push_back(std::to_string(i));
    for (int j = 0; j < 100; ++j) {
      std::snprintf(buf, sizeof buf, "%d%02d", i, j);
      codes.push_back(buf);
      for (int k = 1; k < 100; ++k) {
        std::snprintf(buf, sizeof buf, "%d%02d%02d", i, j, k);
        codes.push_back(buf);
      }
    }
  }
  return codes;
}

class Fixture {
 public:
  Fixture() : codes(TreeCodes()) {
    std::string root = std::filesystem::temp_directory_path().string() + "/tw_bench_XXXXXX";
    root_ = mkdtemp(root.data());
    text::SetRootFolder(root_);
    tw::core::ForceDir("c:\\codes");
    std::vector<std::string> shuffled = codes;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::string cod = "2\t2\t2\r\n";
    for (const auto& c : shuffled) cod += c + "\t\xC3\xFB\xB3\xC6" + c + "\tX\r\n";
    vcl::WriteFileBytes("c:\\codes\\BIG.COD", cod);
    std::string ncd;
    for (const auto& c : codes) {
      ncd += std::string(c.size() / 2 - 1, '\t') + c + "\t\xC3\xFB\xB3\xC6" + c + "\r\n";
    }
    vcl::WriteFileBytes("c:\\codes\\BIG.NCD", ncd);
    lookups = codes;
    std::shuffle(lookups.begin(), lookups.end(), std::mt19937(11));
    lookups.resize(100000);
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::vector<std::string> codes;
  std::vector<std::string> lookups;

 private:
  std::string root_;
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

// Arg 0: the unsorted level-width file; 1: the indented file.
const char* FileOf(int64_t indented) {
  return indented ? "c:\\codes\\BIG.NCD" : "c:\\codes\\BIG.COD";
}

void BM_LoadFile(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    TCode code;
    code.LoadFromFile(FileOf(state.range(0)), state.range(0));
    benchmark::DoNotOptimize(code.count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Data().codes.size()));
}
BENCHMARK(BM_LoadFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 100,000 lookups by code, each also reading the name and the parent.
void BM_LookupByCode(benchmark::State& state) {
  TCode code;
  code.LoadFromFile(FileOf(state.range(0)), state.range(0));
  const auto& lookups = Data().lookups;
  for (auto _ : state) {
    size_t total = 0;
    for (const auto& c : lookups) {
      total += code.GetCodeTextByname(c).size() + code.getCodeParent(c).size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lookups.size()));
}
BENCHMARK(BM_LookupByCode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same query asked for every cell of a report is searched once.
void BM_RepeatedQuery(benchmark::State& state) {
  TCode code;
  code.LoadFromFile("c:\\codes\\BIG.COD", false);
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < 100000; ++i) found += code.FindCodeEx("level=2&text1=X&hasparent=1999");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_RepeatedQuery)->Unit(benchmark::kMillisecond);

}  // namespace
