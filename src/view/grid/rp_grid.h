#pragma once
// TRpGrid: the window in which the rows of a variable-length report are shown and typed in, one
// row per record of the current reporting unit, one column per field. The base class owns the
// mechanics (the window of records, the current cell, keys and mouse, selection, in-place
// editing, inserting, posting, deleting and copying rows) and asks its hooks for everything that
// depends on the report; the report's grid derives from it and fills them.
#include <string>
#include <vector>

#include "core/int_list.h"
#include "core/ref.h"
#include "model/defs/border_line.h"
#include "ui/canvas.h"
#include "ui/window.h"
#include "view/grid/rp_dataview.h"
#include "view/report/inplace_editor.h"

namespace tw::model {
class IRpData2;
}
namespace tw::ui {
class IFormatedBox;
}

namespace tw::view {

class TRpGrid : public ui::TWindow, public TRpDataviewHooks {
 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kScrollBarWidth = 17;
  // Runs PostIfModified; answers 1, or 0 when it raised.
  static constexpr win::UINT WM_POSTROW = 0x0400 + 1;
  // Cell state bits of GetCellState.
  static constexpr int kStateSelected = 1;
  static constexpr int kStateCurrent = 8;
  // The serial text of the first row typed into empty rows.
  static constexpr const char* kFirstRowSerial = "0000000000200000";

  // A child of the parent (clipped children, window edge) or, without one, a plain window.
  explicit TRpGrid(win::HWND parent);
  ~TRpGrid() override;

  // Binds the rows (or none); the window reloads at the next paint.
  void SetData(model::IRpData2* data);
  model::IRpData2* GetDataSetIntf() const;
  TRpDataview& Dataview() { return Dataview_; }

  // --- rows and cells ---
  // The filled rows of the window, at least 1 (an empty table shows one new row).
  int RowCount() const;
  int GetCurRow() const { return CurRow_; }
  int GetCurCol() const { return CurCol_; }
  // The row that was current before the last move (the current one when it did not move).
  int GetPrevRow() const { return PrevRow_; }
  void SetCurrentRow(int row);
  // The record of a filled row; -1 outside them.
  int GetRowRecNo(int row);
  // Record number, subtotal tag and option text of a filled row; false otherwise.
  bool GetRowKey(int row, int& recNo, bool& shTag, std::string& option);
  bool IsRowOptionSet(int row);
  std::string GetCellText(int row, int column);
  void SetCellText(int row, int column, const std::string& text);
  bool IsCellValid(int row, int column) const;
  // The cell under a client point; beyond the last column the column is ColCount.
  void CellAtPoint(win::POINT point, int& column, int& row) const;
  win::RECT CellRect(int row, int column) const;
  // Moves the data to a filled row's record; errors are swallowed.
  void PositionOnRow(int row);
  bool IsEditing() const { return Editing_; }
  bool IsModified() const { return Modified_; }
  bool ScrollBarShown() const;

  // --- painting ---
  void InvalidateCell(int row, int column);
  void InvalidateRow(int row);
  // Reads one row again from the data and repaints it.
  void RereadRow(int row);
  // Ends editing (cancel), clears the selection, reloads at the next paint, repaints.
  void RefreshAll();
  // Cancels editing and reloads the window so that the row keeps its record.
  void ReloadKeepingRow(int row);
  void ResetScrollBar();
  // The canvas of the paint under way (DrawCellText draws on it).
  ui::TCanvas& PaintCanvas() { return PaintCanvas_; }

  // --- editing ---
  void EndEdit(bool cancel);
  // Posts the pending row through the window's queue order; true when it was stored (or the
  // window went away).
  bool PostPendingRow();

  // --- paging ---
  void GotoFirstPage();
  void GotoLastPage();
  bool NextPage();
  bool PriorPage();
  // Move without posting; while a row is edited or modified they ask for the deferred post
  // instead, as every scroll does.
  void PageDown();
  void PageUp();
  // Moves the records by n rows; while a row is edited or modified it asks for the deferred
  // post instead and scrolls nothing. Answers the rows moved.
  int ScrollRows(int n);

