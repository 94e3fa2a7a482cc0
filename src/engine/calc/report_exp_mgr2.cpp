/*
 * Calculates a variable-length report by moving one cursor over its rows and running the base
 * manager's operations on whichever row is current. CalcAll hands the rows to a TPlanarCalc, which
 * first walks them while gathering code sums and totals in memory, and then writes the summary
 * rows and the total row from those. As all steps share the cursor, a walk notes the row number
 * before running formulas and returns to it before moving on. QS fetches are sent after the
 * calculation, and a second walk then calculates only the cells that use them.
 */
#include "engine/calc/report_exp_mgr2.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <vector>

#include "core/exception.h"
#include "core/float_planar.h"
#include "core/number_text.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "engine/calc/planar_code_rules.h"
#include "engine/calc/task_qs.h"
#include "model/cell.h"
#include "model/defs/codes/code.h"
#include "model/defs/dataset.h"
#include "model/defs/report_records.h"
#include "model/report/data_report.h"

namespace tw::engine {

namespace {

// Restores a state of the rows when the calculation is left, also by an exception.
class TRestore {
 public:
  explicit TRestore(std::function<void()> restore) : Restore_(std::move(restore)) {}
  ~TRestore() {
    try {
      Restore_();
    } catch (const std::exception&) {
      // Leaving by an exception already: the first failure is the one reported.
    }
  }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  std::function<void()> Restore_;
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A stored row serial as a 64-bit number; 0 when it is no whole number.
int64_t SerialValue(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  // Blanks are cut on both sides because from_chars skips none: " 0012 " gives 12.
  const std::string digits = Trimmed(text.substr(start));
  int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number has to reach the end of the text, so "12a" gives 0, and so does a number too large
  // for 64 bits.
  return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

// One calculation of the rows: the summed cells, the code sums and the totals.
class TPlanarCalc {
 public:
  TPlanarCalc(TReportExpMgr2& mgr, model::IRpData2& rows, core::IProgress* progress)
      : Mgr_(mgr), Report_(mgr.Planar()), Rows_(rows), Progress_(progress) {
    // The order found here fixes the column numbers: entry i of Summed_ is column i of Sums_ and
    // element i of Totals_.
    for (int i = 0; i < Report_.getDataCellCount(); ++i)
      if (Report_.getDataICell(i)->IsAutoSum()) Summed_.push_back(Report_.getDataICell(i));
  }

  void Run() {
    PrepareCodeSums();
    // Without a total row Totals_ stays empty, and the loops bounded by its size add nothing.
    if (Report_.HasTotalRow()) Totals_.assign(Summed_.size(), 0);
    {
      // The block ends right after the walk, so the rows have their earlier sorting back before
      // the summary rows are sought and written.
      const bool sorted = Rows_.GetSorted();
      Rows_.SetSorted(false);
      TRestore restoreSorting([&] { Rows_.SetSorted(sorted); });
      WalkRows();
    }
    WriteSummaryRows();
    WriteTotalRow();
  }

 private:
  void PrepareCodeSums() {
    model::TDataCell* codeCell = Report_.SubTotals ? Report_.GetCodeCell() : nullptr;
    model::ICodeGroup* group = codeCell ? Report_.GetCodeCellCodeGroup() : nullptr;
    if (!group) return;
    // Rows with the option set are noted as candidates for deletion. WriteSummaryRows takes out
    // the ones that get a sum again.
    for (Rows_.First(); !Rows_.Eof(); Rows_.Next())
      if (Rows_.IsOptionSet()) SummaryRows_.push_back(Rows_.GetRecNo());
    Rules_.emplace_back(*group, Report_.Name);
    // From here Sums_ stays null, which means no code sums are kept and every row noted above is
    // deleted at the end.
    if (!Rules_.front().HasTwoLevels()) return;
    CodeField_ = codeCell->GetName();
    Sums_ = std::make_unique<core::TFloatPlanar>(static_cast<int>(Summed_.size()));
    Sums_->SetSorted(true);
  }

  // The row's "ISHJ" marks a total row.
  bool IsTotalRow(const std::optional<int>& field) {
    const std::string mark = field ? Rows_.GetStringByIndex(*field) : Rows_.GetStringByName("ISHJ");
    return Trimmed(mark) == "1";
  }

  void WalkRows() {
    int count = 0;
    const std::optional<int> totalMark = Rows_.FieldIndexOf("ISHJ");
    for (Rows_.First(); !Rows_.Eof(); Rows_.Next()) {
      if (IsTotalRow(totalMark)) continue;
      ++count;
      if (Progress_)
        Progress_->AddLog("正在计算变长表:" + Report_.Name + "第" + std::to_string(count) +
                          "条记录!");
      // Formulas and Post may leave another row current, so the walk goes back to this number
      // before Next.
      const int bookmark = Rows_.GetRecNo();
      // A summary row only has its formula cells run. Adding its values to the sums would count
      // the rows below it twice.
      if (Sums_ && Rows_.IsOptionSet()) {
        Mgr_.CalcCellsByTaskSequence(Progress_);
      } else {
        Mgr_.TReportExpMgr::CalcAll(Progress_);
        if (Sums_) AddRowCode(Trimmed(Rows_.GetStringByName(CodeField_)));
        // A summary row of an earlier calculation is deleted below: it adds nothing.
        else if (SummaryRows_.empty() || !Rows_.IsOptionSet()) AddToTotals();
      }
      Rows_.Post();
      Rows_.SetRecNo(bookmark);
    }
  }

  long double Value(const model::TDataCell& cell) {
    // Text that is empty or no number counts as 0.
    return core::ParseFloatDef(Rows_.GetStringByName(cell.GetName()), 0);
  }

  void AddToTotals() {
    for (size_t i = 0; i < Totals_.size(); ++i) Totals_[i] += Value(*Summed_[i]);
  }

  void AddRowCode(const std::string& code) {
    const TCodeRules& rules = Rules_.front();
    // Climbs from the row's code to the top and adds the row to each fitting ancestor directly.
    // With parent B and grandparent A, the value goes to B and to A, never from B's sum to A's.
    for (std::string parent = rules.Parent(code); !parent.empty();
         parent = rules.Parent(parent)) {
      // An unavailable ancestor gets no sum, but the climb goes on to the ones above it.
      if (!rules.IsAvailable(parent)) continue;
      bool sumCode = false;
      // One summed cell that the rules accept is enough to give the ancestor a row; the cells are
      // tested singly again below.
      for (const model::TDataCell* cell : Summed_)
        sumCode = sumCode || rules.IsSumCode(parent, cell->GetName());
      if (Summed_.empty()) sumCode = rules.IsSumCode(parent, "");
      if (!sumCode) continue;
      if (!Sums_->Locate(parent)) Sums_->AddRow(parent, 0);
      for (size_t i = 0; i < Summed_.size(); ++i) {
        if (!rules.SumsToParent(code, parent, Summed_[i]->GetName())) continue;
        Sums_->SetColValue(static_cast<int>(i), Sums_->GetColValue(static_cast<int>(i)) +
                                                    Value(*Summed_[i]));
        // The tag records that at least one value was added. WriteSummaryRows writes empty texts,
        // not zeros, for a row without it.
        Sums_->SetRowTag(1);
      }
    }
    // The totals take the detail row once, outside the climb, with the empty code standing for the
    // top.
    for (size_t i = 0; i < Totals_.size(); ++i)
      if (rules.SumsToParent(code, "", Summed_[i]->GetName())) Totals_[i] += Value(*Summed_[i]);
  }

  void WriteSums(const std::function<std::string(size_t)>& text) {
    for (size_t i = 0; i < Summed_.size(); ++i)
      Rows_.SetStringByName(Summed_[i]->GetName(), Summed_[i]->ParseValueText(text(i)));
  }

  static std::string SumText(long double value) { return core::FloatToPlainText(18, value); }

  void WriteSummaryRows() {
    // With Sums_ null this loop does not run, but the deletion after it still does.
    for (int row = 0; Sums_ && row < Sums_->RowCount(); ++row) {
      Sums_->SetRowIndex(row);
      const std::string code = Sums_->GetRowKey();
      const bool marked = Sums_->GetRowTag() != 0;
      if (!Rows_.SeekCode(code, true)) continue;
      // This row is in use again, so it must leave the deletion list.
      SummaryRows_.erase(std::remove(SummaryRows_.begin(), SummaryRows_.end(), Rows_.GetRecNo()),
                         SummaryRows_.end());
      Rows_.ForwardOp33();
      // Ends what ForwardOp33 began, after the last Post of this row or when an exception leaves
      // the loop.
      TRestore leaveEdit([&] { Rows_.ForwardOp34(); });
      Rows_.SetStringByName(CodeField_, code);
      WriteSums([&](size_t i) {
        return marked ? SumText(Sums_->GetColValue(static_cast<int>(i))) : std::string();
      });
      // The sums are posted before the formula cells run, so formulas built on them read the new
      // values; the second Post stores the results.
      Rows_.Post();
      Mgr_.CalcCellsByTaskSequence(nullptr);
      Rows_.Post();
    }
    // Later rows first, so the earlier row numbers stay valid.
    std::sort(SummaryRows_.rbegin(), SummaryRows_.rend());
    // What is left are summary rows whose code received no sum in this calculation.
    for (int recNo : SummaryRows_)
      if (Rows_.SetRecNo(recNo)) Rows_.Delete();
  }

  void WriteTotalRow() {
    if (!Report_.HasTotalRow()) return;
    if (!Rows_.SeekHjRow(true)) return;
    WriteSums([&](size_t i) { return SumText(Totals_[i]); });
    Rows_.Post();
    Mgr_.CalcCellsByTaskSequence(nullptr);
    Rows_.Post();
  }

  TReportExpMgr2& Mgr_;
  model::TReport2& Report_;
  model::IRpData2& Rows_;
  core::IProgress* Progress_;
  std::vector<model::TDataCell*> Summed_;
  std::vector<int> SummaryRows_;
  std::vector<TCodeRules> Rules_;  // the code cell's group, when it keeps summary rows
  std::string CodeField_;
  std::unique_ptr<core::TFloatPlanar> Sums_;  // code sums, on while the group has two levels
  std::vector<long double> Totals_;
};

}  // namespace

TReportExpMgr2::TReportExpMgr2(model::TReport& report) : TReportExpMgr(report) {
  if (!report.IsPlanar()) throw core::Exception("");
}

// The manager is made while the report is; by the time it is used the report is complete.
model::TReport2& TReportExpMgr2::Planar() const { return static_cast<model::TReport2&>(Report()); }

model::IRpData2* TReportExpMgr2::Rows() const { return Planar().PlanarData(); }

void TReportExpMgr2::CalcAll(core::IProgress* progress) {
  model::IRpData2* rows = Rows();
  if (!rows) {
    TReportExpMgr::CalcAll(progress);
    return;
  }
  TRowsPass pass(*this);
  TQsBatch fetches(Report().Host());
  TPlanarCalc(*this, *rows, progress).Run();
  if (fetches.Send()) RecalcQsCells(*rows);
}

void TReportExpMgr2::RecalcQsCells(model::IRpData2& rows) {
  // Declared before the guard and so destroyed after it: both the guard and the handler hold it by
  // reference.
  auto saved = OnCanCalcCell;
  TRestore restoreHandler([&] { OnCanCalcCell = saved; });
  OnCanCalcCell = [&saved](TReportExpMgr& mgr, model::TDataCell& cell, bool& allow) {
    if (saved) saved(mgr, cell, allow);
    const model::TCellExp* exp = cell.CellExp();
    // The earlier handler is asked first, and this test can only narrow its answer, never allow a
    // cell it refused.
    allow = allow && exp && HasQsCall(exp->Exp.Hz());
  };
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const int bookmark = rows.GetRecNo();
    TReportExpMgr::CalcAll(nullptr);
    rows.Post();
    rows.SetRecNo(bookmark);
  }
}

std::string TReportExpMgr2::MakeRowSerial(int before, int after, int count, int position) {
  const std::string field = Report().Properties().getValueDef("serialCell", "");
  model::IRpData2* rows = Rows();
  if (field.empty() || !rows) return {};
  const int current = rows->GetRecNo();
  TRestore restore([&] { rows->SetRecNo(current); });
  const auto serialOf = [&](int recNo) -> int64_t {
    // A missing neighbour gives -1, which differs from the 0 of a serial that cannot be read.
    if (recNo < 0 || !rows->SetRecNo(recNo)) return -1;
    return SerialValue(rows->GetStringByName(field));
  };
  const int64_t previous = serialOf(before);
  const int64_t next = serialOf(after);
  std::string text = std::to_string(model::InterpolateRowSerial(count, position, previous, next));
  // Equal lengths make texts sort like numbers: 1234 becomes twelve zeros and 1234.
  if (text.size() < 16) text.insert(0, 16 - text.size(), '0');
  return text;
}

void TReportExpMgr2::RecalcDependents(const std::string& /*cellName*/) {
  // The base version is called on purpose: this class's own CalcAll would walk all rows instead of
  // the current one.
  TReportExpMgr::CalcAll(nullptr);
}

void TReportExpMgr2::CalcDefaultValues(core::IProgress* progress) {
  model::IRpData2* rows = Rows();
  if (!rows) {
    TReportExpMgr::CalcDefaultValues(progress);
    return;
  }
  for (rows->First(); !rows->Eof(); rows->Next()) {
    TReportExpMgr::CalcDefaultValues(progress);
    rows->Post();
  }
  if (rows->SeekHjRow(false)) {
    TReportExpMgr::CalcDefaultValues(progress);
    rows->Post();
  }
}

void TReportExpMgr2::CalcCellsByTaskSequence(core::IProgress* progress) {
  CalcCellsInOrder(progress, true);
}

}  // namespace tw::engine
