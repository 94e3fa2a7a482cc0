// The task formula context's functions over the rows of planar reports: conditional sums and
// counts, total-row values, cells of other periods, and the duplicate searches of W.
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/number_text.h"
#include "engine/calc/context_args.h"
#include "engine/calc/task_exp_provider.h"
#include "engine/calc/task_functions.h"
#include "formula/cell_ranges.h"
#include "formula/data_rec.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_managers.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/calc/task_row_search.h"
#include "platform/text/gbk.h"

namespace tw::engine {

namespace {

// Puts back, when it goes, what reading another report's rows changes: the default report
// name, and with an entry its record position and its report's formula data.
class TKeepRowState {
 public:
  // Remembers the state before the caller moves it, so it must be built ahead of the first seek or
  // data request. A null entry is allowed: then just the default report name is kept. Rows_, Mgr_
  // and Data_ are plain pointers that own nothing, so what they point to must outlive this object.
  TKeepRowState(std::string& defaultReport, model::TReportProxy* entry)
      : DefaultReport_(defaultReport), Saved_(defaultReport) {
    model::TReport* report = entry ? entry->Report() : nullptr;
    Rows_ = entry ? entry->Dataset().get() : nullptr;
    Mgr_ = report ? report->GetExpMgr() : nullptr;
    if (Rows_) RecNo_ = Rows_->GetRecNo();
    if (Mgr_) Data_ = Mgr_->GetReportData();
  }
  ~TKeepRowState() {
    // The name goes back first and outside the try, so it is restored even when one of the calls
    // below throws.
    DefaultReport_ = Saved_;
    try {
      if (Mgr_) Mgr_->SetReportData(Data_);
      // A record number of 0 or -1 means there was no position to return to, and the rows stay
      // where they are.
      if (Rows_ && RecNo_ > 0) Rows_->SetRecNo(RecNo_);
    } catch (const std::exception&) {
      // Leaving by an exception already: that one is reported.
    }
  }
  // A copy would put the state back a second time, at a moment when someone else may already have
  // moved it.
  TKeepRowState(const TKeepRowState&) = delete;
  TKeepRowState& operator=(const TKeepRowState&) = delete;