  // --- selection and clipboard ---
  void ClearSelection();
  bool IsRowSelected(int row);
  // Every row is selected (select all).
  bool AllSelected() const { return AllRowsSelected_; }
  void SelectAllRows();
  // Selects a record by its number, shown in the window or not (-1: nothing).
  void SelectRecord(int recNo);
  const core::TIntList& SelectedRecords() const { return SelectedRecords_; }
  const core::TIntList& SelectedColumns() const { return SelectedColumns_; }
  std::string CopyText(bool onlySelectedColumns);
  void CopyToClipboard(bool onlySelectedColumns);
  void ClearSelectedCells();

  // --- cell boxes ---
  core::Ref<ui::IFormatedBox> GetCellBox(int row, int column);

  // --- virtual operations ---
  virtual void SyncHeaders(int /*firstColumn*/, int /*columnCount*/) {}
  virtual bool InsertRow(bool before);
  virtual core::Ref<ui::IFormatedBox> GetColumnEditor(int column);
  virtual bool IsRowMarked(int /*row*/) { return false; }
  virtual model::TBorderLine GetMarkStyle();
  virtual bool CanInsertRow() { return !IsReadOnly(); }
  virtual bool IsLastVisibleRow(int column);
  virtual bool CanAddRows() { return true; }
  virtual bool CanDeleteRows() { return true; }
  virtual void DoCurrentCellChanged(int /*row*/, int /*column*/) {}
  virtual void DeleteSelectedRows();
  virtual void DeleteRecords(const std::vector<int>& recNos);

  // --- hooks ---
  virtual void CellClicked(int row, int column, bool& flag, int recNo) = 0;
  virtual void CellDblClicked(int row, int column, bool& handled, int recNo) = 0;
  virtual void AfterMouseUp(int /*column*/, int /*row*/) {}
  virtual void PaintCells();
  virtual int ColumnLeft(int column) const;
  virtual void MouseUpAt(win::POINT /*point*/, bool /*otherKeys*/) {}
  virtual bool IsReadOnly() const { return false; }
  virtual bool HasDropDown(int /*column*/) { return false; }
  virtual void CancelRowChanges(int row);
  virtual void PostIfModified();
  virtual std::string GetDisplayText(int row, int column);
  virtual int GetCellState(int row, int column);
  virtual void UpdateCellCursor(win::POINT /*point*/, int /*row*/, int /*column*/) {}
  virtual void DrawCell(int row, int column);
  virtual int ColCount() const { return Dataview_.ColumnCount; }
  virtual void BeginEdit(int row, int column, char typed);
  virtual bool CanFocusCell(int /*row*/, int /*column*/) { return true; }
  virtual bool AcceptValue(int /*row*/, int /*column*/, std::string& /*value*/) { return true; }
  virtual std::string FormatCopyText(int /*column*/, const std::string& text) { return text; }
  virtual bool ValidateValue(int /*row*/, int /*column*/, std::string& /*message*/,
                             const std::string& /*value*/) {
    return true;
  }
  virtual bool IsRowEmpty(int row);
  virtual bool EnterMovesDown() { return false; }
  virtual void SelectRow(int row, bool select);
  virtual void SelectAllColumns(bool select);
  virtual bool RemoveRow(int row);
  virtual bool DeleteRows();
  virtual void DeleteNoCurrentRow() {}
  virtual void AfterEditValue(int row, int column, const std::string& text) = 0;
  virtual int BeginDataAccess() = 0;
  virtual void EndDataAccess(int token) = 0;
  virtual void PositionDataOnRow(int row) = 0;
  virtual void SetCurrentCell(int row, int column);
  virtual bool CanEditCell(int /*row*/, int /*column*/, bool /*quiet*/, std::string& /*message*/) {
    return true;
  }
  virtual void AfterCellChanged(int /*row*/, int /*column*/) {}
  virtual void AfterRowInserted(int /*row*/) {}
  virtual void SetNewRowSerial(int /*row*/, const std::string& /*serial*/) {}
  virtual std::string GetNewRowSerial(int /*row*/, bool /*before*/) { return std::string(); }
  virtual int PostRow(int row);
  virtual void AfterDeleteRows() {}
  virtual void DrawCellText(int /*row*/, int /*column*/, const std::string& /*text*/,
                            const win::RECT& /*rect*/, int /*state*/) {}
  // The editor for the cell, placed, given the value and told to end editing through the grid;
  // none: the cell is not edited in place. The base grid has no report cell to offer the
  // editor factory, so no creator answers it; a grid with cells asks through AskEditorFactory.
  virtual core::Ref<IInplaceEditor> CreateCellEditor(int row, int column, std::string& value,
                                                     const win::RECT& rect);
  virtual int ColumnWidth(int column) const;
  virtual int RowHeight() const { return kRowHeight; }
  virtual void Notify(const std::string& /*event*/, const std::string& /*param*/,
                      std::string& /*result*/) {}
  virtual void SetCellValue(int row, int column, const std::string& value);
  virtual bool HasRowsToDelete();

