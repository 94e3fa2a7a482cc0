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
