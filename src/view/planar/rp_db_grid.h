#pragma once
// TRpDBGrid: the grid a planar report editor lays over the report's data row. Its columns are
// the data-row cells, its rows the current unit's records (IRpData2). It adds the rules of
// planar reports to the row grid: code and key cells may not stay empty, codes must exist in
// their code group, the code-group summary rows and the column totals follow every posted or
// deleted row, script events announce inserted, posted and deleted rows, rows that failed the
// audit are struck through, cells named by an audit result are highlighted, link cells answer
// the mouse and cells with a check expression confirm their value in a dialog.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "view/grid/rp_grid.h"

namespace tw::core {
class IProgress;
}
namespace tw::engine {
class TCodeRules;
}
namespace tw::model {
class IReportExpMgr;
class IRpData;
class TContextCell;
class TDataCell;
class TReport2;
class TReportDraw;
class TTask;
}  // namespace tw::model

namespace tw::view {

class TReportEditor2;
class TRpDbGridData;
class TRowPaste;

class TRpDBGrid : public TRpGrid {
 public:
  TRpDBGrid(win::HWND parent, TReportEditor2& editor);
  ~TRpDBGrid() override;

  // ---- binding and queries
  // The report's rows of the current unit become the grid's; caches are dropped.
  void BindReport();
  model::TReport2* Report() const { return Report_; }
  TReportEditor2& Editor() const { return Editor_; }
  TRpDbGridData& GridData() const { return *GridData_; }
  // A typed row is stored before rows are read again; false when it cannot be (it stays on the
  // screen as typed).
  bool StorePendingRow();
  // Reloads the rows, clears the selection, reads the totals and clears the changed flag; a
  // typed row is stored first, and one that cannot be stored keeps the screen as it is.
  void RefreshGrid();
  // Reloads the shown rows from the first shown record (from the top when it is gone) and
  // reads the totals.
  void RefreshFromFirstShown();
  // Ends editing, clears the selection and reloads the shown rows from the first shown record.
  void RefreshRows();
  // The same from a record: the record in the first row and the records after it below, or,
  // with precedingFirst, the records before it filled in first (-1 or a record that cannot be
  // selected changes nothing).
  void RefreshFromRecord(int recNo, bool precedingFirst = false);
  void MarkResort();
  int FindRowOfRecord(int recNo) const;
  // Record number of the current row; 0 when none.
  int GetCurRecNo();
  // The data-row cell of a column (of the current column without an argument).
  model::TContextCell* GetColumnCell(int column) const;
  model::TContextCell* GetCurrentDataCell() const { return GetColumnCell(GetCurCol()); }
  // The column of a data cell name (any case); -1.
  int ColumnOfName(const std::string& name) const;
  bool IsSummaryRow(int row);

  // ---- audit marks
  void SetAuditErrorCells(int recNo, const std::string& cells, int style);
  void ClearAuditErrorCells() { AuditErrorCells_.clear(); }
  bool HighlightAuditErrors = true;

  // ---- totals and code-group summary rows
  long double Total(int field) const;
  const std::vector<long double>& Totals() const { return Totals_; }
  void ReadTotals();
  void RecomputeTotals();
  enum class TRowChange { Inserted, Deleted, Changed };
  // Applies a row's change to the totals and (with "D2SubHJ") the summary rows.
  void ApplyRowChange(TRowChange kind, const std::vector<std::string>& oldValues,
                      const std::vector<std::string>& newValues);
  // Raises the summary rows of the code's parents by the deltas; with removeEmpty a summary
  // row left without rows below it goes.
  void UpdateCodeSummaries(const std::string& code, const std::vector<long double>& deltas,
                           bool removeEmpty);
  bool IsSummaryEmpty(const std::string& code);
  // The code group of the summary code cell ("D2HZCodeCellName") with its summing rules; none
  // when the cell names no group the report knows.
  engine::TCodeRules* GetCodeRules();
  // Raises the code-cell and key-cell refusals for the current values of a grid row.
  void CheckRowKeys(int row);

  // ---- planar paste (rp_db_grid_paste.cpp)
  // Pastes tab- and line-separated text from the current cell: the current row and those below
  // it are overwritten, further lines appended. A user cancel ends it quietly; the rows pasted
  // so far stay. flags: the editor's paste flags (kPasteKeepLeadingBlanks).
  void PasteRows(const std::string& text, core::IProgress* progress, const std::string& options,
                 bool skipHidden, int flags);
  // One value into the current cell, computed with the options from the cell's text and stored
  // as a typed value is (a value the typed check refuses raises its message); false when the
  // cell cannot be edited.
  bool PasteValue(const std::string& text, const std::string& options);

