#pragma once
// What the benches over generated tasks share: a report of number cells named and stored by
// their place (A1, B1 ...), and a private root folder for the process.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "model/cell.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"

namespace tw::bench {

// A fixed report of rows x cols number cells, their ids numbered from index * 1000.
inline std::unique_ptr<model::TReport> MakeNumberReport(int index, int rows, int cols) {
  auto report = std::make_unique<model::TDataReport>();
  report->SetRowCount(rows);
  report->SetColCount(cols);
  int id = index * 1000;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      auto& cell = static_cast<model::TDataCell&>(report->PlaceNewCell("N", r, c));
      cell.SetDataType('N');
      const std::string name = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
      cell.SetName(name);
      cell.SetFieldName(name);
      cell.SetPropText("id=" + std::to_string(++id));
      cell.SetDataLen(14);
    }
  report->RebuildIndexes();
  return report;
}

// Adds that many reports of rows x cols number cells to the task (the first the information
// table) and writes the task file.
inline void AddNumberReportsAndSave(model::TTask& task, int reports, int rows, int cols) {
  for (int i = 0; i < reports; ++i) {
    const std::string name = "R" + std::to_string(i);
    model::TReportProxy& entry = task.AddReportEntry(name, i == 0 ? "xxb" : "basic", name, "", "",
                                                     "_Reports\\" + name + ".rpf");
    entry.AdoptReport(MakeNumberReport(i, rows, cols));
    entry.SaveReport(nullptr, nullptr);
  }
  task.SaveTaskFile();
}

// A private root folder for the process, removed when it goes.
struct BenchRoot {
  BenchRoot() {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/tw_bench_XXXXXX";
    path = mkdtemp(tmpl.data());
    text::SetRootFolder(path);
  }
  ~BenchRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

}  // namespace tw::bench
