#pragma once
// A task of data reports built in code for the permission and lock tests: report "A" with
// data cells A1, B1, C1 (ids 1, 2, 3), report "B" with A1, B1 (ids 4, 5), report "C" without
// data cells.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/cell.h"
#include "model/report/data_report.h"
#include "model/task/task_reports.h"
#include "platform/text/gbk.h"

namespace tw::model::testing {

class ReportsTask : public ITaskReports {
 public:
  ReportsTask() {
    Add("A", {1, 2, 3});
    Add("B", {4, 5});
    Add("C", {});
  }
  int GetDataReportCount() override { return static_cast<int>(Reports.size()); }
  std::string GetDataReportName(int index) override {
    return index >= 0 && index < GetDataReportCount() ? Reports[index]->Name : std::string();
  }
  TReport* FindReport(const std::string& name) override {
    for (auto& report : Reports)
      if (text::AnsiSameText(report->Name, name)) return report.get();
    return nullptr;
  }

  std::vector<std::unique_ptr<TDataReport>> Reports;

 private:
  void Add(const std::string& name, const std::vector<int>& ids) {
    auto report = std::make_unique<TDataReport>();
    report->Name = name;
    report->SetRowCount(1);
    report->SetColCount(static_cast<int>(ids.size()) + 1);
    for (size_t i = 0; i < ids.size(); ++i) {
      auto& cell = static_cast<TDataCell&>(report->PlaceNewCell("N", 0, static_cast<int>(i)));
      cell.SetDataType('N');
      cell.SetName(std::string(1, static_cast<char>('A' + i)) + "1");
      cell.SetPropText("id=" + std::to_string(ids[i]));
    }
    Reports.push_back(std::move(report));
  }
};

}  // namespace tw::model::testing
