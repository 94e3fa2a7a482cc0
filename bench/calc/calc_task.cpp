/*
 * Generates reports with inputs in columns A to D and formulas in E to H, and drives the
 * calculation engine over them step by step. BuildOrder fills the shared sequence, PreparePlans
 * turns it into a flat list of cells, and CalcAll walks that list. The reports share one host,
 * which resolves reads that name another report, so a single order spans them all.
 */
#include "calc_task.h"

#include "core/cell_code.h"
#include "engine/calc/order_binding.h"
#include "engine/calc/report_exp_mgr.h"
#include "engine/calc/exp_calc_provider.h"
#include "formula/calc_provider.h"
#include "formula/data_rec.h"
#include "formula/zz2hz.h"
#include "model/cell.h"
#include "model/prop_text.h"
#include "model/report/data_report.h"
#include "model/report/exp_compile_helper.h"
#include "model/report/report_host.h"
#include "model/task/calc/calc_sequence.h"
#include "model/task/calc/calc_sequence_builder.h"
#include "platform/text/gbk.h"

namespace tw::bench {

// The task's side of the calculation: reports by name, the order, and reads of other reports'
// cells through their own formula context.
class TBenchHost : public model::IReportHost, public engine::ICalcExp {
 public:
  std::vector<std::unique_ptr<model::TDataReport>> Reports;
  model::TExpCalcSequence Sequence;

  model::TReport* FindReport(const std::string& name) override {
    for (auto& report : Reports)
      if (text::AnsiSameText(report->Name, name)) return report.get();
    return nullptr;
  }

  void GetPeriodCellValue(int, const std::string&, engine::TDataRec*) override {}
  // An unknown report leaves value as the caller set it. A known one reads the cell through its
  // own provider, so the name is resolved in that report.
  void GetCellValue(const std::string& ref, engine::TDataRec* value) override {
    std::string reportName, cell;
    model::SplitCellReference(ref, reportName, cell);
    if (model::TReport* report = FindReport(reportName))
      static_cast<engine::TReportExpMgr*>(report->GetExpMgr())->Provider().GetCellValue(cell,
                                                                                        value);
  }
  // Takes the same route as GetCellValue, but tells the caller by false that no report has the
  // name.
  bool BindCellRead(const std::string& ref, engine::TCellBinding* binding) override {
    std::string reportName, cell;
    model::SplitCellReference(ref, reportName, cell);
    model::TReport* report = FindReport(reportName);
    return report && static_cast<engine::TReportExpMgr*>(report->GetExpMgr())
                         ->Provider()
                         .BindCellRead(cell, binding);
  }
  bool GetCellIterator(const std::string&, std::vector<std::string>*) override { return false; }
  bool GetSelfCellName(std::string* name) override {
    *name = "NULL";
    return true;
  }
  void GetCellText(const std::string&, const std::string&, const std::string&,
                   std::string*) override {}
  // Leaves the result untouched; the generated formulas use only SUM, IF, ROUND, arithmetic and
  // cell reads.
  void CallFunction(int, const engine::TExpParams&, engine::TDataRec*) override {}
  bool HasCell(const std::string&) override { return true; }
  void SetDefaultReportName(const std::string&) override {}
  int GetBalanceDecimals() override { return -1; }
  bool TranslateExp(const std::string&, std::string*) override { return false; }
};

namespace {

// Rows count from 1 here: Name('E', 12) gives "E12".
std::string Name(char column, int row) { return std::string(1, column) + std::to_string(row); }

}  // namespace

struct TCalcTask::TImpl {
  TBenchHost Host;
  int Rows = 0;
  // Not owned: they point into Host.Reports. Entries may be null, which CalcAll skips.
  std::vector<model::TDataCell*> Cells;  // the order's cells, as the task engine keeps them

  // The formula cells of a report row, in the order they are written (E to H).
  static constexpr char kFormulaColumns[] = "EFGH";
  // The cell is dereferenced unchecked, so row must be 1 to Rows and k 0 to 3.
  const model::TDataCell& FormulaCell(size_t report, int row, int k) const {
    return *Host.Reports[report]->FindDataCell(Name(kFormulaColumns[k], row));
  }
};

TCalcTask::TCalcTask(int reports, int rows) : Impl_(std::make_unique<TImpl>()) {
  engine::RegisterReportManagers();
  Impl_->Rows = rows;
  TBenchHost& host = Impl_->Host;
  for (int r = 0; r < reports; ++r) {
    auto report = std::make_unique<model::TDataReport>();
    report->Name = "R" + std::to_string(r + 1);
    report->SetRowCount(rows);
    report->SetColCount(8);
    report->SetHost(&host);
    static_cast<engine::TReportExpMgr*>(report->GetExpMgr())->SetTaskContext(&host,
                                                                             &host.Sequence);
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < 8; ++col) {
        auto& cell = static_cast<model::TDataCell&>(report->PlaceNewCell("N", row, col));
        cell.SetDataType('N');
        cell.SetDataLen(18);
        cell.SetDecLen(2);
        // Named as a task's loader names its cells (the field name is the name itself).
        cell.SetNameAndFieldName(core::GetCellNameByRowCol(row, col));
        // The remainder keeps inputs within 0 to 96. R1's first row gets 0, 13, 26, 39, so E1 is
        // 78; R5's gets 4, 17, 30, 43, so its E1 is 94.
        if (col < 4) cell.SetValue(std::to_string((row * 7 + col * 13 + r) % 97));
      }
    }
    report->RebuildIndexes();
    host.Reports.push_back(std::move(report));
  }
  // A second pass, because R1's formulas name the last report, which must exist by then.
  for (int r = 0; r < reports; ++r) {
    model::TDataReport& report = *host.Reports[r];
    // Names count from 1, so r is already the previous report's number: R2 reads R1, and R1 wraps
    // to the last. This makes no cycle, since G reads the other report's E, which depends only on
    // its own inputs.
    const std::string previous = "R" + std::to_string(r == 0 ? reports : r);
    model::TZZ2HzCheck check(report);
    engine::TZz2Hz converter;
    converter.Checker = &check;
    for (int row = 1; row <= rows; ++row) {
      const std::string e = Name('E', row), f = Name('F', row);
      // H is a running total, so H500 sits at the end of a chain of 500 cells. In R1 of five, F1
      // is 0 because 78 is not over 100, and G1 is 0 + 94/3, rounded to 31.33.
      const std::pair<char, std::string> formulas[] = {
          {'E', "SUM(" + Name('A', row) + ":" + Name('D', row) + ")"},
          {'F', "IF(" + e + ">100,ROUND(" + e + "*0.17,2),0.0)"},
          {'G', "ROUND(" + f + "+" + previous + "->" + e + "/3,2)"},
          {'H', row == 1 ? e : Name('H', row - 1) + "+" + e},
      };
      for (const auto& [column, zz] : formulas) {
        model::TDataCell* cell = report.FindDataCell(Name(column, row));
        cell->EnsureCellExp().Exp = {zz, converter.Convert(zz)};
      }
    }
  }
}

