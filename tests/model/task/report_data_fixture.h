/*
 * Serves a small task entirely from memory. DataTask first builds the reports and then derives a
 * record set from the cells of each, so both lists run in the same order and one index fits both.
 * Filter and copy requests are not carried out but noted in lists that a test can read afterwards.
 */
#pragma once
// Data reports built in code over in-memory record sets, and a task that serves them to the
// data objects and factories: "BASIC" (fixed; A1 text, B1 number, C1 text), "PLAN"
// (variable-length; code cell A1 over code group "G1", number B1) and "XXB" (the unit
// information table; A1 the unit name, B1 a number). Unit codes are 6 wide.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/defs/mem_table.h"
#include "model/defs/task_vocabulary.h"
#include "model/report/data_report.h"
#include "model/report/sample_report.h"
#include "model/task/data/report_data_task.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/data/xxb.h"
#include "model/test_report.h"

namespace tw::model::testing {

// One data cell to build: the type letter chooses the cell class as well as the data type, and 'N'
// cells also get 2 decimals.
struct CellSpec {
  const char* name;
  char type;
  int len;
};

// Codes of two levels: a parent is the code cut to its first two characters.
class TwoLevelCodes : public FakeCodeGroup {
 public:
  // An index out of range gives an empty code instead of reading past the entries.
  std::string getCode(int index) const override {
    return index >= 0 && index < static_cast<int>(Entries.size()) ? Entries[index].first : "";
  }
  // With "0101" in the group its parent is "01". A code of one or two characters is at the top,
  // and an unknown code has no parent; both give an empty text.
  std::string getCodeParent(const std::string& code) const override {
    return code.size() > 2 && indexOf(code) >= 0 ? code.substr(0, 2) : std::string();
  }
};

class CodeHost : public FakeHost {
 public:
  TwoLevelCodes Codes;
  // The group stays a member of the host, so callers get a pointer they must not delete; other
  // names give null.
  ICodeGroup* FindCodeGroup(const std::string& name) override {
    return name == "G1" ? &Codes : nullptr;
  }
};

// All cells go into row 0, one column per spec, and the name serves as the field name too. The
// type letters must be ones that make data cells, because the cast below is unchecked.
inline void AddCells(TReport& report, const std::vector<CellSpec>& cells) {
  report.SetRowCount(1);
  report.SetColCount(static_cast<int>(cells.size()));
  for (size_t i = 0; i < cells.size(); ++i) {
    auto& cell = static_cast<TDataCell&>(
        report.PlaceNewCell(std::string(1, cells[i].type), 0, static_cast<int>(i)));
    cell.SetDataType(cells[i].type);
    cell.SetName(cells[i].name);
    cell.SetFieldName(cells[i].name);
    cell.SetDataLen(cells[i].len);
    if (cells[i].type == 'N') cell.SetDecLen(2);
  }
  // Names and field names are set after the cells are placed, so the indexes are rebuilt once all
  // of them are known.
  report.RebuildIndexes();
}

class DataTask : public IReportDataTask {
 public:
  DataTask() {
    auto basic = std::make_unique<TDataReport>();
    basic->Name = "BASIC";
    AddCells(*basic, {{"A1", 'C', 10}, {"B1", 'N', 12}, {"C1", 'C', 4}});
    auto plan = std::make_unique<TReport2>();
    plan->Name = "PLAN";
    plan->SetHost(&Host);
    AddCells(*plan, {{"A1", 'C', 4}, {"B1", 'N', 12}});
    // Data cell 0 is A1, the first spec in the list above. Its property text ties it to the group
    // "G1", which the report's host supplies.
    plan->getDataICell(0)->SetPropText("input.type=code\r\ninput.CodeName=G1");
    plan->CodeCellName = "A1";
    auto xxb = std::make_unique<TXXb>();
    xxb->Name = "XXB";
    AddCells(*xxb, {{"A1", 'C', 20}, {"B1", 'N', 12}});
    xxb->SetUserNameCell("A1");
    Reports.push_back(std::move(basic));
    Reports.push_back(std::move(plan));
    Reports.push_back(std::move(xxb));
    for (auto& report : Reports) {
      core::Ref<IDataset> dataset(new TMemTabDataSet());
      // The unit code width 6 must agree with the one in MakeBbhKey, or keys would not fit the
      // fields. The cells must be in place by now, since the fields are made from them.
      TDefineRpDataset(6).DefineFields(report.get(), dataset.get(), false, "");
      dataset->setTag("MAININDEX");
      Datasets.push_back(dataset);
    }
  }

  std::string MakeBbhKey(const std::string& bbq, const std::string& id,
                         const std::string& type) override {
    // The widths are 8 for the period, 6 for the unit and 1 for the type; the period "20240101"
    // fills its 8.
    return MakeBbhKeyText(bbq, id, type, 8, 6, 1);
  }
  int GetDataReportCount() override { return static_cast<int>(Reports.size()); }
  TDataReport* GetDataReport(int index) override { return Reports[index].get(); }
  core::Ref<IDataset> GetDataReportDataset(int index) override { return Datasets[index]; }
  std::string GetCurrentBbq() override { return Bbq; }
  TBbh GetCurrentBbh() override { return Bbh; }
  void ReportFilter(TReport& report) override { Filtered.push_back(report.Name); }
  void CopyRowToData(int index, const std::string& bbq, const TBbh& bbh) override {
    Copied.push_back(Reports[index]->Name + ":" + bbq + ":" + bbh.id);
  }

  // The cast relies on the order in the constructor, where PLAN is pushed second.
  TReport2& Plan() { return static_cast<TReport2&>(*Reports[1]); }
  IDataset& Data(int index) { return *Datasets[index]; }

  // Declared before Reports so that it is destroyed after them: PLAN holds a pointer to it.
  CodeHost Host;
  std::vector<std::unique_ptr<TDataReport>> Reports;
  std::vector<core::Ref<IDataset>> Datasets;
  std::string Bbq = "20240101";
  TBbh Bbh{"U1", "", "0", "", 0};
  std::vector<std::string> Filtered;
  std::vector<std::string> Copied;
};

}  // namespace tw::model::testing
