/*
 * Builds small reports in memory, connects them to one host and compiles formulas for their cells.
 * AddReport creates a report and gives its expression manager the task context and the order; Cell
 * and Formula then fill it. BuildOrder has to follow the formulas, since it works on what the
 * reports hold at that moment, and CalcAll runs the managers one report after another.
 * Host.TaskContext and Host.UseSequence are read when a report is added, so a test has to set them
 * first.
 */
#pragma once
// Reports of a small task for the calculation tests: a host that finds the reports by name
// (any case) and keeps the options, a calculation order every report is wired to, and
// formulas compiled with the report's own checker.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cell_code.h"
#include "engine/calc/report_exp_mgr.h"
#include "formula/zz2hz.h"
#include "model/cell.h"
#include "model/report/data_report.h"
#include "model/report/exp_compile_helper.h"
#include "model/report/report_host.h"
#include "model/task/calc/calc_sequence.h"
#include "model/task/calc/calc_sequence_builder.h"
#include "platform/text/gbk.h"

namespace tw::engine::testing {

class CalcHost : public model::IReportHost {
 public:
  // Held by unique_ptr, so the references AddReport returned stay valid when the vector grows.
  std::vector<std::unique_ptr<model::TDataReport>> Reports;
  std::map<std::string, std::string> Options;
  std::set<std::string> Hidden;
  model::TExpCalcSequence Sequence;
  bool UseSequence = true;
  ICalcExp* TaskContext = nullptr;

  model::TReport* FindReport(const std::string& name) override {
    for (auto& report : Reports)
      if (text::AnsiSameText(report->Name, name)) return report.get();
    return nullptr;
  }
  std::string GetOption(const std::string& name) override {
    auto it = Options.find(name);
    return it == Options.end() ? std::string() : it->second;
  }
  // Hidden is searched for the exact spelling of the name, while FindReport ignores case.
  bool IsReportVisible(model::TReport& report) override { return !Hidden.count(report.Name); }
  std::string EvaluateCompiled(model::TReport& report, const std::string& compiled) override {
    return report.GetExpMgr()->CalcExp(compiled);
  }
};

class CalcTest : public ::testing::Test {
 protected:
  // AddReport uses the expression manager of a new report at once, so the managers are registered
  // before the first one is made.
  void SetUp() override { RegisterReportManagers(); }
  // The mode is shared beyond the fixture, so a test that turned it on must not leave it to the
  // next.
  void TearDown() override { model::QueryInputMode = false; }

  model::TDataReport& AddReport(const std::string& name, const std::string& type = "basic") {
    std::unique_ptr<model::TDataReport> report;
    if (type == "planar") report = std::make_unique<model::TReport2>();
    else report = std::make_unique<model::TDataReport>();
    report->Name = name;
    report->Type = type;
    report->SetRowCount(10);
    report->SetColCount(6);
    report->SetHost(&Host);
    Mgr(*report).SetTaskContext(Host.TaskContext, Host.UseSequence ? &Host.Sequence : nullptr);
    Host.Reports.push_back(std::move(report));
    return *Host.Reports.back();
  }
  // A data cell at an A1 name (made on first use) of a type letter.
  model::TDataCell& Cell(model::TReport& report, const std::string& name, char type = 'N') {
    // An existing cell comes back as it is, whatever type is asked for.
    if (model::TDataCell* found = report.FindDataCell(name)) return *found;
    int row = 0, col = 0;
    core::GetRowColByCellName(name, &row, &col);
    auto& cell = static_cast<model::TDataCell&>(report.PlaceNewCell(std::string(1, type), row, col));
    cell.SetDataType(type);
    cell.SetDataLen(20);
    if (type == 'N') cell.SetDecLen(2);
    cell.SetName(name);
    cell.SetFieldName(name);
    // The name was set after the cell was placed, so the indexes are rebuilt for the next
    // FindDataCell to find it.
    report.RebuildIndexes();
    return cell;
  }
  // A new number cell of one decimal placed over the cell at row, col under the name.
  static model::TDataCell& ReplaceCell(model::TReport& report, int row, int col,
                                       const std::string& name, const std::string& value) {
    // Unlike Cell, this sets no field name and does not call RebuildIndexes, so a test sees what
    // placing a cell does by itself to reads already bound.
    auto& fresh = static_cast<model::TDataCell&>(report.PlaceNewCell("N", row, col));
    fresh.SetDataType('N');
    fresh.SetDataLen(20);
    fresh.SetDecLen(1);
    fresh.SetName(name);
    fresh.SetValue(value);
    return fresh;
  }
  std::string Compile(model::TReport& report, const std::string& infix) {
    model::TZZ2HzCheck check(report);
    TZz2Hz converter;
    converter.Checker = &check;
    return converter.Convert(infix);
  }
  // Formula, and when given calculation condition and default value.
  model::TDataCell& Formula(model::TReport& report, const std::string& name,
                            const std::string& zz, char type = 'N', const std::string& cc = "",
                            const std::string& dv = "") {
    model::TDataCell& cell = Cell(report, name, type);
    model::TCellExp& exp = cell.EnsureCellExp();
    exp.Exp = {zz, Compile(report, zz)};
    // The condition and the default are created only when given, so a plain formula has neither.
    if (!cc.empty()) exp.EnsureCond() = {cc, Compile(report, cc)};
    if (!dv.empty()) exp.EnsureDefault() = {dv, Compile(report, dv)};
    return cell;
  }
  // R1: A1, B1 = A1+1, C1 = B1*2; R2: D1 = R1->A1+5.
  void AddChainOverTwoReports() {
    // Both reports exist before D1 is compiled, so R1 can be found by its name.
    auto& r1 = AddReport("R1");
    auto& r2 = AddReport("R2");
    Cell(r1, "A1");
    Formula(r1, "B1", "A1+1");
    Formula(r1, "C1", "B1*2");
    Formula(r2, "D1", "R1->A1+5");
  }
  void BuildOrder() {
    std::vector<model::TReport*> reports;
    for (auto& report : Host.Reports) reports.push_back(report.get());
    model::TExpSequenceCalclator(reports).Build(Host.Sequence);
    for (int i = 0; i < Host.Sequence.Count(); ++i) {
      model::TExpCell* entry = Host.Sequence.Get(i);
      // The first report serves to look up every entry, also those of other reports. The cell
      // pointers are the ones of this moment, so call BuildOrder again after placing new cells.
      model::TReport* any = Host.Reports.front().get();
      entry->Cell = any->FindDataCell(std::string(entry->Name));
    }
  }
  void CalcAll() {
    for (auto& report : Host.Reports) report->GetExpMgr()->CalcAll(nullptr);
  }
  static std::string Value(model::TReport& report, const std::string& name) {
    // The cell has to exist already; Cell or Formula makes it.
    return report.FindDataCell(name)->GetValue();
  }
  static TReportExpMgr& Mgr(model::TReport& report) {
    return *dynamic_cast<TReportExpMgr*>(report.GetExpMgr());
  }

  CalcHost Host;
};

}  // namespace tw::engine::testing
