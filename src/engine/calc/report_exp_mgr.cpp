#include "engine/calc/report_exp_mgr.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "core/exception.h"
#include "core/progress.h"
#include "engine/audit/planar_audit_mgr.h"
#include "engine/calc/calc_plan.h"
#include "engine/calc/exp_calc_provider.h"
#include "engine/calc/planar_row_programs.h"
#include "engine/calc/report_exp_mgr2.h"
#include "formula/calc_exp.h"
#include "formula/data_rec.h"
#include "formula/zz2hz.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/query_form.h"
#include "model/report/data_report.h"
#include "model/report/report.h"
#include "model/report/report_host.h"
#include "model/task/calc/calc_sequence.h"
#include "model/task/calc/calc_sequence_builder.h"
#include "model/value_kinds.h"
#include "platform/text/gbk.h"

namespace tw::engine {

namespace {

bool OptionIsTrue(model::TReport& report, const std::string& name) {
  return text::AnsiSameText(report.Host().GetOption(name), "true");
}

const std::string kCloseExpOption = "TaskOption.CloseExp";

// A report's formulas run when all are calculated: shown, or hidden ones are calculated too,
// or it goes with a shown linked report. A failing test counts as no.
bool MayCalcReport(model::TReport& report) {
  try {
    return report.Host().IsReportVisible(report) || OptionIsTrue(report, "needCalcHideRpt") ||
           report.Host().CalcWithLinkedReports(report);
  } catch (const std::exception&) {
    return false;
  }
}

void SetProgressRange(core::IProgress* progress, int count) {
  if (progress) progress->SetProgress(0, count, 1, 0);
}

void ShowProgressState(core::IProgress* progress, const std::string& state) {
  if (progress) progress->ShowState(state);
}

}  // namespace

struct TReportExpMgr::TPass {
  model::TExpCalcSequence* Sequence = nullptr;  // the order Entries are of
  std::vector<model::TExpCell*> Entries;
  std::optional<bool> Allowed, Closed, DataReport;
  std::unique_ptr<TRowPrograms> Programs;  // a planar report's formulas, made on first need
  // Where a cell's numbers go on the rows (found again when the data, the cell bindings or the
  // field names change) and how the cell fixes them; Field < 0 where they go another way.
  struct TRowWrite {
    model::IRpData* Data = nullptr;
    uint64_t At = 0, Names = 0;
    int Field = -1;
    model::TNumberFixing Fixing;
  };
  std::unordered_map<const model::TDataCell*, TRowWrite> RowWrites;
  const model::TDataCell* LastWriter = nullptr;  // a row of one formula writes for one cell
  TRowWrite* LastWrite = nullptr;
  std::string Text;  // room for the texts written, reused row after row
  bool Planar = false;  // the report's kind, read once: a walk over its rows changes it not
};

TReportExpMgr::TRowsPass::TRowsPass(TReportExpMgr& mgr) : Mgr_(mgr) {
  if (Mgr_.PassDepth_++ > 0) return;
  Mgr_.Pass_ = std::make_unique<TPass>();
  Mgr_.Pass_->Planar = Mgr_.Report_.IsPlanar();
  Mgr_.Provider_->SetRowsPass(true);
}

TReportExpMgr::TRowsPass::~TRowsPass() {
  if (--Mgr_.PassDepth_ > 0) return;
  Mgr_.Pass_.reset();
  Mgr_.Provider_->SetRowsPass(false);
}

const std::vector<model::TExpCell*>& TReportExpMgr::EntriesOf(model::TExpCalcSequence& sequence) {
  TPass& pass = *Pass_;
  if (pass.Sequence != &sequence) {
    pass.Sequence = &sequence;
    pass.Entries.clear();
    for (int i = 0; i < sequence.Count(); ++i) {
      model::TExpCell* entry = sequence.GetInWalk(i);
      if (!entry->Cell || entry->Cell->Report() == static_cast<model::ICellReport*>(&Report_))
        pass.Entries.push_back(entry);
    }
  }
  return pass.Entries;
}

bool TReportExpMgr::PlanarReport() { return Pass_ ? Pass_->Planar : Report_.IsPlanar(); }

bool TReportExpMgr::FormulasClosed() {
  if (Pass_ && Pass_->Closed) return *Pass_->Closed;
  const bool closed = OptionIsTrue(Report_, kCloseExpOption);
  if (Pass_) Pass_->Closed = closed;
  return closed;
}

TReportExpMgr::TReportExpMgr(model::TReport& report)
    : Report_(report),
      Provider_(std::make_unique<TExpCalcProvider>(report)),
      Evaluator_(std::make_unique<TCalcExp>()) {
  Evaluator_->Provider = Provider_.get();
}

TReportExpMgr::~TReportExpMgr() = default;

void TReportExpMgr::SetReportData(model::IRpData* data) { Provider_->SetReportData(data); }
model::IRpData* TReportExpMgr::GetReportData() { return Provider_->ReportData(); }

bool TReportExpMgr::IsDataReport() const {
  const std::string& type = Report_.Type;
  return type == "xxb" || type == "basic" || type == "planar";
}

// ---- evaluating

std::string TReportExpMgr::CalcExp(const std::string& compiled) {
  TDataRec value;
  CalcExpValue(compiled, &value);
  return DataRecToDisplayText(&value);
}

void TReportExpMgr::CalcExpValue(std::string_view compiled, TDataRec* value,
                                 std::shared_ptr<const void>* kept) {
  BeforeEvaluation(compiled);
  if (!RunRowProgram(compiled, value)) Evaluator_->EvaluateValue(compiled, value, kept);
}

bool TReportExpMgr::CalcCondition(const std::string& compiled, TRowProgramFound* found) {
  if (compiled.empty()) return false;
  try {
    TDataRec spare;
    BeforeEvaluation(compiled);
    // A row's program leaves its result in place: only a text result is copied.
    const TDataRec* value =
        RowPrograms() ? Pass_->Programs->RunInPlace(*Evaluator_, compiled, &spare, found)
                      : nullptr;
    if (!value) {
      Evaluator_->EvaluateValue(compiled, &spare);
      value = &spare;
    }
    // A logical shows as "T" or "F" whatever the formula's type letter.
    if (value->Kind == dkLogical) return value->BoolValue != 0;
    return FormatResultText(FirstChar(compiled), DataRecToDisplayText(value)) == kTrueText;
  } catch (const std::exception&) {
    return false;
  }
}

bool TReportExpMgr::RowPrograms() {
  // Recording lists every read by name: bound reads would not be listed.
  if (!Pass_ || !Pass_->Planar || Provider_->IsRecording()) return false;
  if (!Pass_->Programs) Pass_->Programs = std::make_unique<TRowPrograms>(*Provider_);
  return true;
}

bool TReportExpMgr::RunRowProgram(std::string_view compiled, TDataRec* value) {
  return RowPrograms() && Pass_->Programs->Run(*Evaluator_, compiled, value);
}

void TReportExpMgr::BeforeEvaluation(std::string_view compiled) {
  if (Evaluator_->DefaultReport.empty()) Evaluator_->DefaultReport = Report_.Name;
  if (Provider_->IsRecording()) Provider_->SetRecording(true);
  Provider_->SetDefaultReportName(Report_.Name);
  if (OnBeforeCalc) OnBeforeCalc(*this, std::string(compiled));
}

void TReportExpMgr::PrepareCalcPlan() {
  std::vector<model::TDataCell*> cells;
  if (TaskSequence_) {
    for (int i = 0; i < TaskSequence_->Count(); ++i) {
      model::TDataCell* cell = TaskSequence_->Get(i)->Cell;
      if (cell && cell->Report() == static_cast<model::ICellReport*>(&Report_))
        cells.push_back(cell);
    }
  } else {
    for (int i = 0; i < Report_.getDataCellCount(); ++i) cells.push_back(Report_.getDataICell(i));
  }
  BuildCalcPlan(cells);
}

void TReportExpMgr::BuildCalcPlan(const std::vector<model::TDataCell*>& cells) {
  TCalcPlan* plan = RestartCalcPlan();
  if (!plan) return;
  const auto cellAt = [&cells](size_t i) { return i < cells.size() ? cells[i] : nullptr; };
  for (size_t i = 0; i < cells.size(); ++i) {
    TCalcPlan::AskAhead(cellAt, i);
    plan->Add(cells[i]);
  }
}

TCalcPlan* TReportExpMgr::RestartCalcPlan() {
  if (!Plan_) Plan_ = std::make_unique<TCalcPlan>(*Provider_);
  Plan_->Clear();
  // Planar rows and view reports read their cells by name: nothing to plan.
  return IsDataReport() && !Report_.IsPlanar() ? Plan_.get() : nullptr;
}

void PrepareCalcPlans(const model::TExpCalcSequence& order, std::vector<model::TDataCell*>* cells) {
  // One walk of the order, each formula planned into its report's plan as it comes: a cell is
  // read once, while memory asked for it ahead has it.
  std::unordered_map<model::ICellReport*, TCalcPlan*> plans;  // none: not planned here
  model::ICellReport* last = nullptr;
  TCalcPlan* plan = nullptr;
  const auto cellAt = [&order](size_t i) -> const model::TDataCell* {
    return i < static_cast<size_t>(order.Count()) ? order.Get(static_cast<int>(i))->Cell : nullptr;
  };
  if (cells) {
    cells->clear();
    cells->reserve(static_cast<size_t>(order.Count()));
  }
  for (int i = 0; i < order.Count(); ++i) {
    TCalcPlan::AskAhead(cellAt, static_cast<size_t>(i));
    model::TDataCell* cell = order.GetInWalk(i)->Cell;
    if (cells) cells->push_back(cell);
    if (!cell || !cell->Report()) continue;
    if (cell->Report() != last) {
      last = cell->Report();
      auto [place, added] = plans.try_emplace(last, nullptr);
      if (added) {
        auto* mgr = dynamic_cast<TReportExpMgr*>(static_cast<model::TReport*>(last)->GetExpMgr());
        if (mgr && mgr->TaskSequence() == &order) place->second = mgr->RestartCalcPlan();
      }
      plan = place->second;
    }
    if (!plan) continue;
    plan->Add(cell);
    // The cell's plan slot, for asking ahead when it is met as a dependent.
    model::TExpCell::TFound& found = order.Get(i)->Found;
    if (found.Cell == cell)
      if (const model::TCellExp* exp = cell->CellExp()) found.Slot = exp->PlanSlot;
  }
}

void TReportExpMgr::SetFormulaEnabledHandler(
    std::function<void(const model::TDataCell&, bool&)> handler) {
  if (!handler) {
    OnCanCalcCell = nullptr;
    return;
  }
  OnCanCalcCell = [handler = std::move(handler)](TReportExpMgr&, model::TDataCell& cell,
                                                 bool& allow) { handler(cell, allow); };
}

bool TReportExpMgr::IsCellExpEnabled(const model::TDataCell& cell) {
  return IsCellExpEnabled(cell, std::nullopt);
}

bool TReportExpMgr::IsCellExpEnabled(const model::TDataCell& cell, std::optional<bool> emptyInfix) {
  // A walk over rows makes the same cell current row after row: compared, not copied again.
  if (Provider_->CurrentCell() != cell.Name()) Provider_->SetCurrentCell(cell.Name());
  if (model::QueryInputMode || FormulasClosed()) return false;
  if (OnCanCalcCell) {
    bool allow = true;
    OnCanCalcCell(*this, const_cast<model::TDataCell&>(cell), allow);
    if (!allow) return false;
  }
  if (Report_.BalanceFlag) return false;
  const model::TCellExp* exp = cell.CellExp();
  if (!exp || (emptyInfix ? *emptyInfix : exp->Exp.Zz().empty())) return false;
  if (!exp->Cond().Zz.empty() && CalcExp(exp->Cond().Hz) != "T") return false;
  return true;
}

std::string TReportExpMgr::FormatResultText(char type, const std::string& result) {
  if (result == kErrorText) return {};
  std::string text = result;
  if (text == "NULL" && (type == 'C' || type == 'D')) text.clear();
  switch (type) {
    case 'C':
      if (!text.empty() && text[0] == '"')
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
      return text;
    case 'D':
      if (!text.empty() && text[0] == '#') {
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
        text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
      }
      return text;
    case 'I':
      return text.substr(0, text.find('.'));
    case 'L':
      return text == "T" ? "T" : "F";
    default:
      return text;
  }
}

void TReportExpMgr::WriteResult(model::TDataCell& cell, const std::string& result) {
  const char type = cell.GetDataType();
  std::string text = FormatResultText(type, result);
  if (type == 'I' || type == 'N') text = cell.ParseValueText(text);
  StoreText(cell, text);
}

void TReportExpMgr::WriteValue(model::TDataCell& cell, const TDataRec& value) {
  // A number for a number cell is fixed to the cell's decimals at once, not written out with
  // 18 digits and read back (the same text either way).
  std::string text;
  if (value.Kind == dkNumber && cell.GetDataType() == 'N') {
    if (WriteRowNumber(cell, value.FloatValue)) return;
    // A result the cell holds already (a calculation again over the same inputs) changes
    // nothing where it would go straight into the cell.
    if (StoresStraight(cell) == TStore::InCell && cell.HoldsNumberText(value.FloatValue)) return;
    if (cell.ParseValueNumber(value.FloatValue, text)) {
      StoreText(cell, text);
      return;
    }
  }
  WriteResult(cell, DataRecToDisplayText(&value));
}

bool TReportExpMgr::WriteRowNumber(model::TDataCell& cell, long double number) {
  if (!Pass_ || !Pass_->Planar) return false;
  if (Pass_->LastWriter != &cell) {
    Pass_->LastWrite = &Pass_->RowWrites[&cell];  // nodes stay where they are
    Pass_->LastWriter = &cell;
  }
  TPass::TRowWrite& write = *Pass_->LastWrite;
  model::IRpData* data = Provider_->ReportData();
  const uint64_t generation = CellBindingGeneration();
  const uint64_t names = model::FieldNamesCount();
  if (write.Data != data || write.At != generation || write.Names != names || !data) {
    write = {};
    // Only where StoreText would write the text to the row's field by its index.
    if (data && StoresStraight(cell) == TStore::ByName)
      if (const std::optional<model::TNumberFixing> fixing = model::NumberFixingOf(cell))
        if (const std::optional<int> index = Provider_->RowField(cell)) {
          write.Field = *index;
          write.Fixing = *fixing;
        }
    write.Data = data;
    write.At = CellBindingGeneration() == generation ? generation : 0;
    write.Names = names;
  }
  if (write.Field < 0 || !model::FixNumberText(number, write.Fixing, Pass_->Text)) return false;
  data->SetStringByIndex(write.Field, Pass_->Text);
  return true;
}

bool TReportExpMgr::IsXxbReport() {
  const std::string xxb = Report_.Host().XxbName();
  return !xxb.empty() && text::AnsiSameText(xxb, Report_.Name);
}

TReportExpMgr::TStore TReportExpMgr::StoresStraight(model::TDataCell& cell) {
  model::IRpData* data = Provider_->ReportData();
  if (!data) return TStore::ByCell;
  // The report may be made while its manager is (when it cannot be seen as itself yet).
  if (!OwnData_) OwnData_ = dynamic_cast<model::TDataReport*>(&Report_);
  return OwnData_ && data == static_cast<model::IRpData*>(OwnData_) && !IsXxbReport() &&
                 StoresInPlace(cell)
             ? TStore::InCell
             : TStore::ByName;
}

void TReportExpMgr::StoreText(model::TDataCell& cell, const std::string& text) {
  switch (StoresStraight(cell)) {
    case TStore::ByCell:
      cell.SetValue(text);
      return;
    case TStore::InCell:
      // What the report's data does for the name of a data cell it finds as this one.
      if (!cell.HoldsText(text)) {
        cell.SetValue(text);
        OwnData_->SetModified(true);
      }
      return;
    case TStore::ByName: {
      // Rows of a planar report: the field's index found once, as the name would find it.
      if (PlanarReport())
        if (const std::optional<int> index = Provider_->RowField(cell)) {
          Provider_->ReportData()->SetStringByIndex(*index, text);
          return;
        }
      std::string field = cell.GetName();
      if (IsXxbReport() && text::AnsiSameText(field, Report_.Host().UserNameCell()))
        field = "USERNAME";
      Provider_->ReportData()->SetStringByName(field, text);
      return;
    }
  }
}

bool TReportExpMgr::StoresInPlace(model::TDataCell& cell) {
  const model::TCellExp* exp = cell.CellExp();
  if (!exp) return false;
  const uint64_t generation = CellBindingGeneration();
  if (exp->StoresInPlaceAt(generation)) return true;
  const std::string& name = cell.Name();
  if (text::AnsiSameText(name, "USERNAME") || Report_.FindCell(name) != &cell) return false;
  exp->MarkStoresInPlace(generation);
  return true;
}

void TReportExpMgr::CalcCell(model::TDataCell& cell) {
  try {
    // The plan knows the texts it holds: a formula it holds is calculated without reading them.
    using TInfix = TCalcPlan::TInfix;
    const TInfix infix = Plan_ ? Plan_->InfixOf(cell) : TInfix::Unknown;
    const std::optional<bool> emptyInfix =
        infix == TInfix::Unknown ? std::nullopt : std::optional<bool>(infix == TInfix::Empty);
    if (!IsCellExpEnabled(cell, emptyInfix)) return;  // which makes the cell the current one
    const model::TCellExp& exp = *cell.CellExp();
    if (infix == TInfix::Self || (infix == TInfix::Unknown && IsSelfInfix(exp.Exp.Zz()))) return;
    TDataRec value;
    // The type's size first: a comparison of the text per formula adds up.
    if (Report_.Type.size() == 6 && PlanarReport() &&
        (exp.Exp.Hz().find("(SUMIF;") != std::string_view::npos ||
         exp.Exp.Hz().find("(COUNTIF;") != std::string_view::npos))
      CalcExpValue(ExpandConditionalAggregates(std::string(exp.Exp.Hz())), &value);
    else
      CalcPlannedValue(cell, exp, &value);
    WriteValue(cell, value);
  } catch (const core::Exception& e) {
    if (core::IsCancel(e)) throw;
    throw core::Exception("计算报表" + Report_.Name + "的表元" + cell.GetName() + "出现异常:" +
                          e.message());
  }
}

void TReportExpMgr::CalcPlannedValue(model::TDataCell& cell, const model::TCellExp& exp,
                                     TDataRec* value) {
  // The compiled text is read only where it is used: a formula run from the plan reads none.
  BeforeEvaluation(OnBeforeCalc ? exp.Exp.Hz() : std::string_view());
  if (Pass_ && RunRowProgram(exp.Exp.Hz(), value)) return;
  if (!Plan_) PrepareCalcPlan();
  if (const TCalcPlan::TBlock* planned = Plan_->Find(cell)) {
    Plan_->PrefetchAhead(exp.PlanSlot);
    Evaluator_->EvaluatePlanned(Plan_->View(*planned), planned->BoundAt, value);
  } else
    Evaluator_->EvaluateValue(exp.Exp.Hz(), value, exp.KeptExp());
}

std::string TReportExpMgr::CalcPostfix(const std::string& postfix) {
  if (postfix.empty()) return {};
  return FormatResultText(FirstChar(postfix), CalcExp(postfix));
}

void TReportExpMgr::SetTaskContext(ICalcExp* context, model::TExpCalcSequence* sequence) {
  Provider_->SetParent(context);
  TaskSequence_ = sequence;
  Plan_.reset();  // planned in the new order on first need
}

void TReportExpMgr::Recalc(bool /*flag*/) { CalcAll(nullptr); }

void TReportExpMgr::RecalcCleared() {
  CalcDefaultValues(nullptr);
  CalcAll(nullptr);
}

void TReportExpMgr::CalcCellByName(const std::string& reference) {
  if (model::TDataCell* cell = Report_.FindDataCell(reference)) CalcCell(*cell);
}

// ---- calculating all

bool TReportExpMgr::CanCalcReport() { return MayCalcReport(Report_); }

void TReportExpMgr::CalcAll(core::IProgress* progress) {
  bool dataReport;
  if (Pass_ && Pass_->DataReport) {
    dataReport = *Pass_->DataReport;
  } else {
    dataReport = IsDataReport();
    if (Pass_) Pass_->DataReport = dataReport;
  }
  if (dataReport) CalcCellsByTaskSequence(progress);
  else CalcCellsByOwnSequence(progress, false);
}

void TReportExpMgr::CalcCellsByTaskSequence(core::IProgress* progress) {
  CalcCellsInOrder(progress, false);
}

namespace {

// One entry of an order walk: summed cells of a summary row only step the progress.
void CalcOrderEntry(TReportExpMgr& mgr, core::IProgress* progress, model::TDataCell& cell,
                    std::string_view name, bool summaryRow) {
  if (summaryRow && progress) progress->SetPosition(0, 0);
  if (!(summaryRow && cell.IsAutoSum())) {
    // Without a progress no state text is made (a walk over rows comes here for every row).
    if (progress) ShowProgressState(progress, "正在计算公式表元:" + std::string(name));
    mgr.CalcCell(cell);
  }
  core::StepProgress(progress);
}

}  // namespace

void TReportExpMgr::CalcCellsInOrder(core::IProgress* progress, bool summaryRow) {
  model::TExpCalcSequence* sequence = TaskSequence_;
  if (!sequence) {
    CalcCellsByOwnSequence(progress, summaryRow);
    return;
  }
  SetProgressRange(progress, sequence->Count());
  int allowed = summaryRow ? 1 : -1;  // asked on the first entry of this report
  if (Pass_) {
    // The same walk over the entries of this report, the answer kept for the pass.
    for (model::TExpCell* entry : EntriesOf(*sequence)) {
      if (!entry->Cell) {
        core::StepProgress(progress);
        continue;
      }
      if (allowed < 0) {
        if (!Pass_->Allowed) Pass_->Allowed = CanCalcReport();
        allowed = *Pass_->Allowed ? 1 : 0;
      }
      if (!allowed) continue;
      CalcOrderEntry(*this, progress, *entry->Cell, entry->Name, summaryRow);
    }
    return;
  }
  for (int i = 0; i < sequence->Count(); ++i) {
    model::TExpCell* entry = sequence->GetInWalk(i);
    if (!entry->Cell) {
      core::StepProgress(progress);
      continue;
    }
    if (entry->Cell->Report() != static_cast<model::ICellReport*>(&Report_)) continue;
    if (allowed < 0) allowed = CanCalcReport() ? 1 : 0;
    if (!allowed) continue;
    CalcOrderEntry(*this, progress, *entry->Cell, entry->Name, summaryRow);
  }
}

void TReportExpMgr::CalcCellsByOwnSequence(core::IProgress* progress, bool summaryRow) {
  SetProgressRange(progress, Report_.getDataCellCount());
  if (model::IsQueryForm(&Report_)) return;
  model::TExpCalcSequence& sequence = OwnSequence();
  if (!summaryRow && !CanCalcReport()) return;
  for (int i = 0; i < sequence.Count(); ++i) {
    model::TExpCell* entry = sequence.Get(i);
    model::TDataCell* cell = Report_.FindDataCell(std::string(entry->Name));
    if (!cell) {
      core::StepProgress(progress);
      continue;
    }
    CalcOrderEntry(*this, progress, *cell, entry->Name, summaryRow);
  }
}

model::TExpCalcSequence& TReportExpMgr::OwnSequence() {
  if (!OwnSequence_) {
    auto sequence = std::make_unique<model::TExpCalcSequence>();
    model::TExpSequenceCalclator calculator({&Report_});
    calculator.SetReport(&Report_);
    calculator.Build(*sequence);
    OwnSequence_ = std::move(sequence);
  }
  return *OwnSequence_;
}

model::TExpCalcSequence* TReportExpMgr::DependencyOrder() {
  if (Report_.IsViewReport()) return &OwnSequence();
  return TaskSequence_ ? TaskSequence_ : &OwnSequence();
}

// ---- dependents

std::string TReportExpMgr::DependencyName(const std::string& cellName) const {
  if (cellName.find("->") == std::string::npos)
    return text::AnsiUpperCase(Report_.Name + "->" + cellName);
  return text::AnsiUpperCase(cellName);
}

std::vector<std::string> TReportExpMgr::SortedDependents(const std::string& cellName) {
  std::vector<std::string> dependents;
  DependencyOrder()->CollectSortedDependents(DependencyName(cellName), &dependents);
  return dependents;
}

namespace {

// What an entry's name finds from a report (the cell, and the report the name gives), looked
// up as a name or taken from the entry's note of the last lookup while nothing that could make
// a name find another cell has happened since (the cell binding generation).
model::TExpCell::TFound& FindDependent(model::TReport& from, const model::TExpCell& entry) {
  model::TExpCell::TFound& found = entry.Found;
  const uint64_t generation = CellBindingGeneration();
  if (found.At == generation && found.From == &from) return found;
  found = {};
  found.From = &from;
  const std::string entryName(entry.Name);
  found.Cell = from.FindDataCell(entryName);
  if (found.Cell) {
    std::string reportName, name;
    model::SplitCellReference(entryName, reportName, name);
    found.Owner = reportName.empty() ? &from : from.FindReport(reportName);
  }
  // A lookup that moved the generation itself (a report loaded on demand) notes nothing.
  found.At = CellBindingGeneration() == generation ? generation : 0;
  return found;
}

// Dependents are met out of the plans' order, scattered over memory: their entries' notes are
// read all at once before the first run, then what their runs read is asked for some runs
// ahead, in steps some runs apart, each reading what the one before asked for: the plan slot,
// then the formula's block in the plan and the lines of its cell a run reads, then the other
// places the block's notes name (calc_plan.h).
constexpr size_t kDependentsAhead = 4;

class TDependentsAhead {
 public:
  TDependentsAhead(const model::TReport& from, const std::vector<const model::TExpCell*>& entries)
      : From_(from), Entries_(entries), Generation_(CellBindingGeneration()) {}

