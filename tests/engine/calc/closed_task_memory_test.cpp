// A task of some forty thousand formula cells opened, its calculation order built and the task
// calculated, then closed, again and again: what its cells, their formula records and the
// order's build held goes back to the system at each close, and the process's resident size
// ends where it began.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/calc/calc_task_folder.h"
#include "formula/zz2hz.h"
#include "model/block_regions.h"
#include "model/report/exp_compile_helper.h"
#include "model/task/calc/calc_sequence_order_memory.h"
#include "model/task/task_folder.h"

namespace tw::engine {
namespace {

using namespace model::testing;

constexpr int kRows = 1500, kCols = 26;

std::string CellName(int row, int col) { return std::string(1, static_cast<char>('A' + col)) + std::to_string(row + 1); }

// Each row: a number in A and formulas adding one to the cell before them in B to Z.
std::unique_ptr<model::TReport> MakeWideBasic() {
  auto report = std::make_unique<model::TDataReport>();
  report->Name = "JB";
  report->SetRowCount(kRows);
  report->SetColCount(kCols);
  int id = 100;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col) PlaceData(*report, row, col, 'N', CellName(row, col), ++id);
  report->RebuildIndexes();
  return report;
}

void SetFormulas(model::TReport& report) {
  model::TZZ2HzCheck check(report);
  TZz2Hz converter;
  converter.Checker = &check;
  for (int row = 0; row < kRows; ++row)
    for (int col = 1; col < kCols; ++col) {
      const std::string zz = CellName(row, col - 1) + "+1";
      report.FindDataCell(CellName(row, col))->EnsureCellExp().Exp = {zz, converter.Convert(zz)};
    }
  report.HasExpressions = true;
}

// The process's resident bytes, the heap's free pages handed back first (the heap's own
// keeping is not what is measured).
size_t ResidentBytes() {
  malloc_trim(0);
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
  std::fclose(statm);
  return read ? static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The address checker holds freed heap back on purpose: there the process's size tells nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeTells = false;
#else
constexpr bool kResidentSizeTells = true;
#endif

using ClosedTaskMemoryTest = testing::CalcTaskFolderTest;

TEST_F(ClosedTaskMemoryTest, ATaskClosedGivesBackWhatItsCellsAndOrderHeld) {
  model::TBlockRegions& regions = model::TBlockRegions::Shared();
  const size_t regionsBefore = regions.RegionCount();
  const size_t before = ResidentBytes();
  // Writing the task makes and frees its cells as well.
  WriteFolder(MakeWideBasic(), MakePlanar(), SetFormulas);
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    {
      model::TTask task;
      task.LoadFromFolder(kTaskDir, nullptr, true, true);
      task.PrepareCalcSequence();
      task.AddBbhFields("202401--", "U1", "0", "一号单位", "");
      task.SelectBbh("202401--", "U1", "0");
      model::TReport& jb = *task.FindReport("JB");
      jb.FindDataCell("A7")->SetValue("5");
      task.CalcAll(nullptr, false);
      ASSERT_EQ(jb.FindDataCell("Z7")->GetValue(), "30");
      // The cells fill some regions of their own; the order's build touched its thread's.
      ASSERT_GE(regions.RegionCount() - regions.EmptyRegionCount(), 4u);
      ASSERT_GT(model::TOrderScratch::ResidentBytes(), 0u);
    }
    EXPECT_EQ(regions.EmptyRegionCount(), 0u);
    EXPECT_LE(regions.RegionCount(), regionsBefore);
    EXPECT_EQ(model::TOrderScratch::ResidentBytes(), 0u);
    // The cells and the order held some 12 MB; what stays is the one-time tables of a first open.
    const size_t after = ResidentBytes();
    if (kResidentSizeTells) {
      EXPECT_LT(after, before + (size_t{6} << 20)) << "resident " << before << " -> " << after;
    }
  }
}

}  // namespace
}  // namespace tw::engine
