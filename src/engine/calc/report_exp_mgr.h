#pragma once
// TReportExpMgr: the formula manager of one report. It evaluates compiled formulas in the
// report's context, calculates the report's formula cells in calculation order, writes default
// values, recalculates the cells that depend on a changed cell and turns results into cell
// texts. Planar reports use a subclass that walks their rows.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/report/report_managers.h"

namespace tw::model {
class TDataReport;
class TExpCalcSequence;
class TExpCell;
struct TCellExp;
}  // namespace tw::model

namespace tw::engine {

class ICalcExp;
class TCalcExp;
class TCalcPlan;
struct TDataRec;
class TExpCalcProvider;
struct TRowProgramFound;

class TReportExpMgr : public model::IReportExpMgr {
 public:
  using TCellExpVisitor =
      std::function<void(model::TReport& report, model::TDataCell& cell, model::TCellExp& exp)>;

  explicit TReportExpMgr(model::TReport& report);
  ~TReportExpMgr() override;
  TReportExpMgr(const TReportExpMgr&) = delete;
  TReportExpMgr& operator=(const TReportExpMgr&) = delete;

  model::TReport& Report() const { return Report_; }
  TExpCalcProvider& Provider() const { return *Provider_; }
  TCalcExp& Evaluator() const { return *Evaluator_; }

  // ---- IReportExpMgr
  bool IsCellExpEnabled(const model::TDataCell& cell) override;
  void SetReportData(model::IRpData* data) override;
  model::IRpData* GetReportData() override;
  std::string CalcExp(const std::string& compiled) override;
  // The result of a compiled formula as a value (CalcExp gives its display text).
  // kept: see TCalcExp::EvaluateValue.
  void CalcExpValue(std::string_view compiled, TDataRec* value,
                    std::shared_ptr<const void>* kept = nullptr);
  // The compiled condition gives "T" as CalcPostfix would; a failure gives false. found: kept
  // by a caller asking the same text row after row in a rows pass.
  bool CalcCondition(const std::string& compiled, TRowProgramFound* found = nullptr);
  std::string FormatResult(char type, const std::string& result) override {
    return FormatResultText(type, result);
  }
  std::string CalcPostfix(const std::string& postfix) override;
  void CalcAll(core::IProgress* progress) override;
  void Recalc(bool flag) override;
  void RecalcCleared() override;
  void RecalcDependents(const std::string& cellName) override;
  void CalcDefaultValues(core::IProgress* progress) override;
  void CalcDefaultValuesInto(std::vector<std::string>& values) override;
  void CalcCellByName(const std::string& reference) override;
  std::string GetDependentCellNames(const std::string& cellName, bool qualify) override;

  // Formula cells of this report in the task's order (own order without a task).
  void CalcCellsByTaskSequence(core::IProgress* progress);
  // Evaluates and writes one cell when its formula runs. A failure raises "计算报表" + report
  // + "的表元" + cell + "出现异常:" + message; a cancel passes unchanged.
  void CalcCell(model::TDataCell& cell) override;
  // Formats a result for the cell's type and stores it in the report data.
  void WriteResult(model::TDataCell& cell, const std::string& result);
  // WriteResult of a result value (numbers for number cells without the text round trip).
  void WriteValue(model::TDataCell& cell, const TDataRec& value);
  // Visits every data cell with a formula record; templates: expands the cells' note
  // templates first (results dropped).
  void ForEachCellExp(const TCellExpVisitor& visitor, bool templates);

  // While one lives (nested ones join the outermost), the report's entries of the calculation
  // order, whether the report may be calculated, the task's close-formulas option and the
  // decimals of the cells read from the rows are read once: a walk over a planar report's rows
  // calculates or audits every row with them, and doing so changes none of them.
  class TRowsPass {
   public:
    explicit TRowsPass(TReportExpMgr& mgr);
    ~TRowsPass();
    TRowsPass(const TRowsPass&) = delete;
    TRowsPass& operator=(const TRowsPass&) = delete;

   private:
    TReportExpMgr& Mgr_;
  };

  // The cell text of a result for a type letter: the error text gives '', "NULL" gives '' or
  // "NULL"/"F", quotes and date marks are taken off, integers cut at ".", logicals "T"/"F".
  static std::string FormatResultText(char type, const std::string& result);

  // The task's side, wired when the task takes the report: its formula context (which answers
  // what the report's own data cannot) and its calculation order. Without them the report
  // reads only its own cells and calculates in an order of its own.
  void SetTaskContext(ICalcExp* context, model::TExpCalcSequence* sequence);
  model::TExpCalcSequence* TaskSequence() const { return TaskSequence_; }
  // Plans the report's formulas in calculation order (the task's order, else the cells'
  // order); a calculation then runs them from the plan. Planned on first calculation if not.
  void PrepareCalcPlan();
  // Plans these cells' formulas in this order.
  void BuildCalcPlan(const std::vector<model::TDataCell*>& cells);
  // The plan emptied for formulas to be added in order; none (and the plan emptied) when the
  // report's formulas are not planned (planar rows, view reports).
  TCalcPlan* RestartCalcPlan();
  TCalcPlan* Plan() const { return Plan_.get(); }

