// The planar grid's rows: the checks before a row is posted, the totals and the code-group
// summary rows that follow every posted and deleted row, and the deleting of rows.
#include <algorithm>
#include <cstdio>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "engine/calc/planar_code_rules.h"
#include "engine/calc/report_exp_mgr2.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/report/report_managers.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/cell_editor_factory.h"
#include "view/report/report_view_owner.h"

namespace tw::view {

namespace {

// Cuts spaces at both ends but leaves tabs and other white space alone. A text of spaces alone
// gives an empty string. For "  12 " the first kept position is 2 and the last is 3, so substr(2,
// 2) returns "12".
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsBlank(const std::string& text) { return Trimmed(text).empty(); }

// Restores the report's rows to a record when the scope is left, also by an exception.
class TKeepRecord {
 public:
  // With no rows, or with a negative record number, the guard has nothing to restore and its
  // destructor does nothing.
  explicit TKeepRecord(model::IRpData2* rows) : Rows_(rows), RecNo_(rows ? rows->GetRecNo() : -1) {}
  ~TKeepRecord() {
    // A destructor is noexcept by default, so an exception from SetRecNo that escaped here would
    // end the program.
    try {
      if (Rows_ && RecNo_ >= 0) Rows_->SetRecNo(RecNo_);
    } catch (const std::exception&) {
      // Leaving by an exception already: that one is reported.
    }
  }
  // A copy would move the rows back a second time, at a moment nobody expects.
  TKeepRecord(const TKeepRecord&) = delete;
  TKeepRecord& operator=(const TKeepRecord&) = delete;