TCalcTask::~TCalcTask() = default;

int TCalcTask::FormulaCount() const {
  return static_cast<int>(Impl_->Host.Reports.size()) * Impl_->Rows * 4;
}

void TCalcTask::BuildOrder() {
  std::vector<model::TReport*> reports;
  for (auto& report : Impl_->Host.Reports) reports.push_back(report.get());
  // Emptied because a new order can have the same count as the old one; CalcAll's size check would
  // then accept the stale list.
  Impl_->Cells.clear();
  model::TExpSequenceCalclator(reports).Build(Impl_->Host.Sequence);
  // Bound as the task binds its order.
  engine::BindCalcOrder(Impl_->Host.Sequence,
                        [this](const std::string& name) { return Impl_->Host.FindReport(name); });
}

void TCalcTask::PreparePlans() {
  engine::PrepareCalcPlans(Impl_->Host.Sequence, &Impl_->Cells);
}

void TCalcTask::CalcAll() {
  // As the task does: one walk over the whole order's cells, each by its own report.
  if (Impl_->Cells.size() != static_cast<size_t>(Impl_->Host.Sequence.Count())) PreparePlans();
  for (model::TDataCell* cell : Impl_->Cells)
    if (cell) static_cast<model::TReport*>(cell->Report())->GetExpMgr()->CalcCell(*cell);
}

// With 500 rows this changes R1's A250, which feeds E250, F250 and G250, H250 to H500, and G250 of
// R2. The order must be built first, and Rows must be at least 2, as row 0 has no cell.
void TCalcTask::ChangeOneInput(int round) {
  model::TDataReport& report = *Impl_->Host.Reports.front();
  const std::string cell = Name('A', Impl_->Rows / 2);
  report.FindDataCell(cell)->SetValue(std::to_string(round % 1000));
  report.GetExpMgr()->RecalcDependents(cell);
}

void TCalcTask::WriteFormulas(std::ostream& out) const {
  for (size_t r = 0; r < Impl_->Host.Reports.size(); ++r)
    for (int row = 1; row <= Impl_->Rows; ++row)
      for (int k = 0; k < 4; ++k) {
        const model::TDataCell& cell = Impl_->FormulaCell(r, row, k);
        out << Impl_->Host.Reports[r]->Name << '\t' << cell.Name() << '\t'
            << cell.CellExp()->Exp.Zz() << '\n';
      }
}

// Formulas get a leading "=" and inputs are written as plain values, unlike WriteFormulas, which
// writes the bare formula text.
void TCalcTask::WriteCells(std::ostream& out) const {
  for (size_t r = 0; r < Impl_->Host.Reports.size(); ++r) {
    const model::TDataReport& report = *Impl_->Host.Reports[r];
    for (int row = 1; row <= Impl_->Rows; ++row) {
      for (char column = 'A'; column < 'E'; ++column)
        out << report.Name << '\t' << column << row << '\t'
            << Value(static_cast<int>(r), Name(column, row)) << '\n';
      for (int k = 0; k < 4; ++k) {
        const model::TDataCell& cell = Impl_->FormulaCell(r, row, k);
        out << report.Name << '\t' << cell.Name() << "\t=" << cell.CellExp()->Exp.Zz() << '\n';
      }
    }
  }
}

// Callers get the live sequence and can change it even through a const task. Reordering it leaves
// Cells in the old order until PreparePlans runs again.
model::TExpCalcSequence& TCalcTask::Order() const { return Impl_->Host.Sequence; }

// An index out of range, negative ones included, throws from at().
model::TDataReport& TCalcTask::Report(int index) const { return *Impl_->Host.Reports.at(static_cast<size_t>(index)); }

// Neither the report index nor the cell name is checked, so both must exist. A formula cell gives
// its result as text, such as "78.00", once CalcAll has run.
std::string TCalcTask::Value(int report, const std::string& cell) const {
  return Impl_->Host.Reports[report]->FindDataCell(cell)->GetValue();
}

}  // namespace tw::bench
