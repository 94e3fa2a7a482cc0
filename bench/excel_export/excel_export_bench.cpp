// Export of a variable-length report of 10,000 and 100,000 rows (the road fixture's BB: a code
// and two numbers a row; one unit per size) to .xlsx, beside libxlsxwriter writing the same
// cells directly with one format per column. The argument is the number of rows. Each side
// runs once untimed first. KEEP_EXPORT=prefix keeps the exported workbooks as prefix<rows>.xlsx
// (to compare the written files of two builds).
//
// 14 Dec 2026, 10,000 rows, one export against the peer's one run (callgrind instructions;
// CPU-time medians of 9 interleaved processes on one pinned core, machine load 19-21 on 8
// cores): before 601M instructions (building the workbook 124M, writing it 468M) against the
// peer's 432M, 1.39x, 162 ms against 68 ms; after 539M (80M, 453M), 1.25x, 88 ms against 74 ms
// (1.19x; 1.24x the median of the runs' own ratios). The written files are the same but for
// their creation time.
#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/folder_funcs.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "output/excel/export_excel.h"
#include "output/excel/rp_export_excel.h"
#include "platform/text/win_path.h"

namespace {

constexpr int kSizes[] = {10000, 100000};
constexpr const char* kDir = "C:\\tasks\\road";
constexpr const char* kBbq = "202405--";

std::string Code(int row) { return "C" + std::to_string(row); }

std::string Unit(int rows) { return "U" + std::to_string(rows); }

// The task with a unit per size, made once for all runs; the unit of the rows asked for is the
// selected one.
tw::model::TTask& RoadTask(int rows) {
  static std::unique_ptr<tw::model::TTask> task = [] {
    const std::string root = std::filesystem::temp_directory_path() / ("tw_excel_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root + "/c/out");
    static const std::string made = root;
    std::atexit([] { std::filesystem::remove_all(made); });  // the written workbooks are large
    text::SetRootFolder(root);
    tw::core::ShellCopyOrMove(std::string(TW_FIXTURES_DIR) + "/road", kDir, false);
    auto t = std::make_unique<tw::model::TTask>();
    t->LoadFromFolder(kDir, nullptr, true, true);
    for (int size : kSizes) {
      t->AddBbhFields(kBbq, Unit(size), "0", "单位" + std::to_string(size), "");
      t->SelectBbh(kBbq, Unit(size), "0");
      tw::model::IRpData2& bb = *t->FindReportProxy("BB")->GetPlanarData();
      for (int row = 0; row < size; ++row) {
        bb.AppendRow();
        bb.SetStringByName("A2", Code(row));
        bb.SetStringByName("B2", std::to_string(row) + ".5");
        bb.SetStringByName("C2", std::to_string(row * 2 + 1));
        bb.Post();
      }
    }
    return t;
  }();
  task->SelectBbh(kBbq, Unit(rows), "0");
  return *task;
}

void BM_ExportPlanarReport(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  tw::model::TTask& task = RoadTask(rows);
  const tw::core::Ref<tw::model::IReport> bb = task.FindReportProxy("BB")->GetIReport();
  auto run = [&bb] { tw::output::ExportReportsToExcel({bb}, "c:\\out\\export.xlsx", nullptr); };
  run();  // warms the process as the peer's first run warms it
  for (auto _ : state) run();
  if (const char* keep = std::getenv("KEEP_EXPORT"))
    std::filesystem::copy_file(text::LocalPath("c:\\out\\export.xlsx"), keep + std::to_string(rows) + ".xlsx",
                               std::filesystem::copy_options::overwrite_existing);
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ExportPlanarReport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The export's first half alone: the report read into the in-memory workbook.
void BM_BuildWorkbook(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  tw::model::TTask& task = RoadTask(rows);
  const tw::core::Ref<tw::model::IReport> bb = task.FindReportProxy("BB")->GetIReport();
  for (auto _ : state) {
    tw::output::TRpExportExcel exporter(nullptr);
    exporter.AddReport(bb);
    benchmark::DoNotOptimize(exporter.Workbook().GetSheet(0).RowCount());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_BuildWorkbook)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The export's second half alone: the built workbook written to the file.
void BM_SaveWorkbook(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  tw::model::TTask& task = RoadTask(rows);
  tw::output::TRpExportExcel exporter(nullptr);
  exporter.AddReport(task.FindReportProxy("BB")->GetIReport());
  for (auto _ : state) exporter.Save("c:\\out\\export.xlsx");
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SaveWorkbook)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibxlsxwriterDirect(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  RoadTask(rows);
  const std::string path = text::LocalPath("c:\\out\\direct.xlsx");
  auto run = [rows, &path] {
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "BB");
    lxw_format* text = workbook_add_format(book);
    format_set_border(text, LXW_BORDER_THIN);
    lxw_format* number = workbook_add_format(book);
    format_set_border(number, LXW_BORDER_THIN);
    format_set_num_format(number, "0.00_ ");
    for (int col = 0; col < 3; ++col) worksheet_set_column(sheet, col, col, 10, nullptr);
    worksheet_write_string(sheet, 0, 0, "代码", text);
    worksheet_write_string(sheet, 0, 1, "金额", text);
    worksheet_write_string(sheet, 0, 2, "两倍", text);
    for (int row = 0; row < rows; ++row) {
      worksheet_set_row(sheet, row + 1, 18.75, nullptr);
      worksheet_write_string(sheet, row + 1, 0, Code(row).c_str(), text);
      worksheet_write_number(sheet, row + 1, 1, row + 0.5, number);
      worksheet_write_number(sheet, row + 1, 2, row * 2 + 1, number);
    }
    workbook_close(book);
  };
  run();
  for (auto _ : state) run();
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_LibxlsxwriterDirect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
