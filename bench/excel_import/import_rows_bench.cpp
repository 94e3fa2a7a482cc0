// The import of a workbook's rows into a variable-length report through an import script, as
// the import command runs it with its progress display: the road fixture's BB, 20,000 rows of a
// code and an amount, the unit's rows replaced on every run. The display is one that shows
// nothing (its looks cost what the program's own cost less the drawing). The argument is the
// number of rows.
//
// 18 Dec 2026, load 1-4, pinned to one core, three rounds interleaved with main c0d2304a (the
// same source built on each), CPU ms: main 211 / 213 / 211, with the import's pace and its kept
// rows 227 / 230 / 228 (+8%): the 20,000 rows the import replaces are kept (their texts copied
// once into one text) so that a stopped import can put them back; the pace's look at the clock
// each row costs nothing measurable. Kept as a list of strings a row, the same runs took +15%.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/folder_funcs.h"
#include "core/progress.h"
#include "engine/calc/task_calc_engine.h"
#include "model/api/task_interfaces.h"
#include "model/task/task.h"
#include "output/excel/excel_import.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "platform/xls/workbook.h"
#include "platform/xls/xlsx_writer.h"

namespace {

constexpr const char* kDir = "C:\\tasks\\road";
constexpr const char* kBbq = "202405--";

// The road task with its unit chosen, the script and the workbook of that many rows, made once.
tw::model::TTask& RoadTask(int rows) {
  static std::unique_ptr<tw::model::TTask> task = [rows] {
    const std::string root = std::filesystem::temp_directory_path() / ("tw_import_rows_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root + "/c/out");
    static const std::string made = root;
    std::atexit([] { std::filesystem::remove_all(made); });
    text::SetRootFolder(root);
    tw::engine::RegisterCalcEngine();
    win::SetAnswerProvider([](win::Question&) { return 0; });
    tw::core::ShellCopyOrMove(std::string(TW_FIXTURES_DIR) + "/road", kDir, false);
    std::filesystem::create_directories(root + "/c/tasks/road/_resource/exceldata");
    std::ofstream(root + "/c/tasks/road/_resource/exceldata/rows.spt")
        << "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[BB=rows]\nA2:B2=A2:B2\n";
    xls::Workbook book;
    xls::Sheet& sheet = book.AddSheet("rows");
    for (int r = 1; r <= rows; ++r) {
      sheet.SetText(r, 0, "C" + std::to_string(r));
      sheet.SetNumber(r, 1, r + 0.5);
    }
    xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
    auto t = std::make_unique<tw::model::TTask>();
    t->LoadFromFolder(kDir, nullptr, true, true);
    t->AddBbhFields(kBbq, "U1", "0", "一号单位", "");
    t->SelectBbh(kBbq, "U1", "0");
    return t;
  }();
  return *task;
}

void BM_ImportRows(benchmark::State& state) {
  tw::model::TTask& task = RoadTask(static_cast<int>(state.range(0)));
  auto display = tw::core::Ref<tw::core::TProxyProgress>(new tw::core::TProxyProgress);
  auto run = [&] {
    std::vector<std::string> changed;
    if (tw::output::ImportExcelFiles(task.GetITask(false), "rows", {"c:\\out\\202405.xlsx"}, display.get(), &changed,
                                     nullptr) != 1)
      std::abort();
  };
  run();  // the rows there once, as every timed run replaces them
  for (auto _ : state) run();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportRows)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