  // Called before each evaluation with the compiled text.
  std::function<void(TReportExpMgr& mgr, const std::string& compiled)> OnBeforeCalc;
  // The task's last word on whether a cell's formula runs now (allow starts true).
  std::function<void(TReportExpMgr& mgr, model::TDataCell& cell, bool& allow)> OnCanCalcCell;
  // Installs the handler as OnCanCalcCell.
  void SetFormulaEnabledHandler(
      std::function<void(const model::TDataCell&, bool&)> handler) override;

 protected:
  // The report may be calculated as a whole (shown, or calculated though hidden).
  bool CanCalcReport();
  // The order used for dependents: the report's own for a view report, else the task's.
  model::TExpCalcSequence* DependencyOrder();
  // The report's own order, built on first need.
  model::TExpCalcSequence& OwnSequence();
  // Conditional-aggregate items of a compiled formula with this report's cells in their
  // conditions replaced by the current row's values as literals.
  std::string ExpandConditionalAggregates(const std::string& compiled);
  bool IsDataReport() const;
  // The calculation order walk. For summary rows the visibility test is left out, the progress
  // position returns to 0 before each cell and summed cells keep the sums written into them.
  void CalcCellsInOrder(core::IProgress* progress, bool summaryRow);

 private:
  void CalcCellsByOwnSequence(core::IProgress* progress, bool summaryRow);
  void WriteDefaultValue(model::TDataCell& cell);
  // Stores a finished cell text in the report data (the unit name cell of the xxb as USERNAME).
  void StoreText(model::TDataCell& cell, const std::string& text);
  // Where StoreText puts a cell's text: into the cell when the report has no data, straight
  // into the cell when the report's own data finds it by its name, else to the data by name.
  enum class TStore { ByCell, InCell, ByName };
  TStore StoresStraight(model::TDataCell& cell);
  bool IsXxbReport();
  // The report is a planar one (asked once in a rows pass).
  bool PlanarReport();
  // In a rows pass of a planar report: a calculated number written to the current row's field
  // of the cell as StoreText would write its fixed text; false where it is written otherwise.
  bool WriteRowNumber(model::TDataCell& cell, long double number);
  // The report's data finds the cell itself by its name (checked once per cell binding
  // generation); false for a cell without formula record.
  bool StoresInPlace(model::TDataCell& cell);
  // The order's name of a cell of this report (or of a qualified name): upper case.
  std::string DependencyName(const std::string& cellName) const;
  std::vector<std::string> SortedDependents(const std::string& cellName);
  // CalcExpValue of a cell's formula, from the plan when it holds the formula.
  void CalcPlannedValue(model::TDataCell& cell, const model::TCellExp& exp, TDataRec* value);
  // In a rows pass of a planar report: the formula's program run on the current row; false
  // when the formula has none.
  bool RunRowProgram(std::string_view compiled, TDataRec* value);
  // In a rows pass of a planar report (and not recording): the pass's programs, made on first
  // need.
  bool RowPrograms();
  // What CalcExpValue does before evaluating a text.
  void BeforeEvaluation(std::string_view compiled);
  // IsCellExpEnabled told whether the infix text is empty (read from the text when unknown).
  bool IsCellExpEnabled(const model::TDataCell& cell, std::optional<bool> emptyInfix);
  std::string CellLiteral(const std::string& reference);

  // The order's entries of this report (and those without a cell), in order.
  const std::vector<model::TExpCell*>& EntriesOf(model::TExpCalcSequence& sequence);
  bool FormulasClosed();

  struct TPass;
  std::unique_ptr<TPass> Pass_;
  int PassDepth_ = 0;

  model::TReport& Report_;
  std::unique_ptr<TExpCalcProvider> Provider_;
  std::unique_ptr<TCalcExp> Evaluator_;
  std::unique_ptr<model::TExpCalcSequence> OwnSequence_;
  std::unique_ptr<TCalcPlan> Plan_;
  model::TExpCalcSequence* TaskSequence_ = nullptr;
  model::TDataReport* OwnData_ = nullptr;  // the report when it can hold its own data
};

// PrepareCalcPlan of every report with cells in the order that calculates by it, in one walk.
// cells, when given, is filled with each entry's cell in order (none where unbound): a walk of
// the whole order then reads them one after another, not the entries lying apart.
void PrepareCalcPlans(const model::TExpCalcSequence& order,
                      std::vector<model::TDataCell*>* cells = nullptr);

// Makes the engine's managers the ones every report made from now on gets.
void RegisterReportManagers();

}  // namespace tw::engine