  // Before the first run: every note read (reads that wait on nothing overlap, where asked
  // for one run at a time each came alone; none current: nothing to ask for), then the steps
  // the runs before it would have taken for the first ones, each step over all of them before
  // the next (their memory comes in together).
  void Prime() {
    size_t current = 0;
    for (const model::TExpCell* entry : Entries_)
      current += entry->Found.At == Generation_ && entry->Found.From == &From_;
    Idle_ = current == 0;
    if (Idle_) return;
    for (int step = 2; step >= 0; --step)
      for (size_t at = 0; at < std::min(Entries_.size(), kDependentsAhead * (step + 1)); ++at)
        Ask(step, at);
  }

  // While the entry at index runs.
  void AskAhead(size_t index) {
    if (Idle_) return;
    for (int step = 2; step >= 0; --step)
      Ask(step, index + kDependentsAhead * static_cast<size_t>(step + 1));
  }

 private:
  void Ask(int step, size_t at) {
    if (at >= Entries_.size()) return;
    const model::TExpCell::TFound& found = Entries_[at]->Found;
    if (found.At != Generation_ || found.From != &From_ || !found.Owner) return;
    if (const TCalcPlan* plan = PlanOf(*found.Owner)) plan->PrefetchSlot(found.Slot, step);
  }

