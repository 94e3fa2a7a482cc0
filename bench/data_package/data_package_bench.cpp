// Making and loading a data package of 100,000 cell values (one unit, a variable-length report
// of 10 cells and 10,000 rows), beside plain zlib deflate and inflate of the same text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/folder_funcs.h"
#include "core/iterator.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/memory_stream.h"
#include "server/packages/data_package_format.h"
#include "server/packages/data_package_loader.h"
#include "server/packages/data_package_maker.h"
#include "server/packages/fake_task.h"

namespace {

using tw::core::Ref;
using tw::server::testing::FakeReport;
using tw::server::testing::FakeTask;
using tw::server::testing::FakeUnits;

constexpr int kRows = 10000;
constexpr int kCells = 10;
const tw::model::TBbh kUnit{"0101", "第一分厂", "0", "01", 0};

std::unique_ptr<FakeTask> MakeTask(bool withValues) {
  auto task = std::make_unique<FakeTask>();
  task->taskdir = "c:\\bench\\task";
  task->unit = kUnit;
  FakeReport& xxb = task->AddReport("XXB", "xxb");
  xxb.AddCell("C1", 'C', 40);
  FakeReport& p = task->AddReport("P", "planar");
  // Odd k is numeric, even k text; the fill loop below picks its values by the same parity, so
  // change both together.
  for (int k = 0; k < kCells; ++k) p.AddCell("V" + std::to_string(k), k % 2 ? 'N' : 'C', 20);
  // A load target stops here, with the cells defined but no rows.
  if (!withValues) return task;
  xxb.data.addBbh(task->bbq, kUnit.id, kUnit.type_, kUnit.name);
  xxb.data.setStringByIndex(0, "名称");
  xxb.data.setOption("11");
  for (int row = 0; row < kRows; ++row) {
    p.data.AppendRow(task->bbq, kUnit.id, kUnit.type_);
    // Row 2 gets "77.25" at k = 3 (2 * 37 + 3) and "项目2-4" at k = 4.
    for (int k = 0; k < kCells; ++k)
      p.data.setStringByIndex(k, k % 2 ? std::to_string(row * 37 + k) + ".25"
                                       : "项目" + std::to_string(row) + "-" + std::to_string(k));
    p.data.setShTag("0");
    p.data.setOption("");
  }
  return task;
}

std::string MakePackage(FakeTask& task, bool zip) {
  tw::server::TRpMakeDataPackage maker;
  maker.Task = Ref<tw::model::ITask>(&task);
  maker.Units = Ref<tw::core::IIterator>(new FakeUnits({kUnit}));
  maker.Zip = zip;
  vcl::TMemoryStream stream;
  maker.SaveToStream(stream);
  return std::string(stream.View());
}

struct Setup {
  Setup() {
    text::SetRootFolder("/tmp/tallyweir-bench-packages");
    tw::core::ForceDir("c:\\bench");
    source = MakeTask(true);
    plain = MakePackage(*source, false);
    vcl::WriteFileBytes("c:\\bench\\d.NDT", MakePackage(*source, true));
  }
  std::unique_ptr<FakeTask> source;
  std::string plain;
};

Setup& Shared() {
  // Built on the first call and kept; callers ask for it before their timed loops, so the setup is
  // not measured.
  static Setup setup;
  return setup;
}

void BM_MakePackage(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(MakePackage(*s.source, true));
  state.SetItemsProcessed(state.iterations() * kRows * kCells);
}
BENCHMARK(BM_MakePackage)->Unit(benchmark::kMillisecond);

void BM_LoadPackage(benchmark::State& state) {
  // Called only so that d.NDT exists before the first load.
  Shared();
  // The same target every time: its rows of the unit are replaced by each load.
  std::unique_ptr<FakeTask> target = MakeTask(false);
  for (auto _ : state) {
    tw::server::TRpLoadDataPackage loader;
    loader.Task = Ref<tw::model::ITask>(target.get());
    loader.LoadFromFile("c:\\bench\\d.NDT");
  }
  // Stays at kRows however many iterations ran, as long as each load replaces the rows; a larger
  // figure means they pile up.
  state.counters["rows"] = static_cast<double>(target->Report("P").data.rows.size());
  state.SetItemsProcessed(state.iterations() * kRows * kCells);
}
BENCHMARK(BM_LoadPackage)->Unit(benchmark::kMillisecond);

void BM_ZlibDeflateInflate(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    std::string packed = tw::server::DeflatePackageBytes(s.plain);
    benchmark::DoNotOptimize(tw::server::InflatePackageBytes(packed));
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCells);
  // Bytes count the plain text once per iteration, though each one both deflates and inflates it.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.plain.size()));
}
BENCHMARK(BM_ZlibDeflateInflate)->Unit(benchmark::kMillisecond);

}  // namespace