 private:
  model::IRpData2* Rows_;
  int RecNo_;
};

}  // namespace

// Takes the texts as the grid shows them, while RecordValues reads the stored record.
std::vector<std::string> TRpDBGrid::RowValues(int row) {
  std::vector<std::string> values;
  for (int i = 0; i < ColCount(); ++i) values.push_back(GetCellText(row, i));
  return values;
}

// Reads the record the rows stand on, so the caller must have positioned them first. Without rows
// the list is empty, and ApplyRowChange counts missing entries as 0.
std::vector<std::string> TRpDBGrid::RecordValues() {
  std::vector<std::string> values;
  model::IRpData2* rows = GetDataSetIntf();
  for (int i = 0; rows && i < ColCount(); ++i) values.push_back(rows->GetStringByIndex(i));
  return values;
}

// ---- posting

void TRpDBGrid::CheckRowKeys(int row) {
  if (!Report_ || TAbstractReportEditor::IsQueryMode()) return;
  const int code = ColumnOfName(Report_->Properties().getValueDef("D2HZCodeCellName", ""));
  // A code property that names no column of this grid skips the check instead of failing it.
  if (code >= 0 && IsBlank(GetCellText(row, code))) throw core::Exception("代码表元不能为空！");
  for (const std::string& key : Report_->KeyCells) {
    const int column = ColumnOfName(key);
    // A key cell that is not a column of this grid cannot be filled in here, so it is passed over.
    if (column < 0 || !IsBlank(GetCellText(row, column))) continue;
    model::TDataCell* cell = Report_->getDataICell(column);
    const std::string detail = cell->GetDetailName();
    // A cell with a detail is named in the message as detail(name), a plain one by its name alone.
    const std::string name = detail.empty() ? cell->GetName() : detail + "(" + cell->GetName() + ")";
    // The cursor goes to the blank key before the throw, so the user is standing on it when the
    // message appears.
    SetCurrentCell(row, column);
    throw core::Exception("关键字表元" + name + "不能为空！");
  }
}

int TRpDBGrid::PostRow(int row) {
  // An empty row goes to the base class unchecked. For other rows an exception from CheckRowKeys
  // stops the post before the base class sees it.
  if (!IsRowEmpty(row)) CheckRowKeys(row);
  return TRpGrid::PostRow(row);
}

void TRpDBGrid::BeforePost(int row, bool isNew) {
  // The old values must be taken before the post overwrites them, because AfterPost works out its
  // differences from them. A new row has one blank per column.
  OldRowValues_ = isNew ? std::vector<std::string>(ColCount()) : RecordValues();
  if (!Report_) return;
  model::TDataCell* codeCell = Report_->GetCodeCell();
  engine::TCodeRules* rules = GetCodeRules();
  if (codeCell && rules && CheckInputCodes && !TAbstractReportEditor::IsQueryMode()) {
    const int column = ColumnOfName(codeCell->GetName());
    const std::string code = Trimmed(GetCellText(row, column));
    model::TCellInput input;
    codeCell->GetInput(input);
    // A blank code passes here; CheckRowKeys is what refuses blanks. A cell that allows codes
    // outside the group skips the lookup.
    if (!code.empty() && !input.AllowOffCode && rules->Group().indexOf(code) < 0) {
      const std::string group = rules->Code() ? rules->Code()->name() : input.CodeName;
      throw core::Exception("代码表元" + codeCell->GetName() + "中的值“" + code + "”必须在代码组“" + group +
                            "”中存在！");
    }
  }
  // Comes after the code check, so a row refused above is not announced.
  Editor_.Notify("onBeforePost", Report_->Name);
}

void TRpDBGrid::AfterPost(int row, bool isNew) {
  model::IRpData2* rows = GetDataSetIntf();
  if (!Report_ || !rows) return;
  // The audit and the totals can move the rows, so the posted record's number is kept and set
  // again after each of them.
  const int recNo = rows->GetRecNo();
  const std::string index = Report_->Properties().getValueDef("sort.indexcell", "");
  if (!index.empty() && ColumnOfName(index) >= 0) rows->SetStringByName(index, rows->GetStringByName(index));
  model::TTask* task = Task();
  const std::string autoAudit = task ? task->GetOption("autoAudit") : std::string();
  // A missing option counts as on; the text "false" turns the automatic audit off.
  if (!Editor_.NoAutoAudit && !TAbstractReportEditor::IsQueryMode() &&
      (autoAudit.empty() || !text::AnsiSameText(autoAudit, "false"))) {
    Editor_.AuditRecord(row);
    rows->SetRecNo(recNo);
  }
  // RecordValues reads the current record, which is why the position had to be restored after the
  // audit. Values the audit wrote are thereby included in the difference.
  ApplyRowChange(isNew ? TRowChange::Inserted : TRowChange::Changed, OldRowValues_, RecordValues());
  rows->SetRecNo(recNo);
  if (Report_->HasTotalRow()) {
    // Must follow ApplyRowChange, which has just added this row's difference to Totals_.
    RecomputeTotals();
    Editor_.UpdateTotalCells();
    rows->SetRecNo(recNo);
  }
  Editor_.UpdateScrollRanges();
  if (Editor_.OnRowPosted) Editor_.OnRowPosted(&Editor_);
  // For report R1 and record 5 the text is "rpt=R1;bk=5".
  Editor_.Notify("onAfterPost", "rpt=" + Report_->Name + ";bk=" + std::to_string(recNo));
}

// ---- totals and summary rows

void TRpDBGrid::ApplyRowChange(TRowChange kind, const std::vector<std::string>& oldValues,
                               const std::vector<std::string>& newValues) {
  if (!Report_ || TAbstractReportEditor::IsQueryMode()) return;
  // The modified marks are set before the early return below, so a report without totals or
  // summaries is marked too.
  Editor_.SetModified(true);
  Report_->SetModified(true);
  if (!Report_->HasTotalRow() && !Report_->SubTotals) return;
  const int fields = ColCount();
  // A value missing from a short or empty list, or one that is not a number, counts as 0.
  auto value = [](const std::vector<std::string>& values, int i) {
    return i < static_cast<int>(values.size()) ? core::ParseFloatDef(values[i], 0) : 0;
  };
  // A change from 100 to 130 gives a difference of 30, a deleted 100 gives -100 and an inserted 40
  // gives 40.
  std::vector<long double> newNumbers(fields), oldNumbers(fields), deltas(fields);
  for (int i = 0; i < fields; ++i) {
    newNumbers[i] = kind == TRowChange::Deleted ? 0 : value(newValues, i);
    oldNumbers[i] = kind == TRowChange::Inserted ? 0 : value(oldValues, i);
    deltas[i] = newNumbers[i] - oldNumbers[i];
  }
  if (Report_->SubTotals && GetCodeRules()) {
    const int codeColumn = ColumnOfName(Report_->GetCodeCell() ? Report_->GetCodeCell()->GetName() : "");
    // Without a code column the code is empty, and UpdateCodeSummaries then does nothing.
    auto codeOf = [&](const std::vector<std::string>& values) {
      return codeColumn >= 0 && codeColumn < static_cast<int>(values.size()) ? Trimmed(values[codeColumn])
                                                                              : std::string();
    };
    const std::string oldCode = kind == TRowChange::Inserted ? std::string() : codeOf(oldValues);
    const std::string newCode = kind == TRowChange::Deleted ? std::string() : codeOf(newValues);
    std::vector<long double> minus(fields);
    for (int i = 0; i < fields; ++i) minus[i] = -oldNumbers[i];
    // UpdateCodeSummaries moves the rows to each summary row in turn; the guard brings them back
    // at the end of this block.
    TKeepRecord keep(GetDataSetIntf());
    // With the code unchanged the same parents are concerned, so they get the difference, and none
    // can have lost its last row.
    if (kind == TRowChange::Changed && oldCode == newCode) {
      UpdateCodeSummaries(newCode, deltas, false);
    } else {
      // When the code changes, the old parents lose the whole old value and the new ones gain the
      // whole new value. If 100 under one code becomes 130 under another, the first chain gets
      // -100 and the second +130. Only the old chain can be left without rows, hence removeEmpty.
      if (!oldCode.empty()) UpdateCodeSummaries(oldCode, minus, true);
      if (!newCode.empty()) UpdateCodeSummaries(newCode, newNumbers, false);
    }
  }
  // Updates the running totals in memory; RecomputeTotals writes them to the total row.
  for (int i = 0; i < static_cast<int>(Totals_.size()) && i < fields; ++i)
    if (IsSummed(i)) Totals_[i] += deltas[i];
}

// Walks from the code's direct parent up to the top and adds the differences to each stored
// summary. The code's own row is not touched.
void TRpDBGrid::UpdateCodeSummaries(const std::string& code, const std::vector<long double>& deltas,
                                    bool removeEmpty) {
  engine::TCodeRules* rules = GetCodeRules();
  model::IRpData2* rows = GetDataSetIntf();
  if (!rules || !rows || code.empty()) return;
  // Commas at both ends make the search match whole names: ",A1,B2," contains ",A1," but not
  // ",A,".
  const std::string keyCells = "," + text::AnsiUpperCase(Report_->GetKeyCellsText()) + ",";
  const std::string codeName = Report_->GetCodeCell()->GetName();
  for (std::string parent = rules->Parent(code); !parent.empty(); parent = rules->Parent(parent)) {
    // An emptied parent is deleted rather than reduced, and the walk goes on to its own parent.
    // IsSummaryEmpty puts the rows back where they stood, so the summary row has to be sought
    // again before Delete.
    if (removeEmpty && IsSummaryEmpty(parent)) {
      if (rows->SeekCode(parent, false)) rows->Delete();
      continue;
    }
    // An unavailable parent is skipped, but those above it are still visited.
    if (!rules->IsAvailable(parent)) continue;
    bool sumCode = false;
    for (int i = 0; i < ColCount(); ++i)
      sumCode = sumCode || (IsSummed(i) && rules->IsSumCode(parent, Report_->getDataICell(i)->GetName()));
    if (!sumCode && !rules->IsSumCode(parent, "")) continue;
    // If this summary row cannot be reached, the walk ends and the parents above it stay as they
    // are.
    if (!rows->SeekCode(parent, true)) break;
    for (int i = 0; i < ColCount(); ++i) {
      model::TDataCell* cell = Report_->getDataICell(i);
      const std::string name = cell->GetName();
      if (cell->GetDataType() == 'C' && keyCells.find("," + text::AnsiUpperCase(name) + ",") != std::string::npos) {
        rows->SetStringByIndex(i, "--");
      } else if (IsSummed(i) && i < static_cast<int>(deltas.size()) && rules->IsSumCode(parent, name) &&
                 rules->SumsToParent(code, parent, name)) {
        // A stored 250 with a difference of -100 becomes 150, then passes through the cell's own
        // parsing.
        const long double sum = core::ParseFloatDef(rows->GetStringByIndex(i), 0) + deltas[i];
        rows->SetStringByIndex(i, cell->ParseValueText(core::FloatToPlainText(18, sum)));
      }
    }
    // Must follow the loop: if the code cell is itself a text key, the loop has just written "--"
    // into it.
    rows->SetStringByName(codeName, parent);
    rows->Post();
    CalcSummaryFormulas();
  }
}

// The formulas of the summary or total row the rows stand on (summed cells keep their sums),
// stored.
void TRpDBGrid::CalcSummaryFormulas() {
  model::IRpData2* rows = GetDataSetIntf();
  // With another kind of expression manager no formula runs, but the row is still posted.
  WithFormulaData(rows, [](model::IReportExpMgr& exp) {
    if (auto* planar = dynamic_cast<engine::TReportExpMgr2*>(&exp)) planar->CalcCellsByTaskSequence(nullptr);
  });
  rows->Post();
}

bool TRpDBGrid::IsSummaryEmpty(const std::string& code) {
  engine::TCodeRules* rules = GetCodeRules();
  if (!rules) throw core::Exception("code obj is null");
  model::IRpData2* rows = GetDataSetIntf();
  if (!rows) return false;
  TKeepRecord keep(rows);
  // A missing row, or one that is not a summary row, is reported as not empty, so the caller has
  // nothing to delete.
  if (!rows->SeekCode(code, false) || !rows->IsOptionSet()) return false;
  const std::string codeName = Report_->GetCodeCell()->GetName();
  for (rows->First(); !rows->Eof(); rows->Next()) {
    // Summary rows do not keep their parent alive; a data row below it that sums to it does.
    if (rows->IsOptionSet()) continue;
    const std::string rowCode = Trimmed(rows->GetStringByName(codeName));
    if (rules->IsAncestor(code, rowCode) && rules->SumsToParent(rowCode, code, "")) return false;
  }
  return true;
}

void TRpDBGrid::ReadTotals() {
  // Zeroed first, so a report without a total row ends with zeros and not with the last report's
  // figures.
  std::fill(Totals_.begin(), Totals_.end(), 0);
  model::IRpData2* rows = GetDataSetIntf();
  if (!Report_ || !rows || Totals_.empty()) return;
  TKeepRecord keep(rows);
  if (!rows->SeekHjRow(false)) return;
  for (int i = 0; i < static_cast<int>(Totals_.size()); ++i)
    Totals_[i] = core::ParseFloatDef(rows->GetStringByIndex(i), 0);
}

// Does not add up the rows again: it stores the totals ApplyRowChange has kept, so those must be
// current.
void TRpDBGrid::RecomputeTotals() {
  model::IRpData2* rows = GetDataSetIntf();
  if (!Report_ || !rows || Totals_.empty() || TAbstractReportEditor::IsQueryMode()) return;
  {
    TKeepRecord keep(rows);
    // A unit's first row makes its total row (as a calculation of the report would).
    if (!rows->SeekHjRow(true)) return;
    // Columns that are not summed are left to the formulas, and ReadTotals then brings their
    // results back into Totals_.
    for (int i = 0; i < static_cast<int>(Totals_.size()); ++i)
      if (IsSummed(i)) rows->SetStringByIndex(i, core::FloatToPlainText(18, Totals_[i]));
    rows->Post();
    CalcSummaryFormulas();
  }
  ReadTotals();
}

// ---- deleting

bool TRpDBGrid::CanDeleteRows() {
  if (!Report_ || !Report_->AllowManualAddOrDelete) return false;
  const int count = SelectedRecords().Count();
  std::string recNos;
  if (count == 0) {
    // With nothing selected the current row is meant, or the marked record if the grid has no
    // valid current cell.
    const bool current = IsCellValid(GetCurRow(), 0);
    recNos = std::to_string(current ? GetRowRecNo(GetCurRow()) : Report_->MasterRecNo);
  } else {
    for (int i = 0; i < count; ++i) recNos += (i ? "," : "") + std::to_string(SelectedRecords()[i]);
  }
  bool allow = true;
  // The handler gets the record numbers as a list such as "3,7" and can refuse before the user is
  // asked.
  if (Editor_.OnCanDeleteRows) Editor_.OnCanDeleteRows(this, count > 1, allow, recNos);
  if (!allow) return false;
  return ui::ConfirmYesNo("你确认删除选择的" + std::to_string(count == 0 ? 1 : count) + "行数据吗?", Handle());
}

bool TRpDBGrid::DeleteRows() {
  std::string reason;
  if (!Editor_.CanEditReport(reason, true) || !HasRowsToDelete()) return false;
  const int row = GetCurRow();
  // Worked out before the deletion, when the row can still be inspected. Such a row goes without a
  // question.
  const bool emptyNewRow = SelectedRecords().Count() == 0 && IsCellValid(row, 0) && IsRowEmpty(row);
  if (!emptyNewRow && !CanDeleteRows()) return false;
  // While this is set, DeleteSelectedRows does not ask again. It is cleared on an exception too,
  // or a later deletion would go unasked.
  DeleteAgreed_ = true;
  try {
    TRpGrid::DeleteRows();
  } catch (...) {
    DeleteAgreed_ = false;
    throw;
  }
  DeleteAgreed_ = false;
  if (!emptyNewRow) ResetClickedRecord();
  // Summary rows may have changed or gone, so the whole grid is read again.
  if (Report_ && Report_->SubTotals) RefreshAll();
  return true;
}

void TRpDBGrid::DeleteSelectedRows() {
  if (SelectedRecords().Count() == 0 || (!DeleteAgreed_ && !CanDeleteRows())) return;
  TRpGrid::DeleteSelectedRows();
  ResetClickedRecord();
}

void TRpDBGrid::DeleteMarkedRow() {
  if (!Report_) return;
  const int marked = Report_->MasterRecNo;
  if (marked > 0) {
    SelectRecord(marked);
    DeleteSelectedRows();
  }
  // The mark is dropped even if the user declined the deletion.
  Report_->MasterRecNo = -1;
}

void TRpDBGrid::ResetClickedRecord() {
  // DeleteRows and DeleteSelectedRows both come here; the second call finds -1 and returns, so the
  // event fires once for a mark.
  if (!Report_ || Report_->MasterRecNo == -1) return;
  Report_->MasterRecNo = -1;
  if (Editor_.OnRowsDeleted) Editor_.OnRowsDeleted(&Editor_);
}

void TRpDBGrid::BeforeDeleteRecord() {
  model::IRpData2* rows = GetDataSetIntf();
  if (!rows || !Report_) return;
  // The exception stops the deletion of a summary row that still has rows below it.
  if (rows->IsOptionSet() && rows->HasChildCodeRows()) throw core::Exception("小计行存在下级节点,不允许删除!");
  // Last chance to read the values: AfterDeleteRecord needs them when the record is gone.
  if (Report_->HasTotalRow() || Report_->SubTotals) OldRowValues_ = RecordValues();
}

void TRpDBGrid::AfterDeleteRecord() {
  TKeepRecord keep(GetDataSetIntf());
  // Runs per record and changes Totals_ in memory; AfterDeleteRows writes the total row once for
  // the whole batch.
  ApplyRowChange(TRowChange::Deleted, OldRowValues_, {});
}

void TRpDBGrid::AfterDeleteRows() {
  if (!Report_) return;
  if (Report_->HasTotalRow()) {
    RecomputeTotals();
    Editor_.UpdateTotalCells();
  }
  Editor_.UpdateScrollRanges();
  if (model::TTask* task = Task()) {
    model::ITaskScripts* scripts = task->Scripts();
    if (scripts && scripts->HasEvent("onEditReport", "onAfterDeletePlanarDataRow")) {
      model::TScriptEventArgs args;
      args.Report = Report_;
      scripts->Run("onEditReport", "onAfterDeletePlanarDataRow", args);
    }
  }
}

}  // namespace tw::view