 protected:
  void Dispatch(ui::TMessage& message) override;
  void HandleException(const std::exception& e) override;
  win::HBRUSH GetClassBackground() override;
  win::UINT GetClassStyle() override;
  void AfterCreate() override;

  // The rectangle of an in-place editor over the cell.
  win::RECT EditorRect(int row, int column);
  // The insert button of a cell's rectangle.
  static win::RECT InsertButtonRect(const win::RECT& cell);
  // The first column wider than 2 pixels; ColCount when none is.
  int FirstWideColumn() const;
  void SetModified(bool modified) { Modified_ = modified; }
  // The editor the cell editor factory makes for a report cell, with the grid as parent.
  core::Ref<IInplaceEditor> AskEditorFactory(model::TContextCell& cell);
  // Places an editor over the rectangle, hands it the value and lets it end editing by itself.
  void PrepareEditor(IInplaceEditor& editor, const std::string& value, const win::RECT& rect);
  // A user action makes the cell current: end editing keeping the value, set, position.
  void MakeCurrent(int row, int column);

 private:
  int VisibleRows() const;
  void UpdateScrollBar();
  void MoveBarBy(int n);
  // Pages the window (after storing a modified row when asked); answers the records moved.
  int PageBy(bool down, bool post);
  void WmSize();
  void WmPaint();
  void WmVScroll(int code);
  void WmMouseWheel(int delta);
  void WmVScrollLines(int lines);
  void PlaceCellBoxes();
  void CellBoxTextChanged(int row, int column, const std::string& text);
  void DrawFocusFrame();
  void InvalidateAfterRowChange(int rowsBefore);
  // Keyboard and mouse.
  void WmKeyDown(int key);
  void WmChar(int ch);
  void WmMouseMove(win::WPARAM keys, win::POINT point);
  void WmLButtonDown(win::POINT point);
  void WmLButtonUp(win::WPARAM keys, win::POINT point);
  void DblClickAt(win::POINT point);
  // Gives the open editor's window the focus.
  void FocusEditor();
  void MoveDown();
  void MoveUp();
  bool MoveRight();
  bool MoveLeft();
  int FocusableColumn(bool fromLeft) const;
  // Draws (or, drawn twice, removes) the rubber band from the down point.
  void DrawRubberBand(win::POINT to);
  void SelectShiftRange(int row);
  void SelectBlock(int firstRow, int firstColumn, int lastRow, int lastColumn);
  void DeleteRecordList(const std::vector<int>& recNos);

  int AnchorRow_ = -1;
  win::POINT LastMouse_{-10, -10};
  int HoverCol_ = -1, HoverRow_ = -1;
  win::POINT DownPoint_{0, 0};
  core::Ref<IInplaceEditor> Editor_;
  bool Editing_ = false;
  bool ButtonDown_ = false;
  bool Modified_ = false;
  std::vector<std::vector<core::Ref<ui::IFormatedBox>>> CellBoxes_;
  bool AllRowsSelected_ = false;
  int CurCol_ = 0, CurRow_ = 0;
  int PrevCol_ = 0, PrevRow_ = 0;
  bool Clicked_ = false;
  core::TIntList SelectedRecords_;
  core::TIntList SelectedColumns_;
  TRpDataview Dataview_;
  ui::TCanvas PaintCanvas_;
  win::RECT PaintRect_{};
  bool BandDrawn_ = false;
  win::POINT BandTo_{0, 0};
  bool HintShown_ = false;
  int BarPos_ = 0;
};

}  // namespace tw::view