 private:
  std::string& DefaultReport_;
  std::string Saved_;
  model::IDataset* Rows_ = nullptr;
  model::IReportExpMgr* Mgr_ = nullptr;
  model::IRpData* Data_ = nullptr;
  int RecNo_ = -1;
};

// The total row of the drawing shows the cell: the grid cell under it on the total row is one
// that shows the total row's value.
bool ShownOnTotalRow(model::TReport2& planar, const model::TDataCell& cell) {
  if (!planar.HasTotalRow()) return false;
  model::TReportDraw& draw = planar.GetDraw();
  // Goes from the data cell to its grid cell in the drawing, then keeps the column and looks at
  // the total row in it. A cell that is not placed, or sits in a header, has no total below it.
  model::TContextCell* placed = draw.FindContextCell(&cell);
  if (!placed || placed->IsHeader()) return false;
  const int col = placed->getCol();
  model::TContextCell* total = draw.getContextCell(planar.GetHjRow(), col);
  return total && total->isHjCell();
}

// The report's key cells (its code cell first) are all text cells; false without any.
bool HasTextKeyCells(model::TReport2& planar) {
  std::vector<model::TDataCell*> keys;
  if (model::TDataCell* code = planar.GetCodeCell()) keys.push_back(code);
  // A name in KeyCells that finds no cell is pushed as null on purpose: the loop below then
  // answers false instead of passing over the missing key.
  for (const std::string& name : planar.KeyCells) keys.push_back(planar.FindDataCell(name));
  if (keys.empty()) return false;
  for (const model::TDataCell* cell : keys)
    if (!cell || cell->GetDataType() != 'C') return false;
  return true;
}

// Splits at commas and keeps empty parts, so positions match the text: "A,,B" gives "A", "" and
// "B". An empty text gives one empty name, so the list always has an entry.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    names.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

// Each tab becomes a carriage return and line feed: "a\tb" turns into two lines. Other characters,
// existing line breaks included, pass through byte by byte.
std::string TabsToLineBreaks(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\t' ? std::string("\r\n") : std::string(1, c);
  return out;
}

}  // namespace

// ---- SUMIF and COUNTIF

void TTaskExpProvider::CallSumIf(const TExpParams& args, TDataRec* result) {
  std::string reportName, value, condition;
  if (!TextArg(args, 0, &reportName) || !TextArg(args, 1, &value) ||
      !TextArg(args, 2, &condition))
    return;
  model::TReportProxy* entry = Task_.FindReportProxy(reportName, false);
  model::TReport* report = entry && entry->IsPlanar() ? entry->GetReport() : nullptr;
  model::IReportExpMgr* mgr = report ? report->GetExpMgr() : nullptr;
  // For an unknown or non-planar report the result is left as it came. A planar report without
  // data gets past this point and answers 0.
  if (!mgr) return;
  long double sum = 0;
  if (model::IRpData2* rows = entry->GetPlanarData()) {
    // The rows stay the report's formula data afterwards; the name and position do not.
    const std::string savedDefault = DefaultReport_;
    const int recNo = rows->GetRecNo();
    // Used on all three ways out of the walk: an error text, an exception and the normal end.
    // Evaluating may change the default report name, and the loop leaves the rows at their end.
    const auto restore = [&] {
      DefaultReport_ = savedDefault;
      if (recNo > 0) rows->SetRecNo(recNo);
    };
    mgr->SetReportData(rows);
    try {
      for (rows->First(); !rows->Eof(); rows->Next()) {
        // The total row holds the sum of the others: counting it would count them twice.
        if (model::TrimText(rows->GetStringByName("ISHJ")) == "1") continue;
        // The manager evaluates against the row the loop stands on, because SetReportData was
        // given these same rows. Just the exact text "T" lets a row into the sum.
        if (mgr->CalcExp(condition) != "T") continue;
        const std::string text = mgr->CalcExp(value);
        if (text == kErrorText) {  // a pending data fetch gives it too
          restore();
          SetDataRecError(result);
          return;
        }
        // A text that is no number adds 0. With values "2.5", "" and "4" on matching rows the sum
        // is 6.5.
        sum += core::ParseFloatDef(text, 0);
      }
    } catch (...) {
      restore();
      throw;
    }
    restore();
  }
  SetDataRecFloat(result, sum);
}

void TTaskExpProvider::CallCountIf(const TExpParams& args, TDataRec* result) {
  std::string reportName, condition;
  if (!TextArg(args, 0, &reportName) || !TextArg(args, 1, &condition)) return;
  // The count is written even when the report is unknown or not planar, so COUNTIF then gives 0,
  // where SUMIF leaves its result alone.
  int count = 0;
  model::TReportProxy* entry = Task_.FindReportProxy(reportName, false);
  if (entry && entry->IsPlanar()) {
    TKeepRowState keep(DefaultReport_, nullptr);
    model::TUnitRowWalk walk(Task_, *entry);
    const model::TBbh& unit = Task_.CurrentBbh;
    // Only ordinary rows have this key: the total row is never counted.
    const std::string key = Task_.MakeBbhKey(Task_.CurrentBbq, unit.id, unit.type_) + "0";
    // Visits just the rows of the current period and unit, unlike SUMIF, which runs over all rows
    // of the planar data. A row the walk cannot go to is not counted.
    for (int recNo : walk.RowsOfKey(key))
      if (walk.GoTo(recNo) && walk.Evaluate(condition) == "T") ++count;
  }
  SetDataRecInt(result, count);
}

// ---- GETHJH

void TTaskExpProvider::CallTotalRowValue(const TExpParams& args, TDataRec* result) {
  std::string reference;
  if (!TextArg(args, 0, &reference)) return;
  TTotalRowRef ref;
  // The current period and unit are filled in before parsing, so they stand wherever the reference
  // does not set its own. A shift is applied after the parse and replaces the period.
  ref.period = Task_.CurrentBbq;
  ref.unitCode = Task_.CurrentBbh.id;
  ref.unitType = Task_.CurrentBbh.type_;
  ParseTotalRowRef(reference, &ref);
  if (ref.shifted) ref.period = ShiftedPeriod(ref.shift);
  std::string reportName, cellName;
  model::SplitCellReference(ref.cell, reportName, cellName);
  // There is no fallback to the default report here, unlike in CallShiftedPeriodCell: a cell
  // without a report name is an error.
  if (reportName.empty()) throw core::Exception("合计行函数里表元必须带上表名!");

  std::string answer = "NULL";
  model::TReportProxy* entry = Task_.FindReportProxy(reportName, false);
  model::TReport* report = entry && entry->IsPlanar() ? entry->GetReport() : nullptr;
  auto* planar = dynamic_cast<model::TReport2*>(report);
  model::TDataCell* cell = planar ? planar->FindDataCell(cellName) : nullptr;
  if (cell && entry->Dataset()) {
    TKeepRowState keep(DefaultReport_, entry);
    // The request comes before the seek, since the host may have to load the rows of that period
    // and unit first. The key then ends in "1", the mark of the total row.
    RequestReportData(*entry, ref.period, ref.unitType, ref.unitCode);
    model::IDataset& rows = *entry->Dataset();
    if (rows.Seek(Task_.MakeBbhKey(ref.period, ref.unitCode, ref.unitType) + "1")) {
      answer = rows.GetStringByName(cell->GetDbFieldName());
      if (!answer.empty())
        answer = ShownOnTotalRow(*planar, *cell) ? cell->ParseValueText(answer) : std::string();
    }
  }
  // Three outcomes: a number text gives that number; an empty field, or a cell the total row does
  // not show, gives null; "NULL", left when the cell or the row was not found, is no number and
  // gives 0.
  if (answer.empty()) SetDataRecNull(result);
  else SetDataRecFloat(result, core::ParseFloatDef(answer, 0));
}

// ---- PC and D2EX_CELL

std::string TTaskExpProvider::PlanarPeriodText(model::TReportProxy& entry,
                                               const model::TDataCell& cell, int n) {
  model::TReport2* planar = entry.GetPlanarReport();
  if (!planar || !entry.Dataset()) return "NULL";
  // Covers the seek at the end too: the returned text is taken from the found row before the
  // destructor moves the rows back to the current one.
  TKeepRowState keep(DefaultReport_, &entry);
  model::IDataset& rows = *entry.Dataset();
  const std::string period = ShiftedPeriod(n);
  std::string key;
  try {
    // The current row: its total-row mark and key cells find the same row in that period.
    const std::string mark = rows.GetStringByName("ISHJ");
    // An empty mark counts as an ordinary row, "0"; otherwise its first character decides. A total
    // row is found by period, unit and "1" alone, while an ordinary row also needs its own key
    // cells after the "0".
    const std::string total = mark.empty() ? std::string("0") : mark.substr(0, 1);
    key = Task_.MakeBbhKey(period, Task_.CurrentBbh.id, Task_.CurrentBbh.type_) + total;
    if (total != "1") {
      if (!HasTextKeyCells(*planar)) return "NULL";
      // The planar key is read from the current row, so the whole key has to be ready before the
      // request and the seek below.
      key += entry.GetPlanarKey();
    }
  } catch (const std::exception&) {
    return "NULL";  // no current row to match
  }
  RequestReportData(entry, period, Task_.CurrentBbh.type_, Task_.CurrentBbh.id);
  return rows.Seek(key) ? rows.GetStringByName(cell.GetDbFieldName()) : std::string("NULL");
}

void TTaskExpProvider::CallShiftedPeriodCell(const std::string& reference, int n,
                                             TDataRec* result) {
  std::string reportName, cellName;
  model::SplitCellReference(reference, reportName, cellName);
  if (reportName.empty()) reportName = DefaultReport_;
  model::TReportProxy* entry = Task_.FindReportProxy(reportName, false);
  if (!entry || !entry->IsDataReport()) return;
  if (!entry->IsPlanar()) {
    // The sign is turned because GetPeriodCellValue counts its offset the other way round from
    // ShiftedPeriod, which the planar branch uses with n as it is.
    GetPeriodCellValue(-n, reference, result);
    return;
  }
  model::TReport* report = entry->GetReport();
  model::TDataCell* cell = report ? report->FindDataCell(cellName) : nullptr;
  if (!cell) return;
  const char type = cell->GetDataType();
  TypedTextToValue(type, PlanarPeriodText(*entry, *cell, n),
                   type == 'N' ? report->GetCellDecimals(*cell) : -1, result);
}

// ---- WEXIST and WSAME

model::TReportProxy* TTaskExpProvider::DefaultEntry() {
  // May still be null when neither entry exists; both callers test for it.
  model::TReportProxy* entry = Task_.FindReportProxy(DefaultReport_, false);
  return entry ? entry : Task_.XxbProxy();
}

std::string TTaskExpProvider::FindSameValue(const std::vector<std::string>& args) {
  const auto given = [&args](size_t i) { return i < args.size() && !args[i].empty(); };
  const std::string expression = QuotePairsToDouble(given(0) ? args[0] : std::string());
  const std::string options = given(1) ? args[1] : std::string();
  const std::string caption = QuotePairsToDouble(given(2) ? args[2] : std::string("TRUE"));
  // Without a fourth argument the searched expression itself gives the value to look for, worked
  // out on the default entry.
  const std::string valueExpression = given(3) ? QuotePairsToDouble(args[3]) : expression;
  model::TReportProxy* entry = DefaultEntry();
  if (!entry) return {};
  std::string value, result;
  {
    // The block ends before the server request, so the request's "defrpt" carries the restored
    // default report name and not one the search may have set.
    TKeepRowState keep(DefaultReport_, nullptr);
    value = entry->EvaluateExp(valueExpression);
    result = Task_.FindSameValueRow(*entry, expression, options, caption, value);
  }
  const model::TBbh& unit = Task_.CurrentBbh;
  // The host is asked only when the local search found nothing and the options name a period or
  // unit other than the current one.
  if (result.empty() && OnServerRequest &&
      OptionsNameOtherUnit(options, Task_.CurrentBbq, unit.id, unit.type_)) {
    OnServerRequest(PairsText({{"act", "WEXIST"},
                               {"defrpt", DefaultReport_},
                               {"bbhexp", expression},
                               {"bbhexpvalue", value},
                               {"bbhoption", options},
                               {"bbhcaption", caption}}),
                    result);
  }
  return result;
}

std::string TTaskExpProvider::FindSameKeys(const std::vector<std::string>& args) {
  const auto given = [&args](size_t i) { return i < args.size() && !args[i].empty(); };
  const std::string cells = given(0) ? args[0] : std::string();
  const std::string options = given(1) ? args[1] : std::string();
  const std::string caption =
      QuotePairsToDouble(given(2) ? args[2] : std::string("T(0)^\",\"^ID()^\",\"^NAME()"));
  model::TReportProxy* entry = DefaultEntry();
  const std::vector<std::string> names = SplitNames(cells);
  std::vector<std::string> values;
  std::string result;
  {
    TKeepRowState keep(DefaultReport_, nullptr);
    // Fills values in step with names; the pairs built for the server below rely on the same index
    // in both. A missing entry or a failed evaluation ends here with "ERR", before any server
    // request.
    if (!entry || !Task_.EvaluateRowCells(*entry, names, values)) return "ERR";
    result = Task_.FindSameKeyRows(*entry, names, values, caption, options);
  }
  const model::TBbh& unit = Task_.CurrentBbh;
  if (result.empty() && OnServerRequest &&
      OptionsNameOtherUnit(options, Task_.CurrentBbq, unit.id, unit.type_)) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Blank names, such as the middle one of "A,,B", are left out of the pairs, though "bbhcells"
    // still carries the text as given.
    for (size_t i = 0; i < names.size(); ++i)
      if (!names[i].empty() && names[i] != " ") pairs.emplace_back(names[i], values[i]);
    OnServerRequest(PairsText({{"act", "WSAME"},
                               {"defrpt", DefaultReport_},
                               {"bbhcells", cells},
                               {"bbhcellsvalue", PairsText(pairs)},
                               {"bbhoption", options},
                               {"bbhcaption", caption}}),
                    result);
    // Applies to the server's answer alone; a result found locally is returned unchanged.
    result = TabsToLineBreaks(result);
  }
  return result;
}

}  // namespace tw::engine
