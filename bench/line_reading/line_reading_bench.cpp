// Reading a line-based file byte by byte: straight from a file stream (which reads ahead) and
// through the buffered stream reader of the package loader.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/buffered_stream.h"
#include "core/stream_funcs.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"

namespace {

// A 4 MiB file of key=value lines in a fresh temporary root.
const std::string& LinesFile() {
  static const std::string name = [] {
    static char root[] = "/tmp/tw_bench_XXXXXX";
    text::SetRootFolder(mkdtemp(root));
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    std::string data;
    while (data.size() < (4u << 20)) data += "name" + std::to_string(data.size()) + "=value text\r\n";
    std::string file = text::TempFolder() + "lines.txt";
    vcl::WriteFileBytes(file, data);
    return file;
  }();
  return name;
}

void BM_ReadLineFileStream(benchmark::State& state) {
  for (auto _ : state) {
    vcl::TFileStream f(LinesFile(), vcl::fmOpenRead);
    int64_t size = f.Size();
    int lines = 0;
    while (f.Position() < size) {
      benchmark::DoNotOptimize(tw::core::readLine(f));
      ++lines;
    }
    state.counters["lines"] = lines;
  }
}
BENCHMARK(BM_ReadLineFileStream)->Unit(benchmark::kMillisecond);

void BM_ReadLineBufferedReader(benchmark::State& state) {
  for (auto _ : state) {
    tw::core::TBufferedStreamReader r(new vcl::TFileStream(LinesFile(), vcl::fmOpenRead), true,
                                      61440);
    std::string line;
    while (r.ReadLine(&line, true) >= 0) benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_ReadLineBufferedReader)->Unit(benchmark::kMillisecond);

}  // namespace