  // ---- the grid's hooks
  void SyncHeaders(int firstColumn, int columnCount) override;
  bool InsertRow(bool before) override;
  core::Ref<ui::IFormatedBox> GetColumnEditor(int column) override;
  bool IsRowMarked(int row) override;
  model::TBorderLine GetMarkStyle() override;
  bool CanInsertRow() override;
  bool CanAddRows() override;
  bool CanDeleteRows() override;
  void DeleteSelectedRows() override;
  void CellClicked(int row, int column, bool& flag, int recNo) override;
  void CellDblClicked(int row, int column, bool& handled, int recNo) override;
  bool IsReadOnly() const override;
  bool HasDropDown(int column) override;
  std::string GetDisplayText(int row, int column) override;
  void UpdateCellCursor(win::POINT point, int row, int column) override;
  void BeginEdit(int row, int column, char typed) override;
  bool CanFocusCell(int row, int column) override;
  bool AcceptValue(int row, int column, std::string& value) override;
  bool ValidateValue(int row, int column, std::string& message, const std::string& value) override;
  bool EnterMovesDown() override;
  void AfterEditValue(int row, int column, const std::string& text) override;
  int BeginDataAccess() override;
  void EndDataAccess(int token) override;
  void PositionDataOnRow(int row) override;
  void SetCurrentCell(int row, int column) override;
  void DoCurrentCellChanged(int row, int column) override;
  bool CanEditCell(int row, int column, bool quiet, std::string& message) override;
  void AfterCellChanged(int row, int column) override;
  void AfterRowInserted(int row) override;
  void SetNewRowSerial(int row, const std::string& serial) override;
  std::string GetNewRowSerial(int row, bool before) override;
  int PostRow(int row) override;
  void AfterDeleteRows() override;
  void DrawCellText(int row, int column, const std::string& text, const win::RECT& rect,
                    int state) override;
  core::Ref<IInplaceEditor> CreateCellEditor(int row, int column, std::string& value,
                                             const win::RECT& rect) override;
  int ColumnWidth(int column) const override;
  int RowHeight() const override;
  void Notify(const std::string& event, const std::string& param, std::string& result) override;
  void SetCellValue(int row, int column, const std::string& value) override;
  bool HasRowsToDelete() override;
  bool DeleteRows() override;
  // Without a current row (a click in the fixed part took it): the marked row goes.
  void DeleteNoCurrentRow() override { DeleteMarkedRow(); }
  // The row last clicked (the report's clicked record) is selected and deleted; the mark is
  // reset either way.
  void DeleteMarkedRow();
  // Data view hooks.
  void BeforeDeleteRecord() override;
  void AfterDeleteRecord() override;
  void BeforePost(int row, bool isNew) override;
  void AfterPost(int row, bool isNew) override;
  // The mouse lies on the link text of a link cell's value in that grid cell.
  bool IsMouseOverLink(int row, int column);

 protected:
  void Dispatch(ui::TMessage& message) override;

 private:
  friend class TRowPaste;
  model::TTask* Task() const;
  void FinishPaste();
  // The row's values as the grid shows them, one per field.
  std::vector<std::string> RowValues(int row);
  // The current record's stored values, one per field.
  std::vector<std::string> RecordValues();
  void RecalcRow(int row);
  void CalcSummaryFormulas();
  // Runs fn with the report's formulas reading and writing data (the report's rows or a grid
  // row); the data they used before is put back, also when fn raises. Nothing without formulas.
  void WithFormulaData(model::IRpData* data, const std::function<void(model::IReportExpMgr&)>& fn);
  bool IsSummed(int field) const;
  // The task's script event "onEditReport"."onEditCell": it may take the edit over (handled)
  // and give the value.
  void FireEditCellEvent(int row, int column, std::string& value, bool& handled);
  void RightClickAt(win::POINT point);
  // A move the grid did not take (no button down, not over a link text) goes on to the editor
  // at the same place in its client area, so its mouse-over hints follow the grid too.
  void ForwardMouseMove(win::WPARAM keys, win::POINT point);
  // Deleted rows take the list's clicked-row mark with them (the master/detail form's row);
  // the editor hears of it when there was a mark.
  void ResetClickedRecord();

  TReportEditor2& Editor_;
  model::TReport2* Report_ = nullptr;
  std::unique_ptr<TRpDbGridData> GridData_;
  std::vector<long double> Totals_;
  std::vector<std::string> OldRowValues_;
  std::unique_ptr<engine::TCodeRules> CodeRules_;
  bool CodeRulesRead_ = false;
  int AuditErrorStyle_ = 0;
  int AuditErrorRecNo_ = 0;
  std::string AuditErrorCells_;
  std::vector<std::string> CellsInChange_;
  // The saved calculation positions, innermost last.
  struct TCalcPosition {
    model::IRpData* Data;
    int Row;
  };
  std::vector<TCalcPosition> CalcPositions_;
  bool DeleteAgreed_ = false;
};

}  // namespace tw::view