  const TCalcPlan* PlanOf(model::TReport& owner) {
    if (&owner != Owner_) {
      Owner_ = &owner;
      auto* mgr = dynamic_cast<TReportExpMgr*>(owner.GetExpMgr());
      Plan_ = mgr ? mgr->Plan() : nullptr;
    }
    return Plan_;
  }

  const model::TReport& From_;
  const std::vector<const model::TExpCell*>& Entries_;
  const uint64_t Generation_;
  const model::TReport* Owner_ = nullptr;
  const TCalcPlan* Plan_ = nullptr;
  bool Idle_ = false;
};

}  // namespace

void TReportExpMgr::RecalcDependents(const std::string& cellName) {
  std::vector<const model::TExpCell*> dependents;
  DependencyOrder()->CollectSortedDependentEntries(DependencyName(cellName), &dependents);
  TDependentsAhead ahead(Report_, dependents);
  ahead.Prime();
  for (size_t i = 0; i < dependents.size(); ++i) {
    ahead.AskAhead(i);
    model::TExpCell::TFound& found = FindDependent(Report_, *dependents[i]);
    model::TDataCell* cell = found.Cell;
    model::TReport* owner = found.Owner;
    if (!cell || !owner) continue;
    if (owner->IsPlanar() && !Report_.IsPlanar()) continue;
    if (!MayCalcReport(*owner)) continue;
    auto* mgr = dynamic_cast<TReportExpMgr*>(owner->GetExpMgr());
    if (!mgr) continue;
    mgr->CalcCell(*cell);
    // The cell's formula record is at hand now: its plan slot, for asking ahead next time.
    if (const model::TCellExp* exp = cell->CellExp()) found.Slot = exp->PlanSlot;
    owner->NotifyCellNeedPaint(cell->Name());
  }
}

std::string TReportExpMgr::GetDependentCellNames(const std::string& cellName, bool qualify) {
  std::string joined;
  for (std::string dependent : SortedDependents(cellName)) {
    if (!Report_.FindDataCell(dependent)) continue;
    std::string reportName, name;
    model::SplitCellReference(dependent, reportName, name);
    model::TReport* owner = reportName.empty() ? &Report_ : Report_.FindReport(reportName);
    if (owner && owner->IsPlanar() && !Report_.IsPlanar()) continue;
    if (qualify && dependent.find("->") == std::string::npos)
      dependent = Report_.Name + "->" + dependent;
    if (!joined.empty()) joined += ',';
    joined += dependent;
  }
  return joined;
}

// ---- default values

void TReportExpMgr::WriteDefaultValue(model::TDataCell& cell) {
  Provider_->SetCurrentCell(cell.Name());
  const model::TCellExp* exp = cell.CellExp();
  if (exp && !exp->Default().Zz.empty()) WriteResult(cell, CalcExp(exp->Default().Hz));
}

void TReportExpMgr::CalcDefaultValues(core::IProgress* progress) {
  const int count = Report_.getDataCellCount();
  SetProgressRange(progress, count);
  for (int i = 0; i < count; ++i) {
    model::TDataCell* cell = Report_.getDataICell(i);
    if (progress) progress->SetPosition(0, 0);
    ShowProgressState(progress, "正在计算默认值表元:" + cell->GetName());
    WriteDefaultValue(*cell);
    core::StepProgress(progress);
  }
}

void TReportExpMgr::CalcDefaultValuesInto(std::vector<std::string>& values) {
  if (!CanCalcReport()) return;
  const int count = std::min<int>(Report_.getDataCellCount(), static_cast<int>(values.size()));
  for (int i = 0; i < count; ++i) {
    model::TDataCell* cell = Report_.getDataICell(i);
    const model::TCellExp* exp = cell->CellExp();
    if (!exp || exp->Default().Zz.empty()) continue;
    Provider_->SetCurrentCell(cell->Name());
    values[i] = FormatResultText(cell->GetDataType(), CalcExp(exp->Default().Hz));
  }
}

// ---- visiting

void TReportExpMgr::ForEachCellExp(const TCellExpVisitor& visitor, bool templates) {
  for (int i = 0; i < Report_.getDataCellCount(); ++i) {
    model::TDataCell* cell = Report_.getDataICell(i);
    model::TCellExp* exp = cell->CellExp();
    if (!exp) continue;
    if (templates) {
      const std::string note = cell->GetNote();
      if (note.find("<#=") != std::string::npos && note.find("#>") != std::string::npos)
        if (model::IReportAuditMgr* audit = Report_.GetAuditMgr()) audit->ExpandExpText(note);
    }
    if (visitor) visitor(Report_, *cell, *exp);
  }
}

// ---- conditional aggregates of planar reports

std::string TReportExpMgr::CellLiteral(const std::string& reference) {
  model::TDataCell* cell = Report_.FindDataCell(reference);
  if (!cell) return reference;
  model::IRpData* data = Provider_->ReportData();
  std::string value = data ? data->GetStringByName(cell->GetName()) : cell->GetValue();
  // A value is a literal of the condition: it can never add items or close one.
  value.erase(std::remove(value.begin(), value.end(), kSep), value.end());
  switch (cell->GetDataType()) {
    case 'B':
    case 'I':
    case 'N':
      return value.empty() ? "0" : value;
    case 'C':
      value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
      return "\"" + value + "\"";
    case 'D':
      return "#" + value + "#";
    case 'L': {
      const std::string upper = text::AnsiUpperCase(value);
      return upper == "T" || upper == "TRUE" ? "T" : "F";
    }
    default:
      return value;
  }
}

std::string TReportExpMgr::ExpandConditionalAggregates(const std::string& compiled) {
  static const std::string kConditionSplit = std::string(1, kSep) + ";" + kSep;
  const std::string prefix = text::AnsiUpperCase(Report_.Name) + "->";
  std::string out;
  size_t pos = 0;
  while (pos < compiled.size()) {
    const size_t sum = compiled.find("(SUMIF;", pos);
    const size_t count = compiled.find("(COUNTIF;", pos);
    const size_t at = std::min(sum, count);
    if (at == std::string::npos) break;
    const size_t end = compiled.find("%)%", at);
    if (end == std::string::npos) break;
    const std::string item = compiled.substr(at, end - at);
    out.append(compiled, pos, at - pos);
    const size_t split = item.rfind(kConditionSplit);
    if (split == std::string::npos) {
      out += item;
    } else {
      out.append(item, 0, split + kConditionSplit.size());
      const std::string condition = item.substr(split + kConditionSplit.size());
      size_t start = 0;
      while (true) {
        size_t next = condition.find(kSep, start);
        const std::string piece =
            condition.substr(start, next == std::string::npos ? std::string::npos : next - start);
        out += text::AnsiUpperCase(piece).starts_with(prefix) ? CellLiteral(piece) : piece;
        if (next == std::string::npos) break;
        out += kSep;
        start = next + 1;
      }
    }
    out += "%)%";
    pos = end + 3;
  }
  out.append(compiled, pos, std::string::npos);
  return out;
}

// ---- registration

void RegisterReportManagers() {
  model::SetReportManagerCreators(
      [](model::TReport& report, bool planar) -> std::unique_ptr<model::IReportExpMgr> {
        if (planar) return std::make_unique<TReportExpMgr2>(report);
        return std::make_unique<TReportExpMgr>(report);
      },
      [](model::TReport& report, bool planar) -> std::unique_ptr<model::IReportAuditMgr> {
        if (planar) return std::make_unique<TReportAuditMgr2>(report);
        return std::make_unique<TReportAuditMgr>(report);
      });
}

}  // namespace tw::engine
